/*
 * Owning GDI wrappers route every new handle through Attach, which deletes any object already held
 * and adds one to the live GdiObjects count; Detach takes one off that count. DeleteObject
 * detaches first, so the count and the member are updated before GDI deletes the object. The
 * throwing constructors fail with a resource exception when GDI returns null.
 */
#include "framework/GdiObject.h"
#include "framework/DC.h"
#include "framework/Module.h"

BOOL CGdiObject::Attach(HGDIOBJ hObject) noexcept {
    // A null handle, as returned by a failed create, leaves the held object untouched.
    if (!hObject)
        return FALSE;
    // Attaching the handle already held does nothing, so it is neither deleted nor counted twice.
    if (m_hObject == hObject)
        return TRUE;
    DeleteObject();
    m_hObject = hObject;
    fw::CountLive(fw::Live::GdiObjects, +1);
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() noexcept {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    if (h)
        fw::CountLive(fw::Live::GdiObjects, -1);
    return h;
}

BOOL CGdiObject::DeleteObject() noexcept {
    if (!m_hObject)
        return FALSE;
    HGDIOBJ h = Detach();
    return ::DeleteObject(h);
}

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) {
    if (!CreatePen(nPenStyle, nWidth, crColor))
        AfxThrowResourceException();
}
BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) noexcept {
    return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

CBrush::CBrush(COLORREF crColor) {
    if (!CreateSolidBrush(crColor))
        AfxThrowResourceException();
}
BOOL CBrush::CreateSolidBrush(COLORREF crColor) noexcept { return Attach(::CreateSolidBrush(crColor)); }

BOOL CBitmap::LoadBitmap(UINT nIDResource) noexcept {
    return LoadBitmap(MAKEINTRESOURCEA(nIDResource));
}
BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName) noexcept {
    return Attach(::LoadBitmapA(AfxGetResourceHandle(), lpszResourceName));
}
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) noexcept {
    // pDC must not be null; its DC is read directly.
    return Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}
