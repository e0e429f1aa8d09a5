// The post-install sequence on the chooser's window: its steps fired by WM_TIMER, the windows it
// waits on shown by TitleWindow.exe, its registry keys and folders in the test prefix, programs
// recorded (or, for the uninstaller, really started) and the restart prompt answered by the test.
#include "launcher/PostInstallSequence.h"
#include "launcher/ComponentDialog.h"
#include "ProgramRecorder.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Window titles looked up with FindWindowA by title alone. TitleWindows shows them from another
// process, so the sequence's waits see real top-level windows that close on their own after the
// time given. PromptAnswerer checks the last four of them when the prompt appears.
const char kTitleInstaller[] = "Installshield Wizard";
const char kTitleConverter[] = "Marlo Desktop Database Converter";
const char kTitleConfirmDelete[] = "Bevestigen verwijderen bestanden";
const char kTitleRemovePrograms[] = "Programma's uit de computer verwijderen";
const char kTitleOsUpdate[] = "Marlo OS Update";
// PromptAnswerer finds the restart prompt by this caption on a "#32770" dialog. The RestartPrompt
// test compares the box's static text with kPromptText byte for byte.
const char kPromptCaption[] = "Herstarten";
const char kPromptText[] = "A.u.b. computer herstarten.";
// The six settings live under kSettingsKeyPath in HKEY_CURRENT_USER. kVendorKey is its parent, and
// SuiteMachine::Clean deletes it whole, so the "Zelto" sibling key that holds "AppPath" goes with
// it.
const char kSettingsKeyPath[] = "Software\\VB AND VBA Program Settings\\ORBEN PDA\\ZeltoX";
const char kVendorKey[] = "Software\\VB AND VBA Program Settings\\ORBEN PDA";
// The order matters: GoodSettings, ReadSettings and the converter cases index settings by
// position, so index 2 is "LastUser" wherever ReadSettings()[2] or settings[2] is used.
const char* const kSettingNames[] = {"AppPath",    "ComSetting",  "LastUser",
                                     "SerialPort", "SyncManager", "Version"};
// The exact record ProgramRecorder keeps when the prompt is answered with OK. Tests compare the
// whole string, so the flags and reason must match as written.
const char kRestartLine[] =
    "restart flags=0x2 reason=0x80040002"; // reboot; planned, application, installation
// Posted from OnInitDialog and handled in OnRunScript. A WM_APP-based id cannot collide with
// system messages the dialog also receives.
const UINT kRunScript = WM_APP + 2;
constexpr DWORD kWindowTimeoutMs = 30000;

// The record ProgramRecorder keeps for a shell "open" of file with no parameters and no folder.
// For example, Shell("DataMover.exe") gives "shell hwnd=0 open DataMover.exe params=- dir=-
// show=5", where 5 is SW_SHOW.
std::string Shell(const char* file) {
    return std::string("shell hwnd=0 open ") + file + " params=- dir=- show=5";
}

// The chooser with a script that runs inside its modal loop, once it is up; the dialog ends after it.
class SequenceChooser : public CComponentDialog {
public:
    // The script may be empty. OnRunScript checks it and then ends the dialog all the same, so a
    // null script just opens and closes the chooser.
    explicit SequenceChooser(std::function<void(SequenceChooser&)> script) : m_script(std::move(script)) {}
    using CComponentDialog::StartPostInstallSequence;
    // Writes the mode directly without arming any timer. Tests that call only this and then Fire a
    // step drive that single step, with no other step's timer set.
    void SetMode(SequenceMode nMode) { m_nSequenceMode = nMode; }
    // Runs a step as its timer would, and returns when the step does.
    void Fire(UINT_PTR id) { SendMessage(WM_TIMER, id, 0); }
    // Whether the timer was armed (it is killed by asking).
    bool TakeTimer(UINT_PTR id) { return KillTimer(id) != FALSE; }
    // Each time the window was enabled or disabled, and whether the restart prompt was up then.
    std::vector<std::string> enables;

protected:
    // The script is posted rather than run here, so it runs from DoModal's own message loop after
    // initialisation has returned. Sent messages, timers and message boxes then behave as they
    // would for the shown dialog.
    BOOL OnInitDialog() override {
        const BOOL result = CComponentDialog::OnInitDialog();
        PostMessage(kRunScript);
        return result;
    }
    // Logs every WM_ENABLE. A prompt is counted as up when any "#32770" window captioned
    // "Herstarten" exists at that moment, so "enabled" without the suffix means the chooser was
    // enabled before the prompt window was created. Default() keeps the normal enable handling.
    LRESULT OnEnableMessage(WPARAM wParam, LPARAM) {
        const bool prompt = ::FindWindowA("#32770", "Herstarten") != nullptr;
        enables.push_back(std::string(wParam ? "enabled" : "disabled") + (prompt ? " with the prompt" : ""));
        return Default();
    }
    // EndDialog follows the script unconditionally, so DoModal returns as soon as the script does.
    // Any timer the script leaves armed dies with the window, which is why scripts TakeTimer the
    // steps they expect to be armed.
    LRESULT OnRunScript(WPARAM, LPARAM) {
        if (m_script)
            m_script(*this);
        EndDialog(IDOK);
        return 0;
    }

private:
    // Called once, with the dialog itself, from OnRunScript.
    std::function<void(SequenceChooser&)> m_script;
    DECLARE_MESSAGE_MAP()
};

// kRunScript goes to the script runner, and WM_ENABLE goes to the recorder; everything else falls
// through to CComponentDialog's map.
BEGIN_MESSAGE_MAP(SequenceChooser, CComponentDialog)
ON_MESSAGE(kRunScript, OnRunScript)
ON_MESSAGE(WM_ENABLE, OnEnableMessage)
END_MESSAGE_MAP()

void RunChooser(std::function<void(SequenceChooser&)> script) {
    // Every chooser here starts after test::DrainQueue, as the single-dialog tests do too, then
    // runs modally until its script returns.
    test::DrainQueue();
    SequenceChooser dlg(std::move(script));
    dlg.DoModal();
}

// Matches any window class in any process, by exact title. Waits in the sequence and the checks
// here look for the same titles this way.
bool WindowExists(const char* title) {
    return ::FindWindowA(nullptr, title) != nullptr;
}

// Answers the restart prompt while the object lives: finds it by its caption from a thread timer
// (which the prompt's own modal loop dispatches), notes what it shows, and presses a button.
struct Prompt {
    // shown counts prompts answered while the answerer lived. text is the prompt's message,
    // truncated to 127 characters. ownedByChooser is true only if the prompt's owner window is the
    // chooser.
    int shown = 0;
    std::string text;
    bool ownedByChooser = false;
    std::vector<std::string> windowsOpen; // awaited titles still shown when the prompt came
};

class PromptAnswerer {
public:
    // State is static because the thread-timer callback gets no object pointer. Only one answerer
    // may live at a time, and each new one resets the answer and the record. The timer has no
    // window and a 30 ms period, so it fires from whichever message loop the thread is in,
    // including the message box's own.
    explicit PromptAnswerer(int answer) {
        s_answer = answer;
        s_prompt = {};
        m_timer = ::SetTimer(nullptr, 0, 30, &Answer);
    }
    // Killing the timer ends the answering. prompt() stays readable until the next answerer resets
    // s_prompt.
    ~PromptAnswerer() { ::KillTimer(nullptr, m_timer); }
    PromptAnswerer(const PromptAnswerer&) = delete;
    PromptAnswerer& operator=(const PromptAnswerer&) = delete;
    const Prompt& prompt() const { return s_prompt; }

private:
    // The "answered" property marks a box already handled, so a second tick before the posted
    // click is processed does not count it twice or post another click. A hidden or absent box is
    // left for a later tick.
    static void CALLBACK Answer(HWND, UINT, UINT_PTR, DWORD) {
        HWND box = ::FindWindowA("#32770", kPromptCaption);
        if (!box || !::IsWindowVisible(box) || ::GetPropA(box, "answered"))
            return;
        ::SetPropA(box, "answered", HANDLE(1));
        ++s_prompt.shown;
        // The buffer holds 127 characters and a zero, and GetDlgItemTextA truncates anything
        // longer.
        char text[128] = "";
        ::GetDlgItemTextA(box, 0xFFFF, text, sizeof text); // the message box's text
        s_prompt.text = text;
        // The chooser is found by its own caption, so ownedByChooser is false both when no chooser
        // is open and when the prompt is owned by another window.
        HWND chooser = ::FindWindowA("#32770", "Kies een optie");
        s_prompt.ownedByChooser = chooser && ::GetWindow(box, GW_OWNER) == chooser;
        // Each awaited title still on screen is listed. Tests expect this list empty, which shows
        // the prompt appears only after the installer, delete, remove-programs and update windows
        // have all gone.
        for (const char* title : {kTitleInstaller, kTitleConfirmDelete, kTitleRemovePrograms, kTitleOsUpdate})
            if (WindowExists(title))
                s_prompt.windowsOpen.push_back(title);
        ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(s_answer, BN_CLICKED),
                       LPARAM(::GetDlgItem(box, s_answer)));
    }
    // The button id posted as the click. The constructor sets it, and IDCANCEL is the default.
    static inline int s_answer = IDCANCEL;
    static inline Prompt s_prompt;
    UINT_PTR m_timer = 0;
};

// Records the timers armed on windows, and the sleeps, while the object lives; both still happen.
// A sleep is the poll interval asked for after a look for a window: the first wait on no object that
// follows a FindWindowA. A wait goes on with what is left of its interval after each sent message it
// answers; those continuations are not sleeps of their own.
class TimerAndSleepRecorder {
public:
    // Patches the test program's imports of three user32 functions for the object's lifetime. The
    // static hooks reach it through s_pThis, so only one recorder may exist at a time. The first
    // WaitWhileWindowExists test closes its block to end the first recorder before making another.
    TimerAndSleepRecorder()
        : m_setTimer("user32.dll", "SetTimer", reinterpret_cast<void*>(&RecordSetTimer)),
          m_sleep("user32.dll", "MsgWaitForMultipleObjectsEx", reinterpret_cast<void*>(&RecordSleep)),
          m_find("user32.dll", "FindWindowA", reinterpret_cast<void*>(&RecordFind)) {
        s_pThis = this;
    }
    ~TimerAndSleepRecorder() { s_pThis = nullptr; }
    TimerAndSleepRecorder(const TimerAndSleepRecorder&) = delete;
    TimerAndSleepRecorder& operator=(const TimerAndSleepRecorder&) = delete;

    std::vector<std::string> timers; // "id=1 ms=3000"
    std::vector<DWORD> sleeps;
    std::function<void()> onSleep;

private:
    // Only timers on a window are recorded. PromptAnswerer's windowless thread timer is therefore
    // never listed. The real SetTimer still runs, so recorded timers are armed and can be taken.
    static UINT_PTR WINAPI RecordSetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc) {
        if (hwnd)
            s_pThis->timers.push_back("id=" + std::to_string(id) + " ms=" + std::to_string(ms));
        return s_pThis->m_setTimer.original<decltype(&::SetTimer)>()(hwnd, id, ms, proc);
    }
    // Sets the flag before the real lookup, so the next handle-less wait after any FindWindowA
    // counts as one poll sleep, whether or not the window was found.
    static HWND WINAPI RecordFind(LPCSTR className, LPCSTR title) {
        s_pThis->m_bLooked = true;
        return s_pThis->m_find.original<decltype(&::FindWindowA)>()(className, title);
    }
    // Only a wait on zero handles right after a lookup counts, and the flag is cleared at once.
    // For example, a 150 ms poll that answers a sent message after 40 ms and resumes for 110 ms
    // records just 150. onSleep runs before the real wait starts, so a test can change the mode or
    // a setting while the step is mid-wait.
    static DWORD WINAPI RecordSleep(DWORD nCount, const HANDLE* handles, DWORD ms, DWORD wake, DWORD flags) {
        if (nCount == 0 && s_pThis->m_bLooked) {
            s_pThis->m_bLooked = false;
            s_pThis->sleeps.push_back(ms);
            if (s_pThis->onSleep)
                s_pThis->onSleep();
        }
        return s_pThis->m_sleep.original<decltype(&::MsgWaitForMultipleObjectsEx)>()(nCount, handles, ms, wake,
                                                                                     flags);
    }
    // The one live recorder. The destructor clears it, and each ImportPatch restores its import
    // when the members are destroyed.
    static inline TimerAndSleepRecorder* s_pThis = nullptr;
    test::ImportPatch m_setTimer;
    test::ImportPatch m_sleep;
    test::ImportPatch m_find;
    // Set by RecordFind and cleared by the first counted sleep after it.
    bool m_bLooked = false;
};

// Keeps everything up to and including the last backslash of the running program's path. If there
// is no backslash, rfind gives npos, npos + 1 wraps to 0, and the result is empty.
std::string TestProgramFolder() {
    char path[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.rfind('\\') + 1);
}

// TitleWindow.exe is expected beside the test program. SuiteMachine also copies it to play the
// uninstaller and C:\Program.exe.
std::string TitleWindowExe() {
    return TestProgramFolder() + "TitleWindow.exe";
}

// TitleWindow.exe showing windows, each for its time; waits until the first is up. The process is
// waited for (or ended) when the object dies.
class TitleWindows {
public:
    // Builds a command line of the quoted program followed by each quoted title and its time in
    // milliseconds. For example, {{"Marlo OS Update", 900}} gives "\"...\\TitleWindow.exe\"
    // \"Marlo OS Update\" 900". CreateProcessA may write into its command-line buffer, hence the
    // non-const &line[0].
    explicit TitleWindows(std::vector<std::pair<std::string, int>> windows) {
        std::string line = "\"" + TitleWindowExe() + "\"";
        for (const auto& [title, ms] : windows)
            line += " \"" + title + "\" " + std::to_string(ms);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        EXPECT_TRUE(
            ::CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi))
            << line;
        // Polls every 20 ms for only the first title, for at most kWindowTimeoutMs. The EXPECT
        // afterwards reports a window that never showed instead of letting the test run on
        // silently.
        const DWORD deadline = ::GetTickCount() + kWindowTimeoutMs;
        while (!windows.empty() && !WindowExists(windows.front().first.c_str()) &&
               ::GetTickCount() < deadline)
            ::Sleep(20);
        EXPECT_TRUE(WindowExists(windows.front().first.c_str())) << windows.front().first << " is shown";
    }
    // Waits for the process to finish showing its windows, and terminates it only after
    // kWindowTimeoutMs. A failed CreateProcessA leaves hProcess null, and there is nothing to
    // close.
    ~TitleWindows() {
        if (!m_pi.hProcess)
            return;
        if (::WaitForSingleObject(m_pi.hProcess, kWindowTimeoutMs) != WAIT_OBJECT_0)
            ::TerminateProcess(m_pi.hProcess, 1);
        ::CloseHandle(m_pi.hProcess);
        ::CloseHandle(m_pi.hThread);
    }
    TitleWindows(const TitleWindows&) = delete;
    TitleWindows& operator=(const TitleWindows&) = delete;

private:
    // Zero-initialised, so the destructor can tell whether a process was ever started.
    PROCESS_INFORMATION m_pi{};
};

// --- The window wait -------------------------------------------------------------------------------

TEST(WaitWhileWindowExists, LooksAtOnceThenSleepsItsIntervalUntilTheWindowHasGone) {
    {
        // Scoped so this recorder's patches are gone before the second recorder is made.
        TimerAndSleepRecorder recorder;
        WaitWhileWindowExists("A title nobody shows", 1000);
        EXPECT_TRUE(recorder.sleeps.empty()) << "a title that is never shown costs no sleep";
    }
    // The window stays about 800 ms and the wait polls every 150 ms, so several sleeps are
    // expected. The test checks only that there is at least one and that each is exactly the
    // interval.
    TitleWindows shown({{kTitleConverter, 800}});
    TimerAndSleepRecorder recorder;
    WaitWhileWindowExists(kTitleConverter, 150);
    EXPECT_FALSE(WindowExists(kTitleConverter));
    ASSERT_FALSE(recorder.sleeps.empty());
    EXPECT_EQ(recorder.sleeps, std::vector<DWORD>(recorder.sleeps.size(), 150));
}

// --- Step 0 and the mode --------------------------------------------------------------------------

TEST(InstallerStep, WaitsForTheInstallerThenConvertsOrPromptsByTheMode) {
    // One row per step-0 scenario. timers lists SetTimer calls in order as "id=N ms=M", and
    // prompts is how many restart prompts were answered.
    struct Case {
        const char* name;
        bool start; // armed through StartPostInstallSequence (else the constructor's mode)
        SequenceMode mode;
        bool installerShown;
        std::vector<std::string> started;
        std::vector<std::string> timers;
        int prompts;
    };
    // Modes 0, 7 and -1 all end in the prompt after re-arming nothing but step 0's own start
    // timer. Modes 1 and 2 open DataMover.exe and arm the converter step, id 1 at 3000 ms. Without
    // a start, no timer is recorded, yet step 0 still prompts under the constructor's mode.
    const Case cases[] = {
        {"mode 0", true, seqRestartOnly, true, {}, {"id=0 ms=1000"}, 1},
        {"mode 7", true, SequenceMode(7), false, {}, {"id=0 ms=1000"}, 1},
        {"mode -1", true, SequenceMode(-1), false, {}, {"id=0 ms=1000"}, 1},
        {"the constructor's mode", false, seqRestartOnly, false, {}, {}, 1},
        {"mode 1",
         true,
         seqMigrateAndUpdate,
         true,
         {Shell("DataMover.exe")},
         {"id=0 ms=1000", "id=1 ms=3000"},
         0},
        {"mode 2", true, seqMigrate, false, {Shell("DataMover.exe")}, {"id=0 ms=1000", "id=1 ms=3000"}, 0},
    };
    // Each case builds its own window, recorders and answerer, and they are destroyed at the end
    // of the iteration, so no hook or timer leaks into the next case.
    for (const Case& c : cases) {
        std::unique_ptr<TitleWindows> installer;
        if (c.installerShown)
            installer = std::make_unique<TitleWindows>(
                std::vector<std::pair<std::string, int>>{{kTitleInstaller, 1500}});
        // Records program starts instead of running them. onCall runs at each start, so it sees
        // whether the installer window was still up at that moment.
        test::ProgramRecorder programs;
        bool installerGoneAtStart = true;
        programs.onCall = [&] {
            installerGoneAtStart = installerGoneAtStart && !WindowExists(kTitleInstaller);
        };
        // Cancel keeps the prompt from recording a restart, so programs.calls holds only what the
        // step itself started.
        PromptAnswerer answerer(IDCANCEL);
        TimerAndSleepRecorder timers;
        bool converterArmed = false;
        // Step 0 runs synchronously inside Fire. Taking its timer afterwards must fail because the
        // step killed it. Taking the converter timer both reports and cancels it, so step 1 never
        // runs here.
        RunChooser([&](SequenceChooser& d) {
            if (c.start) {
                EXPECT_TRUE(d.StartPostInstallSequence(c.mode)) << c.name;
            }
            d.Fire(timerInstaller);
            EXPECT_FALSE(d.TakeTimer(timerInstaller)) << c.name << ": step 0 kills its own timer";
            converterArmed = d.TakeTimer(timerConverter);
        });
        EXPECT_EQ(programs.calls, c.started) << c.name;
        EXPECT_EQ(timers.timers, c.timers) << c.name;
        EXPECT_EQ(converterArmed, !c.started.empty()) << c.name;
        EXPECT_EQ(answerer.prompt().shown, c.prompts) << c.name;
        EXPECT_TRUE(answerer.prompt().windowsOpen.empty())
            << c.name << ": the prompt waits for the installer";
        EXPECT_TRUE(installerGoneAtStart) << c.name << ": the converter waits for the installer";
        // With the installer shown for 1500 ms, step 0 must have polled at its 1000 ms interval at
        // least once. Without it, the first lookup finds nothing and no sleep is recorded.
        if (c.installerShown) {
            EXPECT_NE(std::count(timers.sleeps.begin(), timers.sleeps.end(), DWORD(1000)), 0) << c.name;
        } else {
            EXPECT_TRUE(timers.sleeps.empty()) << c.name;
        }
    }
}

// The sequence starts as restart-only, and the mode is switched to seqMigrate during step 0's
// first poll sleep. DataMover.exe opening with no prompt shows that the mode is read after the
// wait, not when the step begins.
TEST(InstallerStep, ReadsTheModeOnceTheInstallerHasGone) {
    TitleWindows installer({{kTitleInstaller, 1200}});
    test::ProgramRecorder programs;
    PromptAnswerer answerer(IDCANCEL);
    RunChooser([&](SequenceChooser& d) {
        d.StartPostInstallSequence(seqRestartOnly);
        TimerAndSleepRecorder sleeps;
        sleeps.onSleep = [&] { d.SetMode(seqMigrate); }; // changed while step 0 waits
        d.Fire(timerInstaller);
        d.TakeTimer(timerConverter);
    });
    EXPECT_EQ(programs.calls, std::vector<std::string>{Shell("DataMover.exe")});
    EXPECT_EQ(answerer.prompt().shown, 0);
}

// --- Step 1: the settings across the older suite's uninstaller ------------------------------------

struct Value {
    // A missing value compares equal to any other missing value whatever its type or bytes. bytes
    // is the raw registry data, including a REG_SZ's terminating zero when it has one.
    bool present = false;
    DWORD type = REG_NONE;
    std::string bytes;
    friend bool operator==(const Value& a, const Value& b) {
        return a.present == b.present && (!a.present || (a.type == b.type && a.bytes == b.bytes));
    }
};

// Zero bytes print as "\0", so a failing comparison shows whether a string carried its terminator.
std::ostream& operator<<(std::ostream& os, const Value& v) {
    if (!v.present)
        return os << "(missing)";
    os << "type " << v.type << " " << v.bytes.size() << " bytes \"";
    for (char ch : v.bytes)
        os << (ch ? std::string(1, ch) : std::string("\\0"));
    return os << "\"";
}

// present stays false, so WriteValue skips it and ReadValue's result for an absent value equals
// it.
const Value kMissing{};
// Adds the terminator the registry expects: Sz("Jan") is REG_SZ with 4 bytes.
Value Sz(const std::string& text) {
    return {true, REG_SZ, text + '\0'};
}
// Stores exactly the given bytes. Raw(REG_SZ, "Jan") is 3 bytes with no zero, and Raw(REG_DWORD,
// ...) gives a non-string value.
Value Raw(DWORD type, const std::string& bytes) {
    return {true, type, bytes};
}

// Asks for the size first, then reads into a buffer of that size and trims to the size actually
// returned. A missing key or value leaves the result not present.
Value ReadValue(HKEY root, const char* key, const char* name) {
    Value v;
    HKEY h = nullptr;
    if (::RegOpenKeyExA(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return v;
    DWORD size = 0;
    if (::RegQueryValueExA(h, name, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
        v.bytes.resize(size);
        ::RegQueryValueExA(h, name, nullptr, &v.type, reinterpret_cast<BYTE*>(&v.bytes[0]), &size);
        v.bytes.resize(size);
        v.present = true;
    }
    ::RegCloseKey(h);
    return v;
}

// A missing value writes nothing and does not create the key. The ASSERTs return from this
// function only, so a failed write shows up as a failure and as missing data afterwards.
void WriteValue(HKEY root, const char* key, const char* name, const Value& v) {
    if (!v.present)
        return;
    CRegKey k;
    ASSERT_EQ(k.Create(root, key), ERROR_SUCCESS) << key;
    // The registry counts a zero that follows a string's bytes in memory as its terminator: a byte
    // other than zero after them keeps a text without its zero as it is.
    const std::string data = v.bytes + 'X';
    // The length passed is v.bytes.size(), so the appended 'X' is never stored. Raw(REG_SZ, "Jan")
    // stores 3 bytes, and Sz("Jan") stores 4.
    ASSERT_EQ(::RegSetValueExA(k.m_hKey, name, 0, v.type, reinterpret_cast<const BYTE*>(data.data()),
                               DWORD(v.bytes.size())),
              ERROR_SUCCESS)
        << name;
}

// True only for an existing directory. A file of that name does not count.
bool FolderExists(const char* path) {
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The older suite lives in C:\Apps\Suite, and the step renames it to C:\Apps\1.0 Suite.
const char kApps[] = "C:\\Apps";
const char kSuite[] = "C:\\Apps\\Suite";
const char kOldSuite[] = "C:\\Apps\\1.0 Suite";
const char kUninstallerFolder[] = "C:\\Program Files\\Zelto";
// Copies of TitleWindow.exe go here and at kPlantedProgram. Whichever of them runs writes its file
// name to the log, so Started() shows which program an uninstall command really launched.
const char kUninstaller[] = "C:\\Program Files\\Zelto\\uninst.exe";
// An unquoted "C:\Program Files\..." command split at its first blank would name C:\Program.exe.
// If the planted copy ran, "Program.exe" would appear in the log.
const char kPlantedProgram[] = "C:\\Program.exe";
// The uninstaller copy is told to delete the settings key, so the step's write-back is what puts
// the six settings back.
const char kDeletingUninstaller[] = "\"C:\\Program Files\\Zelto\\uninst.exe\" --delete-key "
                                    "\"Software\\VB AND VBA Program Settings\\ORBEN PDA\\ZeltoX\"";

// The suites' keys and folders in the test prefix, the uninstaller stand-in installed and its log:
// these exist only as this fixture, which removes them before and after each use.
class SuiteMachine {
public:
    // Cleans first so leftovers from an interrupted run cannot decide a case. The log path goes
    // into the environment, which processes started from here inherit, so the copies log into the
    // file this object reads.
    SuiteMachine() {
        Clean();
        char temp[MAX_PATH] = "";
        ::GetTempPathA(MAX_PATH, temp);
        m_log = std::string(temp) + "sequence-standin.log";
        ::DeleteFileA(m_log.c_str());
        ::SetEnvironmentVariableA("STANDIN_LOG", m_log.c_str());
        ::CreateDirectoryA(kUninstallerFolder, nullptr);
        EXPECT_TRUE(::CopyFileA(TitleWindowExe().c_str(), kUninstaller, FALSE));
        EXPECT_TRUE(::CopyFileA(TitleWindowExe().c_str(), kPlantedProgram, FALSE));
    }
    // Undoes everything the constructor and the step may have made, including the renamed folder,
    // and unsets STANDIN_LOG.
    ~SuiteMachine() {
        Clean();
        ::SetEnvironmentVariableA("STANDIN_LOG", nullptr);
        ::DeleteFileA(m_log.c_str());
    }
    SuiteMachine(const SuiteMachine&) = delete;
    SuiteMachine& operator=(const SuiteMachine&) = delete;

    // The programs that ran, by file name.
    std::vector<std::string> Started() const {
        // The log holds one line per program, ended by CRLF, and the name is the text before the
        // first tab. A missing log gives an empty list.
        std::vector<std::string> names;
        CFile log;
        if (!log.Open(m_log.c_str(), CFile::modeRead | CFile::shareDenyNone))
            return names;
        std::string text(size_t(log.GetLength()), '\0');
        log.Read(&text[0], UINT(text.size()));
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find("\r\n", start);
            names.push_back(text.substr(start, text.find('\t', start) - start));
            start = end == std::string::npos ? text.size() : end + 2;
        }
        return names;
    }

private:
    // RegDeleteTreeA empties each key and RegDeleteKeyA removes the key itself. Folders are
    // removed deepest first, because RemoveDirectoryA removes only empty folders.
    // "C:\Apps\Suite\1.0 " is a folder a rename from a path ending in a backslash could create,
    // and the converter test checks that it does not exist.
    static void Clean() {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kVendorKey);
        ::RegDeleteKeyA(HKEY_CURRENT_USER, kVendorKey);
        ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, kUninstallKey);
        ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
        ::RemoveDirectoryA("C:\\Apps\\Suite\\1.0 ");
        for (const char* folder : {kOldSuite, kSuite, kApps})
            ::RemoveDirectoryA(folder);
        ::DeleteFileA(kUninstaller);
        ::RemoveDirectoryA(kUninstallerFolder);
        ::DeleteFileA(kPlantedProgram);
    }
    // Full path of sequence-standin.log in the temp folder.
    std::string m_log;
};

using Settings = std::vector<std::pair<const char*, Value>>;

// Six terminated REG_SZ values in kSettingNames order, all short enough to be carried over.
Settings GoodSettings() {
    return {{"AppPath", Sz("C:\\Apps\\Suite")},
            {"ComSetting", Sz("COM1:9600")},
            {"LastUser", Sz("Jan")},
            {"SerialPort", Sz("1")},
            {"SyncManager", Sz("Aan")},
            {"Version", Sz("4.1")}};
}

// Always six entries in kSettingNames order, and an absent value is a not-present Value.
Settings ReadSettings() {
    Settings now;
    for (const char* name : kSettingNames)
        now.emplace_back(name, ReadValue(HKEY_CURRENT_USER, kSettingsKeyPath, name));
    return now;
}

// The registry and folders before step 1, then what must hold after it. previousAppPath is what
// g_strPreviousAppPath must end as. uninstallerStepArmed is whether step 2's timer, id 2 at 10000
// ms, was set.
struct ConverterCase {
    const char* name = "";
    Value appPath;     // "AppPath" under the "Zelto" key
    Settings settings; // under "ZeltoX" before the step
    bool uninstallKey = true;
    Value uninstallString;
    bool folder = true; // C:\Apps\Suite exists
    Settings settingsAfter;
    Value oldPath;                // "OldPath" afterwards
    std::vector<std::string> ran; // programs that really ran
    std::vector<const char*> foldersAfter;
    std::string previousAppPath;
    bool uninstallerStepArmed = true;
};

// Each case says how it differs from the usual machine: the older suite's folder C:\Apps\Suite, its
// six settings, and an uninstaller that removes them.
std::vector<ConverterCase> ConverterCases() {
    // The usual machine: every setting comes back after the uninstaller deletes them.
    const Settings good = GoodSettings();
    // Four little-endian bytes, the value 1, used wherever a value must not be a string.
    const Value dword = Raw(REG_DWORD, std::string("\x01\0\0\0", 4));
    std::vector<ConverterCase> cases;
    // Each case starts from the usual outcome: uninst.exe ran, the folder was renamed, OldPath
    // points at the new name, and the previous path is C:\Apps\Suite. Only the fields change
    // touches differ.
    auto add = [&](const char* name, const std::function<void(ConverterCase&)>& change) {
        ConverterCase c;
        c.name = name;
        c.appPath = Sz(kSuite);
        c.settings = c.settingsAfter = good;
        c.uninstallString = Sz(kDeletingUninstaller);
        c.oldPath = Sz(kOldSuite);
        c.ran = {"uninst.exe"};
        c.foldersAfter = {kOldSuite};
        c.previousAppPath = kSuite;
        change(c);
        cases.push_back(c);
    };
    // Without a usable path the folder keeps its name, OldPath is absent and the previous path is
    // empty, though the uninstaller still runs and the settings return.
    auto noFolderToRename = [](ConverterCase& c) {
        c.oldPath = kMissing;
        c.foldersAfter = {kSuite};
        c.previousAppPath = "";
    };
    add("the uninstaller removes the settings; they come back", [](ConverterCase&) {});
    // The path and settings are still read, and g_strPreviousAppPath keeps the default
    // C:\Apps\Suite, but nothing runs, nothing is renamed and step 2 is not armed.
    add("no uninstall key: the sequence ends after reading", [](ConverterCase& c) {
        c.uninstallKey = false;
        c.oldPath = kMissing;
        c.ran = {};
        c.foldersAfter = {kSuite};
        c.uninstallerStepArmed = false;
    });
    // The path is kept as read, trailing backslash included, yet no folder is renamed and no
    // OldPath is written.
    add("a path ending in a backslash: the rename fails, nothing is recorded", [](ConverterCase& c) {
        c.appPath = Sz("C:\\Apps\\Suite\\");
        c.oldPath = kMissing;
        c.foldersAfter = {kSuite};
        c.previousAppPath = "C:\\Apps\\Suite\\";
    });
    // The uninstaller runs and the settings return, but with no folder there is nothing to rename,
    // and no OldPath is recorded.
    add("a folder that cannot be renamed is not recorded", [](ConverterCase& c) {
        c.folder = false;
        c.oldPath = kMissing;
        c.foldersAfter = {};
    });
    add("no application path", [&](ConverterCase& c) {
        c.appPath = kMissing;
        noFolderToRename(c);
    });
    // "C:\Apps\" is 8 characters plus 291, giving 299 characters and the zero, 300 bytes in all.
    // It is treated as no path.
    add("an application path of 300 bytes", [&](ConverterCase& c) {
        c.appPath = Sz("C:\\Apps\\" + std::string(291, 's'));
        noFolderToRename(c);
    });
    add("an application path without its zero", [&](ConverterCase& c) {
        c.appPath = Raw(REG_SZ, kSuite);
        noFolderToRename(c);
    });
    add("an application path of type REG_DWORD", [&](ConverterCase& c) {
        c.appPath = dword;
        noFolderToRename(c);
    });
    // ComSetting is 299 'c' plus the zero, 300 bytes. LastUser has no zero, and SerialPort is a
    // DWORD. The uninstaller deletes all six, but only the other three are written back.
    add("settings too long, unterminated or no text are left out", [&](ConverterCase& c) {
        c.settings[1].second = Sz(std::string(299, 'c')); // 300 bytes
        c.settings[2].second = Raw(REG_SZ, "Jan");
        c.settings[3].second = dword;
        c.settingsAfter[1].second = c.settingsAfter[2].second = c.settingsAfter[3].second = kMissing;
    });
    // Settings(6) holds six unnamed missing values. The test fills in the names before comparing,
    // so every setting must be absent afterwards.
    add("no settings key: nothing to write back", [](ConverterCase& c) {
        c.settings = {};
        c.settingsAfter = Settings(6);
    });
    // No uninstaller ran: the suite is still installed, so its folder keeps its name.
    add("an uninstall command that is no text", [&](ConverterCase& c) {
        // A non-string command runs nothing, and with the suite still installed its folder is not
        // renamed.
        c.uninstallString = dword;
        c.ran = {};
        c.oldPath = kMissing;
        c.foldersAfter = {kSuite};
    });
    add("an uninstall command that cannot be started", [](ConverterCase& c) {
        // The quoted program does not exist, so starting it fails. Nothing is logged and the
        // folder keeps its name.
        c.uninstallString = Sz("\"C:\\Program Files\\Gone\\uninst.exe\" /x");
        c.ran = {};
        c.oldPath = kMissing;
        c.foldersAfter = {kSuite};
    });
    add("unquoted blanks never run C:\\Program.exe", [](ConverterCase& c) {
        // The default ran list {"uninst.exe"} stands, so the command must resolve to the
        // uninstaller path with its blanks and not to C:\Program.exe.
        c.uninstallString = Sz("C:\\Program Files\\Zelto\\uninst.exe /x"); // leaves the settings in place
    });
    return cases;
}

// Step 1 alone on a freshly built machine per case, with the uninstaller really started so its log
// and its deletion of the settings are real.
TEST(ConverterStep, CarriesTheSettingsAcrossTheUninstallerAndRenamesTheFolder) {
    for (const ConverterCase& c : ConverterCases()) {
        SuiteMachine machine;
        // The key holding "AppPath", a sibling of kSettingsKeyPath under kVendorKey.
        const char* previousKey = "Software\\VB AND VBA Program Settings\\ORBEN PDA\\Zelto";
        WriteValue(HKEY_CURRENT_USER, previousKey, "AppPath", c.appPath);
        for (const auto& [name, value] : c.settings)
            WriteValue(HKEY_CURRENT_USER, kSettingsKeyPath, name, value);
        // The key is created even when UninstallString is missing, because WriteValue skips
        // missing values. The no-text and cannot-start cases therefore still have an uninstall
        // key.
        if (c.uninstallKey) {
            CRegKey key;
            ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kUninstallKey), ERROR_SUCCESS);
            WriteValue(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", c.uninstallString);
        }
        if (c.folder) {
            ::CreateDirectoryA(kApps, nullptr);
            ASSERT_TRUE(::CreateDirectoryA(kSuite, nullptr));
        }
        test::ProgramRecorder programs;
        // The uninstaller really runs, and its log shows what it was. Cancelled consent and
        // similar paths are not exercised here.
        programs.startProcesses = true;
        PromptAnswerer answerer(IDOK);
        TimerAndSleepRecorder timers;
        bool uninstallerStepArmed = false;
        // Preset to a value no case expects, so each case shows that step 1 overwrote it, even
        // with an empty path.
        g_strPreviousAppPath = "left from before";
        RunChooser([&](SequenceChooser& d) {
            // Mode 2 is set, and step 1 is fired directly, so no step-0 wait happens first.
            d.SetMode(seqMigrate);
            d.Fire(timerConverter);
            uninstallerStepArmed = d.TakeTimer(timerUninstaller);
        });

        Settings expected = c.settingsAfter;
        // Names come from kSettingNames, so the Settings(6) case compares by position too.
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i].first = kSettingNames[i];
        const Settings after = ReadSettings();
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i].second, expected[i].second) << c.name << ": " << after[i].first;
        EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, kSettingsKeyPath, "OldPath"), c.oldPath) << c.name;
        EXPECT_EQ(machine.Started(), c.ran) << c.name;
        std::vector<const char*> folders;
        // The trailing-space folder is checked along with the two suite names, so a stray rename
        // target shows up as an extra folder.
        for (const char* folder : {kSuite, kOldSuite, "C:\\Apps\\Suite\\1.0 "})
            if (FolderExists(folder))
                folders.push_back(folder);
        EXPECT_EQ(std::vector<std::string>(folders.begin(), folders.end()),
                  std::vector<std::string>(c.foldersAfter.begin(), c.foldersAfter.end()))
            << c.name;
        EXPECT_EQ(g_strPreviousAppPath, c.previousAppPath.c_str()) << c.name;
        EXPECT_EQ(uninstallerStepArmed, c.uninstallerStepArmed) << c.name;
        // The only window timer the step may set is step 2's, id 2 at 10000 ms, and only when it
        // arms that step.
        EXPECT_EQ(timers.timers, c.uninstallerStepArmed ? std::vector<std::string>{"id=2 ms=10000"}
                                                        : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(answerer.prompt().shown, 0) << c.name;
    }
}

// A machine with an uninstall key but no UninstallString, so the step reads and writes back
// without running anything.
TEST(ConverterStep, WaitsForTheConverterBeforeReading) {
    SuiteMachine machine;
    WriteValue(HKEY_CURRENT_USER, kSettingsKeyPath, "LastUser", Sz("Jan"));
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kUninstallKey), ERROR_SUCCESS);
    // The key is closed before the step opens it.
    key.Close();
    TitleWindows converter({{kTitleConverter, 1000}});
    TimerAndSleepRecorder timers;
    // The converter writes a setting just before it closes: what the step carries over is that.
    timers.onSleep = [] { WriteValue(HKEY_CURRENT_USER, kSettingsKeyPath, "LastUser", Sz("Piet")); };
    RunChooser([&](SequenceChooser& d) {
        d.Fire(timerConverter);
        d.TakeTimer(timerUninstaller);
    });
    ASSERT_FALSE(timers.sleeps.empty());
    // Step 1 polls at 1000 ms, and each recorded sleep is exactly that.
    EXPECT_EQ(timers.sleeps, std::vector<DWORD>(timers.sleeps.size(), 1000));
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, kSettingsKeyPath, "LastUser"), Sz("Piet"));
}

// A bare program name is the system folder's, never the one on the disc (the current folder); a bare
// name without an extension, as InstallShield 6 and 7 register RunDll32, is that name plus ".exe".
TEST(ConverterStep, BareUninstallerNameIsTheSystemFoldersProgram) {
    // Each command starts with a bare name. The expected record is the system folder's file:
    // "MsiExec.exe /X{...}" maps to <system>\MsiExec.exe, and "RunDll32 ..." maps to
    // <system>\RunDll32.exe.
    const struct {
        const char* command;
        const char* program; // the file in the system folder
    } cases[] = {
        {"MsiExec.exe /X{6B1C4D2E-0000-4C3A-9F00-000000000001}", "MsiExec.exe"},
        {"RunDll32 C:\\PROGRA~1\\COMMON~1\\INSTAL~1\\engine\\6\\INTEL3~1\\Ctor.dll,LaunchSetup "
         "\"C:\\Program Files\\InstallShield Installation Information\\{6B1C4D2E-0000-4C3A-9F00-000000000001}"
         "\\setup.exe\" -l0x13",
         "RunDll32.exe"},
    };
    // The expected folder for a bare program name.
    char system[MAX_PATH] = "";
    ::GetSystemDirectoryA(system, MAX_PATH);
    char previous[MAX_PATH] = "";
    ::GetCurrentDirectoryA(MAX_PATH, previous);
    char temp[MAX_PATH] = "";
    ::GetTempPathA(MAX_PATH, temp);
    // A temporary folder made current, holding a copy of the named program. A lookup in the
    // current folder would find the copy first.
    const std::string cd = std::string(temp) + "sequence-cd";
    ::CreateDirectoryA(cd.c_str(), nullptr);
    for (const auto& c : cases) {
        SuiteMachine machine;
        const std::string planted = cd + "\\" + c.program;
        ASSERT_TRUE(::CopyFileA(TitleWindowExe().c_str(), planted.c_str(), FALSE));
        // The current folder changes for the step, and the previous one is restored right after
        // the chooser closes.
        ASSERT_TRUE(::SetCurrentDirectoryA(cd.c_str()));
        {
            CRegKey key;
            ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kUninstallKey), ERROR_SUCCESS);
            key.SetStringValue("UninstallString", c.command);
        }
        // Only the record of the start matters. Nothing is run, so the program's path is compared
        // as text.
        test::ProgramRecorder programs; // the system's program is recorded, not run
        RunChooser([&](SequenceChooser& d) {
            d.Fire(timerConverter);
            d.TakeTimer(timerUninstaller);
        });
        ::SetCurrentDirectoryA(previous);
        ::DeleteFileA(planted.c_str());
        EXPECT_EQ(programs.calls, std::vector<std::string>{"process " + std::string(system) + "\\" +
                                                           c.program + " " + c.command})
            << c.command;
        // The planted copy logs if it ever runs, and the log must stay empty.
        EXPECT_TRUE(machine.Started().empty()) << c.command;
    }
    ::RemoveDirectoryA(cd.c_str());
}

// --- The whole chain on its own timers ------------------------------------------------------------

TEST(Sequence, ModeOneRunsEveryStepOnItsOwnTimers) {
    // A real uninstall key whose command points at the uninstaller copy. ProgramRecorder records
    // it without starting it, and the chain continues as after a failed start.
    SuiteMachine machine;
    {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kUninstallKey), ERROR_SUCCESS);
        key.SetStringValue("UninstallString", "\"C:\\Program Files\\Zelto\\uninst.exe\" /x");
    }
    test::ProgramRecorder programs; // the uninstaller is recorded and cannot start: the chain goes on
    PromptAnswerer answerer(IDOK);
    TimerAndSleepRecorder timers;
    std::vector<UINT_PTR> stillArmed;
    RunChooser([&](SequenceChooser& d) {
        d.StartPostInstallSequence(seqMigrateAndUpdate);
        // The modal loop runs the steps as their timers fire, until the prompt has been answered.
        const DWORD deadline = ::GetTickCount() + 60000;
        // Pumps the thread's messages so the step timers fire, as DoModal would. It stops as soon
        // as the prompt has been answered once.
        while (answerer.prompt().shown == 0 && ::GetTickCount() < deadline) {
            MSG msg;
            if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessageA(&msg);
            else
                ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
        // Each step fires once: it ends its own timer, or it would come back at that timer's interval.
        for (UINT_PTR id : {timerInstaller, timerConverter, timerUninstaller, timerOsUpdate})
            if (d.TakeTimer(id))
                stillArmed.push_back(id);
    });
    EXPECT_EQ(stillArmed, std::vector<UINT_PTR>{});
    // The step programs in order: converter, uninstaller (as a direct process with its own quoted
    // path as the first argument), updater, then the restart.
    EXPECT_EQ(programs.calls, (std::vector<std::string>{Shell("DataMover.exe"),
                                                        std::string("process ") + kUninstaller + " \"" +
                                                            kUninstaller + "\" /x",
                                                        Shell("RomFlash.exe"), kRestartLine}));
    // Each step's timer is set once, with its own id and delay, in chain order.
    EXPECT_EQ(timers.timers,
              (std::vector<std::string>{"id=0 ms=1000", "id=1 ms=3000", "id=2 ms=10000", "id=3 ms=500"}));
    EXPECT_EQ(answerer.prompt().shown, 1);
}

// --- Steps 2 and 3 --------------------------------------------------------------------------------

TEST(UninstallerStep, WaitsForBothWindowsThenUpdatesPromptsOrEndsByTheMode) {
    // Step 2 alone. Mode 1 opens RomFlash.exe and arms step 3, id 3 at 500 ms. Mode 2 prompts at
    // once. Modes 0 and 7 end with neither.
    struct Case {
        const char* name;
        SequenceMode mode;
        bool windowsShown;
        std::vector<std::string> started;
        bool osUpdateArmed;
        int prompts;
    };
    const Case cases[] = {
        {"mode 1", seqMigrateAndUpdate, true, {Shell("RomFlash.exe")}, true, 0},
        {"mode 2", seqMigrate, false, {}, false, 1},
        {"mode 0", seqRestartOnly, false, {}, false, 0},
        {"mode 7", SequenceMode(7), false, {}, false, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TitleWindows> windows;
        // The delete confirmation shows for 600 ms and the remove-programs window for 1300 ms,
        // both from one TitleWindow.exe.
        if (c.windowsShown)
            windows = std::make_unique<TitleWindows>(std::vector<std::pair<std::string, int>>{
                {kTitleConfirmDelete, 600}, {kTitleRemovePrograms, 1300}});
        test::ProgramRecorder programs;
        bool windowsGoneAtStart = true;
        // Overwritten at each program start, so it reflects the last start. RomFlash.exe is the
        // only start in the shown case.
        programs.onCall = [&] {
            windowsGoneAtStart = !WindowExists(kTitleConfirmDelete) && !WindowExists(kTitleRemovePrograms);
        };
        PromptAnswerer answerer(IDCANCEL);
        TimerAndSleepRecorder timers;
        bool osUpdateArmed = false;
        RunChooser([&](SequenceChooser& d) {
            d.SetMode(c.mode);
            d.Fire(timerUninstaller);
            osUpdateArmed = d.TakeTimer(timerOsUpdate);
        });
        EXPECT_EQ(programs.calls, c.started) << c.name;
        EXPECT_EQ(osUpdateArmed, c.osUpdateArmed) << c.name;
        EXPECT_EQ(timers.timers,
                  c.osUpdateArmed ? std::vector<std::string>{"id=3 ms=500"} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(answerer.prompt().shown, c.prompts) << c.name;
        EXPECT_TRUE(windowsGoneAtStart) << c.name;
        if (c.windowsShown) {
            // 200 ms sleeps while the first window stays, then 500 ms sleeps while the second does.
            const auto firstLong = std::find(timers.sleeps.begin(), timers.sleeps.end(), DWORD(500));
            EXPECT_NE(firstLong, timers.sleeps.begin()) << c.name;
            EXPECT_NE(firstLong, timers.sleeps.end()) << c.name;
            EXPECT_TRUE(std::all_of(timers.sleeps.begin(), firstLong, [](DWORD ms) { return ms == 200; }))
                << c.name;
            EXPECT_TRUE(std::all_of(firstLong, timers.sleeps.end(), [](DWORD ms) { return ms == 500; }))
                << c.name;
        }
    }
}

// Step 3 prompts after the update window closes, in mode 1 and in an unknown mode alike. It starts
// nothing, arms nothing and polls at 500 ms.
TEST(OsUpdateStep, PromptsOnceTheUpdaterHasGoneWhateverTheMode) {
    for (SequenceMode mode : {seqMigrateAndUpdate, SequenceMode(7)}) {
        // Shown again for each mode and waited for at the end of each iteration.
        TitleWindows updater({{kTitleOsUpdate, 900}});
        test::ProgramRecorder programs;
        PromptAnswerer answerer(IDCANCEL);
        TimerAndSleepRecorder timers;
        RunChooser([&](SequenceChooser& d) {
            d.SetMode(mode);
            d.Fire(timerOsUpdate);
        });
        EXPECT_EQ(answerer.prompt().shown, 1) << mode;
        EXPECT_TRUE(answerer.prompt().windowsOpen.empty()) << mode;
        EXPECT_TRUE(programs.calls.empty()) << mode;
        EXPECT_TRUE(timers.timers.empty()) << mode;
        ASSERT_FALSE(timers.sleeps.empty()) << mode;
        EXPECT_EQ(timers.sleeps, std::vector<DWORD>(timers.sleeps.size(), 500)) << mode;
    }
}

// --- The restart prompt ---------------------------------------------------------------------------

TEST(RestartPrompt, OkRestartsThroughTheSeamCancelDoesNothingAndTheChooserStays) {
    // Cancel leaves no restart record. Either answer keeps the chooser open and enabled, and sets
    // no timer.
    struct Case {
        int answer;
        std::vector<std::string> calls;
    };
    // OK records the restart, and Cancel records nothing.
    const Case cases[] = {{IDOK, {kRestartLine}}, {IDCANCEL, {}}};
    for (const Case& c : cases) {
        test::ProgramRecorder programs;
        PromptAnswerer answerer(c.answer);
        TimerAndSleepRecorder timers;
        bool chooserOpen = false, chooserEnabled = false;
        std::vector<std::string> enables;
        RunChooser([&](SequenceChooser& d) {
            // The chooser starts disabled, so a WM_ENABLE with "enabled" can only come from the
            // prompt path. Clearing the log after this drops the disable message itself.
            d.EnableWindow(FALSE); // the prompt enables the chooser, which stays enabled after it
            d.enables.clear();
            d.Fire(timerOsUpdate);
            enables = d.enables;
            chooserOpen = ::IsWindowVisible(d.m_hWnd) != FALSE;
            chooserEnabled = ::IsWindowEnabled(d.m_hWnd) != FALSE;
        });
        EXPECT_EQ(answerer.prompt().shown, 1) << c.answer;
        EXPECT_EQ(answerer.prompt().text, kPromptText) << c.answer;
        EXPECT_TRUE(answerer.prompt().ownedByChooser) << c.answer;
        ASSERT_FALSE(enables.empty()) << c.answer;
        // The first WM_ENABLE must arrive before any "Herstarten" window exists, hence the bare
        // "enabled".
        EXPECT_EQ(enables.front(), "enabled") << c.answer << ": enabled before the prompt";
        EXPECT_EQ(programs.calls, c.calls) << c.answer;
        EXPECT_TRUE(timers.timers.empty()) << c.answer << ": the sequence ends at the prompt";
        EXPECT_TRUE(chooserOpen) << c.answer;
        EXPECT_TRUE(chooserEnabled) << c.answer;
    }
}

// --- Timers that are not the sequence's, and the chooser's end -------------------------------------

TEST(SequenceTimers, OtherIdsDoNothing) {
    // Ids next to and far from the four step ids. Firing them must neither run a step nor kill
    // step 0's armed timer.
    for (UINT_PTR id : {UINT_PTR(4), UINT_PTR(5), UINT_PTR(1000)}) {
        test::ProgramRecorder programs;
        PromptAnswerer answerer(IDOK);
        bool stillArmed = false;
        RunChooser([&](SequenceChooser& d) {
            d.StartPostInstallSequence(seqMigrate);
            d.Fire(id);
            stillArmed = d.TakeTimer(timerInstaller);
        });
        EXPECT_TRUE(stillArmed) << id << ": no timer is killed";
        EXPECT_TRUE(programs.calls.empty()) << id;
        EXPECT_EQ(answerer.prompt().shown, 0) << id;
    }
}

// Dispatches every queued message, then waits up to 20 ms for more, until ms have passed. Timers
// fire during that time just as in a modal loop.
void PumpFor(DWORD ms) {
    const DWORD end = ::GetTickCount() + ms;
    while (::GetTickCount() < end) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// The sequence is armed, and then the script returns, so EndDialog destroys the chooser together
// with its timer.
TEST(SequenceTimers, ClosingTheChooserEndsAnArmedSequence) {
    test::ProgramRecorder programs;
    PromptAnswerer answerer(IDOK);
    HWND chooser = nullptr;
    test::DrainQueue();
    SequenceChooser dlg([&](SequenceChooser& d) {
        chooser = d.m_hWnd;
        EXPECT_TRUE(d.StartPostInstallSequence(seqMigrate));
    });
    dlg.DoModal();
    EXPECT_FALSE(::IsWindow(chooser));
    // Longer than step 0's 1000 ms delay, so an armed step would have fired by now.
    PumpFor(1500); // longer than the first step's delay
    EXPECT_TRUE(programs.calls.empty());
    EXPECT_EQ(answerer.prompt().shown, 0);
}

// Without a window there is no timer to set. StartPostInstallSequence reports failure and calls
// SetTimer on no window.
TEST(SequenceTimers, StartNeedsTheChoosersWindow) {
    SequenceChooser dlg(nullptr); // constructed, never shown
    TimerAndSleepRecorder timers;
    EXPECT_FALSE(dlg.StartPostInstallSequence(seqMigrate));
    EXPECT_TRUE(timers.timers.empty());
}

} // namespace

// --- Waits that answer other programs, and uninstallers that ask for administrator rights ---------

namespace {

// A title no other window here uses, so WaitWhileWindowExists waits exactly as long as Sender
// keeps its window.
const char kWaitTitle[] = "Marlo wait test window";
// How long Sender waits for its message to be answered. It is well above the 300 ms start delay
// and the 1000 ms poll.
constexpr UINT kAnswerTimeoutMs = 5000;

// Another thread stands in for another program: it shows a window titled kWaitTitle (none when
// showWindow is false), then, after a moment, sends a message to `target` and waits at most
// kAnswerTimeoutMs for the answer, as a program that announces a setting change does; then it
// removes its window and ends.
struct Sender {
    // Flags set with InterlockedExchange on the sender's thread and read on the test's thread,
    // hence volatile LONG.
    HWND target = nullptr;
    bool showWindow = true;
    volatile LONG ready = 0;
    volatile LONG answered = 0;
    volatile LONG ended = 0;

    // The window is created on the sender's own thread, before ready is set, so it already exists
    // when Start returns. The 300 ms pause lets the waiter enter its wait first. The window is
    // destroyed only after the send returns or times out, so the wait cannot end until then.
    static DWORD WINAPI Run(LPVOID p) {
        auto* self = static_cast<Sender*>(p);
        HWND own = self->showWindow ? ::CreateWindowA("STATIC", kWaitTitle, WS_POPUP, 0, 0, 10, 10, nullptr,
                                                      nullptr, nullptr, nullptr)
                                    : nullptr;
        ::InterlockedExchange(&self->ready, 1);
        ::Sleep(300);
        DWORD_PTR result = 0;
        if (::SendMessageTimeoutA(self->target, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("Environment"),
                                  SMTO_NORMAL, kAnswerTimeoutMs, &result))
            ::InterlockedExchange(&self->answered, 1);
        if (own)
            ::DestroyWindow(own);
        ::InterlockedExchange(&self->ended, 1);
        return 0;
    }
    // Spins until ready, so the window, if any, exists before the caller starts waiting on it.
    HANDLE Start() {
        HANDLE h = ::CreateThread(nullptr, 0, &Run, this, 0, nullptr);
        while (!ready)
            ::Sleep(5);
        return h;
    }
};

// Looks for a queued WM_KEYDOWN on hwnd without removing it.
bool KeyStillQueued(HWND hwnd) {
    MSG msg;
    return ::PeekMessageA(&msg, hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) != FALSE;
}

// The wait must answer the sender's WM_SETTINGCHANGE during its polls. If it did not, the send
// would time out after 5 s and answered would stay 0. It must also leave the posted key press in
// the queue.
TEST(Waits, TheWindowWaitAnswersSentMessagesAndLeavesInputQueued) {
    test::DrainQueue();
    test::HostWindow target(0, 0, 10, 10);
    ::PostMessageA(target.m_hWnd, WM_KEYDOWN, VK_RETURN, 0); // the user's input, meanwhile
    Sender sender;
    sender.target = target.m_hWnd;
    HANDLE thread = sender.Start();
    WaitWhileWindowExists(kWaitTitle, 1000);
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    EXPECT_TRUE(sender.answered) << "the sent message waited for an answer that never came";
    EXPECT_TRUE(KeyStillQueued(target.m_hWnd)) << "the wait took the user's input";
    // Removes the key press the wait left, so later tests start with an empty queue.
    test::DrainQueue();
}

// Set by the patches below: the uninstall key's handle, and whether it is still open.
test::ImportPatch* g_openPatch = nullptr;
// Pointers to the live patches, so the hooks can call the real functions. They are set only while
// the patches exist.
test::ImportPatch* g_closePatch = nullptr;
// The handle from the last successful open of the uninstall key, and whether it has been closed
// since.
HKEY g_uninstallKeyHandle = nullptr;
bool g_uninstallKeyOpen = false;

// Calls the real RegOpenKeyExA first and notes success only for kUninstallKey under
// HKEY_LOCAL_MACHINE, compared without case.
LSTATUS WINAPI WatchOpen(HKEY root, LPCSTR sub, DWORD options, REGSAM sam, PHKEY out) {
    const LSTATUS result = g_openPatch->original<decltype(&::RegOpenKeyExA)>()(root, sub, options, sam, out);
    if (result == ERROR_SUCCESS && root == HKEY_LOCAL_MACHINE && sub && lstrcmpiA(sub, kUninstallKey) == 0) {
        g_uninstallKeyHandle = *out;
        g_uninstallKeyOpen = true;
    }
    return result;
}

// Clears the flag only when the noted handle is the one being closed.
LSTATUS WINAPI WatchClose(HKEY key) {
    if (key == g_uninstallKeyHandle)
        g_uninstallKeyOpen = false;
    return g_closePatch->original<decltype(&::RegCloseKey)>()(key);
}

// When a direct start fails with ERROR_ELEVATION_REQUIRED, the step retries through "runas" and
// waits on what that returns. Refusal, or having no rights, counts as not run: no rename and no
// OldPath. Any other failure does not retry. The settings come back and step 2 is armed in every
// case.
TEST(UninstallerElevation, StartedThroughConsentAndWaitedForRefusedCountsAsNotRun) {
    const std::string uninstaller = kUninstaller;
    // A direct start's record: the path as the program, and the quoted path plus /x as its command
    // line.
    const std::string direct = "process " + uninstaller + " \"" + uninstaller + "\" /x";
    // The elevated start's record: the verb runas, the path, and /x as parameters.
    const std::string throughConsent = "shellex runas " + uninstaller + " params=/x dir=- mask=0x140";
    struct Case {
        const char* name;
        DWORD createError;  // what starting the uninstaller directly fails with
        DWORD shellExError; // what the consent path fails with; 0: the uninstaller runs
        std::vector<std::string> calls;
        bool ran;
    };
    // In the refused and no-rights cases, the runas attempt fails after the direct one, so both
    // are recorded. The last case stops after the direct attempt.
    const Case cases[] = {
        {"needs elevation, consent given", ERROR_ELEVATION_REQUIRED, 0, {direct, throughConsent}, true},
        {"needs elevation, consent refused",
         ERROR_ELEVATION_REQUIRED,
         ERROR_CANCELLED,
         {direct, throughConsent},
         false},
        {"needs elevation, none to be had",
         ERROR_ELEVATION_REQUIRED,
         ERROR_ACCESS_DENIED,
         {direct, throughConsent},
         false},
        {"another failure asks nobody", ERROR_ACCESS_DENIED, 0, {direct}, false},
    };
    for (const Case& c : cases) {
        SuiteMachine machine;
        WriteValue(HKEY_CURRENT_USER, "Software\\VB AND VBA Program Settings\\ORBEN PDA\\Zelto", "AppPath",
                   Sz(kSuite));
        for (const auto& [name, value] : GoodSettings())
            WriteValue(HKEY_CURRENT_USER, kSettingsKeyPath, name, value);
        WriteValue(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString",
                   Sz("\"C:\\Program Files\\Zelto\\uninst.exe\" /x"));
        ::CreateDirectoryA(kApps, nullptr);
        ASSERT_TRUE(::CreateDirectoryA(kSuite, nullptr));

        test::ProgramRecorder programs;
        programs.createError = c.createError;
        programs.shellExError = c.shellExError;
        bool keyOpenAtStart = false;
        // Stays true once any program start saw the uninstall key open.
        programs.onCall = [&] { keyOpenAtStart = keyOpenAtStart || g_uninstallKeyOpen; };
        // Its thread handle is returned as the elevated process. The step's wait ends when the
        // thread ends, and the thread ends only after its WM_SETTINGCHANGE to the chooser is
        // answered or times out.
        Sender uninstaller; // the elevated uninstaller: it sends the chooser a message, then ends
        HANDLE process = nullptr;
        bool armed = false;
        {
            // Scoped to the chooser run, so the imports are restored before the checks and before
            // the next case.
            test::ImportPatch open("advapi32.dll", "RegOpenKeyExA", reinterpret_cast<void*>(&WatchOpen));
            test::ImportPatch close("advapi32.dll", "RegCloseKey", reinterpret_cast<void*>(&WatchClose));
            g_openPatch = &open;
            g_closePatch = &close;
            g_uninstallKeyHandle = nullptr;
            g_uninstallKeyOpen = false;
            RunChooser([&](SequenceChooser& d) {
                uninstaller.target = d.m_hWnd;
                uninstaller.showWindow = false;
                process = uninstaller.Start();
                programs.shellExProcess = process;
                d.Fire(timerConverter);
                armed = d.TakeTimer(timerUninstaller);
            });
            g_openPatch = g_closePatch = nullptr;
        }
        // Read before joining the thread. It is true only if the step itself waited for the
        // handle, since otherwise the thread is still in its 300 ms pause when the chooser closes.
        const bool endedBeforeTheStepReturned = uninstaller.ended != 0;
        ::WaitForSingleObject(process, INFINITE);
        ::CloseHandle(process);

        EXPECT_EQ(programs.calls, c.calls) << c.name;
        EXPECT_FALSE(keyOpenAtStart) << c.name
                                     << ": the uninstall key is closed before the uninstaller starts";
        EXPECT_EQ(endedBeforeTheStepReturned, c.ran) << c.name << ": the step waits for the uninstaller";
        // Only a run that was waited for has to have answered the sender's message.
        EXPECT_TRUE(!c.ran || uninstaller.answered) << c.name << ": the chooser answers while it waits";
        EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, kSettingsKeyPath, "OldPath"), c.ran ? Sz(kOldSuite) : kMissing)
            << c.name;
        // The folder is renamed only when the uninstaller ran; a refused or failed start leaves
        // C:\Apps\Suite in place.
        EXPECT_EQ(FolderExists(kOldSuite), c.ran) << c.name << ": renamed only once the suite was removed";
        EXPECT_EQ(ReadSettings()[2].second, Sz("Jan")) << c.name << ": the settings are written back";
        EXPECT_TRUE(armed) << c.name << ": the sequence goes on";
    }
}

} // namespace

namespace {

// TitleWindow.exe is told to show this title and broadcast before it exits, and the Watchdog finds
// the hung process by it.
const char kUninstallerWindow[] = "Zelto Desktop verwijderen";
// Well above the 500 ms the window is shown, so a firing watchdog means a hang rather than a slow
// run.
constexpr DWORD kHangLimitMs = 20000;

// Ends, after kHangLimitMs, the process that still shows a window titled kUninstallerWindow, so that
// a test that would hang for ever fails instead; says whether it had to.
class Watchdog {
public:
    // A manual-reset event that starts unsignalled. The thread waits on it for kHangLimitMs.
    Watchdog() : m_hStop(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        m_hThread = ::CreateThread(nullptr, 0, &Run, this, 0, nullptr);
    }
    ~Watchdog() { Stop(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Can be called more than once: the first call stops and joins the thread, and later calls
    // only report. It returns whether the watchdog had to end a process.
    bool Stop() {
        if (m_hThread) {
            ::SetEvent(m_hStop);
            ::WaitForSingleObject(m_hThread, INFINITE);
            ::CloseHandle(m_hThread);
            ::CloseHandle(m_hStop);
            m_hThread = nullptr;
        }
        return m_bFired != 0;
    }

private:
    // Returns at once if Stop signalled first. Otherwise it ends the process owning the first
    // window with kUninstallerWindow as its title. With no such window it does nothing and does
    // not count as fired.
    static DWORD WINAPI Run(LPVOID p) {
        auto* self = static_cast<Watchdog*>(p);
        if (::WaitForSingleObject(self->m_hStop, kHangLimitMs) != WAIT_TIMEOUT)
            return 0;
        HWND hwnd = ::FindWindowA(nullptr, kUninstallerWindow);
        DWORD pid = 0;
        if (hwnd && ::GetWindowThreadProcessId(hwnd, &pid)) {
            HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid);
            if (process) {
                ::TerminateProcess(process, 1);
                ::CloseHandle(process);
            }
            ::InterlockedExchange(&self->m_bFired, 1);
        }
        return 0;
    }
    // Closed by Stop together with the thread.
    HANDLE m_hStop;
    HANDLE m_hThread = nullptr;
    volatile LONG m_bFired = 0;
};

// The stand-in uninstaller announces a setting change to every window before it goes, with a plain
// SendMessage: it can end only once the chooser, waiting for it, has answered.
TEST(UninstallerWait, AnUninstallerThatBroadcastsBeforeItGoesEnds) {
    // The uninstaller copy is started for real with a broadcast command line. Its broadcast
    // reaches the chooser, which must answer while step 1 waits for the process.
    SuiteMachine machine;
    WriteValue(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString",
               Sz(std::string("\"") + kUninstaller + "\" --broadcast \"" + kUninstallerWindow + "\" 500"));
    test::ProgramRecorder programs;
    programs.startProcesses = true;
    // Made before the chooser, so a step stuck waiting on an unanswered broadcast is ended after
    // kHangLimitMs and reported instead of hanging the run.
    Watchdog watchdog;
    RunChooser([&](SequenceChooser& d) {
        d.Fire(timerConverter);
        d.TakeTimer(timerUninstaller);
    });
    // False means the uninstaller ended by itself within the limit.
    EXPECT_FALSE(watchdog.Stop()) << "the uninstaller's broadcast was never answered";
    // The log shows the uninstaller copy ran, and that it was the only program to run.
    EXPECT_EQ(machine.Started(), std::vector<std::string>{"uninst.exe"});
}

} // namespace
