// The launcher window as the system sees it once it is up. Its faces and buttons are checked end to
// end; what only the window's own process can ask (its icons) is checked here.
#include "launcher/LaunchDialog.h"
#include "TestSupport.h"
#include "res/resource.h"
#include <gtest/gtest.h>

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

} // namespace
