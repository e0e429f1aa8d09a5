#include "launcher/ComponentDialog.h"
#include "framework/Dpi.h"
#include "framework/PathRules.h"
#include "launcher/LaunchRules.h"
#include "res/resource.h"

namespace {
// Left behind for the suite's installer, which reads its presence: created empty before it starts.
const char kMarkerFile[] = "C:\\Zelto.dat";
const char kInstallerFile[] = "Marlo.exe";
constexpr int kIconSize = 32; // at 96 pixels per inch
// The elevated copy only makes a file and starts a program; one that takes longer than this is
// taken to have started the installer, so that it never starts twice.
constexpr DWORD kElevatedCopyTimeoutMs = 30000;

// Creates the marker empty, or truncates it to zero bytes; returns the system's error code, zero when
// it was made. A marker that cannot be made (no drive C:, a read-only medium, no rights, a folder of
// that name) must not keep the installer from starting.
DWORD CreateEmptyMarker() {
    CFile marker;
    CFileException error;
    if (!marker.Open(kMarkerFile, CFile::modeCreate, &error))
        return error.m_lOsError ? DWORD(error.m_lOsError) : DWORD(ERROR_GEN_FAILURE);
    marker.Abort(); // nothing was written, so there is nothing a close could lose
    return ERROR_SUCCESS;
}

// Starts this program again, elevated, to make the marker and start the installer (Windows asks the
// user's consent first). FALSE when that copy could not be had (consent refused, elevation
// impossible) or reported that it could not start the installer: the caller starts it then.
BOOL InstallThroughElevatedCopy(HWND hwnd) {
    const CString self = AfxGetModulePath();
    const CString folder = fw::FolderFromPath(self);
    HANDLE hProcess = nullptr;
    if (!AfxStartElevated(hwnd, self, kElevatedInstallArgument, folder, SW_SHOWNORMAL, &hProcess))
        return FALSE;
    if (!hProcess)
        return TRUE;
    // Only the copy's own word counts as a start: a copy that did not take its argument (it then ran
    // as an ordinary second copy and ended with 0), that crashed (an exception code) or that could not
    // start the installer leaves the start to this one. A copy still busy after the time limit, or one
    // that cannot be waited on, may be starting it still: the installer is then not started again.
    DWORD nExitCode = 0;
    const DWORD nWait = AfxWaitAnsweringSentMessages(hProcess, kElevatedCopyTimeoutMs);
    const bool bStarted = nWait != WAIT_OBJECT_0 || !::GetExitCodeProcess(hProcess, &nExitCode) ||
                          nExitCode == DWORD(kExitInstallerStarted);
    ::CloseHandle(hProcess);
    return bStarted;
}

// The disc's installer by its full path in the program's own folder, "" when it is not there.
CString OwnInstallerPath() {
    const CString path = fw::FolderFromPath(AfxGetModulePath()) + kInstallerFile;
    return AfxIsExistingFile(path) ? path : CString();
}
} // namespace

BEGIN_MESSAGE_MAP(CComponentDialog, CDialog)
ON_BN_CLICKED(IDC_COMP_DESKTOP, OnInstallDesktop)
ON_BN_CLICKED(IDC_COMP_ACROBAT, OnInstallAcrobat)
ON_BN_CLICKED(IDC_COMP_EXIT, OnExit)
ON_BN_CLICKED(IDC_COMP_COMPANIONLINK, OnInstallCompanionLink)
ON_BN_CLICKED(IDC_COMP_CONVERT, OnConvertDatabase)
ON_BN_CLICKED(IDC_COMP_OSUPDATE, OnUpdateOs)
ON_WM_TIMER()
ON_MESSAGE(WM_DPICHANGED, OnDpiChanged)
END_MESSAGE_MAP()

CComponentDialog::CComponentDialog(CWnd* pParent) : CDialog(IDD_COMPONENTS, pParent) {
    // Above 96 pixels per inch the template's bitmap face exists only at a few fixed sizes (or is
    // enlarged, blurred); the dialog face the system maps to a scalable one keeps the text sharp and
    // the layout, which is measured in the face's units, in proportion. At 96 the chooser is made
    // from its template as it is.
    if (fw::GetWindowDpi(pParent ? pParent->m_hWnd : nullptr) != fw::kDefaultDpi)
        m_pszTemplateFace = u"MS Shell Dlg";
}

CComponentDialog::~CComponentDialog() = default;

void CComponentDialog::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_COMP_COMPANIONLINK, m_btnCompanionLink);
    DDX_Control(pDX, IDC_COMP_CONVERT, m_btnConvert);
    DDX_Control(pDX, IDC_COMP_OSUPDATE, m_btnOsUpdate);
    DDX_Control(pDX, IDC_COMP_EXIT, m_btnExit);
    DDX_Control(pDX, IDC_COMP_DESKTOP, m_btnInstallDesktop);
    DDX_Control(pDX, IDC_COMP_ACROBAT, m_btnAcrobat);
}

BOOL CComponentDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    LoadIcons(fw::GetWindowDpi(m_hWnd));
    CenterWindow();
    return TRUE;
}

void CComponentDialog::LoadIcons(UINT nDpi) {
    // One icon serves for both states (0 as the normal icon).
    const BYTE size = BYTE(fw::ScaleForDpi(kIconSize, nDpi));
    m_btnInstallDesktop.SetIcon(IDI_DESKTOP, 0, size, size);
    m_btnAcrobat.SetIcon(IDI_ACROBAT, 0, size, size);
    m_btnExit.SetIcon(IDI_EXIT, 0, size, size);
    m_btnCompanionLink.SetIcon(IDI_COMPANIONLINK, 0, size, size);
    m_btnOsUpdate.SetIcon(IDI_OSUPDATE, 0, size, size);
    m_btnConvert.SetIcon(IDI_CONVERT, 0, size, size);
}

LRESULT CComponentDialog::OnDpiChanged(WPARAM wParam, LPARAM) {
    const LRESULT result = Default();
    LoadIcons(LOWORD(wParam));
    Invalidate(TRUE);
    return result;
}

void CComponentDialog::OnInstallDesktop() {
    // One install per chooser: a second click, or a screen reader's default action, that arrives while
    // the first is under way (the consent prompt, the wait for the elevated copy) or after it starts
    // nothing more.
    if (m_bInstallBegun)
        return;
    m_bInstallBegun = TRUE;
    // Only an administrator's elevated program may create files in the root of C:. Without that right
    // an elevated copy makes the marker and starts the installer, which then runs elevated as well and
    // asks no second time. Refused or impossible, the installer starts here, without the marker. A
    // marker that is there already (read-only, hidden, or made by an earlier elevated run) is all the
    // installer needs: no consent is asked for it.
    const bool bElevate = CreateEmptyMarker() == ERROR_ACCESS_DENIED && !AfxIsExistingFile(kMarkerFile);
    if (!bElevate || !InstallThroughElevatedCopy(m_hWnd))
        StartCdProgram(kInstallerFile);
    // Queued, so the installer has been started before the chooser begins to close.
    PostMessage(WM_CLOSE);
}

void CComponentDialog::OnInstallAcrobat() {
    StartCdProgram("acrobat.exe");
}

void CComponentDialog::OnExit() {
    PostMessage(WM_CLOSE);
}

void CComponentDialog::OnInstallCompanionLink() {
    StartCdProgram("CompLink.exe");
}

void CComponentDialog::OnConvertDatabase() {
    StartCdProgram("DataMover.exe");
}

void CComponentDialog::OnUpdateOs() {
    StartCdProgram("RomFlash.exe");
}

BOOL StartCdProgram(LPCSTR pszFile) {
    // Greater than 32: the program was started.
    return INT_PTR(AfxShellExecute(nullptr, "open", pszFile, nullptr, nullptr, SW_SHOW)) > 32;
}

int RunElevatedInstall() {
    CreateEmptyMarker();
    // The user consented to this program, not to whatever "Marlo.exe" the shell's search would find
    // (the current folder, App Paths, a PATH a user's program can change): only the disc's own file,
    // beside this program, runs with that consent.
    const CString installer = OwnInstallerPath();
    if (installer.IsEmpty())
        return kExitInstallerNotStarted;
    const CString folder = fw::FolderFromPath(installer);
    const bool bStarted = INT_PTR(AfxShellExecute(nullptr, "open", installer, nullptr, folder, SW_SHOW)) > 32;
    return bStarted ? kExitInstallerStarted : kExitInstallerNotStarted;
}

void ShowComponentChooser() {
    CComponentDialog dlg;
    dlg.DoModal();
    // The launcher's end follows the chooser's, whatever way the chooser ended.
    CWinApp* pApp = AfxGetApp();
    if (pApp && pApp->m_pMainWnd)
        ::SendMessageA(pApp->m_pMainWnd->GetSafeHwnd(), WM_CLOSE, 0, 0);
}
