// The component chooser: a small modal dialog with one icon button per component on the CD. Each
// button starts that component's installer or tool through the shell, by its bare file name, so the
// CD's root (the current folder) supplies it. When the chooser closes, the launcher closes after it.
#pragma once
#include "controls/IconButton.h"
#include "framework/Afx.h"

// Which steps the post-install sequence runs after the suite's installer. Any value other than 1
// and 2 goes straight to the restart prompt.
enum SequenceMode : int {
    seqRestartOnly = 0,
    seqMigrateAndUpdate = 1,
    seqMigrate = 2,
};

// The chooser's timers, one per step of the post-install sequence; each fires once.
enum SequenceTimer : UINT_PTR {
    timerInstaller = 0,
    timerConverter = 1,
    timerUninstaller = 2,
    timerOsUpdate = 3,
};

class CComponentDialog : public CDialog {
public:
    explicit CComponentDialog(CWnd* pParent = nullptr);
    ~CComponentDialog() override;

    // Sets the mode and arms the first step of the post-install sequence on the open chooser, to run
    // once the suite's installer has been started. No screen calls it. FALSE when the chooser has no
    // window (the timer would not be the chooser's).
    BOOL StartPostInstallSequence(SequenceMode nMode);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnInstallDesktop();
    void OnInstallAcrobat();
    void OnExit();
    void OnInstallCompanionLink();
    void OnConvertDatabase();
    void OnUpdateOs();
    void OnTimer(UINT_PTR nIDEvent);
    // Moved to a monitor of another density: the system's own rescaling of the dialog, then the
    // icons again at round(32 x scale).
    LRESULT OnDpiChanged(WPARAM wParam, LPARAM lParam);
    // Every button's icon at the density (pixels per inch).
    void LoadIcons(UINT nDpi);

    // The steps of the post-install sequence (PostInstallSequence.cpp), one per timer.
    void OnInstallerTimer();
    void OnConverterTimer();
    void OnUninstallerTimer();
    void OnOsUpdateTimer();
    // Asks for a restart on the chooser; OK restarts Windows. The sequence ends here either way.
    void PromptRestart();

    SequenceMode m_nSequenceMode = seqRestartOnly;
    BOOL m_bInstallBegun = FALSE; // the suite's installer has been asked for once
    CIconButton m_btnCompanionLink;
    CIconButton m_btnConvert;
    CIconButton m_btnOsUpdate;
    CIconButton m_btnExit;
    CIconButton m_btnInstallDesktop;
    CIconButton m_btnAcrobat;

    DECLARE_MESSAGE_MAP()
};

// Starts a program of the CD by its bare name through the shell; nothing waits for it and no failure
// is shown. TRUE when the shell started it.
BOOL StartCdProgram(LPCSTR pszFile);

// The elevated copy's exit codes. Success has a code of its own that no ordinary run of the program
// ends with (0), nor a crash (an exception code): any other ending tells the chooser that started
// the copy to start the installer itself.
constexpr int kExitInstallerStarted = 0x4D61;
constexpr int kExitInstallerNotStarted = 2;

// The whole work of the elevated copy that the chooser starts when it may not make the marker: makes
// the marker, starts the disc's installer by its full path in the program's own folder (only that file,
// and only when it is there) and returns the process's exit code. Shows nothing; starts nothing else.
int RunElevatedInstall();

// Runs the chooser modally (the launcher, the application's main window, owns it and is disabled
// meanwhile), then closes the launcher, which ends the program.
void ShowComponentChooser();
