// Owning and non-owning wrappers, the wrappers a handler is given, scoped selections, and the live
// counts that test builds keep of them.
#include "framework/Afx.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace {

// Joins the five counts, each with its name, into one string, so that EXPECT_EQ compares all of
// them at once and a failure prints which count differs and by how much.
std::string Describe(const fw::LiveCounts& c) {
    return "wrappers " + std::to_string(c.nWrappers) + ", GDI objects " + std::to_string(c.nGdiObjects) +
           ", DCs " + std::to_string(c.nDeviceContexts) + ", menus " + std::to_string(c.nMenus) +
           ", windows " + std::to_string(c.nWindows);
}

// Field-by-field difference a - b. The tests pass the counts taken while the objects live as a and
// those taken before as b: a pen made with 10 wrappers already alive gives 11 - 10 = 1.
fw::LiveCounts Minus(const fw::LiveCounts& a, const fw::LiveCounts& b) {
    fw::LiveCounts d;
    d.nWrappers = a.nWrappers - b.nWrappers;
    d.nGdiObjects = a.nGdiObjects - b.nGdiObjects;
    d.nDeviceContexts = a.nDeviceContexts - b.nDeviceContexts;
    d.nMenus = a.nMenus - b.nMenus;
    d.nWindows = a.nWindows - b.nWindows;
    return d;
}

// The arguments go in the order the fields are printed by Describe: wrappers, GDI objects, DCs,
// menus, windows.
fw::LiveCounts Counts(long wrappers, long gdi, long dcs, long menus, long windows) {
    fw::LiveCounts c;
    c.nWrappers = wrappers;
    c.nGdiObjects = gdi;
    c.nDeviceContexts = dcs;
    c.nMenus = menus;
    c.nWindows = windows;
    return c;
}

TEST(LiveCounts, CountWhatWrappersOwnAndNotWhatTheyBorrow) {
    // A borrowed screen DC, shared by value with the lambdas that need one and released only after
    // every case has run.
    HDC screen = ::GetDC(nullptr);
    // Each case makes its objects, reports the counts while they live, and lets them go.
    struct Case {
        const char* name;
        // The objects are locals of the lambda: the counts are taken while they live, and the
        // destructors run on return, before the test takes its second snapshot.
        std::function<fw::LiveCounts()> makeAndCount;
        fw::LiveCounts expected; // while the objects live, against before
    } cases[] = {
        {"a pen",
         [] {
             CPen pen(PS_SOLID, 0, RGB(1, 2, 3));
             return fw::GetLiveCounts();
         },
         Counts(1, 1, 0, 0, 0)},
        {"a wrapper of a stock pen",
         [] {
             // A stock object is borrowed, not owned: the wrapper is counted but no GDI object is.
             CPenHandle pen(::GetStockObject(BLACK_PEN));
             return fw::GetLiveCounts();
         },
         Counts(1, 0, 0, 0, 0)},
        {"a bitmap attached, then detached to the caller",
         [screen] {
             CBitmap bitmap;
             // After Detach the bitmap belongs to the caller, who deletes it, so only the empty
             // wrapper stays counted: one wrapper, no GDI object.
             bitmap.Attach(::CreateCompatibleBitmap(screen, 2, 2));
             ::DeleteObject(bitmap.Detach());
             return fw::GetLiveCounts();
         },
         Counts(1, 0, 0, 0, 0)},
        {"a bitmap attached over another",
         [screen] {
             CBitmap bitmap;
             bitmap.Attach(::CreateCompatibleBitmap(screen, 2, 2));
             // With two bitmaps attached in turn, one GDI object is expected: once the second is
             // attached, the first is no longer counted.
             bitmap.Attach(::CreateCompatibleBitmap(screen, 3, 3));
             return fw::GetLiveCounts();
         },
         Counts(1, 1, 0, 0, 0)},
        {"a memory DC",
         [screen] {
             // The borrowed screen DC counts as a wrapper only; the memory DC is owned, giving two
             // wrappers and one DC.
             CDCHandle screenDC(screen);
             CDC mem;
             mem.CreateCompatibleDC(&screenDC);
             return fw::GetLiveCounts();
         },
         Counts(2, 0, 1, 0, 0)},
        {"a client DC",
         [] {
             // A client DC of the null window, i.e. of the screen, counted as one owned DC.
             CClientDC dc(nullptr);
             return fw::GetLiveCounts();
         },
         Counts(1, 0, 1, 0, 0)},
        {"a menu and a wrapper of its submenu",
         [] {
             CMenu menu;
             menu.Attach(::CreateMenu());
             ::AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(::CreatePopupMenu()), "popup");
             // Appending the popup makes it part of the menu, so its wrapper borrows it: two
             // wrappers, yet only the one menu is owned.
             CMenuHandle sub = menu.GetSubMenu(0);
             return fw::GetLiveCounts();
         },
         Counts(2, 0, 0, 1, 0)},
        {"a window made by its object, and a plain wrapper of it",
         [] {
             CWnd wnd;
             wnd.CreateEx(0, nullptr, "counted", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
             // A wrapper built from a handle does not own the window: two wrappers, one window,
             // and the window goes when wnd does.
             CWnd plain(wnd.m_hWnd);
             return fw::GetLiveCounts();
         },
         Counts(2, 0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken afresh for each case, so objects left by earlier cases or by the test framework do
        // not affect the difference.
        const fw::LiveCounts before = fw::GetLiveCounts();
        EXPECT_EQ(Describe(Minus(c.makeAndCount(), before)), Describe(c.expected));
        EXPECT_EQ(Describe(fw::GetLiveCounts()), Describe(before)) << "all let go";
    }
    ::ReleaseDC(nullptr, screen);
}

// Records what its handlers are given.
class CArgumentsWnd : public CWnd {
public:
    // Only compared when the window is bound: a plain window gets a wrapper made for the call,
    // whose address says nothing once the call returns.
    CWnd* pLastWnd = nullptr;
    // Handles are copied out while the handler's wrappers still exist, so the test can read them
    // after SendMessageA returns.
    HWND hLastWnd = nullptr;
    HDC hLastDC = nullptr;
    // Reset before each message; the test expects exactly one handler call per message.
    int nCalls = 0;

    BOOL OnEraseBkgnd(CDC* pDC) {
        Record(pDC, nullptr);
        return TRUE;
    }
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT) {
        Record(pDC, pWnd);
        // A stock brush, so the handler gives nothing that needs deleting.
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
    void OnKillFocus(CWnd* pWnd) { Record(nullptr, pWnd); }
    DECLARE_MESSAGE_MAP()

private:
    // Every handler goes through here; arguments a handler does not get are recorded as null.
    void Record(CDC* pDC, CWnd* pWnd) {
        ++nCalls;
        hLastDC = pDC ? pDC->m_hDC : nullptr;
        pLastWnd = pWnd;
        hLastWnd = pWnd ? pWnd->m_hWnd : nullptr;
    }
};

// The test expects WM_CTLCOLORSTATIC and WM_CTLCOLORBTN both to reach OnCtlColor through
// ON_WM_CTLCOLOR.
BEGIN_MESSAGE_MAP(CArgumentsWnd, CWnd)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

TEST(HandlerArguments, HandlesArriveWrappedForTheCallOnly) {
    CArgumentsWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "arguments", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    // A second object-backed window, so a handler can be checked to receive the window's own
    // object rather than a new wrapper.
    CArgumentsWnd bound;
    ASSERT_TRUE(bound.CreateEx(0, nullptr, "bound", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    // A plain STATIC window with no object of the framework behind it.
    HWND unbound =
        ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    HDC screen = ::GetDC(nullptr);

    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        HDC dc;
        HWND window;
        CWnd* object; // the object the handler must get, when the window is bound
    } cases[] = {
        {"erase: the DC", WM_ERASEBKGND, WPARAM(screen), 0, screen, nullptr, nullptr},
        {"control colour: the DC and a plain window", WM_CTLCOLORSTATIC, WPARAM(screen), LPARAM(unbound),
         screen, unbound, nullptr},
        {"control colour: the bound window's own object", WM_CTLCOLORBTN, WPARAM(screen),
         LPARAM(bound.m_hWnd), screen, bound.m_hWnd, &bound},
        {"focus lost to nobody: null", WM_KILLFOCUS, 0, 0, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wnd.nCalls = 0;
        ::SendMessageA(wnd.m_hWnd, c.message, c.wParam, c.lParam);
        EXPECT_EQ(wnd.nCalls, 1);
        EXPECT_EQ(wnd.hLastDC, c.dc);
        EXPECT_EQ(wnd.hLastWnd, c.window);
        if (c.object) {
            EXPECT_EQ(wnd.pLastWnd, c.object);
        }
    }
    // Nothing handed to a handler outlives the call, however many messages come.
    const fw::LiveCounts before = fw::GetLiveCounts();
    // 20,000 calls in all; a wrapper kept past each call would raise the counts by thousands.
    for (int i = 0; i < 10000; ++i) {
        ::SendMessageA(wnd.m_hWnd, WM_ERASEBKGND, WPARAM(screen), 0);
        ::SendMessageA(wnd.m_hWnd, WM_CTLCOLORSTATIC, WPARAM(screen), LPARAM(unbound));
    }
    EXPECT_EQ(Describe(fw::GetLiveCounts()), Describe(before));
    // GetObjectType returns 0 for a handle that no longer exists, so a nonzero value shows the DC
    // survived its per-call wrapper.
    EXPECT_NE(::GetObjectType(screen), 0u) << "the DC was not released by its wrapper";
    EXPECT_TRUE(::IsWindow(unbound)) << "the window was not destroyed by its wrapper";

    ::ReleaseDC(nullptr, screen);
    ::DestroyWindow(unbound);
}

TEST(ScopedSelection, PutsBackWhatItReplaced) {
    CClientDC screen(nullptr);
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
    // The objects a fresh memory DC starts with, which every scope must restore.
    const HGDIOBJ defaultPen = ::GetCurrentObject(mem, OBJ_PEN);
    const HGDIOBJ defaultBitmap = ::GetCurrentObject(mem, OBJ_BITMAP);
    CPen red(PS_SOLID, 0, RGB(255, 0, 0));
    CPen blue(PS_SOLID, 0, RGB(0, 0, 255));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 4, 4));
    {
        CSelectObject selectBitmap(mem, &bitmap);
        EXPECT_EQ(::GetCurrentObject(mem, OBJ_BITMAP), bitmap.m_hObject);
        // A new memory DC holds its default bitmap, which the selection reports as what it
        // replaced.
        EXPECT_EQ(selectBitmap.GetPrevious(), defaultBitmap);
        {
            CSelectObject outer(mem, &red);
            {
                // Scopes end in reverse order, so blue is replaced by red, then red by the default
                // pen.
                CSelectObject inner(mem, &blue);
                EXPECT_EQ(::GetCurrentObject(mem, OBJ_PEN), blue.m_hObject);
            }
            EXPECT_EQ(::GetCurrentObject(mem, OBJ_PEN), red.m_hObject)
                << "the inner scope put the red pen back";
            // Nothing to select: nothing changes now or when the scope ends.
            CPen empty;
            // An empty pen has no handle, and a null handle selects nothing; a previous object of
            // null means the destructor has nothing to restore.
            CSelectObject none(mem, &empty);
            CSelectObject alsoNone(mem, static_cast<HGDIOBJ>(nullptr));
            EXPECT_EQ(none.GetPrevious(), nullptr);
            EXPECT_EQ(::GetCurrentObject(mem, OBJ_PEN), red.m_hObject);
        }
        // alsoNone, none and outer end here in that order; only outer changes the pen back.
        EXPECT_EQ(::GetCurrentObject(mem, OBJ_PEN), defaultPen);
    }
    EXPECT_EQ(::GetCurrentObject(mem, OBJ_BITMAP), defaultBitmap);
    // Selected out, the bitmap can be deleted.
    EXPECT_TRUE(bitmap.DeleteObject());
}

TEST(ScopedSelection, PaletteGoesBackAndIsNotDeleted) {
    CClientDC screen(nullptr);
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
    // The palette a new memory DC holds, which later checks must still find valid.
    const HGDIOBJ defaultPalette = ::GetCurrentObject(mem, OBJ_PAL);
    // LOGPALETTE has room for one entry, so the struct adds a second: 0x300 as the version, 2
    // entries, red then blue.
    struct {
        LOGPALETTE header;
        PALETTEENTRY more[1];
    } lp = {{0x300, 2, {{255, 0, 0, 0}}}, {{0, 0, 255, 0}}};
    CPalette palette;
    ASSERT_TRUE(palette.CreatePalette(&lp.header));
    // Both values of the fourth argument must put the default back when the scope ends.
    for (BOOL bRestoreInBackground : {FALSE, TRUE}) {
        {
            CSelectPalette selection(mem, &palette, FALSE, bRestoreInBackground);
            EXPECT_EQ(::GetCurrentObject(mem, OBJ_PAL), palette.m_hObject);
            EXPECT_EQ(selection.GetPrevious(), defaultPalette);
        }
        EXPECT_EQ(::GetCurrentObject(mem, OBJ_PAL), defaultPalette);
    }
    {
        // Selecting a null palette leaves nothing to restore.
        CSelectPalette none(mem, nullptr, FALSE, FALSE);
        EXPECT_EQ(none.GetPrevious(), nullptr);
    }
    EXPECT_EQ(::GetCurrentObject(mem, OBJ_PAL), defaultPalette);
    EXPECT_EQ(::GetObjectType(defaultPalette), DWORD(OBJ_PAL)) << "the stock palette lives on";
}

} // namespace
