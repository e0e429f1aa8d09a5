// The launcher window as the system sees it once it is up. Its faces and buttons are checked end to
// end; what only the window's own process can ask (its icons) is checked here.
#include "launcher/LaunchDialog.h"
#include "TestSupport.h"
#include "res/resource.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

class TestLauncher : public CLaunchDialog {
public:
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;

protected:
    BOOL OnInitDialog() override {
        const BOOL result = CLaunchDialog::OnInitDialog();
        // Another process cannot ask this under Wine: WM_GETICON across processes answers nothing.
        bigIcon = reinterpret_cast<HICON>(SendMessage(WM_GETICON, ICON_BIG, 0));
        smallIcon = reinterpret_cast<HICON>(SendMessage(WM_GETICON, ICON_SMALL, 0));
        EndDialog(IDOK);
        return result;
    }
};

TEST(LaunchWindow, SetsTheProgramIconAsItsBigAndItsSmallIcon) {
    test::DrainQueue();
    // The program icon is shared: loading it again gives the handle the window holds.
    HICON programIcon = ::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(programIcon, nullptr);
    TestLauncher dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.bigIcon, programIcon) << "the icon of Alt+Tab's large view";
    // Without a small icon of its own, the taskbar and the window menu have none to show.
    EXPECT_EQ(dlg.smallIcon, programIcon) << "the icon of the taskbar and Alt+Tab";
}

// The launcher's layout as it stands: the window's place and size, and each picture's place and size
// in the window with the size of the face it shows.
struct Layout {
    RECT window{};
    std::vector<RECT> buttons;
    std::vector<SIZE> faces;
};

Layout LayoutOf(HWND hWnd) {
    Layout layout;
    ::GetWindowRect(hWnd, &layout.window);
    for (int id : {IDC_LAUNCH_INSTALL, IDC_LAUNCH_README, IDC_LAUNCH_QUIT}) {
        const HWND button = ::GetDlgItem(hWnd, id);
        RECT rc{};
        ::GetWindowRect(button, &rc);
        ::MapWindowPoints(nullptr, hWnd, reinterpret_cast<POINT*>(&rc), 2);
        layout.buttons.push_back(rc);
        BITMAP bm{};
        ::GetObjectA(reinterpret_cast<HGDIOBJ>(::SendMessageA(button, STM_GETIMAGE, IMAGE_BITMAP, 0)),
                     sizeof bm, &bm);
        layout.faces.push_back({bm.bmWidth, bm.bmHeight});
    }
    return layout;
}

// The pixels of a bitmap as 32-bit colours, top row first.
std::vector<DWORD> PixelsOf(HBITMAP hBitmap) {
    BITMAP bm{};
    ::GetObjectA(hBitmap, sizeof bm, &bm);
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof bmi.bmiHeader, bm.bmWidth, -bm.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<DWORD> pixels(size_t(bm.bmWidth) * size_t(bm.bmHeight));
    const HDC hdc = ::GetDC(nullptr);
    ::GetDIBits(hdc, hBitmap, 0, UINT(bm.bmHeight), pixels.data(), &bmi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, hdc);
    return pixels;
}

class DpiChangingLauncher : public CLaunchDialog {
public:
    Layout atStart, at144, backAt96;
    RECT suggested144{}, suggested96{};
    std::vector<DWORD> installFaceBack;

protected:
    BOOL OnInitDialog() override {
        const BOOL result = CLaunchDialog::OnInitDialog();
        atStart = LayoutOf(m_hWnd);
        // Where Windows would put the window on a monitor at 150 %: its top-left corner kept.
        suggested144 = {atStart.window.left + 7, atStart.window.top + 5, atStart.window.left + 7 + 660,
                        atStart.window.top + 5 + 660};
        SendMessage(WM_DPICHANGED, MAKEWPARAM(144, 144), LPARAM(&suggested144));
        at144 = LayoutOf(m_hWnd);
        suggested96 = atStart.window;
        SendMessage(WM_DPICHANGED, MAKEWPARAM(96, 96), LPARAM(&suggested96));
        backAt96 = LayoutOf(m_hWnd);
        installFaceBack = PixelsOf(reinterpret_cast<HBITMAP>(
            ::SendDlgItemMessageA(m_hWnd, IDC_LAUNCH_INSTALL, STM_GETIMAGE, IMAGE_BITMAP, 0)));
        EndDialog(IDOK);
        return result;
    }
};

TEST(LaunchWindow, AMoveToA150PercentMonitorAndBackLaysItOutAgainAtEachDensity) {
    test::DrainQueue();
    DpiChangingLauncher dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // At 96 pixels per inch the window is as it always was.
    ASSERT_EQ(dlg.atStart.window.right - dlg.atStart.window.left, 440);
    ASSERT_EQ(dlg.atStart.window.bottom - dlg.atStart.window.top, 440);

    // At 144: round(440 * 1.5) square at the suggested place, the pictures at their scaled places
    // (266, 60 / 198 / 336 -> 399, 90 / 297 / 504), each round(165 * 1.5) x round(45 * 1.5).
    EXPECT_EQ(dlg.at144.window.left, dlg.suggested144.left);
    EXPECT_EQ(dlg.at144.window.top, dlg.suggested144.top);
    EXPECT_EQ(dlg.at144.window.right - dlg.at144.window.left, 660);
    EXPECT_EQ(dlg.at144.window.bottom - dlg.at144.window.top, 660);
    const int tops144[] = {90, 297, 504};
    for (int i = 0; i < 3; ++i) {
        const RECT& rc = dlg.at144.buttons[size_t(i)];
        EXPECT_EQ(rc.left, 399) << "picture " << i;
        EXPECT_EQ(rc.top, tops144[i]) << "picture " << i;
        EXPECT_EQ(rc.right - rc.left, 248) << "picture " << i << ": its hit test covers the face";
        EXPECT_EQ(rc.bottom - rc.top, 68) << "picture " << i;
        EXPECT_EQ(dlg.at144.faces[size_t(i)].cx, 248) << "picture " << i << "'s face";
        EXPECT_EQ(dlg.at144.faces[size_t(i)].cy, 68) << "picture " << i << "'s face";
    }

    // Back at 96: exactly the layout of the start, and the 1x pictures themselves.
    EXPECT_TRUE(::EqualRect(&dlg.backAt96.window, &dlg.atStart.window));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(::EqualRect(&dlg.backAt96.buttons[i], &dlg.atStart.buttons[i])) << "picture " << i;
        EXPECT_EQ(dlg.backAt96.faces[i].cx, 165) << "picture " << i << "'s face";
        EXPECT_EQ(dlg.backAt96.faces[i].cy, 45) << "picture " << i << "'s face";
    }
    const HBITMAP hInstall = ::LoadBitmapA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_INSTALL_NORMAL));
    ASSERT_NE(hInstall, nullptr);
    EXPECT_TRUE(dlg.installFaceBack == PixelsOf(hInstall)) << "the install face is the 1x picture again";
    ::DeleteObject(hInstall);
}

} // namespace
