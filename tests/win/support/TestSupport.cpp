/*
 * Implements the test helpers declared in TestSupport.h. Canvas draws through a memory DC into a
 * DIB section and reads the pixels straight from that memory. At, BoundsOf and Diff all read
 * through At, which flushes GDI's batched drawing first. ImportPatch swaps one slot of this
 * executable's import address table and puts the saved pointer back when destroyed, so it must
 * outlive every call routed through the slot. DrainQueue, MovePointerAwayFrom and HostWindow
 * prepare a quiet window environment before a test draws or shows anything.
 */
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <cstdio>

namespace test {

Canvas::Canvas(int width, int height, COLORREF fill) : m_width(width), m_height(height) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row y starts at m_pBits + y * width, as At
    // indexes it.
    bmi.bmiHeader.biHeight = -height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    m_hDC = ::CreateCompatibleDC(screen);
    // The section is created against the screen DC and then selected into the memory DC, so
    // drawing on dc() lands directly in m_pBits.
    m_hBitmap = ::CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    m_pBits = static_cast<DWORD*>(bits);
    // The previous bitmap is kept so that the destructor can select it back before deleting the
    // section.
    m_hOldBitmap = ::SelectObject(m_hDC, m_hBitmap);
    Fill(fill);
}

Canvas::~Canvas() {
    ::SelectObject(m_hDC, m_hOldBitmap);
    ::DeleteObject(m_hBitmap);
    ::DeleteDC(m_hDC);
}

void Canvas::Fill(COLORREF colour) {
    HBRUSH brush = ::CreateSolidBrush(colour);
    RECT rc = {0, 0, m_width, m_height};
    ::FillRect(m_hDC, &rc, brush);
    ::DeleteObject(brush);
}

COLORREF Canvas::At(int x, int y) const {
    ::GdiFlush();
    // Flushing first makes drawing done through dc() visible in memory; x and y must lie inside
    // the canvas.
    const DWORD p = m_pBits[y * m_width + x];
    // The pixel holds blue in the low byte, green above it, and red above that: 0x00FF8000 becomes
    // RGB(255,128,0).
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

CRect Canvas::BoundsOf(COLORREF colour) const {
    // The bounds start inverted, so the first match sets them; with no match, left stays at least
    // right and an empty CRect is returned.
    CRect bounds(m_width, m_height, 0, 0);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (At(x, y) == colour) {
                bounds.left = std::min<LONG>(bounds.left, x);
                bounds.top = std::min<LONG>(bounds.top, y);
                // Right and bottom are exclusive: a single match at (3,5) gives (3,5,4,6).
                bounds.right = std::max<LONG>(bounds.right, x + 1);
                bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
            }
    return bounds.left < bounds.right ? bounds : CRect();
}

std::string Canvas::Diff(const Canvas& expected) const {
    int count = 0;
    std::string first;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (At(x, y) != expected.At(x, y)) {
                // Every differing pixel is counted, but only the first in row order is described;
                // expected must be at least this size.
                if (count++ == 0)
                    first = "(" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                            ColourText(At(x, y)) + ", expected " + ColourText(expected.At(x, y));
            }
    return count ? std::to_string(count) + " pixels differ, first " + first : "";
}

std::string ColourText(COLORREF c) {
    char text[32];
    std::snprintf(text, sizeof text, "RGB(%d,%d,%d)", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

ImportPatch::ImportPatch(const char* pszDll, const char* pszFunction, void* pReplacement) {
    auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // Import descriptors are walked up to the terminator whose Name is zero, and the DLL name is
    // matched case-insensitively.
    for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name;
         ++desc) {
        if (::lstrcmpiA(reinterpret_cast<const char*>(base + desc->Name), pszDll) != 0)
            continue;
        // The names and the bound addresses sit at the same index in two parallel arrays, so the
        // two pointers advance together.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // Entries imported by ordinal carry no name and cannot match.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (::lstrcmpA(reinterpret_cast<const char*>(byName->Name), pszFunction) != 0)
                continue;
            // There is no break, so if the name appears more than once, the last slot is kept.
            m_pSlot = reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    // When nothing matched, the failure is recorded and the object stays inert; the destructor
    // also checks m_pSlot.
    if (!m_pSlot) {
        ADD_FAILURE() << pszDll << "!" << pszFunction << " is not imported";
        return;
    }
    // The slot's page protection is lifted only for the write and then restored.
    DWORD oldProtect = 0;
    ::VirtualProtect(m_pSlot, sizeof(void*), PAGE_READWRITE, &oldProtect);
    // The saved pointer is what original() returns.
    m_pOriginal = *m_pSlot;
    *m_pSlot = pReplacement;
    ::VirtualProtect(m_pSlot, sizeof(void*), oldProtect, &oldProtect);
}

ImportPatch::~ImportPatch() {
    if (!m_pSlot)
        return;
    DWORD oldProtect = 0;
    ::VirtualProtect(m_pSlot, sizeof(void*), PAGE_READWRITE, &oldProtect);
    *m_pSlot = m_pOriginal;
    ::VirtualProtect(m_pSlot, sizeof(void*), oldProtect, &oldProtect);
}

void DrainQueue() {
    MSG msg;
    // Everything except WM_PAINT is discarded.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Paint requests stay queued until the window is painted: let them through.
        if (msg.message == WM_PAINT)
            ::DispatchMessageA(&msg);
    }
}

::testing::AssertionResult MovePointerAwayFrom(HWND hWnd) {
    CRect rc;
    if (!::GetWindowRect(hWnd, &rc))
        return ::testing::AssertionFailure() << "no window to move the pointer away from";
    const CPoint centre = rc.CenterPoint();
    const int cx = ::GetSystemMetrics(SM_CXSCREEN);
    const int cy = ::GetSystemMetrics(SM_CYSCREEN);
    // The pointer goes to the corner diagonally opposite the window's centre: on a 1920x1080
    // screen, a centre at (300,200) gives (1919,1079).
    const CPoint corner(centre.x <= cx / 2 ? cx - 1 : 0, centre.y <= cy / 2 ? cy - 1 : 0);
    // If the window covers that corner, moving the pointer there would leave it inside the window.
    if (rc.PtInRect(corner))
        return ::testing::AssertionFailure()
               << "the window " << RECT(rc) << " covers the corner of the screen farthest from it";
    ::SetCursorPos(corner.x, corner.y);
    // The position is polled every 10 ms for up to 5 seconds until the system reports the corner.
    constexpr DWORD kDeadlineMs = 5000;
    constexpr DWORD kPollMs = 10;
    const ULONGLONG start = ::GetTickCount64();
    for (CPoint at;;) {
        const bool bKnown = ::GetCursorPos(&at) != FALSE;
        if (bKnown && at == corner)
            return ::testing::AssertionSuccess();
        if (::GetTickCount64() - start > kDeadlineMs)
            return ::testing::AssertionFailure()
                   << "the pointer is at " << (bKnown ? POINT(at) : POINT{-1, -1}) << ", not at "
                   << POINT(corner);
        ::Sleep(kPollMs);
    }
}

HostWindow::HostWindow(int x, int y, int width, int height, DWORD style) {
    // A failed creation counts as a test failure, but construction still goes on; the destructor
    // destroys only a window that exists.
    EXPECT_TRUE(CreateEx(0, nullptr, "host", style, x, y, width, height, nullptr, nullptr));
}

HostWindow::~HostWindow() {
    if (m_hWnd)
        DestroyWindow();
}

} // namespace test
