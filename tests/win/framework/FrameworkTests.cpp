// The class library against real windows, dialogs, GDI and files under Wine.
#include "framework/Afx.h"
#include "tests/win/framework/TestDialogs.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// Handles whatever a test left in the queue and drops the quit message. Messages are dispatched, not
// just removed: a pending paint stays in the queue until a window has painted.
void DrainQueue() {
    MSG msg;
    // PM_REMOVE takes each message out, so the loop ends once the queue is empty; a quit message
    // left by an earlier test is dropped so it cannot end a later modal loop at once.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT)
            ::DispatchMessageA(&msg);
    }
}

// Records, in order, which handlers the message map reached and the last cracked arguments, so
// tests can compare what SendMessageA delivered with what the handlers saw.
class CRecordingWnd : public CWnd {
public:
    // One entry per handler call, appended in call order; tests clear it between cases.
    std::vector<std::string> calls;
    CPoint lastPoint;
    UINT lastFlags = 0;
    UINT_PTR lastTimer = 0;
    // When set, OnTimer throws after recording, so a test can check that the exception does not
    // leave SendMessageA.
    bool throwOnTimer = false;

    void OnMouseMove(UINT nFlags, CPoint point) {
        calls.push_back("move");
        lastFlags = nFlags;
        lastPoint = point;
    }
    void OnTimer(UINT_PTR nIDEvent) {
        calls.push_back("timer");
        lastTimer = nIDEvent;
        if (throwOnTimer)
            throw CFileException(CFileException::genericException);
    }
    void OnFirst() { calls.push_back("first"); }
    void OnRange() { calls.push_back("range"); }
    // Returns the sum of its arguments so the result can be seen coming back as SendMessageA's
    // return value: 2 and 3 give 5.
    LRESULT OnCustom(WPARAM wParam, LPARAM lParam) { return LRESULT(wParam + lParam); }

    DECLARE_MESSAGE_MAP()
};

// ON_COMMAND and ON_CONTROL share id 100 but differ in notification code, so which entry a
// WM_COMMAND reaches depends on the code as well as the id.
BEGIN_MESSAGE_MAP(CRecordingWnd, CWnd)
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
ON_COMMAND(100, OnFirst)
ON_CONTROL(BN_DOUBLECLICKED, 100, OnRange)
ON_MESSAGE(WM_APP + 1, OnCustom)
END_MESSAGE_MAP()

// A derived class whose table overrides one entry of its base's and inherits the others.
class CDerivedWnd : public CRecordingWnd {
public:
    // The derived table's own ON_WM_MOUSEMOVE entry routes mouse moves here; without it the base
    // entry would record "move".
    void OnMouseMove(UINT, CPoint) { calls.push_back("derived move"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedWnd, CRecordingWnd)
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

HWND MakePopup(CWnd& wnd) {
    // EXPECT_TRUE rather than ASSERT_TRUE because gtest's fatal assertions only compile in
    // functions returning void; callers check the returned handle instead.
    EXPECT_TRUE(wnd.CreateEx(0, nullptr, "test", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    return wnd.m_hWnd;
}

// The map cracks WM_MOUSEMOVE and WM_TIMER into handler arguments, sends WM_APP + 1 to OnCustom,
// and lets messages without an entry reach the default procedure.
TEST(MessageMap, CracksParametersAndFallsBackToDefault) {
    CRecordingWnd wnd;
    HWND h = MakePopup(wnd);
    ASSERT_NE(h, nullptr);
    // The object bound at creation is found again from the bare handle.
    EXPECT_EQ(CWnd::FromHandlePermanent(h), &wnd);

    // Coordinates are signed 16-bit halves: a point left of and above the window stays negative.
    ::SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-5, -7));
    // MAKELPARAM(-5, -7) stores the low words 0xFFFB and 0xFFF9; only sign-extending each half
    // gives back (-5, -7) rather than 65531 and 65529.
    EXPECT_EQ(wnd.lastPoint, CPoint(-5, -7));
    EXPECT_EQ(wnd.lastFlags, UINT(MK_LBUTTON));

    ::SendMessageA(h, WM_TIMER, 42, 0);
    EXPECT_EQ(wnd.lastTimer, UINT_PTR(42));
    EXPECT_EQ(::SendMessageA(h, WM_APP + 1, 2, 3), 5);

    // A message without an entry reaches the default procedure: the window text is stored.
    ::SendMessageA(h, WM_SETTEXT, 0, LPARAM("hello"));
    CString text;
    wnd.GetWindowText(text);
    EXPECT_EQ(text, "hello");
    // Destroying through the object also clears its m_hWnd.
    wnd.DestroyWindow();
    EXPECT_EQ(wnd.m_hWnd, nullptr);
}

TEST(MessageMap, CommandEntriesMatchCodeAndId) {
    CRecordingWnd wnd;
    HWND h = MakePopup(wnd);
    // Each case names the handler expected for an id and code, or nullptr when no entry may match:
    // id 101 has no entry, and EN_CHANGE on id 100 matches neither entry for that id.
    struct Case {
        WORD id;
        WORD code;
        const char* expected;
    } cases[] = {
        {100, BN_CLICKED, "first"},
        {100, BN_DOUBLECLICKED, "range"},
        {101, BN_CLICKED, nullptr},
        {100, EN_CHANGE, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each case so an earlier case's handler call is not counted again.
        wnd.calls.clear();
        ::SendMessageA(h, WM_COMMAND, MAKEWPARAM(c.id, c.code), 0);
        if (c.expected)
            EXPECT_EQ(wnd.calls, std::vector<std::string>{c.expected}) << c.id << "/" << c.code;
        else
            EXPECT_TRUE(wnd.calls.empty()) << c.id << "/" << c.code;
    }
}

TEST(MessageMap, DerivedEntryWinsAndBaseEntriesRemain) {
    CDerivedWnd wnd;
    HWND h = MakePopup(wnd);
    ::SendMessageA(h, WM_MOUSEMOVE, 0, 0);
    ::SendMessageA(h, WM_TIMER, 7, 0);
    // No plain "move": the derived entry replaces the base one, while the timer still finds the
    // base table's entry.
    EXPECT_EQ(wnd.calls, (std::vector<std::string>{"derived move", "timer"}));
}

TEST(MessageMap, ExceptionFromHandlerStopsAtTheWindowProcedure) {
    CRecordingWnd wnd;
    HWND h = MakePopup(wnd);
    wnd.throwOnTimer = true;
    // The exception is caught before it crosses the system's dispatch, and SendMessageA returns 0.
    EXPECT_EQ(::SendMessageA(h, WM_TIMER, 1, 0), 0);
    // The window still works afterwards.
    wnd.throwOnTimer = false;
    ::SendMessageA(h, WM_TIMER, 2, 0);
    EXPECT_EQ(wnd.lastTimer, UINT_PTR(2));
}

// Leaving the inner scope runs the destructor, which must destroy the window and remove its
// binding, or the handle would map to a dead object.
TEST(MessageMap, DestroyingTheObjectDestroysItsWindow) {
    HWND h;
    {
        CRecordingWnd wnd;
        h = MakePopup(wnd);
        ASSERT_TRUE(::IsWindow(h));
    }
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

class CSubclassedStatic : public CStatic {
public:
    // Read inside PreSubclassWindow, to show the hook runs while the window still has its class
    // procedure.
    WNDPROC procDuringPreSubclass = nullptr;
    // Counts each entry to OnMouseMove, including re-entries through Default when the saved
    // previous procedure leads back here.
    int moves = 0;
    void OnMouseMove(UINT, CPoint) {
        // Bounded, so that a window whose previous procedure is our own shows as a count, not a crash.
        if (++moves < 4)
            Default();
    }

protected:
    void PreSubclassWindow() override {
        procDuringPreSubclass = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSubclassedStatic, CStatic)
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

std::string TextAfterSetting(HWND h, const char* text) {
    ::SendMessageA(h, WM_SETTEXT, 0, LPARAM(text));
    // Zero-initialised so a failed read still yields an empty string; text longer than 31
    // characters is cut.
    char buffer[32] = "";
    ::GetWindowTextA(h, buffer, sizeof buffer);
    return buffer;
}

TEST(Subclassing, HooksOnceKeepsOldProcedureAndLetsGoOnDestroy) {
    HWND parent =
        ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND h = ::CreateWindowExA(0, "STATIC", "text", WS_CHILD | SS_NOTIFY, 0, 0, 40, 20, parent, nullptr,
                               nullptr, nullptr);
    // The static class's own procedure before any subclassing, for comparison with what the hook
    // saw and what replaced it.
    const auto original = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(h, GWLP_WNDPROC));

    CSubclassedStatic st;
    ASSERT_TRUE(st.SubclassWindow(h));
    EXPECT_EQ(st.procDuringPreSubclass, original) << "PreSubclassWindow runs before the procedure changes";
    EXPECT_NE(reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(h, GWLP_WNDPROC)), original);

    CSubclassedStatic other;
    EXPECT_FALSE(other.SubclassWindow(h)) << "a window is bound to one object only";

    ::SendMessageA(h, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(st.moves, 1);
    // Messages without an entry still reach the static control's own procedure.
    EXPECT_EQ(TextAfterSetting(h, "changed"), "changed");

    ::DestroyWindow(parent);
    // Destroying the parent destroys the child, and that destruction lets go of st's handle and of
    // the handle-to-object binding.
    EXPECT_EQ(st.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST(Subclassing, AWindowLetGoWithoutUnsubclassingCanBeTakenByAnotherObject) {
    HWND parent =
        ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND h = ::CreateWindowExA(0, "STATIC", "text", WS_CHILD | SS_NOTIFY, 0, 0, 40, 20, parent, nullptr,
                               nullptr, nullptr);
    CSubclassedStatic first;
    ASSERT_TRUE(first.SubclassWindow(h));
    first.Detach(); // our procedure stays on the window
    CSubclassedStatic second;
    ASSERT_TRUE(second.SubclassWindow(h));
    // The procedure it replaced is our own: taking it as the previous one would call itself.
    ::SendMessageA(h, WM_MOUSEMOVE, 0, 0);
    // Had SubclassWindow saved the framework's own procedure as the previous one, Default would
    // route the message back to second, and moves would climb 1, 2, 3, 4 and stop at the bound.
    EXPECT_EQ(second.moves, 1);
    // first no longer holds the handle, so its handler is never reached.
    EXPECT_EQ(first.moves, 0);
    if (second.moves != 1) {
        // Any message without an entry would recurse without end: take the window away from both.
        ::SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&::DefWindowProcA));
        second.Detach();
    }
    // Reached only with a chain that ends, either the static's procedure or DefWindowProcA after
    // the fallback; both store the text.
    EXPECT_EQ(TextAfterSetting(h, "changed"), "changed");
    ::DestroyWindow(parent);
    EXPECT_EQ(second.m_hWnd, nullptr);
}

// A dialog whose initialisation runs a test's script, so the test can act inside the modal loop.
class CScriptedDialog : public CDialog {
public:
    // The script runs from OnInitDialog, inside DoModal's loop, so a test can post messages or end
    // the dialog before the loop waits.
    explicit CScriptedDialog(std::function<void(CScriptedDialog&)> script, UINT nID = IDD_TEST_PLAIN,
                             CWnd* pParent = nullptr)
        : CDialog(nID, pParent), m_script(std::move(script)) {}

    CButton m_button;
    CStatic m_static;
    bool initialised = false;
    int drawItemCalls = 0;
    // Owner and its enabled state as seen during initialisation; ownerEnabledDuringLoop stays TRUE
    // when there is no owner.
    HWND ownerDuringLoop = nullptr;
    BOOL ownerEnabledDuringLoop = TRUE;

    using CDialog::EndDialog;

protected:
    // Binds m_button and m_static to the template's controls; the Escape and Enter cases post
    // their keys to m_button.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_TEST_BUTTON, m_button);
        DDX_Control(pDX, IDC_TEST_STATIC, m_static);
    }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        initialised = true;
        // Read before the script runs, so a nested dialog the script starts cannot change what is
        // recorded.
        ownerDuringLoop = ::GetWindow(m_hWnd, GW_OWNER);
        if (ownerDuringLoop)
            ownerEnabledDuringLoop = ::IsWindowEnabled(ownerDuringLoop);
        if (m_script)
            m_script(*this);
        // TRUE leaves the choice of initial focus to the dialog manager.
        return TRUE;
    }

private:
    std::function<void(CScriptedDialog&)> m_script;
};

// Needed only for m_pMainWnd in the nested-dialog test.
class CApp : public CWinApp {};

TEST(Dialog, ModalLoopEndsTheWaysItShould) {
    struct Case {
        const char* name;
        std::function<void(CScriptedDialog&)> script;
        INT_PTR expected;
        // Whether a WM_QUIT must be waiting after DoModal returns; only the "quit" case expects
        // one, carrying the exit code 3 its script posted.
        bool quitReposted;
    } cases[] = {
        {"EndDialog", [](CScriptedDialog& d) { d.EndDialog(17); }, 17, false},
        {"WM_CLOSE", [](CScriptedDialog& d) { d.PostMessage(WM_CLOSE); }, IDCANCEL, false},
        {"Escape", [](CScriptedDialog& d) { ::PostMessageA(d.m_button.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0); },
         IDCANCEL, false},
        {"Enter", [](CScriptedDialog& d) { ::PostMessageA(d.m_button.m_hWnd, WM_KEYDOWN, VK_RETURN, 0); },
         IDOK, false},
        {"quit", [](CScriptedDialog&) { ::PostQuitMessage(3); }, IDCANCEL, true},
    };
    for (const Case& c : cases) {
        // Removes what the previous case left, such as its reposted quit, which would otherwise
        // end this case's loop before its script could act.
        DrainQueue();
        CScriptedDialog dlg(c.script);
        EXPECT_EQ(dlg.DoModal(), c.expected) << c.name;
        EXPECT_TRUE(dlg.initialised) << c.name;
        EXPECT_EQ(dlg.m_hWnd, nullptr) << c.name << ": the window is gone when DoModal returns";
        EXPECT_EQ(dlg.m_button.m_hWnd, nullptr) << c.name << ": controls let go of their windows";
        MSG msg;
        // Looks only for WM_QUIT and removes it, so a reposted quit does not reach the next case.
        const bool quit = ::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
        EXPECT_EQ(quit, c.quitReposted) << c.name;
        if (quit) {
            EXPECT_EQ(msg.wParam, WPARAM(3));
        }
    }
}

TEST(Dialog, MissingTemplateGivesMinusOne) {
    // 9999 names no dialog template, so DoModal fails and returns -1.
    CScriptedDialog dlg(nullptr, 9999);
    EXPECT_EQ(dlg.DoModal(), -1);
}

TEST(Dialog, NestedDialogIsOwnedByMainWindowWhichIsDisabledMeanwhile) {
    DrainQueue();
    CApp app;
    HWND outerHwnd = nullptr;
    HWND innerOwner = nullptr;
    BOOL ownerEnabled = TRUE;
    BOOL outerEnabledAfter = FALSE;
    // Runs inside the outer modal loop: starts a second modal dialog and records its owner, and
    // the outer window's enabled state during and after it.
    CScriptedDialog outer([&](CScriptedDialog& self) {
        outerHwnd = self.m_hWnd;
        self.PostMessage(WM_APP);
        CScriptedDialog inner([](CScriptedDialog& d) { d.PostMessage(WM_CLOSE); });
        inner.DoModal();
        innerOwner = inner.ownerDuringLoop;
        ownerEnabled = inner.ownerEnabledDuringLoop;
        // Read after the inner DoModal has returned, when the owner should be enabled again.
        outerEnabledAfter = ::IsWindowEnabled(self.m_hWnd);
        self.EndDialog(IDOK);
    });
    // The test expects the parentless inner dialog to be owned by the window registered here.
    app.m_pMainWnd = &outer;
    EXPECT_EQ(outer.DoModal(), IDOK);
    EXPECT_EQ(innerOwner, outerHwnd);
    EXPECT_FALSE(ownerEnabled) << "the owner is disabled while the inner dialog runs";
    EXPECT_TRUE(outerEnabledAfter);
    EXPECT_EQ(app.m_pMainWnd, nullptr) << "destroying the main window clears the registration";
}

TEST(Dialog, QuitInsideNestedLoopEndsBothLoops) {
    DrainQueue();
    INT_PTR innerResult = 0;
    CScriptedDialog outer([&](CScriptedDialog&) {
        // The quit posted in the inner loop ends it with IDCANCEL and, being posted again, also
        // ends the outer loop with IDCANCEL.
        CScriptedDialog inner([](CScriptedDialog&) { ::PostQuitMessage(0); });
        innerResult = inner.DoModal();
    });
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_EQ(innerResult, IDCANCEL);
    // Removes the quit the outer loop posted again, so it cannot end a later test's loop.
    DrainQueue();
}

class COwnerDrawButton : public CButton {
public:
    int draws = 0;
    UINT lastCtlId = 0;
    // Counts draws and keeps the control id the request carried, to show the request reached this
    // object.
    void DrawItem(LPDRAWITEMSTRUCT lpDis) override {
        ++draws;
        lastCtlId = lpDis->CtlID;
    }
};

TEST(Dialog, OwnerDrawRequestsReachTheControlObject) {
    DrainQueue();
    COwnerDrawButton drawn;
    int drawsSeen = 0;
    CScriptedDialog dlg([&](CScriptedDialog& d) {
        // Binds the template's owner-draw button to drawn, so draw requests sent to the dialog can
        // be routed to it.
        drawn.SubclassDlgItem(IDC_TEST_OWNERDRAW, &d);
        // Shown without activation so it can paint; RDW_UPDATENOW makes the paint, and the draw
        // request, happen before RedrawWindow returns.
        d.ShowWindow(SW_SHOWNA);
        ::RedrawWindow(drawn.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        drawsSeen = drawn.draws;
        d.EndDialog(IDOK);
    });
    dlg.DoModal();
    // At least one, since the button may be painted more than once.
    EXPECT_GE(drawsSeen, 1);
    EXPECT_EQ(drawn.lastCtlId, UINT(IDC_TEST_OWNERDRAW));
}

TEST(String, LoadStringKeepsSpacesAndReportsMissingEntries) {
    CString s;
    EXPECT_TRUE(s.LoadString(IDS_TEST_TEXT));
    // The two spaces between words must survive loading.
    EXPECT_EQ(s, "Zorg ervoor  dat");
    EXPECT_FALSE(s.LoadString(12345));
    // A failed load empties the string rather than keeping the previous text.
    EXPECT_TRUE(s.IsEmpty());
}

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[MAX_PATH];
        ::GetTempPathA(MAX_PATH, dir);
        // A fixed name in the temp folder, deleted before and after each test so no earlier run
        // leaves a file behind.
        m_path = std::string(dir) + "fw_file_test.bin";
        ::DeleteFileA(m_path.c_str());
    }
    void TearDown() override { ::DeleteFileA(m_path.c_str()); }
    std::string m_path;
};

TEST_F(TempFolder, FileWritesReadsSeeksAndTruncates) {
    {
        // Scoped so the destructor closes the file before the reopen below.
        CFile f;
        ASSERT_TRUE(f.Open(m_path.c_str(), CFile::modeCreate | CFile::modeWrite));
        f.Write("0123456789", 10);
    }
    CFile f;
    ASSERT_TRUE(f.Open(m_path.c_str(), CFile::modeRead));
    EXPECT_EQ(f.GetLength(), 10u);
    EXPECT_EQ(f.Seek(4, CFile::begin), 4u);
    char buf[16] = "";
    // After the seek to 4, 6 of the 10 bytes remain, so a 16-byte read returns 6.
    EXPECT_EQ(f.Read(buf, 16), 6u) << "a read at the end returns what was there";
    EXPECT_EQ(std::string(buf, 6), "456789");
    EXPECT_EQ(f.GetPosition(), 10u);
    // At the end a read returns 0 rather than raising an error.
    EXPECT_EQ(f.Read(buf, 4), 0u);
    // Opened without sharing: nobody else can open it meanwhile.
    CFile second;
    CFileException error;
    EXPECT_FALSE(second.Open(m_path.c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    f.Close();

    // Created with modeNoTruncate, an existing file keeps its bytes; without it, it is emptied.
    {
        CFile keeping;
        ASSERT_TRUE(
            keeping.Open(m_path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
        EXPECT_EQ(keeping.GetLength(), 10u);
    }
    CFile truncating;
    // modeCreate alone empties the existing 10-byte file.
    ASSERT_TRUE(truncating.Open(m_path.c_str(), CFile::modeCreate));
    EXPECT_EQ(truncating.GetLength(), 0u);
    truncating.Close();
    // Without the file, modeNoTruncate still creates it.
    ::DeleteFileA(m_path.c_str());
    CFile created;
    EXPECT_TRUE(created.Open(m_path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
}

TEST_F(TempFolder, FileErrorsAreReportedNotThrownByOpen) {
    CFile f;
    CFileException error;
    EXPECT_FALSE(f.Open(m_path.c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    // The constructor throws where Open returns FALSE.
    EXPECT_THROW(CFile(m_path.c_str(), CFile::modeRead), CFileException);
    // Writing to a file opened for reading raises the error.
    { CFile w(m_path.c_str(), CFile::modeCreate | CFile::modeWrite); }
    // The block above created an empty file, so this read-only open succeeds.
    CFile r(m_path.c_str(), CFile::modeRead);
    EXPECT_THROW(r.Write("x", 1), CFileException);
}

TEST(Gdi, ObjectsAndContextsReleaseTheirHandles) {
    // Wine's per-process GDI table holds about 65,000 handles: a leak in any of these would make
    // creation fail before the loop ends.
    HDC screen = ::GetDC(nullptr);
    CDCHandle screenDC(screen);
    // Each iteration's pen, brush, DC and bitmap must be freed by their destructors; 70,000 rounds
    // run past the table's size, so one leaked handle per round would make creation fail.
    for (int i = 0; i < 70000; ++i) {
        CPen pen(PS_SOLID, 0, RGB(i & 255, 0, 0));
        CBrush brush(RGB(0, i & 255, 0));
        CDC mem;
        ASSERT_TRUE(mem.CreateCompatibleDC(&screenDC)) << "iteration " << i;
        CBitmap bmp;
        ASSERT_TRUE(bmp.CreateCompatibleBitmap(&screenDC, 2, 2)) << "iteration " << i;
        CBitmapHandle old = mem.SelectObject(&bmp);
        CPenHandle oldPen = mem.SelectObject(&pen);
        // The originals are selected back so the pen and bitmap are no longer in mem when their
        // destructors delete them.
        mem.SelectObject(&oldPen);
        mem.SelectObject(&old);
    }
    ::ReleaseDC(nullptr, screen);
}

TEST(Gdi, SelectingNothingIsHarmless) {
    CClientDC screen(nullptr);
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
    CBitmap empty;
    // An object without a handle selects nothing and gives back an empty wrapper; a null pen
    // pointer and a null palette do the same.
    EXPECT_EQ(mem.SelectObject(&empty).m_hObject, nullptr);
    EXPECT_EQ(mem.SelectObject(static_cast<CPen*>(nullptr)).m_hObject, nullptr);
    EXPECT_EQ(mem.SelectPalette(nullptr, FALSE).m_hObject, nullptr);
}

TEST(Gdi, SelectionHandsBackThePreviousObject) {
    CClientDC screen(nullptr);
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&screen, 4, 4));
    CBitmapHandle old = mem.SelectObject(&bmp);
    ASSERT_NE(old.m_hObject, nullptr);
    {
        // Selecting old back hands out a non-owning wrapper of bmp; its destruction at the end of
        // this block must leave bmp alive.
        CBitmapHandle mine = mem.SelectObject(&old);
        EXPECT_EQ(mine.m_hObject, bmp.m_hObject);
    }
    EXPECT_NE(::GetObjectType(bmp.m_hObject), 0u) << "the handed-back wrapper deleted nothing";
    CBrush red(RGB(255, 0, 0));
    mem.SelectObject(&bmp);
    CRect rc(0, 0, 4, 4);
    // Filling the 4x4 bitmap red and reading pixel (1, 1) shows bmp still works after that wrapper
    // was destroyed.
    mem.FillRect(&rc, &red);
    EXPECT_EQ(mem.GetPixel(1, 1), RGB(255, 0, 0));
    // Restores the original bitmap before bmp and mem are destroyed.
    mem.SelectObject(&old);
}

TEST(Menu, LoadsSubmenuWithoutOwningIt) {
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenuA(popup, MF_STRING, 1, "one");
    HMENU bar = ::CreateMenu();
    ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "popup");
    {
        CMenu menu;
        menu.Attach(bar);
        {
            // A non-owning wrapper: its destruction at the end of this block leaves popup alive.
            CMenuHandle sub = menu.GetSubMenu(0);
            EXPECT_EQ(sub.m_hMenu, popup);
            EXPECT_EQ(sub.GetMenuItemCount(), 1u);
            // Index 5 is past the bar's single item, so the wrapper holds a null menu.
            EXPECT_EQ(menu.GetSubMenu(5).m_hMenu, nullptr);
        }
        EXPECT_TRUE(::IsMenu(popup)) << "the submenu's wrapper destroyed nothing";
    }
    EXPECT_FALSE(::IsMenu(bar)) << "the owning object destroyed the menu";
}

} // namespace
