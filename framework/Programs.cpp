#include "framework/Programs.h"
#include "framework/Module.h"
#include <objbase.h>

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

// The shell may hand a verb to an extension or a packaged program (Windows 11's Notepad opens .txt
// files so) through COM, and expects COM on the calling thread, apartment-threaded. It is started
// once per thread, before that thread's first shell call, from the system folder like every library
// the program loads itself; it stays for the life of the process.
void StartComForTheShell() {
    static DWORD s_nThread = 0;
    const DWORD nThread = ::GetCurrentThreadId();
    if (s_nThread == nThread)
        return;
    s_nThread = nThread;
    HMODULE hOle = AfxLoadSystemLibrary("ole32.dll");
    using CoInitializeExFn = HRESULT(WINAPI*)(LPVOID, DWORD);
    const auto pfnCoInitializeEx = hOle ? reinterpret_cast<CoInitializeExFn>(reinterpret_cast<void*>(
                                              ::GetProcAddress(hOle, "CoInitializeEx")))
                                        : nullptr;
    // A thread that has COM in another mode already keeps it (RPC_E_CHANGED_MODE); the shell copes.
    if (pfnCoInitializeEx)
        pfnCoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}

HINSTANCE WINAPI RealShellExecute(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                                  LPCSTR lpDirectory, INT nShowCmd) {
    StartComForTheShell();
    return ::ShellExecuteA(hwnd, lpOperation, lpFile, lpParameters, lpDirectory, nShowCmd);
}

BOOL WINAPI RealShellExecuteEx(SHELLEXECUTEINFOA* pInfo) {
    StartComForTheShell();
    return ::ShellExecuteExA(pInfo);
}

const CProgramCalls kRealCalls = {&RealShellExecute, &::WinExec, &::CreateProcessA, &RealRestartWindows,
                                  &RealShellExecuteEx};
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
        // Each round waits only for what is left of the whole time, however often a sent message
        // woke the wait before.
        DWORD nRemaining = INFINITE;
        if (nTimeoutMs != INFINITE) {
            const DWORD elapsed = ::GetTickCount() - start;
            nRemaining = elapsed >= nTimeoutMs ? 0 : nTimeoutMs - elapsed;
        }
        // MWMO_INPUTAVAILABLE: a sent message that an earlier look at the queue (a GetQueueStatus or
        // PeekMessage in code this thread ran before) already saw still wakes the wait; without it
        // only messages that arrive after that look would, and the sender would stay blocked.
        const DWORD result = ::MsgWaitForMultipleObjectsEx(nHandles, hObject ? &hObject : nullptr, nRemaining,
                                                           QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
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
