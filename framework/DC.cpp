/*
 * Keeps ownership of a Win32 device context in one place: Attach takes over a handle and counts it
 * as live, Detach gives it up and uncounts it, and DeleteDC and the destructor delete whatever is
 * still held. CPaintDC, CClientDC and CWindowDC get their DC from a window when constructed and
 * throw a resource exception when none comes. Their destructors detach it before ending the paint
 * or releasing it. The selection methods and the scoped CSelectObject and CSelectPalette select
 * nothing for a null or empty object.
 */
#include "framework/DC.h"
#include "framework/Wnd.h"

CDC::~CDC() {
    // DeleteDC does nothing when no DC is held, so a wrapper whose handle was already detached
    // deletes nothing here.
    DeleteDC();
    fw::CountLive(fw::Live::Wrappers, -1);
}

BOOL CDC::Attach(HDC hDC) noexcept {
    if (!hDC)
        return FALSE;
    // Without this check, DeleteDC below would delete the very handle about to be stored.
    if (m_hDC == hDC)
        return TRUE;
    DeleteDC();
    m_hDC = m_hAttribDC = hDC;
    // The count goes up once per attached handle and down once in Detach, so it balances whether
    // the handle is then deleted, released or handed back.
    fw::CountLive(fw::Live::DeviceContexts, +1);
    return TRUE;
}

HDC CDC::Detach() noexcept {
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    if (h)
        fw::CountLive(fw::Live::DeviceContexts, -1);
    return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) noexcept {
    // A failed creation yields null, which Attach turns into FALSE while leaving the current DC in
    // place.
    return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr));
}

BOOL CDC::DeleteDC() noexcept {
    if (!m_hDC)
        return FALSE;
    // Detach clears both members before the handle is deleted, so the wrapper never holds a
    // deleted handle.
    return ::DeleteDC(Detach());
}

namespace {
// Selecting nothing selects nothing: a failed selection hands back null, and selecting that back is
// then harmless.
HGDIOBJ SelectHandle(HDC hDC, const CGdiObject* pObject) noexcept {
    if (!pObject || !pObject->m_hObject)
        return nullptr;
    return ::SelectObject(hDC, pObject->m_hObject);
}
} // namespace

CGdiObjectHandle CDC::SelectObject(CGdiObject* pObject) {
    return CGdiObjectHandle(SelectHandle(m_hDC, pObject));
}
CPenHandle CDC::SelectObject(CPen* pPen) {
    return CPenHandle(SelectHandle(m_hDC, pPen));
}
CBrushHandle CDC::SelectObject(CBrush* pBrush) {
    return CBrushHandle(SelectHandle(m_hDC, pBrush));
}
CFontHandle CDC::SelectObject(CFont* pFont) {
    return CFontHandle(SelectHandle(m_hDC, pFont));
}
CBitmapHandle CDC::SelectObject(CBitmap* pBitmap) {
    return CBitmapHandle(SelectHandle(m_hDC, pBitmap));
}
CGdiObjectHandle CDC::SelectStockObject(int nIndex) {
    return CGdiObjectHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex)));
}
CPaletteHandle CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground) {
    if (!pPalette || !pPalette->m_hObject)
        return CPaletteHandle(nullptr);
    return CPaletteHandle(::SelectPalette(m_hDC, *pPalette, bForceBackground));
}

CPoint CDC::SetWindowOrg(int x, int y) noexcept {
    POINT old{};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::MoveTo(int x, int y) noexcept {
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF cr) noexcept {
    // A temporary brush is made and deleted on each call; when it cannot be made, nothing is
    // drawn.
    HBRUSH brush = ::CreateSolidBrush(cr);
    if (brush) {
        ::FillRect(m_hDC, lpRect, brush);
        ::DeleteObject(brush);
    }
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) {
    // BeginPaint fills m_ps, which the destructor hands back to EndPaint.
    if (!Attach(::BeginPaint(m_hWnd, &m_ps)))
        AfxThrowResourceException();
}
CPaintDC::~CPaintDC() {
    // Detaching first leaves the base destructor nothing to delete, because EndPaint gives the DC
    // back.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
    if (!Attach(::GetDC(m_hWnd)))
        AfxThrowResourceException();
}
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
    if (!Attach(::GetWindowDC(m_hWnd)))
        AfxThrowResourceException();
}
CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }

// The raw handle is copied here, so the previous object goes back into this DC even if dc attaches
// another one later.
CSelectObject::CSelectObject(CDC& dc, HGDIOBJ hObject) noexcept
    : m_hDC(dc.m_hDC), m_hPrevious(hObject ? ::SelectObject(dc.m_hDC, hObject) : nullptr) {
    // SelectObject reports failure as null, or for a region as HGDI_ERROR.
    if (m_hPrevious == HGDI_ERROR)
        m_hPrevious = nullptr;
}

CSelectObject::~CSelectObject() {
    if (m_hPrevious)
        ::SelectObject(m_hDC, m_hPrevious);
}

CSelectPalette::CSelectPalette(CDC& dc, CPalette* pPalette, BOOL bForceBackground,
                               BOOL bRestoreInBackground) noexcept
    : m_hDC(dc.m_hDC),
      m_hPrevious(pPalette && pPalette->m_hObject ? ::SelectPalette(dc.m_hDC, *pPalette, bForceBackground)
                                                  : nullptr),
      m_bRestoreInBackground(bRestoreInBackground) {}

CSelectPalette::~CSelectPalette() {
    // A palette is put back only when one was selected, and it is selected as a background palette
    // if bRestoreInBackground was TRUE.
    if (m_hPrevious)
        ::SelectPalette(m_hDC, m_hPrevious, m_bRestoreInBackground);
}
