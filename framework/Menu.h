// A menu handle wrapper. The object destroys a menu it holds when it dies, unless detached; a
// CMenuHandle wraps a menu that something else owns (a submenu belongs to its parent menu).
#pragma once
#include "framework/LiveCounts.h"
#include "framework/NonOwning.h"
#include "framework/Types.h"

class CWnd;

class CMenu {
public:
    using HandleType = HMENU;

    CMenu() noexcept { fw::CountLive(fw::Live::Wrappers, +1); }
    virtual ~CMenu() {
        DestroyMenu();
        fw::CountLive(fw::Live::Wrappers, -1);
    }
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // Takes over the menu; one held before is destroyed first.
    BOOL Attach(HMENU hMenu) noexcept;
    HMENU Detach() noexcept;
    BOOL LoadMenu(UINT nIDResource) noexcept;
    BOOL DestroyMenu() noexcept;
    // The submenu at nPos, wrapped without being owned; it holds null when there is none.
    CNonOwning<CMenu> GetSubMenu(int nPos) const;
    UINT GetMenuItemCount() const noexcept { return UINT(::GetMenuItemCount(m_hMenu)); }
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);
    HMENU GetSafeHmenu() const noexcept { return m_hMenu; }
    operator HMENU() const noexcept { return m_hMenu; }

    HMENU m_hMenu = nullptr;

protected:
    void BorrowHandle(HMENU hMenu) noexcept { m_hMenu = hMenu; }
    void ForgetHandle() noexcept { m_hMenu = nullptr; }
};

using CMenuHandle = CNonOwning<CMenu>;
