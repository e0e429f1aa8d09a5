// The component chooser: its template, its buttons and what each starts, the marker file, and how
// its end closes the launcher. Programs are recorded, not started (but for the one case that needs
// the real shell).
#include "launcher/ComponentDialog.h"
#include "AccessibleReader.h"
#include "ProgramRecorder.h"
#include "TestSupport.h"
#include "res/resource.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kMarker[] = "C:\\Zelto.dat";
const char kCaption[] = "Kies een optie";
const UINT kEndScript = WM_APP + 1;
const UINT kNextKey = WM_APP + 2;
const INT_PTR kEndedByTest = 555;

class CTestApp : public CWinApp {};

// The chooser with a script that runs at the end of its initialisation, inside the modal loop.
class TestChooser : public CComponentDialog {
public:
    explicit TestChooser(std::function<void(TestChooser&)> script) : m_script(std::move(script)) {}

    // Ends the dialog once everything posted before has been handled; notes whether a WM_CLOSE was
    // queued by then.
    void PostEnd() { PostMessage(kEndScript); }
    // Presses the keys one after the other, each to the control that has the focus when its turn comes
    // (as the keyboard would), then ends the dialog as PostEnd does unless a key closed it.
    void PostKeys(std::vector<UINT> keys) {
        m_keys = std::move(keys);
        PostMessage(kNextKey);
    }
    bool closeWasQueued = false;
    HWND owner = nullptr;
    void UseTemplateFace(const char16_t* face) { m_pszTemplateFace = face; }

protected:
    BOOL OnInitDialog() override {
        const BOOL result = CComponentDialog::OnInitDialog();
        owner = ::GetWindow(m_hWnd, GW_OWNER);
        if (m_script)
            m_script(*this);
        return result;
    }
    LRESULT OnEndScript(WPARAM, LPARAM) {
        MSG msg;
        closeWasQueued = ::PeekMessageA(&msg, m_hWnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE) != FALSE;
        EndDialog(int(kEndedByTest));
        return 0;
    }

    LRESULT OnNextKey(WPARAM, LPARAM) {
        if (m_keys.empty()) {
            PostEnd();
            return 0;
        }
        const UINT key = m_keys.front();
        m_keys.erase(m_keys.begin());
        const HWND hFocus = ::GetFocus();
        ::PostMessageA(hFocus ? hFocus : m_hWnd, WM_KEYDOWN, key, 1);
        ::PostMessageA(hFocus ? hFocus : m_hWnd, WM_KEYUP, key, 0xC0000001);
        PostMessage(kNextKey);
        return 0;
    }

private:
    std::function<void(TestChooser&)> m_script;
    std::vector<UINT> m_keys;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestChooser, CComponentDialog)
ON_MESSAGE(kEndScript, OnEndScript)
ON_MESSAGE(kNextKey, OnNextKey)
END_MESSAGE_MAP()

void Click(HWND hDlg, int id) {
    ::PostMessageA(::GetDlgItem(hDlg, id), BM_CLICK, 0, 0);
}

std::string Shell(const char* file) {
    return std::string("shell hwnd=0 open ") + file + " params=- dir=- show=5";
}

// The start of the elevated copy: this very program, from its own folder, with the private argument.
std::string ElevatedCopy() {
    char path[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string self(path);
    return "shellex runas " + self +
           " params=/elevated-marker-and-installer dir=" + self.substr(0, self.rfind('\\') + 1) +
           " mask=0x140";
}

TEST(ComponentChooser, TemplateGeometryVisibilityAndTabOrder) {
    test::DrainQueue();
    struct Control {
        int id;
        RECT units; // left, top, width, height in dialog units
        bool visible;
        const char* text;
    };
    const Control controls[] = {
        {IDC_COMP_DESKTOP, {23, 7, 187, 28}, true, "Marlo Desktop Installeren"},
        {IDC_COMP_ACROBAT, {23, 40, 187, 28}, true, "Adobe Acrobat Reader installeren"},
        {IDC_COMP_EXIT, {23, 107, 187, 28}, true, "Einde en terug naar Windows"},
        {IDC_COMP_COMPANIONLINK, {23, 73, 187, 28}, true, "CompanionLink installeren"},
        {IDC_COMP_CONVERT, {23, 107, 187, 28}, false, "Database converteren"},
        {IDC_COMP_OSUPDATE, {23, 107, 187, 28}, false, "Marlo PDA Operating system updaten"},
    };
    std::vector<int> tabOrder;
    std::string caption;
    TestChooser dlg([&](TestChooser& d) {
        char text[64] = "";
        ::GetWindowTextA(d.m_hWnd, text, sizeof text);
        caption = text;
        for (const Control& c : controls) {
            HWND h = ::GetDlgItem(d.m_hWnd, c.id);
            // Each of x, y, width and height is converted on its own, as the dialog manager does.
            RECT mapped = c.units;
            ::MapDialogRect(d.m_hWnd, &mapped);
            const CRect expected(mapped.left, mapped.top, mapped.left + mapped.right,
                                 mapped.top + mapped.bottom);
            CRect actual;
            ::GetWindowRect(h, &actual);
            d.ScreenToClient(&actual);
            EXPECT_EQ(actual, expected) << c.id;
            EXPECT_EQ((::GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE) != 0, c.visible) << c.id;
            EXPECT_EQ(::GetWindowLongA(h, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW) << c.id << " draws itself";
            ::GetWindowTextA(h, text, sizeof text);
            EXPECT_STREQ(text, c.text);
        }
        HWND first = ::GetNextDlgTabItem(d.m_hWnd, nullptr, FALSE);
        for (HWND h = first; h && tabOrder.size() < 8; h = ::GetNextDlgTabItem(d.m_hWnd, h, FALSE)) {
            tabOrder.push_back(::GetDlgCtrlID(h));
            if (::GetNextDlgTabItem(d.m_hWnd, h, FALSE) == first)
                break;
        }
        d.PostEnd();
    });
    EXPECT_EQ(dlg.DoModal(), kEndedByTest);
    EXPECT_EQ(caption, kCaption);
    EXPECT_EQ(tabOrder,
              (std::vector<int>{IDC_COMP_DESKTOP, IDC_COMP_ACROBAT, IDC_COMP_EXIT, IDC_COMP_COMPANIONLINK}));
}

// What the chooser shows once it has painted: the dialog's face colour beside the buttons, and each
// visible button drawn over it.
TEST(ComponentChooser, PaintsItsFaceAndButtons) {
    test::DrainQueue();
    COLORREF margin = CLR_INVALID, button = CLR_INVALID;
    TestChooser dlg([&](TestChooser& d) {
        d.ShowWindow(SW_SHOW);
        d.UpdateWindow();
        HDC dc = ::GetDC(d.m_hWnd);
        margin = ::GetPixel(dc, 3, 3);
        CRect rc;
        ::GetWindowRect(::GetDlgItem(d.m_hWnd, IDC_COMP_DESKTOP), &rc);
        d.ScreenToClient(&rc);
        button = ::GetPixel(dc, rc.left + rc.Width() / 2, rc.top + 2);
        ::ReleaseDC(d.m_hWnd, dc);
        d.PostEnd();
    });
    dlg.DoModal();
    EXPECT_EQ(test::ColourText(margin), test::ColourText(::GetSysColor(COLOR_3DFACE)));
    EXPECT_NE(button, CLR_INVALID);
}

// Each button draws its own icon, the two hidden ones included (a screen may show them): drawing the
// expected icon again over a button's picture changes nothing, while another button's icon would.
TEST(ComponentChooser, EachButtonDrawsItsOwnIcon) {
    test::DrainQueue();
    struct Case {
        int id;
        int icon;
        int otherIcon; // a neighbour's, which must be told apart
    };
    const Case cases[] = {
        {IDC_COMP_DESKTOP, IDI_DESKTOP, IDI_ACROBAT},  {IDC_COMP_ACROBAT, IDI_ACROBAT, IDI_DESKTOP},
        {IDC_COMP_EXIT, IDI_EXIT, IDI_COMPANIONLINK},  {IDC_COMP_COMPANIONLINK, IDI_COMPANIONLINK, IDI_EXIT},
        {IDC_COMP_CONVERT, IDI_CONVERT, IDI_OSUPDATE}, {IDC_COMP_OSUPDATE, IDI_OSUPDATE, IDI_CONVERT},
    };
    const int kIconSize = 32;
    TestChooser dlg([&](TestChooser& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            HWND button = ::GetDlgItem(d.m_hWnd, c.id);
            CRect rc;
            ::GetClientRect(button, &rc);
            test::Canvas drawn(rc.Width(), rc.Height(), RGB(1, 2, 3));
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_BUTTON;
            dis.CtlID = UINT(c.id);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.hwndItem = button;
            dis.hDC = drawn.dc();
            dis.rcItem = rc;
            ::SendMessageA(d.m_hWnd, WM_DRAWITEM, WPARAM(c.id), LPARAM(&dis));
            // The icon stands 3 pixels from the left, centred vertically, beside the caption.
            const int x = 3, y = (rc.Height() - kIconSize) / 2;
            for (int icon : {c.icon, c.otherIcon}) {
                HICON hIcon = static_cast<HICON>(::LoadImageA(
                    ::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(icon), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
                ASSERT_NE(hIcon, nullptr) << icon;
                test::Canvas overdrawn(rc.Width(), rc.Height(), RGB(0, 0, 0));
                ::BitBlt(overdrawn.dc(), 0, 0, rc.Width(), rc.Height(), drawn.dc(), 0, 0, SRCCOPY);
                ::DrawIconEx(overdrawn.dc(), x, y, hIcon, 0, 0, 0, nullptr, DI_NORMAL);
                ::DestroyIcon(hIcon);
                if (icon == c.icon)
                    EXPECT_EQ(overdrawn.Diff(drawn), "") << "the button shows another icon than " << icon;
                else
                    EXPECT_NE(overdrawn.Diff(drawn), "") << "icon " << icon << " cannot be told apart";
            }
        }
        d.PostEnd();
    });
    EXPECT_EQ(dlg.DoModal(), kEndedByTest);
}

// What the button draws over a plain ground, and whether the icon's image of that size drawn at the
// button's icon place (3 pixels from the left at the test's 96 pixels per inch, centred vertically)
// changes any of it.
std::string IconDifference(HWND hDlg, int id, int icon, int size) {
    const HWND button = ::GetDlgItem(hDlg, id);
    CRect rc;
    ::GetClientRect(button, &rc);
    test::Canvas drawn(rc.Width(), rc.Height(), RGB(1, 2, 3));
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = UINT(id);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = button;
    dis.hDC = drawn.dc();
    dis.rcItem = rc;
    ::SendMessageA(hDlg, WM_DRAWITEM, WPARAM(id), LPARAM(&dis));
    const HICON hIcon = static_cast<HICON>(
        ::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(icon), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    if (!hIcon)
        return "no icon";
    test::Canvas overdrawn(rc.Width(), rc.Height(), RGB(0, 0, 0));
    ::BitBlt(overdrawn.dc(), 0, 0, rc.Width(), rc.Height(), drawn.dc(), 0, 0, SRCCOPY);
    ::DrawIconEx(overdrawn.dc(), 3, (rc.Height() - size) / 2, hIcon, size, size, 0, nullptr, DI_NORMAL);
    ::DestroyIcon(hIcon);
    return overdrawn.Diff(drawn);
}

TEST(ComponentChooser, AMoveToAnotherDensityDrawsTheIconsFromTheirImagesOfThatSize) {
    test::DrainQueue();
    struct Step {
        UINT dpi;
        int size;
    } steps[] = {{144, 48}, {192, 64}, {96, 32}};
    TestChooser dlg([&](TestChooser& d) {
        EXPECT_EQ(IconDifference(d.m_hWnd, IDC_COMP_DESKTOP, IDI_DESKTOP, 32), "") << "at the start, at 96";
        for (const Step& step : steps) {
            SCOPED_TRACE(step.dpi);
            RECT rc{};
            ::GetWindowRect(d.m_hWnd, &rc);
            d.SendMessage(WM_DPICHANGED, MAKEWPARAM(step.dpi, step.dpi), LPARAM(&rc));
            EXPECT_EQ(IconDifference(d.m_hWnd, IDC_COMP_DESKTOP, IDI_DESKTOP, step.size), "");
            EXPECT_EQ(IconDifference(d.m_hWnd, IDC_COMP_EXIT, IDI_EXIT, step.size), "");
        }
        d.PostEnd();
    });
    EXPECT_EQ(dlg.DoModal(), kEndedByTest);
}

TEST(ComponentChooser, IsMadeInTheTemplatesFaceUnlessAScalableOneIsAsked) {
    test::DrainQueue();
    struct Case {
        const char16_t* face;
        const char* expected;
    } cases[] = {{nullptr, "MS Sans Serif"}, {u"Tahoma", "Tahoma"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        LOGFONTA font{};
        TestChooser dlg([&](TestChooser& d) {
            ::GetObjectA(reinterpret_cast<HGDIOBJ>(d.SendMessage(WM_GETFONT)), sizeof font, &font);
            d.PostEnd();
        });
        dlg.UseTemplateFace(c.face);
        EXPECT_EQ(dlg.DoModal(), kEndedByTest);
        EXPECT_STREQ(font.lfFaceName, c.expected);
        EXPECT_EQ(font.lfHeight, -11) << "8 points at 96 pixels per inch";
    }
}

TEST(ComponentChooser, EachButtonStartsItsProgram) {
    struct Case {
        int id;
        std::vector<std::string> started;
        bool closes;
    };
    const Case cases[] = {
        {IDC_COMP_DESKTOP, {Shell("Marlo.exe")}, true},
        {IDC_COMP_ACROBAT, {Shell("acrobat.exe")}, false},
        {IDC_COMP_EXIT, {}, true},
        {IDC_COMP_COMPANIONLINK, {Shell("CompLink.exe")}, false},
        {IDC_COMP_CONVERT, {Shell("DataMover.exe")}, false},
        {IDC_COMP_OSUPDATE, {Shell("RomFlash.exe")}, false},
    };
    for (const Case& c : cases) {
        test::DrainQueue();
        test::ProgramRecorder recorder;
        TestChooser dlg([&](TestChooser& d) {
            Click(d.m_hWnd, c.id);
            d.PostEnd();
        });
        EXPECT_EQ(dlg.DoModal(), kEndedByTest) << c.id;
        EXPECT_EQ(recorder.calls, c.started) << c.id;
        EXPECT_EQ(dlg.closeWasQueued, c.closes) << c.id;
    }
}

// The keyboard: Tab moves among the visible buttons in the template's order, the focused button is the
// default one and Enter presses it (as a click would); Esc closes the chooser.
TEST(ComponentChooser, EnterPressesTheFocusedButtonAndEscCloses) {
    struct Case {
        const char* name;
        std::vector<UINT> keys;
        std::vector<std::string> started;
        bool closes;
        int focused;
    };
    const Case cases[] = {
        {"Enter at once", {VK_RETURN}, {Shell("Marlo.exe")}, true, IDC_COMP_DESKTOP},
        {"Tab, Enter", {VK_TAB, VK_RETURN}, {Shell("acrobat.exe")}, false, IDC_COMP_ACROBAT},
        {"Tab twice, Enter", {VK_TAB, VK_TAB, VK_RETURN}, {}, true, IDC_COMP_EXIT},
        {"Tab three times, Enter",
         {VK_TAB, VK_TAB, VK_TAB, VK_RETURN},
         {Shell("CompLink.exe")},
         false,
         IDC_COMP_COMPANIONLINK},
        {"Tab four times comes round, Enter",
         {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_RETURN},
         {Shell("Marlo.exe")},
         true,
         IDC_COMP_DESKTOP},
        {"Tab, Enter twice",
         {VK_TAB, VK_RETURN, VK_RETURN},
         {Shell("acrobat.exe"), Shell("acrobat.exe")},
         false,
         IDC_COMP_ACROBAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::DrainQueue();
        ::DeleteFileA(kMarker);
        test::ProgramRecorder recorder;
        int focused = 0;
        std::vector<int> defaults;
        recorder.onCall = [&] {
            const HWND hFocus = ::GetFocus();
            focused = ::GetDlgCtrlID(hFocus);
            for (int id : {IDC_COMP_DESKTOP, IDC_COMP_ACROBAT, IDC_COMP_EXIT, IDC_COMP_COMPANIONLINK})
                if (::SendMessageA(::GetDlgItem(::GetParent(hFocus), id), WM_GETDLGCODE, 0, 0) &
                    DLGC_DEFPUSHBUTTON)
                    defaults.push_back(id);
        };
        TestChooser dlg([&](TestChooser& d) { d.PostKeys(c.keys); });
        const INT_PTR result = dlg.DoModal();
        EXPECT_EQ(recorder.calls, c.started);
        // A button that closes the chooser queues WM_CLOSE, which ends it before the script does; Enter
        // taken by the dialog as OK would end it with IDOK.
        EXPECT_EQ(result, c.closes ? IDCANCEL : kEndedByTest) << "how the chooser ended";
        if (!recorder.calls.empty()) {
            EXPECT_EQ(focused, c.focused) << "the button that had the focus";
            EXPECT_EQ(defaults, std::vector<int>(recorder.calls.size(), c.focused))
                << "the one default button is the focused one";
        }
        ::DeleteFileA(kMarker);
    }

    test::DrainQueue();
    test::ProgramRecorder recorder;
    TestChooser dlg([](TestChooser& d) { d.PostKeys({VK_TAB, VK_ESCAPE}); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << "Esc closes the chooser";
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(ComponentChooser, EveryClickStartsOneMoreInstance) {
    test::DrainQueue();
    test::ProgramRecorder recorder;
    TestChooser dlg([](TestChooser& d) {
        Click(d.m_hWnd, IDC_COMP_ACROBAT);
        Click(d.m_hWnd, IDC_COMP_ACROBAT);
        d.PostEnd();
    });
    EXPECT_EQ(dlg.DoModal(), kEndedByTest);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{Shell("acrobat.exe"), Shell("acrobat.exe")}));
    EXPECT_FALSE(dlg.closeWasQueued);
}

// The marker's state at the moment the installer is started.
std::string MarkerState() {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(kMarker, GetFileExInfoStandard, &data))
        return "missing";
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return "folder";
    return std::to_string(data.nFileSizeLow) + " bytes";
}

void RemoveMarker() {
    ::SetFileAttributesA(kMarker, FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileA(kMarker);
    ::RemoveDirectoryA(kMarker);
}

TEST(ComponentChooser, MarkerIsEmptiedBeforeTheSuiteInstallerStarts) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* seenByInstaller;
        std::vector<std::string> started;
    };
    const Case cases[] = {
        {"no marker yet", [] {}, "0 bytes", {Shell("Marlo.exe")}},
        {"marker with data",
         [] {
             CFile f(kMarker, CFile::modeCreate | CFile::modeWrite);
             f.Write("old data", 8);
         },
         "0 bytes",
         {Shell("Marlo.exe")}},
        // Creating a file where a folder stands is refused as access denied: the elevated copy goes on.
        {"a folder in its place", [] { ::CreateDirectoryA(kMarker, nullptr); }, "folder", {ElevatedCopy()}},
    };
    for (const Case& c : cases) {
        test::DrainQueue();
        RemoveMarker();
        c.prepare();
        test::ProgramRecorder recorder;
        std::string seen;
        recorder.onCall = [&] { seen = MarkerState(); };
        TestChooser dlg([](TestChooser& d) {
            Click(d.m_hWnd, IDC_COMP_DESKTOP);
            d.PostEnd();
        });
        dlg.DoModal();
        EXPECT_EQ(seen, c.seenByInstaller) << c.name;
        EXPECT_EQ(recorder.calls, c.started) << c.name << ": installer started";
        EXPECT_TRUE(dlg.closeWasQueued) << c.name << ": the chooser closes";
        RemoveMarker();
    }
}

// Assistive technology sees each button as a push button named by its text, hidden where the template
// hides it; its default action is a click.
TEST(ComponentChooser, EachButtonIsAnAccessiblePushButtonNamedByItsText) {
    struct Case {
        int id;
        const char* name;
        bool visible;
        std::vector<std::string> started; // by its default action
    };
    const Case cases[] = {
        {IDC_COMP_DESKTOP, "Marlo Desktop Installeren", true, {Shell("Marlo.exe")}},
        {IDC_COMP_ACROBAT, "Adobe Acrobat Reader installeren", true, {Shell("acrobat.exe")}},
        {IDC_COMP_COMPANIONLINK, "CompanionLink installeren", true, {Shell("CompLink.exe")}},
        {IDC_COMP_EXIT, "Einde en terug naar Windows", true, {}},
        {IDC_COMP_CONVERT, "Database converteren", false, {}},
        {IDC_COMP_OSUPDATE, "Marlo PDA Operating system updaten", false, {}},
    };
    for (const Case& c : cases) {
        test::DrainQueue();
        test::ProgramRecorder recorder;
        test::Seen seen, focused;
        HRESULT done = E_FAIL;
        TestChooser dlg([&](TestChooser& d) {
            d.ShowWindow(SW_SHOWNORMAL);
            HWND h = ::GetDlgItem(d.m_hWnd, c.id);
            seen = test::Read(h);
            if (c.visible) {
                ::SetFocus(h);
                focused = test::Read(h);
                done = test::DoDefaultAction(h);
            }
            d.PostEnd();
        });
        EXPECT_EQ(dlg.DoModal(), kEndedByTest);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(seen.got, S_OK);
        EXPECT_EQ(seen.name, c.name);
        EXPECT_EQ(seen.role, ROLE_SYSTEM_PUSHBUTTON);
        EXPECT_EQ(seen.action, "Drukken");
        EXPECT_EQ((seen.state & STATE_SYSTEM_INVISIBLE) != 0, !c.visible);
        EXPECT_FALSE(seen.state & STATE_SYSTEM_UNAVAILABLE);
        EXPECT_EQ(recorder.calls, c.started);
        if (c.visible) {
            EXPECT_TRUE(focused.state & STATE_SYSTEM_FOCUSED);
            EXPECT_EQ(done, S_OK);
        }
        RemoveMarker();
    }
}

// The launcher stand-in: the application's main window, which notes what it sees when it is asked
// to close.
class MainWindow : public test::HostWindow {
public:
    MainWindow() : test::HostWindow(100, 100, 440, 440) {}
    int closes = 0;
    bool chooserGoneAtClose = false;

protected:
    void OnClose() {
        ++closes;
        chooserGoneAtClose = ::FindWindowA("#32770", kCaption) == nullptr;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MainWindow, test::HostWindow)
ON_WM_CLOSE()
END_MESSAGE_MAP()

// Runs ShowComponentChooser with a main window registered, and acts on the chooser once it is up.
struct ChooserRun {
    HWND chooser = nullptr;
    HWND owner = nullptr;
    BOOL mainEnabled = TRUE;
    std::vector<std::string> calls;
    int mainCloses = 0;
    bool chooserGoneAtClose = false;
};

std::function<void(HWND)> g_act;
HWND g_seenChooser = nullptr;
void CALLBACK ActOnChooser(HWND, UINT, UINT_PTR id, DWORD) {
    HWND h = ::FindWindowA("#32770", kCaption);
    if (!h || h == g_seenChooser)
        return;
    g_seenChooser = h;
    ::KillTimer(nullptr, id);
    g_act(h);
}

ChooserRun RunChooser(std::function<void(HWND)> act, test::ProgramRecorder& recorder) {
    test::DrainQueue();
    CTestApp app;
    MainWindow main;
    app.m_pMainWnd = &main;
    ChooserRun run;
    g_seenChooser = nullptr;
    g_act = [&](HWND h) {
        run.chooser = h;
        run.owner = ::GetWindow(h, GW_OWNER);
        run.mainEnabled = ::IsWindowEnabled(main.m_hWnd);
        act(h);
    };
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &ActOnChooser);
    ShowComponentChooser();
    ::KillTimer(nullptr, timer);
    g_act = nullptr;
    run.calls = recorder.calls;
    run.mainCloses = main.closes;
    run.chooserGoneAtClose = main.chooserGoneAtClose;
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
    return run;
}

TEST(ShowComponentChooser, ClosesTheLauncherAfterTheChooserWhateverEndedIt) {
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        std::vector<std::string> started;
    };
    const Case cases[] = {
        {"Esc", [](HWND) { ::PostMessageA(::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0); }, {}},
        {"exit button", [](HWND h) { Click(h, IDC_COMP_EXIT); }, {}},
        {"suite installer", [](HWND h) { Click(h, IDC_COMP_DESKTOP); }, {ElevatedCopy(), Shell("Marlo.exe")}},
    };
    for (const Case& c : cases) {
        RemoveMarker();
        ::CreateDirectoryA(kMarker, nullptr); // a marker that cannot be made changes nothing here
        test::ProgramRecorder recorder;
        recorder.shellExError = ERROR_CANCELLED; // nor does a refused elevation
        const ChooserRun run = RunChooser(c.act, recorder);
        ASSERT_NE(run.chooser, nullptr) << c.name;
        EXPECT_FALSE(run.mainEnabled) << c.name << ": the launcher is disabled while the chooser is up";
        EXPECT_NE(run.owner, nullptr) << c.name << ": the launcher owns the chooser";
        EXPECT_EQ(run.calls, c.started) << c.name;
        EXPECT_EQ(run.mainCloses, 1) << c.name;
        EXPECT_TRUE(run.chooserGoneAtClose) << c.name << ": the launcher closes after the chooser";
        RemoveMarker();
    }
}

// Whatever the shell does with a program that is not there, the chooser shows nothing of its own
// and stays open.
std::vector<std::string> g_otherWindows;
bool g_chooserStayed = false;

BOOL CALLBACK NoteOtherWindow(HWND w, LPARAM) {
    char title[128] = "";
    ::GetWindowTextA(w, title, sizeof title);
    if (::IsWindowVisible(w) && std::string(title) != kCaption)
        g_otherWindows.push_back(title);
    return TRUE;
}

void CALLBACK LookAfterTheClick(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    HWND chooser = ::FindWindowA("#32770", kCaption);
    g_chooserStayed = chooser && ::IsWindowVisible(chooser);
    ::EnumThreadWindows(::GetCurrentThreadId(), &NoteOtherWindow, 0);
    if (chooser)
        ::PostMessageA(chooser, WM_CLOSE, 0, 0);
}

TEST(ShowComponentChooser, MissingProgramShowsNothingOfTheChoosersOwn) {
    char previous[MAX_PATH] = "";
    ::GetCurrentDirectoryA(MAX_PATH, previous);
    char temp[MAX_PATH] = "";
    ::GetTempPathA(MAX_PATH, temp);
    const std::string empty = std::string(temp) + "marlo-empty-cd";
    ::CreateDirectoryA(empty.c_str(), nullptr);
    ASSERT_TRUE(::SetCurrentDirectoryA(empty.c_str()));

    test::ProgramRecorder recorder;
    AfxSetProgramCalls(AfxRealProgramCalls());
    g_otherWindows.clear();
    g_chooserStayed = false;
    const ChooserRun run = RunChooser(
        [](HWND h) {
            Click(h, IDC_COMP_COMPANIONLINK);
            ::SetTimer(nullptr, 0, 500, &LookAfterTheClick);
        },
        recorder);
    ::SetCurrentDirectoryA(previous);
    ::RemoveDirectoryA(empty.c_str());
    EXPECT_TRUE(g_chooserStayed);
    EXPECT_EQ(g_otherWindows, std::vector<std::string>{"host"})
        << "only the launcher stand-in besides the chooser";
    EXPECT_EQ(run.mainCloses, 1);
}

// --- Without the rights to make the marker: the elevated copy ------------------------------------

constexpr DWORD kNoProcess = DWORD(-1);

// The elevated copy's process, stood in for by the system's command interpreter ending with the code.
HANDLE EndedWithCode(DWORD code) {
    char system[MAX_PATH] = "";
    ::GetSystemDirectoryA(system, MAX_PATH);
    std::string line = std::string("\"") + system + "\\cmd.exe\" /c exit " + std::to_string(code);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(::CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                 nullptr, &si, &pi))
        << line;
    ::CloseHandle(pi.hThread);
    return pi.hProcess;
}

// Stands in for the wait on the elevated copy: the time runs out at once.
DWORD WINAPI TimeRunsOut(DWORD, const HANDLE*, DWORD, DWORD, DWORD) {
    return WAIT_TIMEOUT;
}

// Only the copy's own word, or a copy still busy when the time is up, counts as the installer
// started there; every other ending leaves the start to the chooser.
TEST(ElevatedInstall, DeniedMarkerTakesTheElevatedCopyAndTheInstallerStartsOnce) {
    struct Case {
        const char* name;
        DWORD shellExError;
        DWORD copyExitCode; // kNoProcess: the shell gives no process to wait on
        bool timesOut;
        std::vector<std::string> started;
    };
    const DWORD kStarted = DWORD(kExitInstallerStarted);
    const Case cases[] = {
        {"consent given, no process to wait on", 0, kNoProcess, false, {ElevatedCopy()}},
        {"the copy started the installer", 0, kStarted, false, {ElevatedCopy()}},
        {"the copy is still busy when the time is up", 0, 0, true, {ElevatedCopy()}},
        {"the copy could not start the installer", 0, 2, false, {ElevatedCopy(), Shell("Marlo.exe")}},
        {"the copy ran as an ordinary second copy", 0, 0, false, {ElevatedCopy(), Shell("Marlo.exe")}},
        {"the copy ended with 1", 0, 1, false, {ElevatedCopy(), Shell("Marlo.exe")}},
        {"the copy crashed", 0, 0xC0000005, false, {ElevatedCopy(), Shell("Marlo.exe")}},
        {"consent refused", ERROR_CANCELLED, kNoProcess, false, {ElevatedCopy(), Shell("Marlo.exe")}},
        {"elevation impossible",
         ERROR_ACCESS_DENIED,
         kNoProcess,
         false,
         {ElevatedCopy(), Shell("Marlo.exe")}},
    };
    for (const Case& c : cases) {
        test::DrainQueue();
        RemoveMarker();
        ASSERT_TRUE(::CreateDirectoryA(kMarker, nullptr)); // creating the file is refused: access denied
        test::ProgramRecorder recorder;
        recorder.shellExError = c.shellExError;
        recorder.shellExProcess = c.copyExitCode == kNoProcess ? nullptr : EndedWithCode(c.copyExitCode);
        std::unique_ptr<test::ImportPatch> wait;
        if (c.timesOut)
            wait = std::make_unique<test::ImportPatch>("user32.dll", "MsgWaitForMultipleObjectsEx",
                                                       reinterpret_cast<void*>(&TimeRunsOut));
        TestChooser dlg([](TestChooser& d) {
            Click(d.m_hWnd, IDC_COMP_DESKTOP);
            d.PostEnd();
        });
        dlg.DoModal();
        wait.reset();
        if (recorder.shellExProcess)
            ::CloseHandle(recorder.shellExProcess);
        EXPECT_EQ(recorder.calls, c.started) << c.name;
        EXPECT_TRUE(dlg.closeWasQueued) << c.name << ": the chooser closes";
        RemoveMarker();
    }
}

test::ImportPatch* g_createFilePatch = nullptr;
DWORD g_markerError = ERROR_ACCESS_DENIED;

// Windows refuses to overwrite a hidden, system or read-only file, or one an elevated run made, to a
// program without elevation; Wine lets an administrator overwrite each. This stands in for Windows: it
// refuses every creation of the marker, with access denied unless told another error.
HANDLE WINAPI DenyCreatingTheMarker(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                                    DWORD disposition, DWORD flags, HANDLE hTemplate) {
    if (name && lstrcmpiA(name, kMarker) == 0 && disposition != OPEN_EXISTING) {
        ::SetLastError(g_markerError);
        return INVALID_HANDLE_VALUE;
    }
    return g_createFilePatch->original<decltype(&::CreateFileA)>()(name, access, share, sa, disposition,
                                                                   flags, hTemplate);
}

// A marker that is there already is all the installer needs: no consent is asked for it where it may
// not be made again. Only a marker that is not there asks for the elevated copy.
TEST(ElevatedInstall, AnExistingMarkerAsksNoConsent) {
    struct Case {
        const char* name;
        DWORD attributes; // 0: no marker
        std::vector<std::string> started;
    };
    const Case cases[] = {
        {"read-only", FILE_ATTRIBUTE_READONLY, {Shell("Marlo.exe")}},
        {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, {Shell("Marlo.exe")}},
        {"made earlier by an elevated run", FILE_ATTRIBUTE_NORMAL, {Shell("Marlo.exe")}},
        {"no marker", 0, {ElevatedCopy()}},
    };
    test::ImportPatch createFile("kernel32.dll", "CreateFileA",
                                 reinterpret_cast<void*>(&DenyCreatingTheMarker));
    g_createFilePatch = &createFile;
    for (const Case& c : cases) {
        test::DrainQueue();
        RemoveMarker();
        if (c.attributes) {
            HANDLE h = g_createFilePatch->original<decltype(&::CreateFileA)>()(
                kMarker, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            DWORD written = 0;
            ::WriteFile(h, "old", 3, &written, nullptr);
            ::CloseHandle(h);
            ASSERT_TRUE(::SetFileAttributesA(kMarker, c.attributes));
        }
        test::ProgramRecorder recorder;
        TestChooser dlg([](TestChooser& d) {
            Click(d.m_hWnd, IDC_COMP_DESKTOP);
            d.PostEnd();
        });
        dlg.DoModal();
        EXPECT_EQ(recorder.calls, c.started) << c.name;
        EXPECT_EQ(MarkerState(), c.attributes ? "3 bytes" : "missing") << c.name << ": the marker as it was";
        RemoveMarker();
    }
    g_createFilePatch = nullptr;
}

// Only the lack of rights is mended by an elevated copy: a marker that cannot be made for another
// reason (no drive C:, a write-protected medium, a file held open) asks no consent, and the installer
// starts here.
TEST(ElevatedInstall, OtherFailuresToMakeTheMarkerAskNoConsent) {
    test::ImportPatch createFile("kernel32.dll", "CreateFileA",
                                 reinterpret_cast<void*>(&DenyCreatingTheMarker));
    g_createFilePatch = &createFile;
    for (DWORD error : {DWORD(ERROR_PATH_NOT_FOUND), DWORD(ERROR_WRITE_PROTECT),
                        DWORD(ERROR_SHARING_VIOLATION), DWORD(ERROR_NOT_READY), DWORD(ERROR_DISK_FULL)}) {
        test::DrainQueue();
        RemoveMarker();
        g_markerError = error;
        test::ProgramRecorder recorder;
        TestChooser dlg([](TestChooser& d) {
            Click(d.m_hWnd, IDC_COMP_DESKTOP);
            d.PostEnd();
        });
        dlg.DoModal();
        EXPECT_EQ(recorder.calls, std::vector<std::string>{Shell("Marlo.exe")})
            << "error " << error << ": only access denied asks for the elevated copy";
    }
    g_markerError = ERROR_ACCESS_DENIED;
    g_createFilePatch = nullptr;
}

// One install per chooser: a click that reaches the chooser while the consent prompt is up (sent, or
// queued behind the wait) and a screen reader's default action start nothing more.
TEST(ElevatedInstall, RequestsDuringTheInstallStartNothingMore) {
    test::DrainQueue();
    RemoveMarker();
    ASSERT_TRUE(::CreateDirectoryA(kMarker, nullptr));
    test::ProgramRecorder recorder;
    recorder.shellExProcess = EndedWithCode(2); // the copy could not start it: the chooser does
    HWND hButton = nullptr;
    recorder.onCall = [&] {
        if (!hButton)
            return;
        const HWND h = hButton;
        hButton = nullptr; // once
        ::SendMessageA(h, BM_CLICK, 0, 0);
        ::PostMessageA(h, BM_CLICK, 0, 0);
        test::DoDefaultAction(h);
    };
    TestChooser dlg([&](TestChooser& d) {
        hButton = ::GetDlgItem(d.m_hWnd, IDC_COMP_DESKTOP);
        Click(d.m_hWnd, IDC_COMP_DESKTOP);
        Click(d.m_hWnd, IDC_COMP_DESKTOP);
        d.PostEnd();
    });
    dlg.DoModal();
    ::CloseHandle(recorder.shellExProcess);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{ElevatedCopy(), Shell("Marlo.exe")}));
    RemoveMarker();
}

// The disc's installer beside this program, made for the test and removed with the object.
class InstallerBesideProgram {
public:
    InstallerBesideProgram() {
        char self[MAX_PATH] = "";
        ::GetModuleFileNameA(nullptr, self, MAX_PATH);
        folder = self;
        folder.resize(folder.rfind('\\') + 1);
        path = folder + "Marlo.exe";
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    }
    ~InstallerBesideProgram() { ::DeleteFileA(path.c_str()); }
    std::string folder;
    std::string path;
    std::string Started() const {
        return "shell hwnd=0 open " + path + " params=- dir=" + folder + " show=5";
    }
};

// What the elevated copy does, also when someone starts it by hand without rights: the marker, the
// installer beside the program once, nothing else (never another elevated copy); its exit code tells.
TEST(ElevatedInstall, TheCopyMakesTheMarkerAndStartsTheInstallerOnce) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        INT_PTR shellResult;
        int exitCode;
        const char* marker;
    };
    const Case cases[] = {
        {"no marker yet", [] {}, 42, kExitInstallerStarted, "0 bytes"},
        {"marker with data",
         [] {
             CFile f(kMarker, CFile::modeCreate | CFile::modeWrite);
             f.Write("old data", 8);
         },
         42, kExitInstallerStarted, "0 bytes"},
        {"still no rights", [] { ::CreateDirectoryA(kMarker, nullptr); }, 42, kExitInstallerStarted,
         "folder"},
        {"the installer cannot be started", [] {}, SE_ERR_ACCESSDENIED, kExitInstallerNotStarted, "0 bytes"},
    };
    InstallerBesideProgram installer;
    for (const Case& c : cases) {
        RemoveMarker();
        c.prepare();
        test::ProgramRecorder recorder(c.shellResult);
        EXPECT_EQ(RunElevatedInstall(), c.exitCode) << c.name;
        EXPECT_EQ(recorder.calls, std::vector<std::string>{installer.Started()}) << c.name;
        EXPECT_EQ(MarkerState(), c.marker) << c.name;
        RemoveMarker();
    }
    EXPECT_NE(kExitInstallerStarted, 0) << "an ordinary run ends with 0";
    EXPECT_NE(kExitInstallerStarted, kExitInstallerNotStarted);
}

// The consent was given to this program: without the disc's installer beside it, the copy starts
// nothing, whatever "Marlo.exe" the shell would find in the current folder or on PATH.
TEST(ElevatedInstall, TheCopyStartsNoInstallerButTheOneBesideIt) {
    char temp[MAX_PATH] = "";
    ::GetTempPathA(MAX_PATH, temp);
    const std::string elsewhere = std::string(temp) + "marlo-elsewhere";
    ::CreateDirectoryA(elsewhere.c_str(), nullptr);
    const std::string planted = elsewhere + "\\Marlo.exe";
    { CFile f(planted.c_str(), CFile::modeCreate | CFile::modeWrite); }
    char oldFolder[MAX_PATH] = "";
    ::GetCurrentDirectoryA(MAX_PATH, oldFolder);
    char oldPath[32767] = "";
    ::GetEnvironmentVariableA("PATH", oldPath, sizeof oldPath);
    ::SetCurrentDirectoryA(elsewhere.c_str());
    ::SetEnvironmentVariableA("PATH", (elsewhere + ";" + oldPath).c_str());
    RemoveMarker();
    {
        test::ProgramRecorder recorder;
        EXPECT_EQ(RunElevatedInstall(), kExitInstallerNotStarted);
        EXPECT_EQ(recorder.calls, std::vector<std::string>{});
    }
    ::SetEnvironmentVariableA("PATH", oldPath);
    ::SetCurrentDirectoryA(oldFolder);
    ::DeleteFileA(planted.c_str());
    ::RemoveDirectoryA(elsewhere.c_str());
    RemoveMarker();
}

} // namespace
