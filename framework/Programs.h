// Starting other programs: the few calls whose effects leave the process. The real Win32 calls are
// the default; a test installs recorders in their place, so that no test starts a real installer
// (or restarts the machine) and each can see exactly what would have been started.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include "framework/String.h"

// CreateProcess's error for a program whose manifest asks for administrator rights; older SDK
// headers lack the name.
#ifndef ERROR_ELEVATION_REQUIRED
#define ERROR_ELEVATION_REQUIRED 740L
#endif

struct CProgramCalls {
    HINSTANCE(WINAPI* pfnShellExecute)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
    UINT(WINAPI* pfnWinExec)(LPCSTR, UINT);
    BOOL(WINAPI* pfnCreateProcess)
    (LPCSTR, LPSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCSTR, LPSTARTUPINFOA,
     LPPROCESS_INFORMATION);
    // Restarts or shuts down Windows as ExitWindowsEx does (flags such as EWX_REBOOT, and a reason).
    BOOL(WINAPI* pfnRestartWindows)(UINT uFlags, DWORD dwReason);
    // Starts a program as ShellExecuteExA does; with the verb "runas" Windows asks the user's
    // consent to run it elevated, and a refusal fails with ERROR_CANCELLED.
    BOOL(WINAPI* pfnShellExecuteEx)(SHELLEXECUTEINFOA* pInfo);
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
// The real one first enables the shutdown privilege of this process's token, which ExitWindowsEx
// needs on every NT-based Windows; FALSE when either step fails.
BOOL AfxRestartWindows(UINT uFlags, DWORD dwReason);
BOOL AfxShellExecuteEx(SHELLEXECUTEINFOA* pInfo);
// Starts a program elevated through ShellExecuteEx with the verb "runas" (Windows asks the user's
// consent first). FALSE when it was not started (consent refused: ERROR_CANCELLED). *phProcess then
// holds the new process's handle for the caller to close, or none when the shell gave none.
BOOL AfxStartElevated(HWND hwnd, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory, INT nShowCmd,
                      HANDLE* phProcess);

// Waits until hObject is signalled (none: until the time has passed) or nTimeoutMs have passed
// (INFINITE: no limit), meanwhile answering the messages that other threads and programs send to this
// thread's windows. A program that broadcasts with SendMessage waits until every top-level window has
// answered, so a window thread that only slept would hang it, and itself with it. Posted messages and
// the user's input stay queued. Returns WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD AfxWaitAnsweringSentMessages(HANDLE hObject, DWORD nTimeoutMs);

// The system folder ("C:\\Windows\\system32"), or "" when it cannot be had.
CString AfxGetSystemFolder();
// Tells whether a path names an existing file (not a folder).
bool AfxIsExistingFile(const CString& path);
