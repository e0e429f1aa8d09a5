#include "framework/Programs.h"
#include <shellapi.h>

namespace {
const CProgramCalls kRealCalls = {&::ShellExecuteA, &::WinExec, &::CreateProcessA};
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
