// The density calls: what they give where the newer functions of user32 exist (Wine 10, Windows 10) is
// what the older calls give at the same density, so a program that uses them lays out as before at
// 96 pixels per inch.
#include "framework/Afx.h"
#include "framework/Dpi.h"
#include <gtest/gtest.h>

namespace {
TEST(Dpi, AWindowsDensityAndFrameAgreeWithTheScreensAndTheOlderCalls) {
    const HWND hWnd = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 100, 100,
                                        nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(hWnd, nullptr);
    const HDC hdc = ::GetDC(nullptr);
    const UINT screenDpi = UINT(::GetDeviceCaps(hdc, LOGPIXELSX));
    ::ReleaseDC(nullptr, hdc);

    const UINT dpi = fw::GetWindowDpi(hWnd);
    EXPECT_EQ(dpi, screenDpi);
    EXPECT_EQ(fw::GetWindowDpi(nullptr), screenDpi) << "without a window: the screen's density";
    EXPECT_EQ(fw::ScaleForWindow(hWnd, 440), fw::ScaleForDpi(440, screenDpi));

    RECT rcNew = {0, 0, 440, 440}, rcOld = rcNew;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    EXPECT_TRUE(fw::AdjustWindowRectForDpi(&rcNew, style, 0, dpi));
    EXPECT_TRUE(::AdjustWindowRectEx(&rcOld, style, FALSE, 0));
    EXPECT_TRUE(::EqualRect(&rcNew, &rcOld)) << "the frame at the window's own density";
    EXPECT_EQ(fw::GetSystemMetricForDpi(SM_CYCAPTION, dpi), ::GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(fw::GetSystemMetricForDpi(SM_CXICON, dpi), ::GetSystemMetrics(SM_CXICON));
    fw::EnableNonClientScaling(hWnd); // after creation a no-op on every Windows; it must not crash
    ::DestroyWindow(hWnd);
}
} // namespace
