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

class CComponentDialog : public CDialog {
public:
    explicit CComponentDialog(CWnd* pParent = nullptr);
    ~CComponentDialog() override;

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

    SequenceMode m_nSequenceMode = seqRestartOnly;
    CIconButton m_btnCompanionLink;
    CIconButton m_btnConvert;
    CIconButton m_btnOsUpdate;
    CIconButton m_btnExit;
    CIconButton m_btnInstallDesktop;
    CIconButton m_btnAcrobat;

    DECLARE_MESSAGE_MAP()
};

// Runs the chooser modally (the launcher, the application's main window, owns it and is disabled
// meanwhile), then closes the launcher, which ends the program.
void ShowComponentChooser();
