// A second copy hands over to the first: the first copy's window, found by its property, comes to the
// front, and with the chooser open over it, the chooser takes the input. Here both copies' windows
// live on this thread, so every activation is handled at once: what another process would see only
// when it loses a race is what happens every time.
#include "app/SingleInstance.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

namespace {

constexpr char kProperty[] = "SingleInstanceTestCopy";

HWND MakeWindow(const char* pszTitle, DWORD style, HWND hOwner = nullptr) {
    return ::CreateWindowExA(0, "STATIC", pszTitle, style, 100, 100, 200, 150, hOwner, nullptr,
                             ::GetModuleHandleA(nullptr), nullptr);
}

struct HandOverCase {
    const char* what;
    bool minimised;
    bool chooserOpen;
};

const HandOverCase kHandOverCases[] = {
    {"the launcher alone behind another program", false, false},
    {"the launcher minimised", true, false},
    {"the chooser open over its disabled launcher", false, true},
    {"the chooser open over its minimised launcher", true, true},
};

TEST(SingleInstance, BringsTheFirstCopyForwardAndItsOpenChooserTakesTheInput) {
    for (const HandOverCase& c : kHandOverCases) {
        SCOPED_TRACE(c.what);
        test::DrainQueue();
        const HWND launcher = MakeWindow("Setup", WS_POPUP | WS_VISIBLE);
        ASSERT_NE(launcher, nullptr);
        ::SetPropA(launcher, kProperty, reinterpret_cast<HANDLE>(1));
        HWND chooser = nullptr;
        if (c.chooserOpen) {
            chooser = MakeWindow("Kies een optie", WS_POPUP | WS_CAPTION | WS_VISIBLE, launcher);
            ASSERT_NE(chooser, nullptr);
            ::SetForegroundWindow(chooser);
            ::EnableWindow(launcher, FALSE);
        }
        if (c.minimised)
            ::ShowWindow(launcher, SW_MINIMIZE);
        const HWND other = MakeWindow("Other", WS_POPUP | WS_VISIBLE);
        ::SetForegroundWindow(other);
        ASSERT_EQ(::GetForegroundWindow(), other);

        EXPECT_TRUE(ActivateRunningInstance(kProperty));

        EXPECT_FALSE(::IsIconic(launcher));
        EXPECT_EQ(::GetForegroundWindow(), c.chooserOpen ? chooser : launcher)
            << "launcher " << launcher << ", chooser " << chooser << ", other " << other;
        ::DestroyWindow(other);
        if (chooser)
            ::DestroyWindow(chooser);
        ::DestroyWindow(launcher);
    }
}

TEST(SingleInstance, WindowsWithoutTheNamedPropertyAreLeftAlone) {
    test::DrainQueue();
    const HWND unmarked = MakeWindow("Setup", WS_POPUP | WS_VISIBLE);
    const HWND nullMarked = MakeWindow("Setup", WS_POPUP | WS_VISIBLE);
    ::SetPropA(nullMarked, kProperty, nullptr);
    const HWND other = MakeWindow("Other", WS_POPUP | WS_VISIBLE);
    ::SetForegroundWindow(other);

    EXPECT_FALSE(ActivateRunningInstance(kProperty));
    EXPECT_EQ(::GetForegroundWindow(), other);
    for (HWND hWnd : {other, nullMarked, unmarked})
        ::DestroyWindow(hWnd);
}

} // namespace
