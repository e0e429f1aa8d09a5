#include "app/SingleInstance.h"

BOOL IsAnotherInstanceRunning(LPCSTR pszName) {
    // The handle is deliberately never closed: the mutex's existence while this process runs is the
    // whole signal, and the system closes it when the process ends.
    ::CreateMutexA(nullptr, TRUE, pszName);
    return ::GetLastError() == ERROR_ALREADY_EXISTS;
}

BOOL ActivateRunningInstance(LPCSTR pszName) {
    for (HWND hWnd = ::GetWindow(::GetDesktopWindow(), GW_CHILD); hWnd; hWnd = ::GetWindow(hWnd, GW_HWNDNEXT)) {
        if (!::GetPropA(hWnd, pszName))
            continue;
        // The popup is asked for before anything is activated: activating the window itself makes
        // it its own last active popup, as soon as its thread has handled the activation, so asking
        // afterwards would race with the other process and could leave a disabled window in front
        // of the open chooser it is waiting on.
        const HWND hPopup = ::GetLastActivePopup(hWnd);
        if (::IsIconic(hWnd))
            ::ShowWindow(hWnd, SW_RESTORE);
        ::SetForegroundWindow(hWnd);
        ::SetForegroundWindow(hPopup);
        return TRUE;
    }
    return FALSE;
}
