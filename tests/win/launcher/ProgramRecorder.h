// Records the programs the launcher would start, instead of starting them, while the object lives.
#pragma once
#include "framework/Afx.h"
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace test {

class ProgramRecorder {
public:
    // shellResult: what the recorded ShellExecuteA answers (above 32 means the file was opened).
    explicit ProgramRecorder(INT_PTR shellResult = 42) {
        s_pThis = this;
        m_shellResult = shellResult;
        m_previous = AfxSetProgramCalls({&RecordShellExecute, &RecordWinExec, &RecordCreateProcess,
                                         &RecordRestartWindows, &RecordShellExecuteEx});
    }
    ~ProgramRecorder() {
        AfxSetProgramCalls(m_previous);
        s_pThis = nullptr;
    }
    ProgramRecorder(const ProgramRecorder&) = delete;
    ProgramRecorder& operator=(const ProgramRecorder&) = delete;

    // One line per call, e.g. "shell hwnd=0 open Marlo.exe params=- dir=- show=5", "winexec LINE show=5",
    // "process APP LINE", "restart flags=0x2 reason=0x..." or
    // "shellex runas FILE params=PARAMS dir=DIR mask=0x140".
    std::vector<std::string> calls;
    // When set, a recorded process is also really created (a stand-in program); else creation fails
    // with createError.
    bool startProcesses = false;
    DWORD createError = ERROR_FILE_NOT_FOUND;
    // What the recorded ShellExecuteExA does: fails with shellExError when it is set; else succeeds and
    // returns, when asked for a process handle, a copy of shellExProcess (none when that is null).
    DWORD shellExError = 0;
    HANDLE shellExProcess = nullptr;
    // Runs at each recorded call, before it is recorded (to look at the world as the call saw it).
    std::function<void()> onCall;

private:
    static std::string Text(LPCSTR p) { return p ? p : "-"; }
    static HINSTANCE WINAPI RecordShellExecute(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir,
                                               INT show) {
        if (s_pThis->onCall)
            s_pThis->onCall();
        s_pThis->calls.push_back("shell hwnd=" + std::to_string(reinterpret_cast<INT_PTR>(hwnd)) + " " +
                                 Text(verb) + " " + Text(file) + " params=" + Text(params) +
                                 " dir=" + Text(dir) + " show=" + std::to_string(show));
        return reinterpret_cast<HINSTANCE>(s_pThis->m_shellResult);
    }
    static UINT WINAPI RecordWinExec(LPCSTR line, UINT show) {
        if (s_pThis->onCall)
            s_pThis->onCall();
        s_pThis->calls.push_back("winexec " + Text(line) + " show=" + std::to_string(show));
        return 33;
    }
    static BOOL WINAPI RecordCreateProcess(LPCSTR app, LPSTR line, LPSECURITY_ATTRIBUTES pa,
                                           LPSECURITY_ATTRIBUTES ta, BOOL inherit, DWORD flags, LPVOID env,
                                           LPCSTR dir, LPSTARTUPINFOA si, LPPROCESS_INFORMATION pi) {
        if (s_pThis->onCall)
            s_pThis->onCall();
        s_pThis->calls.push_back("process " + Text(app) + " " + Text(line));
        if (s_pThis->startProcesses)
            return ::CreateProcessA(app, line, pa, ta, inherit, flags, env, dir, si, pi);
        ::SetLastError(s_pThis->createError);
        return FALSE;
    }
    static BOOL WINAPI RecordShellExecuteEx(SHELLEXECUTEINFOA* info) {
        if (s_pThis->onCall)
            s_pThis->onCall();
        char mask[16];
        std::snprintf(mask, sizeof mask, "%#lx", static_cast<unsigned long>(info->fMask));
        s_pThis->calls.push_back("shellex " + Text(info->lpVerb) + " " + Text(info->lpFile) +
                                 " params=" + Text(info->lpParameters) + " dir=" + Text(info->lpDirectory) +
                                 " mask=" + mask);
        info->hProcess = nullptr;
        if (s_pThis->shellExError) {
            ::SetLastError(s_pThis->shellExError);
            return FALSE;
        }
        if (s_pThis->shellExProcess && (info->fMask & SEE_MASK_NOCLOSEPROCESS))
            ::DuplicateHandle(::GetCurrentProcess(), s_pThis->shellExProcess, ::GetCurrentProcess(),
                              &info->hProcess, 0, FALSE, DUPLICATE_SAME_ACCESS);
        return TRUE;
    }
    static BOOL WINAPI RecordRestartWindows(UINT flags, DWORD reason) {
        if (s_pThis->onCall)
            s_pThis->onCall();
        char text[64];
        std::snprintf(text, sizeof text, "restart flags=%#x reason=%#lx", flags,
                      static_cast<unsigned long>(reason));
        s_pThis->calls.push_back(text);
        return TRUE;
    }

    static inline ProgramRecorder* s_pThis = nullptr;
    INT_PTR m_shellResult;
    CProgramCalls m_previous{};
};

} // namespace test
