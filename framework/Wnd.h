// A window handle wrapper with message-map dispatch. A CWnd owns its window when it created or
// subclassed it: the window is then destroyed with the object, and the object lets go of the window
// when it is destroyed (WM_NCDESTROY), restoring the window procedure it replaced. Any other CWnd is a
// plain value wrapper around a handle, made on the stack where it is needed (the windows that the
// accessors below hand back are such wrappers) and destroying nothing.
//
// One static window procedure finds the object bound to a window in a map of bound windows, which
// holds exactly the windows bound now: an object is bound at creation through a thread-local creation
// hook (so even a dialog's first messages reach it), or when it subclasses an existing control.
#pragma once
#include "framework/CmdTarget.h"
#include "framework/String.h"

class CDC;

class CWnd : public CCmdTarget {
public:
    CWnd() noexcept { fw::CountLive(fw::Live::Wrappers, +1); }
    ~CWnd() override;
    // A wrapper around a handle that the object never owns.
    explicit CWnd(HWND hWnd) noexcept : m_hWnd(hWnd) { fw::CountLive(fw::Live::Wrappers, +1); }

    // Window placement targets for SetWindowPos.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // The object bound to hWnd; null when there is none.
    static CWnd* FromHandlePermanent(HWND hWnd);

    HWND GetSafeHwnd() const noexcept { return m_hWnd; }
    operator HWND() const noexcept { return m_hWnd; }

    // Binds the object to an existing window without taking over its messages.
    BOOL Attach(HWND hWnd);
    HWND Detach();
    // Binds the object to an existing window and routes its messages through this object's table.
    // PreSubclassWindow runs first.
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    // Creates a window whose messages go through this object's table from its very first message.
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    virtual BOOL DestroyWindow();

    // The default processing of the message being handled.
    LRESULT Default();
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // A parent passes owner-draw requests (WM_DRAWITEM and friends) to the control's object here.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::PostMessageA(m_hWnd, message, wParam, lParam);
    }

    DWORD GetStyle() const { return DWORD(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return DWORD(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    CWnd GetDlgItem(int nID) const { return CWnd(::GetDlgItem(m_hWnd, nID)); }
    CWnd GetParent() const { return CWnd(::GetParent(m_hWnd)); }
    // The window that owns this one, or its parent when it has no owner.
    CWnd GetOwner() const;
    void SetWindowText(LPCSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }

    void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
    void GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
    void ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
    void ScreenToClient(LPRECT lpRect) const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) {
        ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
    }
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE) {
        MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
    }
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    // Centres the window over its owner, or over the monitor's work area when it has none (or the owner
    // is hidden or minimised); the result is kept inside the work area.
    void CenterWindow(CWnd* pAlternateOwner = nullptr);

    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
    BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, HRGN hrgnUpdate = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
        return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgnUpdate, flags);
    }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    // Each hands back the window that had the focus or the capture before (null if none).
    CWnd SetFocus() { return CWnd(::SetFocus(m_hWnd)); }
    static CWnd GetFocus() { return CWnd(::GetFocus()); }
    CWnd SetCapture() { return CWnd(::SetCapture(m_hWnd)); }
    static CWnd GetCapture() { return CWnd(::GetCapture()); }
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr) {
        return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
    }
    BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
    int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = MB_OK);
    HICON SetIcon(HICON hIcon, BOOL bBigIcon) {
        return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, LPARAM(hIcon)));
    }
    static CWnd GetDesktopWindow() { return CWnd(::GetDesktopWindow()); }

    HWND m_hWnd = nullptr;

protected:
    // Runs before a window is bound by SubclassWindow (and DDX_Control); the window exists already.
    virtual void PreSubclassWindow() {}
    // Runs after the window is gone and the object has let go of it.
    virtual void PostNcDestroy() {}

    void OnNcDestroy();
    // The default colours for the control-colour message being handled: the default processing of
    // that message, whatever the arguments say (they describe the same message).
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()

private:
    friend class CDialog;
    static LRESULT CALLBACK StaticWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK CreationHook(int nCode, WPARAM wParam, LPARAM lParam);
    // Installs the creation hook that subclasses the next window this thread creates.
    struct CreationScope {
        CreationScope(CWnd* pWnd, LPCSTR pszClass);
        ~CreationScope();
        HHOOK hHook;
        CWnd* pPrevious;
        LPCSTR pszPreviousClass;
    };
    void HookWindow(HWND hWnd);

    WNDPROC m_pfnSuper = nullptr; // the window procedure this object replaced
    MSG m_msgCur{};               // the message being handled, for Default()
};

// A handler's CWnd* argument: the object bound to the window, or else a plain wrapper that lives on
// the dispatching stack frame for the length of the call; null for a null handle.
class CWndArgument {
public:
    explicit CWndArgument(HWND hWnd) noexcept
        : m_pBound(CWnd::FromHandlePermanent(hWnd)), m_wnd(m_pBound ? nullptr : hWnd) {}
    operator CWnd*() noexcept { return m_pBound ? m_pBound : m_wnd.m_hWnd ? &m_wnd : nullptr; }

private:
    CWnd* m_pBound;
    CWnd m_wnd;
};
