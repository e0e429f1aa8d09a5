// What the skinned controls hold while they run: the launcher and the chooser as the controls make
// them from the program's templates, pictures and menu, driven through thousands of paints, hovers
// and menus. The class library's counts of live wrappers, GDI objects, DCs, menus and bound windows
// must come back to where they started, and a paint after more GDI work than Wine's handle table
// holds (about 65,000 handles per process) must still be right.
#include "controls/BitmapDialog.h"
#include "controls/Effects.h"
#include "controls/HoverBitmapButton.h"
#include "controls/IconButton.h"
#include "TestSupport.h"
#include "res/resource.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace {

// Past Wine's table of GDI handles, so that a leak of one handle per round cannot go unseen.
constexpr int kSoakRounds = 70000;

std::string Describe(const fw::LiveCounts& c) {
    return "wrappers " + std::to_string(c.nWrappers) + ", GDI objects " + std::to_string(c.nGdiObjects) +
           ", DCs " + std::to_string(c.nDeviceContexts) + ", menus " + std::to_string(c.nMenus) +
           ", windows " + std::to_string(c.nWindows);
}

BOOL PlayNothing(LPCSTR, HMODULE, DWORD) {
    return TRUE;
}

// The hover sound is not played while the object lives.
class SilentHover {
public:
    SilentHover() : m_previous(SetSoundPlayer(&PlayNothing)) {}
    ~SilentHover() { SetSoundPlayer(m_previous); }

private:
    SoundPlayerFn m_previous;
};

// The window's client area as the screen shows it.
void CaptureClient(HWND hWnd, test::Canvas& canvas) {
    HDC hdc = ::GetDC(hWnd);
    ::BitBlt(canvas.dc(), 0, 0, canvas.width(), canvas.height(), hdc, 0, 0, SRCCOPY);
    ::ReleaseDC(hWnd, hdc);
}

// Where a child window lies in its parent's client area.
CRect ChildRect(HWND hChild) {
    CRect rc;
    ::GetWindowRect(hChild, &rc);
    ::MapWindowPoints(nullptr, ::GetParent(hChild), reinterpret_cast<LPPOINT>(&rc), 2);
    return rc;
}

void BlitBitmap(HDC hdcTarget, int x, int y, HBITMAP hBitmap) {
    BITMAP bm{};
    ::GetObjectA(hBitmap, sizeof bm, &bm);
    HDC hdc = ::CreateCompatibleDC(hdcTarget);
    HGDIOBJ old = ::SelectObject(hdc, hBitmap);
    ::BitBlt(hdcTarget, x, y, bm.bmWidth, bm.bmHeight, hdc, 0, 0, SRCCOPY);
    ::SelectObject(hdc, old);
    ::DeleteDC(hdc);
}

constexpr int kLauncherSize = 440;

// The launcher as the controls make it: template 102 and bitmap 140, the three pictures as hover
// buttons with their nine faces, placed where the launcher places them, and menu 103. The script
// runs inside the dialog's initialisation, with the window shown at the screen's top-left corner.
class CLauncherLike : public CBitmapDialog {
public:
    using Script = std::function<void(CLauncherLike&)>;
    explicit CLauncherLike(Script script) : CBitmapDialog(IDD_LAUNCH, nullptr), m_script(std::move(script)) {
        SetContextMenu(IDR_CONTEXTMENU);
    }

    // Moves the pointer onto each picture and off it again.
    void HoverOverEachButton() {
        for (CHoverBitmapButton& button : m_buttons) {
            ::SendMessageA(button.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
            ::SendMessageA(button.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(10, 200));
        }
    }
    void Repaint() {
        ::RedrawWindow(m_hWnd, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    // Opens the context menu as a right click would; it is closed as soon as it waits for input.
    void OpenAndCloseMenu() { ::SendMessageA(m_hWnd, WM_CONTEXTMENU, WPARAM(m_hWnd), MAKELPARAM(100, 100)); }

    // The background at natural size with each picture's normal face over it.
    void PaintExpected(test::Canvas& canvas) {
        CBitmap background;
        ASSERT_TRUE(background.LoadBitmap(IDB_BACKGROUND));
        BlitBitmap(canvas.dc(), 0, 0, background);
        for (int i = 0; i < 3; ++i) {
            const CRect rc = ChildRect(m_buttons[i].m_hWnd);
            BlitBitmap(canvas.dc(), rc.left, rc.top, m_faces[i][0]);
        }
    }

    CHoverBitmapButton m_buttons[3];
    CBitmap m_faces[3][3]; // normal, hover, pressed
    int m_nErases = 0;
    int m_nMenusShown = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CBitmapDialog::DoDataExchange(pDX);
        for (int i = 0; i < 3; ++i)
            DDX_Control(pDX, kButtonIds[i], m_buttons[i]);
    }
    BOOL OnInitDialog() override {
        CBitmapDialog::OnInitDialog();
        EXPECT_TRUE(SetBitmap(IDB_BACKGROUND, BackgroundStretch));
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, kLauncherSize, kLauncherSize, SWP_NOZORDER | SWP_NOACTIVATE);
        const UINT faceIds[3][3] = {{IDB_INSTALL_NORMAL, IDB_INSTALL_HOVER, IDB_INSTALL_PRESSED},
                                    {IDB_README_NORMAL, IDB_README_HOVER, IDB_README_PRESSED},
                                    {IDB_EXIT_NORMAL, IDB_EXIT_HOVER, IDB_EXIT_PRESSED}};
        const int tops[3] = {60, 198, 336};
        for (int i = 0; i < 3; ++i) {
            for (int f = 0; f < 3; ++f)
                EXPECT_TRUE(m_faces[i][f].LoadBitmap(faceIds[i][f]));
            m_buttons[i].SetNormalBitmap(m_faces[i][0]);
            m_buttons[i].SetHoverBitmap(m_faces[i][1]);
            m_buttons[i].SetPressedBitmap(m_faces[i][2]);
            m_buttons[i].SetSiblings(&m_buttons[(i + 1) % 3], &m_buttons[(i + 2) % 3]);
            CRect rc = ChildRect(m_buttons[i].m_hWnd);
            ::MoveWindow(m_buttons[i].m_hWnd, kLauncherSize - 174, tops[i], rc.Width(), rc.Height(), TRUE);
        }
        ShowWindow(SW_SHOWNA);
        UpdateWindow();
        m_script(*this);
        EndDialog(IDOK);
        return TRUE;
    }

    BOOL OnEraseBkgnd(CDC* pDC) {
        ++m_nErases;
        return CBitmapDialog::OnEraseBkgnd(pDC);
    }
    LRESULT OnEnterIdle(WPARAM wParam, LPARAM) {
        if (wParam == MSGF_MENU) {
            ++m_nMenusShown;
            ::EndMenu();
        }
        return 0;
    }

    DECLARE_MESSAGE_MAP()

private:
    static constexpr int kButtonIds[3] = {IDC_LAUNCH_INSTALL, IDC_LAUNCH_README, IDC_LAUNCH_QUIT};
    Script m_script;
};

BEGIN_MESSAGE_MAP(CLauncherLike, CBitmapDialog)
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_ENTERIDLE, OnEnterIdle)
END_MESSAGE_MAP()

// An icon button that counts its paints.
class CCountedIconButton : public CIconButton {
public:
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override {
        ++m_nDraws;
        m_nLastState = lpDrawItemStruct->itemState;
        CIconButton::DrawItem(lpDrawItemStruct);
    }
    int m_nDraws = 0;
    UINT m_nLastState = 0;
};

// The chooser as the controls make it: template 146 with the program's icons on its four shown
// buttons (the other two stay hidden, as in the program).
class CChooserLike : public CDialog {
public:
    using Script = std::function<void(CChooserLike&)>;
    explicit CChooserLike(Script script) : CDialog(IDD_COMPONENTS, nullptr), m_script(std::move(script)) {}

    void Repaint(CIconButton& button) {
        ::RedrawWindow(button.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }

    static constexpr int kShown = 4;
    CCountedIconButton m_buttons[kShown];

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        for (int i = 0; i < kShown; ++i)
            DDX_Control(pDX, kButtonIds[i], m_buttons[i]);
    }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        for (int i = 0; i < kShown; ++i)
            m_buttons[i].SetIcon(kIconIds[i], 0, 32, 32);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(SW_SHOWNA);
        UpdateWindow();
        m_script(*this);
        EndDialog(IDOK);
        return TRUE;
    }

private:
    static constexpr int kButtonIds[kShown] = {IDC_COMP_DESKTOP, IDC_COMP_ACROBAT, IDC_COMP_COMPANIONLINK,
                                               IDC_COMP_EXIT};
    static constexpr UINT kIconIds[kShown] = {IDI_DESKTOP, IDI_ACROBAT, IDI_COMPANIONLINK, IDI_EXIT};
    Script m_script;
};

template <class Dialog> void RunDialog(typename Dialog::Script script) {
    test::DrainQueue();
    bool ran = false;
    Dialog dlg([&](Dialog& d) {
        ran = true;
        script(d);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    test::DrainQueue();
}

// Each way a chooser button is painted: at rest, under the pointer, pressed, with the focus and
// disabled. Sets the state, paints, puts the state back and returns the state the paint saw.
struct ButtonState {
    const char* name;
    std::function<void(CIconButton&)> enter;
    std::function<void(CIconButton&)> leave;
    UINT drawState; // ODS_ flags the paint must have seen
};

const ButtonState kButtonStates[] = {
    {"at rest", [](CIconButton&) {}, [](CIconButton&) {}, 0},
    {"under the pointer", [](CIconButton& b) { ::SendMessageA(b.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)); },
     [](CIconButton& b) { ::SendMessageA(b.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 500)); }, 0},
    {"pressed", [](CIconButton& b) { ::SendMessageA(b.m_hWnd, BM_SETSTATE, TRUE, 0); },
     [](CIconButton& b) { ::SendMessageA(b.m_hWnd, BM_SETSTATE, FALSE, 0); }, ODS_SELECTED},
    {"with the focus", [](CIconButton& b) { ::SetFocus(b.m_hWnd); },
     [](CIconButton&) { ::SetFocus(nullptr); }, ODS_FOCUS},
    {"disabled", [](CIconButton& b) { ::EnableWindow(b.m_hWnd, FALSE); },
     [](CIconButton& b) { ::EnableWindow(b.m_hWnd, TRUE); }, ODS_DISABLED},
};

TEST(ResourceUse, TenThousandPaintsKeepNothing) {
    SilentHover silent;
    RunDialog<CLauncherLike>([](CLauncherLike& d) {
        const fw::LiveCounts before = fw::GetLiveCounts();
        const int erasesBefore = d.m_nErases;
        for (int i = 0; i < 10000; ++i)
            d.Repaint();
        EXPECT_EQ(d.m_nErases - erasesBefore, 10000) << "every paint erased the background";
        EXPECT_EQ(Describe(fw::GetLiveCounts()), Describe(before));
    });
}

TEST(ResourceUse, HoverChooserPaintsAndMenusGiveBackWhatTheyTake) {
    SilentHover silent;
    RunDialog<CLauncherLike>([](CLauncherLike& d) {
        const fw::LiveCounts before = fw::GetLiveCounts();
        for (int i = 0; i < 1000; ++i)
            d.HoverOverEachButton();
        EXPECT_EQ(::GetCapture(), nullptr);
        EXPECT_EQ(Describe(fw::GetLiveCounts()), Describe(before)) << "after 1000 hover cycles";

        for (int i = 0; i < 100; ++i)
            d.OpenAndCloseMenu();
        EXPECT_EQ(d.m_nMenusShown, 100);
        EXPECT_EQ(Describe(fw::GetLiveCounts()), Describe(before)) << "after 100 context menus";
    });
    RunDialog<CChooserLike>([](CChooserLike& d) {
        const fw::LiveCounts before = fw::GetLiveCounts();
        for (const ButtonState& state : kButtonStates) {
            SCOPED_TRACE(state.name);
            for (CCountedIconButton& button : d.m_buttons) {
                const int drawsBefore = button.m_nDraws;
                for (int i = 0; i < 100; ++i) {
                    state.enter(button);
                    d.Repaint(button);
                    EXPECT_EQ(button.m_nLastState & state.drawState, state.drawState);
                    state.leave(button);
                }
                EXPECT_GE(button.m_nDraws - drawsBefore, 100);
            }
            EXPECT_EQ(Describe(fw::GetLiveCounts()), Describe(before)) << "after 100 paints of each button";
        }
    });
}

// The system's menu window costs milliseconds under Wine: in the soak the context menu's own work runs
// every round (the menu loaded, its popup taken, the owner found, the menu destroyed) and the system
// shows the popup on every hundredth round.
constexpr int kShownMenuEvery = 100;
int g_nTrackCalls = 0;
test::ImportPatch* g_trackPatch = nullptr;
BOOL WINAPI TrackSomeMenus(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                           const RECT* prc) {
    if (g_nTrackCalls++ % kShownMenuEvery != 0)
        return ::IsMenu(hMenu) && ::IsWindow(hWnd);
    return g_trackPatch->original<decltype(&::TrackPopupMenu)>()(hMenu, uFlags, x, y, nReserved, hWnd, prc);
}

// One round of the soak: what a paint and a context menu make the controls do, sent straight to
// their handlers (the window manager's own painting costs milliseconds a round under Wine): the
// launcher's erase and a picture's control colour into a memory DC, a hover over one picture, the
// context menu, and one chooser button drawn in the next of its states.
void SoakRound(int i, CLauncherLike& launcher, CChooserLike& chooser, HDC hdc) {
    ::SendMessageA(launcher.m_hWnd, WM_ERASEBKGND, WPARAM(hdc), 0);
    CHoverBitmapButton& picture = launcher.m_buttons[i % 3];
    ::SendMessageA(launcher.m_hWnd, WM_CTLCOLORSTATIC, WPARAM(hdc), LPARAM(picture.m_hWnd));
    ::SendMessageA(picture.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    ::SendMessageA(picture.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(10, 200));
    launcher.OpenAndCloseMenu();

    CIconButton& button = chooser.m_buttons[i % CChooserLike::kShown];
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = UINT(button.GetDlgCtrlID());
    dis.itemAction = ODA_DRAWENTIRE;
    const UINT states[] = {0, ODS_SELECTED, ODS_FOCUS, ODS_DISABLED, ODS_SELECTED | ODS_FOCUS};
    dis.itemState = states[i % std::size(states)];
    dis.hwndItem = button.m_hWnd;
    dis.hDC = hdc;
    button.GetClientRect(&dis.rcItem);
    ::SendMessageA(chooser.m_hWnd, WM_DRAWITEM, dis.CtlID, LPARAM(&dis));
}

TEST(ResourceSoak, PaintsAreStillRightAfterMoreRoundsThanGdiHasHandles) {
    SilentHover silent;
    RunDialog<CLauncherLike>([](CLauncherLike& launcher) {
        test::Canvas expected(kLauncherSize, kLauncherSize, RGB(255, 0, 255));
        launcher.PaintExpected(expected);
        test::Canvas first(kLauncherSize, kLauncherSize, RGB(255, 0, 255));
        CaptureClient(launcher.m_hWnd, first);
        ASSERT_EQ(first.Diff(expected), "") << "the first paint";

        RunDialog<CChooserLike>([&](CChooserLike& chooser) {
            CCountedIconButton& button = chooser.m_buttons[0];
            // The default button's frame follows the dialog's focus, which the rounds do not steer: both
            // pictures are taken without it.
            const auto notDefault = [&] {
                ::SendMessageA(button.m_hWnd, BM_SETSTYLE, BS_PUSHBUTTON, FALSE);
                chooser.Repaint(button);
            };
            notDefault();
            const CRect rc = ChildRect(button.m_hWnd);
            test::Canvas firstButton(rc.Width(), rc.Height(), RGB(255, 0, 255));
            CaptureClient(button.m_hWnd, firstButton);
            test::Canvas blank(rc.Width(), rc.Height(), ::GetSysColor(COLOR_BTNFACE));
            ASSERT_NE(firstButton.Diff(blank), "") << "the first paint shows the icon and the caption";

            const int erasesBefore = launcher.m_nErases;
            const int drawsBefore = button.m_nDraws;
            {
                test::Canvas scratch(kLauncherSize, kLauncherSize, RGB(255, 0, 255));
                test::ImportPatch patch("user32.dll", "TrackPopupMenu",
                                        reinterpret_cast<void*>(&TrackSomeMenus));
                g_trackPatch = &patch;
                g_nTrackCalls = 0;
                for (int i = 0; i < kSoakRounds; ++i)
                    SoakRound(i, launcher, chooser, scratch.dc());
                g_trackPatch = nullptr;
            }
            // The shown menus let pending paints through as well.
            EXPECT_GE(launcher.m_nErases - erasesBefore, kSoakRounds);
            EXPECT_GE(button.m_nDraws - drawsBefore, kSoakRounds / CChooserLike::kShown);
            EXPECT_EQ(g_nTrackCalls, kSoakRounds);
            EXPECT_EQ(launcher.m_nMenusShown, kSoakRounds / kShownMenuEvery);

            notDefault();
            test::Canvas lastButton(rc.Width(), rc.Height(), RGB(255, 0, 255));
            CaptureClient(button.m_hWnd, lastButton);
            EXPECT_EQ(lastButton.Diff(firstButton), "")
                << "a chooser button after " << kSoakRounds << " rounds";
        });

        launcher.Repaint();
        test::Canvas last(kLauncherSize, kLauncherSize, RGB(255, 0, 255));
        CaptureClient(launcher.m_hWnd, last);
        EXPECT_EQ(last.Diff(expected), "") << "the launcher after " << kSoakRounds << " rounds";
    });
}

} // namespace
