#include "launcher/PostInstallSequence.h"
#include "launcher/ComponentDialog.h"
#include "launcher/LaunchRules.h"
#include "res/resource.h"
#include <iterator>

CString g_strPreviousAppPath;

const char kPreviousAppKey[] = "Software\\VB AND VBA Program Settings\\ORBEN PDA\\Zelto";
const char kSuiteSettingsKey[] = "Software\\VB AND VBA Program Settings\\ORBEN PDA\\ZeltoX";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zelto Desktop";

namespace {
// Timer 0 is armed once the suite's installer has been started; its step then waits for the
// installer's window, so a short first delay only lets the installer show it.
constexpr UINT kInstallerDelayMs = 1000;
constexpr UINT kConverterDelayMs = 3000;
constexpr UINT kUninstallerDelayMs = 10000;
constexpr UINT kOsUpdateDelayMs = 500;

constexpr DWORD kInstallerPollMs = 1000;
constexpr DWORD kConverterPollMs = 1000;
constexpr DWORD kConfirmDeletePollMs = 200;
constexpr DWORD kRemoveProgramsPollMs = 500;
constexpr DWORD kOsUpdatePollMs = 500;

// Each text read from the registry holds at most 255 characters and its terminating zero; a longer
// value, one without its zero, or one of another type counts as missing.
constexpr DWORD kTextBytes = 256;
// The longest command line Windows starts: 32,767 characters and the terminating zero.
constexpr DWORD kMaxCommandLineBytes = 32768;

const char kAppPathValue[] = "AppPath";
const char kOldPathValue[] = "OldPath";
const char kUninstallValue[] = "UninstallString";
const char* const kSettingNames[] = {"AppPath",    "ComSetting",  "LastUser",
                                     "SerialPort", "SyncManager", "Version"};

// A planned restart that an installation asks for.
constexpr DWORD kRestartReason =
    SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION | SHTDN_REASON_FLAG_PLANNED;

struct Setting {
    char szValue[kTextBytes] = "";
    bool bPresent = false;
};

CString LoadText(UINT nID) {
    CString text;
    text.LoadString(nID);
    return text;
}

// The uninstall command as stored, or "" when it cannot be read.
CString ReadUninstallCommand(const CRegKey& uninstallKey) {
    DWORD nBytes = 0;
    if (uninstallKey.QueryValueSize(kUninstallValue, &nBytes) != ERROR_SUCCESS || nBytes == 0 ||
        nBytes > kMaxCommandLineBytes)
        return CString();
    CString command;
    if (uninstallKey.QueryStringValue(kUninstallValue, command.GetBuffer(int(nBytes) - 1), nBytes) !=
        ERROR_SUCCESS)
        return CString();
    command.ReleaseBuffer();
    return command;
}

// Runs the older suite's uninstaller and waits for its end, without a limit, answering the messages
// other programs send meanwhile. The command comes from the registry: only the program it plainly
// means is started, by its full path, so that neither a "C:\Program.exe" nor a program of the same
// name on the disc runs in its place. An uninstaller that asks for administrator rights is started
// through the consent prompt. TRUE when it ran; a refused prompt counts as not started.
bool RunUninstaller(HWND hwnd, CString command) {
    CString arguments;
    const CString program =
        ProgramOfCommandLine(command, AfxGetSystemFolder(), &AfxIsExistingFile, &arguments);
    if (program.IsEmpty())
        return false;

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWDEFAULT;
    PROCESS_INFORMATION process{};
    HANDLE hProcess = nullptr;
    // The command line goes as stored, in a writable block as the call requires.
    if (AfxCreateProcess(program, command.GetBuffer(0), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                         nullptr, nullptr, &startup, &process)) {
        ::CloseHandle(process.hThread);
        hProcess = process.hProcess;
    } else if (::GetLastError() == ERROR_ELEVATION_REQUIRED) {
        if (!AfxStartElevated(hwnd, program, arguments.IsEmpty() ? nullptr : arguments.GetString(), nullptr,
                              SW_SHOWDEFAULT, &hProcess))
            return false;
    } else {
        return false;
    }
    if (hProcess) {
        AfxWaitAnsweringSentMessages(hProcess, INFINITE);
        ::CloseHandle(hProcess);
    }
    return true;
}
} // namespace

void WaitWhileWindowExists(LPCSTR pszTitle, DWORD nPollMs) {
    while (::FindWindowA(nullptr, pszTitle))
        AfxWaitAnsweringSentMessages(nullptr, nPollMs);
}

BOOL CComponentDialog::StartPostInstallSequence(SequenceMode nMode) {
    if (!m_hWnd)
        return FALSE;
    m_nSequenceMode = nMode;
    return SetTimer(timerInstaller, kInstallerDelayMs) != 0;
}

void CComponentDialog::OnTimer(UINT_PTR nIDEvent) {
    switch (nIDEvent) {
    case timerInstaller:
        OnInstallerTimer();
        break;
    case timerConverter:
        OnConverterTimer();
        break;
    case timerUninstaller:
        OnUninstallerTimer();
        break;
    case timerOsUpdate:
        OnOsUpdateTimer();
        break;
    default: // not a step of the sequence: no timer of ours, nothing to do
        break;
    }
}

void CComponentDialog::OnInstallerTimer() {
    KillTimer(timerInstaller);
    WaitWhileWindowExists(LoadText(IDS_TITLE_INSTALLER), kInstallerPollMs);
    if (m_nSequenceMode == seqMigrateAndUpdate || m_nSequenceMode == seqMigrate) {
        StartCdProgram("DataMover.exe");
        SetTimer(timerConverter, kConverterDelayMs);
    } else {
        PromptRestart();
    }
}

void CComponentDialog::OnConverterTimer() {
    KillTimer(timerConverter);
    WaitWhileWindowExists(LoadText(IDS_TITLE_CONVERTER), kConverterPollMs);

    char szAppPath[kTextBytes] = "";
    {
        CRegKey key;
        if (key.Open(HKEY_CURRENT_USER, kPreviousAppKey, KEY_READ) == ERROR_SUCCESS)
            key.QueryStringValue(kAppPathValue, szAppPath, sizeof szAppPath);
    }
    g_strPreviousAppPath = szAppPath;

    Setting settings[std::size(kSettingNames)];
    {
        CRegKey key;
        if (key.Open(HKEY_CURRENT_USER, kSuiteSettingsKey, KEY_READ) == ERROR_SUCCESS) {
            for (size_t i = 0; i < std::size(kSettingNames); ++i)
                settings[i].bPresent = key.QueryStringValue(kSettingNames[i], settings[i].szValue,
                                                            sizeof settings[i].szValue) == ERROR_SUCCESS;
        }
    }

    CString uninstallCommand;
    {
        // Without the older suite's uninstall key there is nothing to carry across: the sequence ends.
        CRegKey uninstallKey;
        if (uninstallKey.Open(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_READ) != ERROR_SUCCESS)
            return;
        uninstallCommand = ReadUninstallCommand(uninstallKey);
    } // closed before the uninstaller starts, which may well delete it
    const bool bUninstalled = RunUninstaller(m_hWnd, uninstallCommand);

    // The uninstaller may have removed the settings: they are written back, those that were read.
    // A missing one is left out, so that an empty text never replaces the new suite's own value.
    {
        CRegKey key;
        if (key.Create(HKEY_CURRENT_USER, kSuiteSettingsKey) == ERROR_SUCCESS) {
            for (size_t i = 0; i < std::size(kSettingNames); ++i)
                if (settings[i].bPresent)
                    key.SetStringValue(kSettingNames[i], settings[i].szValue);
        }
    }

    // The folder is renamed only once its suite has been removed: a suite still installed would lose
    // its program folder. Without an application path there is no folder to rename, and only a folder
    // that was renamed is recorded, so the new suite is never sent to a folder that does not exist.
    if (bUninstalled && !g_strPreviousAppPath.IsEmpty()) {
        const CString oldFolder = MakeOldFolderPath(g_strPreviousAppPath);
        CRegKey key;
        if (::MoveFileA(g_strPreviousAppPath, oldFolder) &&
            key.Create(HKEY_CURRENT_USER, kSuiteSettingsKey) == ERROR_SUCCESS)
            key.SetStringValue(kOldPathValue, oldFolder);
    }

    SetTimer(timerUninstaller, kUninstallerDelayMs);
}

void CComponentDialog::OnUninstallerTimer() {
    KillTimer(timerUninstaller);
    WaitWhileWindowExists(LoadText(IDS_TITLE_CONFIRM_DELETE), kConfirmDeletePollMs);
    WaitWhileWindowExists(LoadText(IDS_TITLE_REMOVE_PROGRAMS), kRemoveProgramsPollMs);
    if (m_nSequenceMode == seqMigrateAndUpdate) {
        StartCdProgram("RomFlash.exe");
        SetTimer(timerOsUpdate, kOsUpdateDelayMs);
    } else if (m_nSequenceMode == seqMigrate) {
        PromptRestart();
    }
}

void CComponentDialog::OnOsUpdateTimer() {
    KillTimer(timerOsUpdate);
    WaitWhileWindowExists(LoadText(IDS_TITLE_OS_UPDATE), kOsUpdatePollMs);
    PromptRestart();
}

void CComponentDialog::PromptRestart() {
    const CString text = LoadText(IDS_RESTART_TEXT);
    const CString caption = LoadText(IDS_RESTART_CAPTION);
    EnableWindow(TRUE);
    // Windows restarts through its documented interface, which needs the shutdown privilege on
    // every NT-based Windows; a failure leaves everything as it is.
    if (MessageBox(text, caption, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK)
        AfxRestartWindows(EWX_REBOOT, kRestartReason);
}
