// Records the programs the launcher would start, instead of starting them, while the object lives.
#pragma once
#include "framework/Afx.h"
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
        m_previous = AfxSetProgramCalls({&RecordShellExecute, &RecordWinExec, &RecordCreateProcess});
    }
    ~ProgramRecorder() {
        AfxSetProgramCalls(m_previous);
        s_pThis = nullptr;
    }
    ProgramRecorder(const ProgramRecorder&) = delete;
    ProgramRecorder& operator=(const ProgramRecorder&) = delete;

    // One line per call, e.g. "shell hwnd=0 open Marlo.exe params=- dir=- show=5" or "winexec LINE show=5".
    std::vector<std::string> calls;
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
    static BOOL WINAPI RecordCreateProcess(LPCSTR app, LPSTR line, LPSECURITY_ATTRIBUTES,
                                           LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCSTR, LPSTARTUPINFOA,
                                           LPPROCESS_INFORMATION) {
        s_pThis->calls.push_back("process " + Text(app) + " " + Text(line));
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }

    static inline ProgramRecorder* s_pThis = nullptr;
    INT_PTR m_shellResult;
    CProgramCalls m_previous{};
};

} // namespace test
