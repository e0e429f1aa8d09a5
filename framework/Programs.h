// Starting other programs: the few calls whose effects leave the process. The real Win32 calls are
// the default; a test installs recorders in their place, so that no test starts a real installer
// (or restarts the machine) and each can see exactly what would have been started.
#pragma once
#include <windows.h>

struct CProgramCalls {
    HINSTANCE(WINAPI* pfnShellExecute)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
    UINT(WINAPI* pfnWinExec)(LPCSTR, UINT);
    BOOL(WINAPI* pfnCreateProcess)
    (LPCSTR, LPSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCSTR, LPSTARTUPINFOA,
     LPPROCESS_INFORMATION);
};

// The calls in force, and the real ones.
const CProgramCalls& AfxGetProgramCalls();
const CProgramCalls& AfxRealProgramCalls();
// Installs other calls (a member left null keeps the real call); returns the calls that were in force.
CProgramCalls AfxSetProgramCalls(const CProgramCalls& calls);

HINSTANCE AfxShellExecute(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                          LPCSTR lpDirectory, INT nShowCmd);
UINT AfxWinExec(LPCSTR lpCmdLine, UINT uCmdShow);
BOOL AfxCreateProcess(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                      LPSECURITY_ATTRIBUTES lpProcessAttributes, LPSECURITY_ATTRIBUTES lpThreadAttributes,
                      BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                      LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                      LPPROCESS_INFORMATION lpProcessInformation);
