/*
 * Binds CWnd objects to window handles and routes each bound window's messages to its object. A
 * window is bound by Attach, by SubclassWindow, or during CreateEx through a WH_CBT hook on the
 * creating thread. Binding installs StaticWndProc as the window's procedure and keeps the old one
 * in m_pfnSuper for default processing. StaticWndProc finds the object in the binding list,
 * records the message for Default and calls WindowProc, which tries the message map, then the
 * child's OnChildNotify for owner-draw, then the replaced procedure. On WM_NCDESTROY the object
 * restores that procedure, lets go of the window and gets PostNcDestroy.
 */
#include "framework/Wnd.h"
#include "framework/App.h"
#include "framework/DC.h"
#include "framework/Module.h"
#include <cstdlib>

namespace {
// Windows bound to an object: an entry is added when an object binds a window and removed when it
// lets go. A program binds a handful of windows at a time, so a plain list searched from the start
// serves every message. The list is never freed, so objects with static storage can still look
// themselves up while the process ends.
struct Binding {
    HWND hWnd;
    CWnd* pWnd;
};
// Grows by realloc, so a Binding pointer from FindBinding holds only until the next AddBinding.
Binding* g_pBindings = nullptr;
size_t g_nBindings = 0;
size_t g_nBindingCapacity = 0;

Binding* FindBinding(HWND hWnd) noexcept {
    for (size_t i = 0; i < g_nBindings; ++i) {
        if (g_pBindings[i].hWnd == hWnd)
            return &g_pBindings[i];
    }
    return nullptr;
}

void AddBinding(HWND hWnd, CWnd* pWnd) {
    if (g_nBindings == g_nBindingCapacity) {
        // Starts at 16 entries and doubles: the 17th binding grows the list to 32.
        const size_t nCapacity = g_nBindingCapacity ? g_nBindingCapacity * 2 : 16;
        auto* pNew = static_cast<Binding*>(std::realloc(g_pBindings, nCapacity * sizeof(Binding)));
        if (!pNew)
            AfxThrowMemoryException();
        g_pBindings = pNew;
        g_nBindingCapacity = nCapacity;
    }
    g_pBindings[g_nBindings++] = Binding{hWnd, pWnd};
}

// Moves the last entry into the freed slot, so removal keeps no order; the pointer passed comes
// from FindBinding.
void RemoveBinding(Binding* pBinding) noexcept {
    *pBinding = g_pBindings[--g_nBindings];
}

// The object waiting for the window that the current creation makes, and that window's class.
CWnd* g_pWndInit = nullptr;
// Null when the class was given as an atom; the hook then takes the first window created.
LPCSTR g_pszInitClass = nullptr;

// The class CreateEx registers once per instance, with DefWindowProcA as its procedure; the hook
// replaces that procedure for each window it binds.
const char kWindowClass[] = "FwWindow";
} // namespace

// Wrappers around the special insert-after values; SetWindowPos passes their handles straight
// through.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CWnd::~CWnd() {
    // Only an object still bound to its window destroys it, so plain wrappers and detached objects
    // leave the window alone. DestroyWindow sends WM_NCDESTROY, and StaticWndProc's handling of it
    // detaches this object and clears m_hWnd.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        ::DestroyWindow(m_hWnd);
        // A window of another thread cannot be destroyed from here; at least stop routing its
        // messages to an object that is going away.
        if (m_hWnd)
            UnsubclassWindow();
    }
    fw::CountLive(fw::Live::Wrappers, -1);
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    if (!hWnd)
        return nullptr;
    const Binding* pBinding = FindBinding(hWnd);
    return pBinding ? pBinding->pWnd : nullptr;
}

BOOL CWnd::Attach(HWND hWnd) {
    // Fails for a null handle, for an object already holding a window and for a window bound to
    // another object, so each window has at most one bound object.
    if (!hWnd || m_hWnd || FromHandlePermanent(hWnd))
        return FALSE;
    AddBinding(hWnd, this);
    m_hWnd = hWnd;
    fw::CountLive(fw::Live::Windows, +1);
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) {
        Binding* pBinding = FindBinding(h);
        if (pBinding && pBinding->pWnd == this) {
            RemoveBinding(pBinding);
            fw::CountLive(fw::Live::Windows, -1);
        }
    }
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (!Attach(hWnd))
        return FALSE;
    PreSubclassWindow();
    // SetWindowLongPtrA returns the previous procedure; a null result counts as failure and the
    // binding is undone.
    WNDPROC old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StaticWndProc)));
    if (!old) {
        Detach();
        return FALSE;
    }
    // Subclassing twice would make the window call itself forever.
    if (old != &CWnd::StaticWndProc)
        m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND hCtl = ::GetDlgItem(pParent->m_hWnd, int(nID));
    return hCtl ? SubclassWindow(hCtl) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    // Restores the old procedure only while StaticWndProc is still installed; a procedure set by
    // someone else since is left in place. The binding is dropped either way.
    if (m_hWnd && m_pfnSuper &&
        reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC)) == &CWnd::StaticWndProc)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

void CWnd::HookWindow(HWND hWnd) {
    if (!Attach(hWnd))
        return;
    // Unlike SubclassWindow, skips PreSubclassWindow and keeps whatever procedure was there, since
    // the hook runs before the window has had any message.
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StaticWndProc)));
}

// Scopes nest: the previous waiting object and class are restored by the destructor, so a window
// created from inside another creation's handlers binds to the right object.
CWnd::CreationScope::CreationScope(CWnd* pWnd, LPCSTR pszClass)
    : hHook(::SetWindowsHookExA(WH_CBT, &CWnd::CreationHook, nullptr, ::GetCurrentThreadId())),
      pPrevious(g_pWndInit), pszPreviousClass(g_pszInitClass) {
    g_pWndInit = pWnd;
    g_pszInitClass = pszClass;
}

CWnd::CreationScope::~CreationScope() {
    if (hHook)
        ::UnhookWindowsHookEx(hHook);
    g_pWndInit = pPrevious;
    g_pszInitClass = pszPreviousClass;
}

LRESULT CALLBACK CWnd::CreationHook(int nCode, WPARAM wParam, LPARAM lParam) {
    // The hook sees every window this thread creates while the scope lives; clearing g_pWndInit
    // before binding lets one creation bind at most one window.
    if (nCode == HCBT_CREATEWND && g_pWndInit) {
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        char className[64] = "";
        ::GetClassNameA(hWnd, className, sizeof className);
        // Other windows may be made on the way (an input-method window, say): take only the one
        // of the class being created.
        if (!g_pszInitClass || lstrcmpiA(className, g_pszInitClass) == 0) {
            CWnd* p = g_pWndInit;
            g_pWndInit = nullptr;
            p->HookWindow(hWnd);
        }
    }
    return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    if (m_hWnd)
        return FALSE;
    HINSTANCE hInst = AfxGetInstanceHandle();
    if (!lpszClassName) {
        WNDCLASSA wc{};
        // Registered on first use and found afterwards, so repeated creations share the class.
        if (!::GetClassInfoA(hInst, kWindowClass, &wc)) {
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = ::DefWindowProcA;
            wc.hInstance = hInst;
            wc.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // IDC_ARROW
            wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
            wc.lpszClassName = kWindowClass;
            if (!::RegisterClassA(&wc))
                return FALSE;
        }
        lpszClassName = kWindowClass;
    }
    HWND hWnd;
    {
        // A HIWORD of zero marks a class passed as an atom, which has no name to compare, so the
        // hook then takes the first window.
        CreationScope scope(this,
                            HIWORD(reinterpret_cast<ULONG_PTR>(lpszClassName)) ? lpszClassName : nullptr);
        hWnd = ::CreateWindowExA(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth, nHeight,
                                 hWndParent, nIDorHMenu, hInst, lpParam);
    }
    // When creation failed after the hook had already bound a window, the object lets go of it.
    if (!hWnd && m_hWnd)
        UnsubclassWindow();
    // Success needs a window that the hook bound to this very object; a window whose class name
    // did not match leaves m_hWnd unset and gives FALSE.
    return hWnd != nullptr && m_hWnd == hWnd;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

LRESULT CALLBACK CWnd::StaticWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* p = FromHandlePermanent(hWnd);
    if (!p)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    // Saved and restored around the call, so a message sent while another is handled leaves
    // Default replaying the outer message afterwards.
    const MSG saved = p->m_msgCur;
    p->m_msgCur = MSG{hWnd, message, wParam, lParam, 0, {0, 0}};
    LRESULT result = 0;
    try {
        result = p->WindowProc(message, wParam, lParam);
    } catch (...) {
        // Nothing may unwind into the system's code. A handler that failed has done nothing the user
        // asked for; the message counts as handled.
        result = 0;
    }
    // After WM_NCDESTROY the object has let go and PostNcDestroy has run, so m_msgCur is not
    // restored and p is not touched again.
    if (message == WM_NCDESTROY) {
        // Checked again because the handler may already have detached the object.
        if (FromHandlePermanent(hWnd) == p) {
            p->UnsubclassWindow();
            p->PostNcDestroy();
        }
        return result;
    }
    p->m_msgCur = saved;
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (DispatchMessageMap(message, wParam, lParam, &result))
        return result;
    // Only owner-draw for controls is passed on; a menu (ODT_MENU) has no child window to take it.
    if (message == WM_DRAWITEM) {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (dis && dis->CtlType != ODT_MENU) {
            CWnd* pChild = FromHandlePermanent(dis->hwndItem);
            if (pChild && pChild->OnChildNotify(message, wParam, lParam, &result))
                return result;
        }
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A subclassed or hooked window's previous procedure does the default processing; otherwise
    // the system's default does.
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    // Replays the message StaticWndProc stored, so it means something only inside a handler.
    return DefWindowProc(m_msgCur.message, m_msgCur.wParam, m_msgCur.lParam);
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) {
    return FALSE;
}

void CWnd::OnNcDestroy() {
    // The application's main window is gone: nobody may reach it through the application any more.
    CWinApp* pApp = AfxGetApp();
    if (pApp && pApp->m_pMainWnd == this)
        pApp->m_pMainWnd = nullptr;
    Default();
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) {
    return reinterpret_cast<HBRUSH>(Default());
}

CWnd CWnd::GetOwner() const {
    HWND h = ::GetWindow(m_hWnd, GW_OWNER);
    if (!h)
        h = ::GetParent(m_hWnd);
    return CWnd(h);
}

void CWnd::GetWindowText(CString& rString) const {
    // GetBuffer(n + 1) leaves room for n characters and a zero; ReleaseBuffer then ends the text
    // at the first zero, so a shorter text than reported comes out at its real length.
    const int n = ::GetWindowTextLengthA(m_hWnd);
    LPSTR buffer = rString.GetBuffer(n + 1);
    ::GetWindowTextA(m_hWnd, buffer, n + 1);
    rString.ReleaseBuffer();
}

// A RECT is two POINTs in a row, so both corners are mapped in one call.
void CWnd::ClientToScreen(LPRECT lpRect) const {
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    const DWORD style = GetStyle();
    // A child centres on its parent's client area, any other window on its owner.
    HWND hCenter = pAlternateOwner      ? pAlternateOwner->m_hWnd
                   : (style & WS_CHILD) ? ::GetParent(m_hWnd)
                                        : ::GetWindow(m_hWnd, GW_OWNER);
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    CRect rcArea;
    CRect rcCenter;
    if (style & WS_CHILD) {
        ::GetClientRect(hCenter, &rcArea);
        rcCenter = rcArea;
        ::MapWindowPoints(hCenter, nullptr, reinterpret_cast<LPPOINT>(&rcCenter), 2);
        ::MapWindowPoints(hCenter, nullptr, reinterpret_cast<LPPOINT>(&rcArea), 2);
    } else {
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        ::GetMonitorInfoA(::MonitorFromWindow(hCenter && ::IsWindowVisible(hCenter) ? hCenter : m_hWnd,
                                              MONITOR_DEFAULTTOPRIMARY),
                          &mi);
        rcArea = mi.rcWork;
        // An owner that cannot be seen is no reference: centre on the work area instead.
        if (hCenter && ::IsWindowVisible(hCenter) && !::IsIconic(hCenter))
            ::GetWindowRect(hCenter, &rcCenter);
        else
            rcCenter = rcArea;
    }
    // With the target spanning 0 to 1000 and a window 400 wide, x = 500 - 200 = 300; with a work
    // area ending at 600, 300 + 400 overflows and x becomes 200. The left and top checks come
    // last, so a window larger than the area keeps its top-left corner inside.
    int x = (rcCenter.left + rcCenter.right) / 2 - rcWindow.Width() / 2;
    int y = (rcCenter.top + rcCenter.bottom) / 2 - rcWindow.Height() / 2;
    if (x + rcWindow.Width() > rcArea.right)
        x = rcArea.right - rcWindow.Width();
    if (x < rcArea.left)
        x = rcArea.left;
    if (y + rcWindow.Height() > rcArea.bottom)
        y = rcArea.bottom - rcWindow.Height();
    if (y < rcArea.top)
        y = rcArea.top;
    // SetWindowPos takes a child's position in its parent's client coordinates.
    if (style & WS_CHILD) {
        POINT pt = {x, y};
        ::ScreenToClient(hCenter, &pt);
        x = pt.x;
        y = pt.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
    // A null caption falls back to the application's name, or to the system's default caption when
    // there is no application.
    if (!lpszCaption) {
        CWinApp* pApp = AfxGetApp();
        lpszCaption = pApp ? pApp->m_pszAppName : nullptr;
    }
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}
