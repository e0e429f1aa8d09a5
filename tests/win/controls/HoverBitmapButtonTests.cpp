// The hover bitmap button on real static controls: pointer messages in, capture, faces, flags,
// sounds and actions out.
#include "controls/Effects.h"
#include "controls/HoverBitmapButton.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <mmsystem.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// Size of every face bitmap and every static, so Run's client coordinates are measured against it:
// MoveIn sends the centre (20, 10), MoveOut sends (20, 60) below the bottom edge, and DragOut
// sends (-3, 10) left of the left edge.
const int kFaceWidth = 40;
const int kFaceHeight = 20;

// One entry per sound request, built by RecordSound. The sequence test expects each entry to read
// exactly "focus.wav", so a module handle or any flags other than SND_FILENAME alone would appear
// as a suffix and fail it.
std::vector<std::string> g_sounds;
std::vector<std::string> g_actions;
// Reports the capture holder and the three faces as text, e.g. "capture=install faces=HNN".
// HoverGroup sets it and clears it on destruction; RecordChooser and RecordReadme call it without
// a check, so actions may only fire while it is set.
std::function<std::string()> g_describeState;
std::vector<std::string> g_soundMoments; // the capture and faces as each sound was asked for

// Installed with SetSoundPlayer in place of the real player. It plays nothing and returns TRUE as
// a successful play. A call with SND_FILENAME alone is stored as the bare name; any other flags
// add " flags=" and their decimal value.
BOOL RecordSound(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound) {
    // A synchronous sound holds the thread: the face must be up before it starts.
    if (g_describeState)
        g_soundMoments.push_back(g_describeState());
    // The flags that reach the system: a file name, played synchronously (no SND_ASYNC), so the
    // button's reaction waits for the sound as the launcher's timing expects.
    g_sounds.push_back(pszSound + std::string(hmod ? " module" : "") +
                       (fdwSound == SND_FILENAME ? "" : " flags=" + std::to_string(fdwSound)));
    return TRUE;
}
// Runs for the chooser action. The state suffix shows what was on screen at that moment: after an
// install click the record reads "chooser capture=none faces=HNN".
void RecordChooser() {
    g_actions.push_back("chooser " + g_describeState());
}
// Runs for the readme action. After a readme click the capture is still held, so the record reads
// "readme capture=readme faces=NNN".
void RecordReadme() {
    g_actions.push_back("readme " + g_describeState());
}

// Cues: the owner turns the focus cues on for all three, as the launcher does on the first Tab.
enum StepKind { MoveIn, MoveOut, Down, Up, DragOut, HostTakesCapture, Cues, Focus, HostTakesFocus };
// One scripted input. button indexes m_buttons; steps aimed at the host or the whole group
// (HostTakesCapture, Cues, HostTakesFocus) pass -1, which Run turns into a null window it never
// uses.
struct Step {
    StepKind kind;
    int button;
};

// Three buttons on real statics, wired as the launcher wires them: 0 installs, 1 opens the readme,
// 2 quits. Sounds and actions go to the recorders while the group lives.
class HoverGroup {
public:
    // Names indexed by button, in the order the constructor assigns actions 0, 1 and 2;
    // CaptureName and EnteredButtonShowsItsHoverFace both depend on this order.
    static constexpr const char* kNames[3] = {"install", "readme", "quit"};

    // Drains queued messages first, so that messages left by an earlier case's windows do not
    // reach this group.
    HoverGroup() : m_host(40, 40, 300, 220) {
        test::DrainQueue();
        HDC screen = ::GetDC(nullptr);
        for (int i = 0; i < 3; ++i) {
            // Normal, hover and pressed faces per button. Their pixels never matter, only their
            // handles, which Faces compares with what each static shows.
            for (HBITMAP& face : m_faces[i])
                face = ::CreateCompatibleBitmap(screen, kFaceWidth, kFaceHeight);
            // The statics are 60 pixels apart vertically and only 20 high, so they never overlap;
            // their IDs are 1000, 1001 and 1002.
            HWND h = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_NOTIFY, 10,
                                       10 + 60 * i, kFaceWidth, kFaceHeight, m_host.m_hWnd,
                                       reinterpret_cast<HMENU>(INT_PTR(1000 + i)), nullptr, nullptr);
            // The template shows the normal face from the start.
            ::SendMessageA(h, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(m_faces[i][0]));
            // The static already shows its normal face when it is subclassed, so Faces reads "NNN"
            // before any step runs.
            EXPECT_TRUE(m_buttons[i].SubclassWindow(h));
            m_buttons[i].SetNormalBitmap(m_faces[i][0]);
            m_buttons[i].SetHoverBitmap(m_faces[i][1]);
            m_buttons[i].SetPressedBitmap(m_faces[i][2]);
            // Action 0 runs the chooser handler and 1 the readme handler; the quit test below
            // shows that 2 and other values post a quit.
            m_buttons[i].SetAction(HoverAction(i));
        }
        ::ReleaseDC(nullptr, screen);
        // Each button is told about the other two, so entering one resets the hover or press on
        // the others, as the sibling cases check.
        m_buttons[0].SetSiblings(&m_buttons[2], &m_buttons[1]);
        m_buttons[1].SetSiblings(&m_buttons[2], &m_buttons[0]);
        m_buttons[2].SetSiblings(&m_buttons[1], &m_buttons[0]);

        // The recorders are global and outlive each group, so they are emptied for every new group
        // before the recorder is installed.
        g_sounds.clear();
        g_soundMoments.clear();
        g_actions.clear();
        // Captures this, so it must be cleared before the group is gone; the destructor does that.
        g_describeState = [this] { return "capture=" + CaptureName() + " faces=" + Faces(); };
        // The previous player is kept and restored in the destructor, so later tests find the
        // player they had.
        m_previousPlayer = SetSoundPlayer(&RecordSound);
        SetHoverActionHandlers(&RecordChooser, &RecordReadme);
    }

    // Undoes the constructor in reverse order. The capture is released and the recorders detached
    // first, so destroying the windows cannot record into a dead group. Bitmaps are deleted only
    // after the statics showing them are gone, and the queue is drained last.
    ~HoverGroup() {
        ::ReleaseCapture();
        SetSoundPlayer(m_previousPlayer);
        SetHoverActionHandlers(nullptr, nullptr);
        g_describeState = nullptr;
        for (CHoverBitmapButton& b : m_buttons)
            b.DestroyWindow();
        m_host.DestroyWindow();
        for (auto& faces : m_faces)
            for (HBITMAP face : faces)
                ::DeleteObject(face);
        test::DrainQueue();
    }

    // Each step is delivered synchronously, through SendMessageA or a direct focus or capture
    // call, so the button has finished reacting before the next step. No real pointer moves.
    void Run(const Step& step) {
        HWND h = step.button >= 0 ? m_buttons[step.button].m_hWnd : nullptr;
        switch (step.kind) {
        case MoveIn:
            ::SendMessageA(h, WM_MOUSEMOVE, 0, MAKELPARAM(kFaceWidth / 2, kFaceHeight / 2));
            break;
        case MoveOut:
            ::SendMessageA(h, WM_MOUSEMOVE, 0, MAKELPARAM(kFaceWidth / 2, kFaceHeight + 40));
            break;
        case DragOut:
            ::SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-3, kFaceHeight / 2));
            break;
        case Down:
            ::SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
            break;
        case Up:
            ::SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
            break;
        case HostTakesCapture:
            ::SetCapture(m_host.m_hWnd);
            break;
        case Cues:
            // Turns the focus cues on for all three buttons, which the focus cases need before a
            // focused button shows its hover face.
            for (CHoverBitmapButton& b : m_buttons)
                b.ShowFocusCues(TRUE);
            break;
        case Focus:
            ::SetFocus(h);
            break;
        case HostTakesFocus:
            ::SetFocus(m_host.m_hWnd);
            break;
        }
    }

    // Names the capture holder: "none", "host", a button's name, or "other" for any window outside
    // the group.
    std::string CaptureName() const {
        HWND h = ::GetCapture();
        if (!h)
            return "none";
        if (h == m_host.m_hWnd)
            return "host";
        for (int i = 0; i < 3; ++i)
            if (h == m_buttons[i].m_hWnd)
                return kNames[i];
        return "other";
    }

    // N, H or P per button: the face its static shows now.
    std::string Faces() const {
        std::string faces;
        for (int i = 0; i < 3; ++i) {
            // STM_GETIMAGE returns the handle the static shows now. '?' stays when that handle
            // matches none of the three faces, e.g. a null image.
            auto shown =
                reinterpret_cast<HBITMAP>(::SendMessageA(m_buttons[i].m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
            char c = '?';
            for (int f = 0; f < 3; ++f)
                if (shown == m_faces[i][f])
                    c = "NHP"[f];
            faces += c;
        }
        return faces;
    }

    // Whether, in a state described as "capture=NAME faces=XYZ", the button holding the capture shows
    // its hover face.
    static bool EnteredButtonShowsItsHoverFace(const std::string& state) {
        // Splits at the first blank. "capture=" is 8 characters and " faces=" is 7, so for
        // "capture=readme faces=NHN" the blank is at 14, the holder is "readme" and the faces are
        // "NHN". The result is true because index 1 is 'H'.
        const size_t blank = state.find(' ');
        const std::string holder = state.substr(8, blank - 8);
        const std::string faces = state.substr(blank + 7);
        for (int i = 0; i < 3; ++i)
            if (holder == kNames[i])
                return faces.size() == 3 && faces[size_t(i)] == 'H';
        // A holder of "none", "host" or "other" matches no name, so a sound asked for while no
        // button held the capture fails the check.
        return false;
    }

    // Calls the given getter on each button in order and writes '1' or '0'; "100" means only
    // install reports true.
    std::string Flags(BOOL (CHoverBitmapButton::*get)() const) const {
        std::string flags;
        for (const CHoverBitmapButton& b : m_buttons)
            flags += (b.*get)() ? '1' : '0';
        return flags;
    }

    // Public, so the tests can reach the host, buttons and faces directly.
    test::HostWindow m_host;
    CHoverBitmapButton m_buttons[3];
    HBITMAP m_faces[3][3] = {}; // normal, hover, pressed

private:
    SoundPlayerFn m_previousPlayer = nullptr;
};

// One scripted case: the steps run in order on a fresh group, then the capture name, faces, flag
// strings, sound count and action records must all match.
struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
    const char* capture;
    const char* faces;
    const char* hovering;
    const char* pressed;
    size_t sounds;
    std::vector<std::string> actions;
};

TEST(HoverButton, MessageSequencesFollowTheStateTable) {
    // Buttons: 0 install, 1 readme, 2 quit. Expected afterwards: who holds the capture; the faces of
    // the three (Normal, Hover, Pressed); their hovering and pressed flags; sounds played; actions run.
    // clang-format off
    const SequenceCase cases[] = {
        {"entry captures, shows the hover face and plays once",
         {{MoveIn, 0}}, "install", "HNN", "100", "000", 1, {}},
        {"moves within play nothing more",
         {{MoveIn, 0}, {MoveIn, 0}, {MoveIn, 0}}, "install", "HNN", "100", "000", 1, {}},
        {"leaving releases and shows the normal face",
         {{MoveIn, 0}, {MoveOut, 0}}, "none", "NNN", "000", "000", 1, {}},
        {"a first move outside still enters, then leaves at once",
         {{MoveOut, 0}}, "none", "NNN", "000", "000", 1, {}},
        {"left down shows the pressed face and keeps the capture",
         {{MoveIn, 0}, {Down, 0}}, "install", "PNN", "100", "100", 1, {}},
        {"pressed and moving inside changes nothing",
         {{MoveIn, 0}, {Down, 0}, {MoveIn, 0}}, "install", "PNN", "100", "100", 1, {}},
        {"dragging out drops the press and the release does nothing",
         {{MoveIn, 0}, {Down, 0}, {DragOut, 0}, {Up, 0}}, "none", "NNN", "000", "000", 1, {}},
        {"release without a press does nothing",
         {{MoveIn, 0}, {Up, 0}}, "install", "HNN", "100", "000", 1, {}},
        {"install click: hover face, capture released, then the chooser",
         {{MoveIn, 0}, {Down, 0}, {Up, 0}}, "none", "HNN", "000", "000", 1,
         {"chooser capture=none faces=HNN"}},
        {"readme click: normal face, capture kept, then the readme",
         {{MoveIn, 1}, {Down, 1}, {Up, 1}}, "readme", "NNN", "000", "000", 1,
         {"readme capture=readme faces=NNN"}},
        {"after the readme the next move enters again, even outside",
         {{MoveIn, 1}, {Down, 1}, {Up, 1}, {MoveOut, 1}}, "none", "NNN", "000", "000", 2,
         {"readme capture=readme faces=NNN"}},
        {"a press while not hovering still fires",
         {{MoveIn, 1}, {Down, 1}, {Up, 1}, {Down, 1}, {Up, 1}}, "readme", "NNN", "000", "000", 1,
         {"readme capture=readme faces=NNN", "readme capture=readme faces=NNN"}},
        {"from one button onto another",
         {{MoveIn, 0}, {MoveOut, 0}, {MoveIn, 1}}, "readme", "NHN", "010", "000", 2, {}},
        {"a sibling's entry resets a pressed button",
         {{MoveIn, 0}, {Down, 0}, {MoveIn, 2}}, "quit", "NNH", "001", "000", 2, {}},
        {"a sibling's entry resets the other sibling too",
         {{MoveIn, 1}, {Down, 1}, {Up, 1}, {Down, 1}, {MoveIn, 0}}, "install", "HNN", "100", "000", 2,
         {"readme capture=readme faces=NNN"}},
        {"another window taking the capture leaves the hover look",
         {{MoveIn, 2}, {HostTakesCapture, -1}}, "host", "NNH", "001", "000", 1, {}},
        {"without focus cues the focus changes no face",
         {{Focus, 1}}, "none", "NNN", "000", "000", 0, {}},
        {"with focus cues the focused button shows its hover face, silently",
         {{Cues, -1}, {Focus, 1}}, "none", "NHN", "000", "000", 0, {}},
        {"the focus moving on takes the hover face with it",
         {{Cues, -1}, {Focus, 1}, {Focus, 2}}, "none", "NNH", "000", "000", 0, {}},
        {"the focus leaving the group leaves every button at rest",
         {{Cues, -1}, {Focus, 1}, {HostTakesFocus, -1}}, "none", "NNN", "000", "000", 0, {}},
        {"under the pointer a button keeps its hover face when the focus leaves it",
         {{Cues, -1}, {Focus, 1}, {MoveIn, 1}, {HostTakesFocus, -1}}, "readme", "NHN", "010", "000", 1, {}},
        {"under the pointer a button keeps its hover face when the focus moves on",
         {{Cues, -1}, {Focus, 0}, {MoveIn, 0}, {Focus, 2}}, "install", "HNH", "100", "000", 1, {}},
    };
    // clang-format on
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new group per case, so no capture, face or recorder entry carries over between cases.
        HoverGroup g;
        for (const Step& step : c.steps)
            g.Run(step);
        EXPECT_EQ(g.CaptureName(), c.capture);
        EXPECT_EQ(g.Faces(), c.faces);
        EXPECT_EQ(g.Flags(&CHoverBitmapButton::IsHovering), c.hovering);
        EXPECT_EQ(g.Flags(&CHoverBitmapButton::IsPressed), c.pressed);
        EXPECT_EQ(g_sounds.size(), c.sounds);
        for (const std::string& sound : g_sounds)
            EXPECT_EQ(sound, "focus.wav");
        // Every sound must be asked for while the entered button already holds the capture and
        // shows its hover face.
        for (const std::string& moment : g_soundMoments)
            EXPECT_TRUE(g.EnteredButtonShowsItsHoverFace(moment)) << "sound asked for at " << moment;
        EXPECT_EQ(g_actions, c.actions);
        MSG msg;
        // PM_NOREMOVE only looks for a posted quit and leaves the queue unchanged.
        EXPECT_FALSE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "nothing quits";
    }
}

TEST(HoverButton, ActionsOtherThanChooserAndReadmeQuit) {
    // Each of 2, 5 and -1 acts as quit: no recorder runs, the capture is released, the quit button
    // keeps its hover face, and a WM_QUIT with exit code 0 is posted.
    for (int action : {2, 5, -1}) {
        SCOPED_TRACE(action);
        HoverGroup g;
        // Replaces the action the constructor assigned.
        g.m_buttons[2].SetAction(HoverAction(action));
        g.Run({MoveIn, 2});
        g.Run({Down, 2});
        g.Run({Up, 2});
        EXPECT_EQ(g.CaptureName(), "none");
        EXPECT_EQ(g.Faces(), "NNH");
        EXPECT_TRUE(g_actions.empty());
        MSG msg;
        // PM_REMOVE takes the quit off the queue so it cannot reach the next iteration or later
        // tests; ASSERT stops the test if the quit is missing.
        ASSERT_TRUE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
            << "the quit message is posted";
        EXPECT_EQ(msg.wParam, WPARAM(0));
    }
}

TEST(HoverButton, ReleasePausesWithTheHoverFaceBeforeTheAction) {
    HoverGroup g;
    ULONGLONG actionAt = 0;
    // Replaces the group's describer for this test. It stamps the time at which the action runs
    // and returns only the faces, hence "chooser HNN".
    g_describeState = [&] {
        actionAt = ::GetTickCount64();
        return g.Faces();
    };
    g.Run({MoveIn, 0});
    g.Run({Down, 0});
    // Stamped just before the release is sent, so the difference is the time from the release to
    // the action.
    const ULONGLONG releasedAt = ::GetTickCount64();
    g.Run({Up, 0});
    ASSERT_EQ(g_actions, std::vector<std::string>{"chooser HNN"});
    // The pause is Sleep(100); the tick count may step by a few milliseconds either side.
    EXPECT_GE(actionAt - releasedAt, 95u);
}

// A button with only a hover bitmap, no siblings and no action still takes the capture, shows that
// bitmap and asks for one sound.
TEST(HoverButton, AButtonWithoutSiblingsStillEnters) {
    test::DrainQueue();
    test::HostWindow host(40, 40, 100, 100);
    // A 32-bit bitmap with undefined contents; only its handle is compared.
    HBITMAP hover = ::CreateBitmap(kFaceWidth, kFaceHeight, 1, 32, nullptr);
    HWND h = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_NOTIFY, 0, 0,
                               kFaceWidth, kFaceHeight, host.m_hWnd, nullptr, nullptr, nullptr);
    // No describer is set here, so RecordSound skips the moment record. The player is restored
    // only after the button's scope ends, so a sound asked for during its destruction would still
    // be counted.
    const SoundPlayerFn previous = SetSoundPlayer(&RecordSound);
    g_sounds.clear();
    {
        CHoverBitmapButton button;
        ASSERT_TRUE(button.SubclassWindow(h));
        button.SetHoverBitmap(hover);
        ::SendMessageA(h, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
        EXPECT_TRUE(button.IsHovering());
        EXPECT_EQ(::GetCapture(), h);
        EXPECT_EQ(::SendMessageA(h, STM_GETIMAGE, IMAGE_BITMAP, 0), LRESULT(hover));
        ::ReleaseCapture();
    }
    SetSoundPlayer(previous);
    EXPECT_EQ(g_sounds.size(), 1u);
    ::DeleteObject(hover);
}

} // namespace
