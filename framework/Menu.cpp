/*
 * Menu ownership follows the same scheme as the GDI wrappers: Attach destroys any menu already
 * held and counts the new one, Detach uncounts it, and DestroyMenu detaches before destroying.
 * GetSubMenu returns a non-owning wrapper, so the submenu stays owned by its parent.
 */
#include "framework/Menu.h"
#include "framework/Module.h"
#include "framework/Wnd.h"

BOOL CMenu::Attach(HMENU hMenu) noexcept {
    if (!hMenu)
        return FALSE;
    if (m_hMenu == hMenu)
        return TRUE;
    DestroyMenu();
    m_hMenu = hMenu;
    fw::CountLive(fw::Live::Menus, +1);
    return TRUE;
}

HMENU CMenu::Detach() noexcept {
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    if (h)
        fw::CountLive(fw::Live::Menus, -1);
    return h;
}

BOOL CMenu::LoadMenu(UINT nIDResource) noexcept {
    return Attach(::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource)));
}

BOOL CMenu::DestroyMenu() noexcept {
    if (!m_hMenu)
        return FALSE;
    // Detach runs first, so m_hMenu is cleared even when the system call fails.
    return ::DestroyMenu(Detach());
}

CMenuHandle CMenu::GetSubMenu(int nPos) const {
    return CMenuHandle(::GetSubMenu(m_hMenu, nPos));
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    // A null pWnd sends the menu's notifications to no window.
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->m_hWnd : nullptr, lpRect);
}
