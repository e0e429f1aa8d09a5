#include "launcher/ComponentDialog.h"
#include "res/resource.h"

namespace {
// Left behind for the suite's installer, which reads its presence: created empty before it starts.
const char kMarkerFile[] = "C:\\Zelto.dat";
constexpr BYTE kIconSize = 32;

// Starts a program of the CD by its bare name; nothing waits for it and no failure is shown.
void StartProgram(LPCSTR pszFile) {
    AfxShellExecute(nullptr, "open", pszFile, nullptr, nullptr, SW_SHOW);
}

// Creates the marker empty, or truncates it to zero bytes. A marker that cannot be made (no drive C:,
// a read-only medium, no rights, a folder of that name) must not keep the installer from starting.
void CreateEmptyMarker() {
    CFile marker;
    if (marker.Open(kMarkerFile, CFile::modeCreate))
        marker.Abort(); // nothing was written, so there is nothing a close could lose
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
END_MESSAGE_MAP()

CComponentDialog::CComponentDialog(CWnd* pParent) : CDialog(IDD_COMPONENTS, pParent) {}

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
    // One icon serves for both states (0 as the normal icon).
    m_btnInstallDesktop.SetIcon(IDI_DESKTOP, 0, kIconSize, kIconSize);
    m_btnAcrobat.SetIcon(IDI_ACROBAT, 0, kIconSize, kIconSize);
    m_btnExit.SetIcon(IDI_EXIT, 0, kIconSize, kIconSize);
    m_btnCompanionLink.SetIcon(IDI_COMPANIONLINK, 0, kIconSize, kIconSize);
    m_btnOsUpdate.SetIcon(IDI_OSUPDATE, 0, kIconSize, kIconSize);
    m_btnConvert.SetIcon(IDI_CONVERT, 0, kIconSize, kIconSize);
    CenterWindow();
    return TRUE;
}

void CComponentDialog::OnInstallDesktop() {
    CreateEmptyMarker();
    StartProgram("Marlo.exe");
    // Queued, so the installer has been started before the chooser begins to close.
    PostMessage(WM_CLOSE);
}

void CComponentDialog::OnInstallAcrobat() {
    StartProgram("acrobat.exe");
}

void CComponentDialog::OnExit() {
    PostMessage(WM_CLOSE);
}

void CComponentDialog::OnInstallCompanionLink() {
    StartProgram("CompLink.exe");
}

void CComponentDialog::OnConvertDatabase() {
    StartProgram("DataMover.exe");
}

void CComponentDialog::OnUpdateOs() {
    StartProgram("RomFlash.exe");
}

void CComponentDialog::OnTimer(UINT_PTR) {}

void ShowComponentChooser() {
    CComponentDialog dlg;
    dlg.DoModal();
    // The launcher's end follows the chooser's, whatever way the chooser ended.
    CWinApp* pApp = AfxGetApp();
    if (pApp && pApp->m_pMainWnd)
        ::SendMessageA(pApp->m_pMainWnd->GetSafeHwnd(), WM_CLOSE, 0, 0);
}
