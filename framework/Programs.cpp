#include "framework/Programs.h"
#include <shellapi.h>

namespace {
BOOL WINAPI RealRestartWindows(UINT uFlags, DWORD dwReason) {
    HANDLE hToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &hToken))
        return FALSE;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    BOOL bEnabled = ::LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
    // AdjustTokenPrivileges succeeds even when the token lacks the privilege: the last error tells.
    bEnabled = bEnabled && ::AdjustTokenPrivileges(hToken, FALSE, &privileges, 0, nullptr, nullptr) &&
               ::GetLastError() == ERROR_SUCCESS;
    ::CloseHandle(hToken);
    return bEnabled && ::ExitWindowsEx(uFlags, dwReason);
}

const CProgramCalls kRealCalls = {&::ShellExecuteA, &::WinExec, &::CreateProcessA, &RealRestartWindows};
CProgramCalls g_calls = kRealCalls;
} // namespace

const CProgramCalls& AfxGetProgramCalls() {
    return g_calls;
}

const CProgramCalls& AfxRealProgramCalls() {
    return kRealCalls;
}

CProgramCalls AfxSetProgramCalls(const CProgramCalls& calls) {
    const CProgramCalls previous = g_calls;
    g_calls.pfnShellExecute = calls.pfnShellExecute ? calls.pfnShellExecute : kRealCalls.pfnShellExecute;
    g_calls.pfnWinExec = calls.pfnWinExec ? calls.pfnWinExec : kRealCalls.pfnWinExec;
    g_calls.pfnCreateProcess = calls.pfnCreateProcess ? calls.pfnCreateProcess : kRealCalls.pfnCreateProcess;
    g_calls.pfnRestartWindows =
        calls.pfnRestartWindows ? calls.pfnRestartWindows : kRealCalls.pfnRestartWindows;
    return previous;
}

HINSTANCE AfxShellExecute(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                          LPCSTR lpDirectory, INT nShowCmd) {
    return g_calls.pfnShellExecute(hwnd, lpOperation, lpFile, lpParameters, lpDirectory, nShowCmd);
}

UINT AfxWinExec(LPCSTR lpCmdLine, UINT uCmdShow) {
    return g_calls.pfnWinExec(lpCmdLine, uCmdShow);
}

BOOL AfxCreateProcess(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                      LPSECURITY_ATTRIBUTES lpProcessAttributes, LPSECURITY_ATTRIBUTES lpThreadAttributes,
                      BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                      LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                      LPPROCESS_INFORMATION lpProcessInformation) {
    return g_calls.pfnCreateProcess(lpApplicationName, lpCommandLine, lpProcessAttributes, lpThreadAttributes,
                                    bInheritHandles, dwCreationFlags, lpEnvironment, lpCurrentDirectory,
                                    lpStartupInfo, lpProcessInformation);
}

BOOL AfxRestartWindows(UINT uFlags, DWORD dwReason) {
    return g_calls.pfnRestartWindows(uFlags, dwReason);
}
