#include "framework/Programs.h"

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

const CProgramCalls kRealCalls = {&::ShellExecuteA, &::WinExec, &::CreateProcessA, &RealRestartWindows,
                                  &::ShellExecuteExA};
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
    g_calls.pfnShellExecuteEx =
        calls.pfnShellExecuteEx ? calls.pfnShellExecuteEx : kRealCalls.pfnShellExecuteEx;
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

BOOL AfxShellExecuteEx(SHELLEXECUTEINFOA* pInfo) {
    return g_calls.pfnShellExecuteEx(pInfo);
}

BOOL AfxStartElevated(HWND hwnd, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory, INT nShowCmd,
                      HANDLE* phProcess) {
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // NOASYNC: the start is complete when the call returns, whatever the caller does next.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    info.hwnd = hwnd;
    info.lpVerb = "runas";
    info.lpFile = lpFile;
    info.lpParameters = lpParameters;
    info.lpDirectory = lpDirectory;
    info.nShow = nShowCmd;
    const BOOL bStarted = AfxShellExecuteEx(&info);
    *phProcess = bStarted ? info.hProcess : nullptr;
    return bStarted;
}

DWORD AfxWaitAnsweringSentMessages(HANDLE hObject, DWORD nTimeoutMs) {
    const DWORD nHandles = hObject ? 1 : 0;
    const DWORD start = ::GetTickCount();
    for (;;) {
        DWORD nRemaining = INFINITE;
        if (nTimeoutMs != INFINITE) {
            const DWORD elapsed = ::GetTickCount() - start;
            nRemaining = elapsed >= nTimeoutMs ? 0 : nTimeoutMs - elapsed;
        }
        const DWORD result = ::MsgWaitForMultipleObjects(nHandles, hObject ? &hObject : nullptr, FALSE,
                                                         nRemaining, QS_SENDMESSAGE);
        if (result != WAIT_OBJECT_0 + nHandles)
            return result;
        // Delivers the sent messages (PeekMessage does so before it looks at the queue) and takes
        // nothing from the queue: no posted message and no input is removed.
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

CString AfxGetSystemFolder() {
    char folder[MAX_PATH];
    const UINT n = ::GetSystemDirectoryA(folder, MAX_PATH);
    return n > 0 && n < MAX_PATH ? CString(folder, int(n)) : CString();
}

bool AfxIsExistingFile(const CString& path) {
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
