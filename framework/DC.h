// Device contexts. A CDC made by CreateCompatibleDC deletes its DC; CPaintDC ends the paint and
// CClientDC/CWindowDC release theirs; a CDCHandle wraps a DC that something else owns. Selections are
// undone by the scoped selections at the end of this file, which put back what they replaced.
#pragma once
#include "framework/GdiObject.h"
#include "framework/Types.h"

class CWnd;

class CDC {
public:
    using HandleType = HDC;

    CDC() noexcept { fw::CountLive(fw::Live::Wrappers, +1); }
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Takes over the DC: DeleteDC and the destructor delete it.
    BOOL Attach(HDC hDC) noexcept;
    HDC Detach() noexcept;
    BOOL CreateCompatibleDC(CDC* pDC) noexcept;
    BOOL DeleteDC() noexcept;
    HDC GetSafeHdc() const noexcept { return m_hDC; }
    operator HDC() const noexcept { return m_hDC; }
    BOOL IsPrinting() const noexcept { return m_bPrinting; }

    // Each selection hands back a wrapper of the object selected before, which the caller owns no
    // more than before; it holds null when nothing was selected (a null or empty object).
    CGdiObjectHandle SelectObject(CGdiObject* pObject);
    CPenHandle SelectObject(CPen* pPen);
    CBrushHandle SelectObject(CBrush* pBrush);
    CFontHandle SelectObject(CFont* pFont);
    CBitmapHandle SelectObject(CBitmap* pBitmap);
    CGdiObjectHandle SelectStockObject(int nIndex);
    CPaletteHandle SelectPalette(CPalette* pPalette, BOOL bForceBackground);
    UINT RealizePalette() noexcept { return ::RealizePalette(m_hDC); }

    int SetStretchBltMode(int nMode) noexcept { return ::SetStretchBltMode(m_hDC, nMode); }
    int SetBkMode(int nMode) noexcept { return ::SetBkMode(m_hDC, nMode); }
    COLORREF SetBkColor(COLORREF cr) noexcept { return ::SetBkColor(m_hDC, cr); }
    COLORREF SetTextColor(COLORREF cr) noexcept { return ::SetTextColor(m_hDC, cr); }
    CPoint SetWindowOrg(int x, int y) noexcept;
    int GetClipBox(LPRECT lpRect) const noexcept { return ::GetClipBox(m_hDC, lpRect); }
    int GetDeviceCaps(int nIndex) const noexcept { return ::GetDeviceCaps(m_hDC, nIndex); }

    void FillRect(LPCRECT lpRect, CBrush* pBrush) noexcept { ::FillRect(m_hDC, lpRect, *pBrush); }
    void FillSolidRect(LPCRECT lpRect, COLORREF cr) noexcept;
    void FrameRect(LPCRECT lpRect, CBrush* pBrush) noexcept { ::FrameRect(m_hDC, lpRect, *pBrush); }
    CPoint MoveTo(int x, int y) noexcept;
    BOOL LineTo(int x, int y) noexcept { return ::LineTo(m_hDC, x, y); }
    int DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) noexcept {
        return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat);
    }
    void DrawFocusRect(LPCRECT lpRect) noexcept { ::DrawFocusRect(m_hDC, lpRect); }
    BOOL DrawIcon(int x, int y, HICON hIcon) noexcept { return ::DrawIcon(m_hDC, x, y, hIcon); }
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) noexcept {
        return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC->m_hDC, xSrc, ySrc, dwRop);
    }
    COLORREF GetPixel(int x, int y) const noexcept { return ::GetPixel(m_hDC, x, y); }

    HDC m_hDC = nullptr;       // where output goes
    HDC m_hAttribDC = nullptr; // what attribute queries read; the same DC except while borrowing
    BOOL m_bPrinting = FALSE;

protected:
    void BorrowHandle(HDC hDC) noexcept { m_hDC = m_hAttribDC = hDC; }
    void ForgetHandle() noexcept { m_hDC = m_hAttribDC = nullptr; }
};

using CDCHandle = CNonOwning<CDC>;

class CPaintDC : public CDC {
public:
    // Throws CResourceException when BeginPaint gives no DC.
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd;
};

class CClientDC : public CDC {
public:
    // Throws CResourceException when the window's DC cannot be had.
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

private:
    HWND m_hWnd;
};

class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;

private:
    HWND m_hWnd;
};

// Selects an object (a pen, brush, font or bitmap) into a DC for as long as it lives and then puts
// back the object it replaced. Selecting null, or an object GDI refuses, selects nothing and
// restores nothing. The DC must outlive it.
class CSelectObject {
public:
    CSelectObject(CDC& dc, HGDIOBJ hObject) noexcept;
    CSelectObject(CDC& dc, CGdiObject* pObject) noexcept
        : CSelectObject(dc, pObject ? pObject->m_hObject : nullptr) {}
    ~CSelectObject();
    CSelectObject(const CSelectObject&) = delete;
    CSelectObject& operator=(const CSelectObject&) = delete;

    // The object that was selected before; null when nothing was selected.
    HGDIOBJ GetPrevious() const noexcept { return m_hPrevious; }

private:
    HDC m_hDC;
    HGDIOBJ m_hPrevious;
};

// Selects a palette into a DC for as long as it lives, then selects the previous palette back, as a
// background palette when bRestoreInBackground is TRUE. A null palette selects nothing.
class CSelectPalette {
public:
    CSelectPalette(CDC& dc, CPalette* pPalette, BOOL bForceBackground, BOOL bRestoreInBackground) noexcept;
    ~CSelectPalette();
    CSelectPalette(const CSelectPalette&) = delete;
    CSelectPalette& operator=(const CSelectPalette&) = delete;

    HPALETTE GetPrevious() const noexcept { return m_hPrevious; }

private:
    HDC m_hDC;
    HPALETTE m_hPrevious;
    BOOL m_bRestoreInBackground;
};
