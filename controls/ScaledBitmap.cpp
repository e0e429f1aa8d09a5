/*
 * Both overloads draw their source into a new DIB section of the asked size held by a
 * ScaledTarget, which owns the bitmap and its memory context until Release hands the bitmap over.
 * On any failure the target's destructor deletes both, so a caller gets a drawn bitmap or null. A
 * width or height of zero or less yields null.
 */
#include "controls/ScaledBitmap.h"

namespace {
// A top-down 32-bit DIB section of cx x cy selected into a memory DC, halftone stretching set up.
class ScaledTarget {
public:
    ScaledTarget(int cx, int cy) {
        if (cx <= 0 || cy <= 0)
            return;
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
        bmi.bmiHeader.biWidth = cx;
        // A negative height makes the rows run top-down, so row 0 of the bits is the picture's
        // top.
        bmi.bmiHeader.biHeight = -cy;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        void* pBits = nullptr;
        m_hBitmap = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
        m_hDC = ::CreateCompatibleDC(nullptr);
        // If either creation fails the constructor stops with m_hPrevious null, so dc() reports
        // null and the destructor deletes whatever was made.
        if (!m_hBitmap || !m_hDC)
            return;
        m_hPrevious = ::SelectObject(m_hDC, m_hBitmap);
        // Halftone needs the brush origin set after the mode, or the filter's pattern is shifted.
        ::SetStretchBltMode(m_hDC, HALFTONE);
        ::SetBrushOrgEx(m_hDC, 0, 0, nullptr);
    }
    ~ScaledTarget() {
        if (m_hPrevious)
            ::SelectObject(m_hDC, m_hPrevious);
        if (m_hDC)
            ::DeleteDC(m_hDC);
        if (m_hBitmap)
            ::DeleteObject(m_hBitmap);
    }
    ScaledTarget(const ScaledTarget&) = delete;
    ScaledTarget& operator=(const ScaledTarget&) = delete;

    HDC dc() const { return m_hPrevious ? m_hDC : nullptr; }
    // Hands the drawn bitmap to the caller.
    HBITMAP Release() {
        ::SelectObject(m_hDC, m_hPrevious);
        m_hPrevious = nullptr;
        const HBITMAP hBitmap = m_hBitmap;
        m_hBitmap = nullptr;
        return hBitmap;
    }

private:
    HBITMAP m_hBitmap = nullptr;
    HDC m_hDC = nullptr;
    HGDIOBJ m_hPrevious = nullptr;
};
} // namespace

HBITMAP CreateScaledBitmap(const BITMAPINFO* pBMI, const void* pBits, int cx, int cy) {
    ScaledTarget target(cx, cy);
    if (!pBMI || !pBits || !target.dc())
        return nullptr;
    const LONG width = pBMI->bmiHeader.biWidth;
    // The source height counts rows whatever their direction: a top-down DIB of 16 rows stores -16
    // and is read as 16.
    const LONG height = pBMI->bmiHeader.biHeight < 0 ? -pBMI->bmiHeader.biHeight : pBMI->bmiHeader.biHeight;
    if (::StretchDIBits(target.dc(), 0, 0, cx, cy, 0, 0, width, height, pBits, pBMI, DIB_RGB_COLORS,
                        SRCCOPY) == 0)
        return nullptr;
    return target.Release();
}

HBITMAP CreateScaledBitmap(HBITMAP hSource, int cx, int cy) {
    BITMAP bm{};
    if (!hSource || !::GetObjectA(hSource, sizeof bm, &bm))
        return nullptr;
    ScaledTarget target(cx, cy);
    const HDC hSourceDC = ::CreateCompatibleDC(nullptr);
    if (!target.dc() || !hSourceDC) {
        if (hSourceDC)
            ::DeleteDC(hSourceDC);
        return nullptr;
    }
    const HGDIOBJ hPrevious = ::SelectObject(hSourceDC, hSource);
    const BOOL bDrawn =
        ::StretchBlt(target.dc(), 0, 0, cx, cy, hSourceDC, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    ::SelectObject(hSourceDC, hPrevious);
    ::DeleteDC(hSourceDC);
    // Only a successful stretch hands the bitmap over; otherwise the target's destructor deletes
    // it.
    return bDrawn ? target.Release() : nullptr;
}
