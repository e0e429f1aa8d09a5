#include "app/LaunchApp.h"
#include "app/SingleInstance.h"
#include "framework/PathRules.h"
#include "launcher/ComponentDialog.h"
#include "launcher/LaunchDialog.h"
#include "launcher/LaunchRules.h"
#include <clocale>

BEGIN_MESSAGE_MAP(CLaunchApp, CWinApp)
END_MESSAGE_MAP()

CLaunchApp theApp;

namespace {
// The disc's files are found by bare name in the current folder, so the program's own folder is made
// current however it was started (a shortcut, a command prompt on C:).
void MakeOwnFolderCurrent() {
    const CString folder = fw::FolderFromPath(AfxGetModulePath());
    if (!folder.IsEmpty())
        ::SetCurrentDirectoryA(folder);
}
} // namespace

BOOL CLaunchApp::InitInstance() {
    MakeOwnFolderCurrent();
    // The elevated copy that the chooser starts: no window, no hand-over to the copy that started it.
    if (IsElevatedInstallRequest(m_lpCmdLine)) {
        m_nExitCode = RunElevatedInstall();
        return FALSE;
    }
    if (IsAnotherInstanceRunning(m_pszExeName)) {
        ActivateRunningInstance(m_pszExeName);
        return FALSE;
    }
    AfxEnableControlContainer();
    setlocale(LC_ALL, "");

    CLaunchDialog dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    return FALSE;
}

int CLaunchApp::ExitInstance() {
    return m_nExitCode;
}
