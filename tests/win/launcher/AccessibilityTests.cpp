// The launcher as assistive technology and the keyboard reach it: each picture read through
// AccessibleObjectFromWindow (name, role, state, default action), and the launcher's keys. Actions
// and sounds are recorded, not run.
#include "controls/Effects.h"
#include "framework/Accessible.h"
#include "launcher/LaunchDialog.h"
#include "AccessibleReader.h"
#include "TestSupport.h"
#include "res/resource.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

// The launcher's faces, to tell which one a picture shows.
extern CBitmap g_bmInstallNormal, g_bmInstallHover, g_bmInstallPressed;
extern CBitmap g_bmReadmeNormal, g_bmReadmeHover, g_bmReadmePressed;
extern CBitmap g_bmQuitNormal, g_bmQuitHover, g_bmQuitPressed;

namespace {

const UINT kNextStep = WM_APP + 1;
const INT_PTR kEndedByTest = 555;

class CTestApp : public CWinApp {};

std::vector<std::string> g_actions;
std::vector<std::string> g_sounds;
void RecordChooser() {
    g_actions.push_back("chooser");
}
void RecordReadme() {
    g_actions.push_back("readme");
}
BOOL RecordSound(LPCSTR pszSound, HMODULE, DWORD) {
    g_sounds.push_back(pszSound);
    return TRUE;
}

// The real launcher, run modally, with its actions recorded. Each step runs from the modal loop once
// everything the step before it posted (keys, clicks) has been handled.
class TestLauncher : public CLaunchDialog {
public:
    using Step = std::function<void(TestLauncher&)>;
    explicit TestLauncher(std::vector<Step> steps) : m_steps(std::move(steps)) {}

    HWND Picture(int id) const { return ::GetDlgItem(m_hWnd, id); }
    HBITMAP Face(int id) const {
        return reinterpret_cast<HBITMAP>(::SendMessageA(Picture(id), STM_GETIMAGE, IMAGE_BITMAP, 0));
    }
    // What each picture showed when the dialog opened: the template's own copy of its normal face.
    HBITMAP templateFaces[3] = {};
    // Posts a key to the focused window, as the keyboard would.
    void Key(UINT vk, bool bUp = false) const {
        HWND target = ::GetFocus() ? ::GetFocus() : m_hWnd;
        ::PostMessageA(target, bUp ? WM_KEYUP : WM_KEYDOWN, vk, bUp ? LPARAM(0xC0000001) : 1);
    }
    void Press(UINT vk) const {
        Key(vk);
        Key(vk, true);
    }

protected:
    BOOL OnInitDialog() override {
        // Read before the launcher's initialisation, which may already move the focus.
        for (int i = 0; i < 3; ++i)
            templateFaces[i] = Face(IDC_LAUNCH_INSTALL + i);
        const BOOL result = CLaunchDialog::OnInitDialog();
        // Placed, not shown yet: the pictures must not open under the pointer, or they hover.
        EXPECT_TRUE(test::MovePointerAwayFrom(m_hWnd));
        SetHoverActionHandlers(&RecordChooser, &RecordReadme);
        PostMessage(kNextStep);
        return result;
    }
    LRESULT OnNextStep(WPARAM, LPARAM) {
        if (m_nStep >= m_steps.size()) {
            // Ended by a timer: a quit message posted by the last step comes before it.
            SetTimer(1, 10, nullptr);
            return 0;
        }
        m_steps[m_nStep++](*this);
        PostMessage(kNextStep);
        return 0;
    }

    void OnTimer(UINT_PTR) {
        KillTimer(1);
        EndDialog(int(kEndedByTest));
    }

private:
    std::vector<Step> m_steps;
    size_t m_nStep = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestLauncher, CLaunchDialog)
ON_MESSAGE(kNextStep, OnNextStep)
ON_WM_TIMER()
END_MESSAGE_MAP()

// Runs the launcher through its steps with sounds and actions recorded; returns DoModal's result.
INT_PTR RunLauncher(std::vector<TestLauncher::Step> steps) {
    test::DrainQueue();
    g_actions.clear();
    g_sounds.clear();
    const SoundPlayerFn previous = SetSoundPlayer(&RecordSound);
    CTestApp app;
    TestLauncher dlg(std::move(steps));
    app.m_pMainWnd = &dlg;
    const INT_PTR result = dlg.DoModal();
    app.m_pMainWnd = nullptr;
    SetSoundPlayer(previous);
    SetHoverActionHandlers(nullptr, nullptr);
    test::DrainQueue();
    return result;
}

struct Picture {
    int id;
    const char* name;
    const char* action; // what a click records; null: the program ends
};
const Picture kPictures[] = {
    {IDC_LAUNCH_INSTALL, "Installeren", "chooser"},
    {IDC_LAUNCH_README, "Leesmij", "readme"},
    {IDC_LAUNCH_QUIT, "Einde", nullptr},
};

const LONG kHidden = STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;

TEST(LauncherAccessibility, EachPictureIsANamedPushButtonWithItsState) {
    for (const Picture& p : kPictures) {
        test::Seen atRest, hovered, focused, unavailable, afterLeaving;
        HRESULT refused = S_OK, accepted = E_FAIL;
        std::vector<std::string> actionsWhileUnavailable;
        const INT_PTR result = RunLauncher({
            [&](TestLauncher& d) {
                // The focus on another picture, so this one starts neither focused nor hot.
                ::SetFocus(d.Picture(p.id == IDC_LAUNCH_QUIT ? IDC_LAUNCH_INSTALL : IDC_LAUNCH_QUIT));
                atRest = test::Read(d.Picture(p.id));
                ::SendMessageA(d.Picture(p.id), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
                hovered = test::Read(d.Picture(p.id));
                ::SendMessageA(d.Picture(p.id), WM_MOUSEMOVE, 0, MAKELPARAM(-5, -5));
                afterLeaving = test::Read(d.Picture(p.id));
                ::SetFocus(d.Picture(p.id));
                focused = test::Read(d.Picture(p.id));
                // While the chooser is up the launcher is disabled: the picture can do nothing.
                d.EnableWindow(FALSE);
                unavailable = test::Read(d.Picture(p.id));
                refused = test::DoDefaultAction(d.Picture(p.id));
            },
            [&](TestLauncher& d) {
                actionsWhileUnavailable = g_actions;
                d.EnableWindow(TRUE);
                accepted = test::DoDefaultAction(d.Picture(p.id));
            },
        });
        SCOPED_TRACE(p.name);
        EXPECT_EQ(atRest.got, S_OK);
        EXPECT_EQ(atRest.name, p.name);
        EXPECT_EQ(atRest.role, ROLE_SYSTEM_PUSHBUTTON);
        EXPECT_EQ(atRest.action, "Drukken");
        EXPECT_EQ(atRest.state & ~kHidden, STATE_SYSTEM_FOCUSABLE);
        EXPECT_EQ(hovered.state & ~kHidden, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_HOTTRACKED);
        EXPECT_EQ(afterLeaving.state & ~kHidden, STATE_SYSTEM_FOCUSABLE);
        EXPECT_EQ(focused.state & ~kHidden, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED);
        EXPECT_TRUE(unavailable.state & STATE_SYSTEM_UNAVAILABLE);
        EXPECT_TRUE(FAILED(refused));
        EXPECT_TRUE(actionsWhileUnavailable.empty());
        EXPECT_EQ(accepted, S_OK);
        if (p.action) {
            EXPECT_EQ(result, kEndedByTest);
            EXPECT_EQ(g_actions, std::vector<std::string>{p.action});
        } else {
            EXPECT_EQ(result, IDCANCEL) << "the default action of Einde ends the program";
            EXPECT_TRUE(g_actions.empty());
        }
    }
}

TEST(LauncherAccessibility, OtherObjectsAreLeftToTheSystem) {
    LRESULT window = 1, client = 0;
    RunLauncher({[&](TestLauncher& d) {
        window = ::SendMessageA(d.Picture(IDC_LAUNCH_INSTALL), WM_GETOBJECT, 0, LPARAM(OBJID_WINDOW));
        client = ::SendMessageA(d.Picture(IDC_LAUNCH_INSTALL), WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT));
    }});
    EXPECT_EQ(window, 0);
    EXPECT_GT(client, 0);
}

// A describe request carries a pointer into the process: one sent from another thread (or, the same
// way, from another process, where the pointer means nothing here) is refused, not written through.
struct DescribeRequest {
    HWND hWnd;
    CAccessibleFacts facts{};
    DWORD_PTR result = 99;
    BOOL sent = FALSE;
};

DWORD WINAPI SendDescribeRequest(LPVOID p) {
    auto* r = static_cast<DescribeRequest*>(p);
    r->sent = ::SendMessageTimeoutA(r->hWnd, WM_AFX_ACCESSIBLE, accDescribe, LPARAM(&r->facts), SMTO_NORMAL,
                                    5000, &r->result) != 0;
    return 0;
}

TEST(LauncherAccessibility, DescribeRequestsFromAnotherThreadAreRefused) {
    std::vector<std::string> answers;
    RunLauncher({[&](TestLauncher& d) {
        for (int id : {IDC_LAUNCH_INSTALL, IDC_LAUNCH_README, IDC_LAUNCH_QUIT}) {
            DescribeRequest request{d.Picture(id)};
            HANDLE thread = ::CreateThread(nullptr, 0, &SendDescribeRequest, &request, 0, nullptr);
            // Sent messages are delivered while this thread looks at its queue.
            MSG msg;
            while (::MsgWaitForMultipleObjects(1, &thread, FALSE, 5000, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1)
                ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
            ::CloseHandle(thread);
            answers.push_back(std::to_string(request.sent) + " " + std::to_string(request.result) + " '" +
                              request.facts.szName + "' " + std::to_string(request.facts.nRole));
        }
    }});
    EXPECT_EQ(answers, (std::vector<std::string>(3, "1 0 '' 0")));
}

// Which face each picture shows, as "install=hover readme=normal quit=normal".
std::string Faces(const TestLauncher& d) {
    struct Row {
        int id;
        const char* name;
        HBITMAP faces[3];
    };
    const Row rows[] = {
        {IDC_LAUNCH_INSTALL, "install", {g_bmInstallNormal, g_bmInstallHover, g_bmInstallPressed}},
        {IDC_LAUNCH_README, "readme", {g_bmReadmeNormal, g_bmReadmeHover, g_bmReadmePressed}},
        {IDC_LAUNCH_QUIT, "quit", {g_bmQuitNormal, g_bmQuitHover, g_bmQuitPressed}},
    };
    const char* kFaceNames[] = {"normal", "hover", "pressed"};
    std::string out;
    for (const Row& r : rows) {
        const HBITMAP shown = d.Face(r.id);
        const char* face = shown == d.templateFaces[r.id - IDC_LAUNCH_INSTALL] ? "normal" : "other";
        for (int i = 0; i < 3; ++i)
            if (shown == r.faces[i])
                face = kFaceNames[i];
        out += std::string(out.empty() ? "" : " ") + r.name + "=" + face;
    }
    return out;
}

int FocusedId() {
    return ::GetDlgCtrlID(::GetFocus());
}

// Holds Shift down or lets it go, as GetKeyState sees it in this thread.
void HoldShift(bool bDown) {
    BYTE keys[256];
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = bDown ? 0x80 : 0;
    ::SetKeyboardState(keys);
}

TEST(LauncherKeyboard, TabCyclesTheFocusThroughThePicturesBothWays) {
    enum Key { Tab, ShiftTab };
    struct Case {
        const char* name;
        int start; // the picture with the focus, unmarked, before the first key
        std::vector<Key> keys;
        std::vector<std::string> seen; // the focused picture and the faces after each key
    };
    const std::string install = "1000 install=hover readme=normal quit=normal";
    const std::string readme = "1001 install=normal readme=hover quit=normal";
    const std::string quit = "1002 install=normal readme=normal quit=hover";
    // Where the dialog manager puts the focus when the window is activated: Installeren.
    const Case cases[] = {
        {"the first Tab marks the first picture, Installeren; then on round and back",
         IDC_LAUNCH_INSTALL,
         {Tab, Tab, Tab, Tab, ShiftTab, ShiftTab},
         {install, readme, quit, install, quit, readme}},
        {"the first Shift+Tab marks the last picture, Einde; then on backwards and forwards again",
         IDC_LAUNCH_INSTALL,
         {ShiftTab, ShiftTab, ShiftTab, ShiftTab, Tab},
         {quit, readme, install, quit, install}},
        // Before the focus shows, the keyboard user cannot know where it rests: the first key starts
        // from an end.
        {"the first Tab marks Installeren wherever the focus rested", IDC_LAUNCH_README, {Tab}, {install}},
        {"the first Shift+Tab marks Einde wherever the focus rested", IDC_LAUNCH_README, {ShiftTab}, {quit}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> seen;
        auto note = [&](TestLauncher& d) { seen.push_back(std::to_string(FocusedId()) + " " + Faces(d)); };
        std::vector<TestLauncher::Step> steps = {[&](TestLauncher& d) {
            ::SetFocus(d.Picture(c.start));
            note(d);
        }};
        for (Key key : c.keys) {
            steps.push_back([key](TestLauncher& d) {
                HoldShift(key == ShiftTab);
                d.Press(VK_TAB);
            });
            steps.push_back([&](TestLauncher& d) {
                HoldShift(false);
                note(d);
            });
        }
        RunLauncher(std::move(steps));
        HoldShift(false);
        std::vector<std::string> expected = {std::to_string(c.start) +
                                             " install=normal readme=normal quit=normal"};
        expected.insert(expected.end(), c.seen.begin(), c.seen.end());
        // At rest the pictures look as they always did, though one of them has the focus.
        EXPECT_EQ(seen, expected);
        EXPECT_TRUE(g_sounds.empty()) << "the hover sound is for the pointer only";
        EXPECT_TRUE(g_actions.empty());
    }
}

TEST(LauncherKeyboard, SpacePressesTheFocusedPictureAndActsOnRelease) {
    for (const Picture& p : kPictures) {
        std::string whileHeld;
        std::vector<std::string> actionsWhileHeld;
        const INT_PTR result = RunLauncher({
            [&](TestLauncher& d) {
                // Reached by Tab: one press more than the picture's place.
                for (int id = IDC_LAUNCH_INSTALL; id <= p.id; ++id)
                    d.Press(VK_TAB);
            },
            [&](TestLauncher& d) { d.Key(VK_SPACE); },
            [&](TestLauncher& d) {
                whileHeld = Faces(d);
                actionsWhileHeld = g_actions;
                d.Key(VK_SPACE, true);
            },
        });
        SCOPED_TRACE(p.name);
        const std::string pressed =
            std::string(p.id == IDC_LAUNCH_INSTALL ? "install=pressed" : "install=normal") +
            (p.id == IDC_LAUNCH_README ? " readme=pressed" : " readme=normal") +
            (p.id == IDC_LAUNCH_QUIT ? " quit=pressed" : " quit=normal");
        EXPECT_EQ(whileHeld, pressed);
        EXPECT_TRUE(actionsWhileHeld.empty()) << "the action waits for the release";
        if (p.action) {
            EXPECT_EQ(result, kEndedByTest);
            EXPECT_EQ(g_actions, std::vector<std::string>{p.action});
        } else {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_TRUE(g_actions.empty());
        }
        EXPECT_TRUE(g_sounds.empty()) << "the hover sound is for the pointer only";
    }
}

TEST(LauncherKeyboard, LettersDoWhatTheMenuItemsDo) {
    struct Case {
        UINT vk;
        std::vector<std::string> actions;
        INT_PTR result;
    };
    const Case cases[] = {
        {'I', {"chooser"}, kEndedByTest},
        {'L', {"readme"}, kEndedByTest},
        {'E', {}, IDCANCEL},
        {'X', {}, kEndedByTest},
    };
    for (const Case& c : cases) {
        const INT_PTR result = RunLauncher({
            [&](TestLauncher& d) {
                d.Key(c.vk);
                // A held key repeats: the action runs once.
                ::PostMessageA(::GetFocus() ? ::GetFocus() : d.m_hWnd, WM_KEYDOWN, c.vk, LPARAM(0x40000001));
            },
        });
        EXPECT_EQ(result, c.result) << char(c.vk);
        EXPECT_EQ(g_actions, c.actions) << char(c.vk);
    }
}

} // namespace
