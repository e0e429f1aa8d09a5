#include "launcher/LaunchDialog.h"
#include "controls/Effects.h"
#include "launcher/ComponentDialog.h"
#include "launcher/ReadmeOpener.h"
#include "res/resource.h"

// The nine button faces: loaded once by the launcher, lent to the buttons, and released only when
// the process ends, after every window is gone.
CBitmap g_bmInstallNormal, g_bmInstallHover, g_bmInstallPressed;
CBitmap g_bmReadmeNormal, g_bmReadmeHover, g_bmReadmePressed;
CBitmap g_bmQuitNormal, g_bmQuitHover, g_bmQuitPressed;

namespace {
// Distance of the pictures' left edge from the window's right edge, and their tops.
constexpr int kButtonInsetFromRight = 174;
struct ButtonPlace {
    int nID;
    int nTop;
};
constexpr ButtonPlace kButtonPlaces[] = {
    {IDC_LAUNCH_INSTALL, 60},
    {IDC_LAUNCH_README, 198},
    {IDC_LAUNCH_QUIT, 336},
};

// A second start of the program finds this window by a property named after the executable.
LPCSTR InstancePropertyName() {
    CWinApp* pApp = AfxGetApp();
    return pApp ? pApp->m_pszExeName : nullptr;
}
} // namespace

BEGIN_MESSAGE_MAP(CLaunchDialog, CBitmapDialog)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_COMMAND(ID_MENU_INSTALL, OnMenuInstall)
ON_COMMAND(ID_MENU_README, OnMenuReadme)
ON_COMMAND(ID_MENU_EXIT, OnMenuExit)
END_MESSAGE_MAP()

CLaunchDialog::CLaunchDialog(CWnd* pParent)
    : CBitmapDialog(IDD_LAUNCH, pParent),
      m_hIcon(::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME))) {
    SetContextMenu(IDR_CONTEXTMENU);
}

CLaunchDialog::~CLaunchDialog() = default;

void CLaunchDialog::DoDataExchange(CDataExchange* pDX) {
    CBitmapDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LAUNCH_README, m_btnReadme);
    DDX_Control(pDX, IDC_LAUNCH_QUIT, m_btnQuit);
    DDX_Control(pDX, IDC_LAUNCH_INSTALL, m_btnInstall);
}

int CLaunchDialog::OnCreate(LPCREATESTRUCTA) {
    const LRESULT result = Default();
    if (LPCSTR pszName = InstancePropertyName())
        ::SetPropA(m_hWnd, pszName, m_hWnd);
    return int(result);
}

void CLaunchDialog::OnDestroy() {
    if (LPCSTR pszName = InstancePropertyName())
        ::RemovePropA(m_hWnd, pszName);
    Default();
}

BOOL CLaunchDialog::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    SetBitmap(IDB_BACKGROUND, BackgroundStretch);

    SendMessage(WM_SETICON, ICON_BIG, LPARAM(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, LPARAM(m_hIcon));

    // The window takes the background's size. A background that cannot be read leaves the size the
    // template gave, rather than shrinking the window to nothing.
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    CSize size = rcWindow.Size();
    CBitmap background;
    BITMAP bm{};
    if (background.LoadBitmap(IDB_BACKGROUND) && background.GetBitmap(&bm) && bm.bmWidth > 0 &&
        bm.bmHeight > 0)
        size = CSize(bm.bmWidth, bm.bmHeight);

    SetWindowText("Setup");
    SetWindowPos(&wndTop, 0, 0, size.cx, size.cy, SWP_NOMOVE);

    g_bmInstallNormal.LoadBitmap(IDB_INSTALL_NORMAL);
    g_bmInstallHover.LoadBitmap(IDB_INSTALL_HOVER);
    g_bmInstallPressed.LoadBitmap(IDB_INSTALL_PRESSED);
    g_bmReadmeNormal.LoadBitmap(IDB_README_NORMAL);
    g_bmReadmeHover.LoadBitmap(IDB_README_HOVER);
    g_bmReadmePressed.LoadBitmap(IDB_README_PRESSED);
    g_bmQuitNormal.LoadBitmap(IDB_EXIT_NORMAL);
    g_bmQuitHover.LoadBitmap(IDB_EXIT_HOVER);
    g_bmQuitPressed.LoadBitmap(IDB_EXIT_PRESSED);

    CRect rcClient;
    GetClientRect(&rcClient);

    // What the install and read-me pictures do when released: the program's two other screens.
    SetHoverActionHandlers(&ShowComponentChooser, &OpenReadme);
    m_btnInstall.SetAccessibleName("Installeren");
    m_btnReadme.SetAccessibleName("Leesmij");
    m_btnQuit.SetAccessibleName("Einde");
    // The letters PreTranslateMessage takes from anywhere in the launcher.
    m_btnInstall.SetAccessibleShortcut("I");
    m_btnReadme.SetAccessibleShortcut("L");
    m_btnQuit.SetAccessibleShortcut("E");
    m_btnInstall.SetNormalBitmap(g_bmInstallNormal);
    m_btnInstall.SetHoverBitmap(g_bmInstallHover);
    m_btnInstall.SetPressedBitmap(g_bmInstallPressed);
    m_btnInstall.SetAction(actionShowChooser);
    m_btnInstall.SetSiblings(&m_btnQuit, &m_btnReadme);

    m_btnReadme.SetNormalBitmap(g_bmReadmeNormal);
    m_btnReadme.SetHoverBitmap(g_bmReadmeHover);
    m_btnReadme.SetPressedBitmap(g_bmReadmePressed);
    m_btnReadme.SetAction(actionOpenReadme);
    m_btnReadme.SetSiblings(&m_btnQuit, &m_btnInstall);

    m_btnQuit.SetNormalBitmap(g_bmQuitNormal);
    m_btnQuit.SetHoverBitmap(g_bmQuitHover);
    m_btnQuit.SetPressedBitmap(g_bmQuitPressed);
    m_btnQuit.SetAction(actionQuit);
    m_btnQuit.SetSiblings(&m_btnReadme, &m_btnInstall);

    for (const ButtonPlace& place : kButtonPlaces) {
        CWnd button = GetDlgItem(place.nID);
        if (!button.m_hWnd)
            continue;
        CRect rc;
        button.GetWindowRect(&rc);
        button.MoveWindow(rcClient.Width() - kButtonInsetFromRight, place.nTop, rc.Width(), rc.Height(),
                          TRUE);
    }
    CenterWindow();
    return TRUE;
}

void CLaunchDialog::OnPaint() {
    if (!IsIconic()) {
        Default();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, WPARAM(dc.GetSafeHdc()), 0);
    const int cxIcon = ::GetSystemMetrics(SM_CXICON);
    const int cyIcon = ::GetSystemMetrics(SM_CYICON);
    CRect rc;
    GetClientRect(&rc);
    dc.DrawIcon((rc.Width() - cxIcon + 1) / 2, (rc.Height() - cyIcon + 1) / 2, m_hIcon);
}

// The context menu's commands do what the pictures of the same names do, so that every action can
// be reached from the keyboard (the menu key or Shift+F10, then the underlined letter).
void CLaunchDialog::OnMenuInstall() {
    RunShowChooserAction();
}

void CLaunchDialog::OnMenuReadme() {
    RunOpenReadmeAction();
}

void CLaunchDialog::OnMenuExit() {
    ::PostQuitMessage(0);
}

BOOL CLaunchDialog::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message != WM_KEYDOWN || (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) ||
        ::GetKeyState(VK_CONTROL) < 0)
        return FALSE;
    // In the order the pictures stand, top to bottom.
    CHoverBitmapButton* const buttons[] = {&m_btnInstall, &m_btnReadme, &m_btnQuit};
    const int nButtons = int(sizeof buttons / sizeof buttons[0]);
    switch (pMsg->wParam) {
    case VK_TAB: {
        const bool bBack = ::GetKeyState(VK_SHIFT) < 0;
        int nFocus = -1;
        for (int i = 0; i < nButtons; ++i)
            if (buttons[i]->m_hWnd == ::GetFocus())
                nFocus = i;
        // Until the focus shows, nobody can know where it rests: the first Tab marks the first
        // picture, the first Shift+Tab the last.
        if (nFocus < 0 || !m_btnInstall.AreFocusCuesShown())
            nFocus = bBack ? nButtons - 1 : 0;
        else
            nFocus = (nFocus + (bBack ? nButtons - 1 : 1)) % nButtons;
        for (CHoverBitmapButton* pButton : buttons)
            pButton->ShowFocusCues(TRUE);
        buttons[nFocus]->SetFocus();
        return TRUE;
    }
    case VK_SPACE:
        // Space presses the focused picture: from now on the focus shows.
        for (CHoverBitmapButton* pButton : buttons)
            pButton->ShowFocusCues(TRUE);
        return FALSE;
    case 'I':
    case 'L':
    case 'E': {
        // A held key repeats; the action runs once.
        if (!(pMsg->lParam & (LPARAM(1) << 30)))
            SendMessage(WM_COMMAND, pMsg->wParam == 'I'   ? ID_MENU_INSTALL
                                    : pMsg->wParam == 'L' ? ID_MENU_README
                                                          : ID_MENU_EXIT);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

HCURSOR CLaunchDialog::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}
