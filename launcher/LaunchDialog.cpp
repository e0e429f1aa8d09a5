#include "launcher/LaunchDialog.h"
#include "controls/Effects.h"
#include "controls/ScaledBitmap.h"
#include "framework/Dpi.h"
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

// The width and height a bitmap resource's header gives, read without making a GDI bitmap of it.
BOOL BitmapResourceSize(UINT nID, CSize& size) {
    const HINSTANCE hInst = AfxGetResourceHandle();
    const HRSRC hRes = ::FindResourceA(hInst, MAKEINTRESOURCEA(nID), MAKEINTRESOURCEA(2)); // RT_BITMAP
    const HGLOBAL hData = hRes ? ::LoadResource(hInst, hRes) : nullptr;
    const auto* pData = static_cast<const BYTE*>(hData ? ::LockResource(hData) : nullptr);
    const DWORD nSize = hRes ? ::SizeofResource(hInst, hRes) : 0;
    if (!pData || nSize < sizeof(BITMAPCOREHEADER))
        return FALSE;
    // Only the header sizes GDI reads (core, info, info with masks, v4, v5), inside the resource, with
    // one plane: a header that GDI would refuse gives no size either.
    DWORD nHeader;
    ::memcpy(&nHeader, pData, sizeof nHeader);
    if (nHeader > nSize)
        return FALSE;
    if (nHeader == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER core;
        ::memcpy(&core, pData, sizeof core);
        if (core.bcPlanes != 1)
            return FALSE;
        size = CSize(core.bcWidth, core.bcHeight);
    } else if (nHeader == sizeof(BITMAPINFOHEADER) || nHeader == 52 || nHeader == 56 ||
               nHeader == sizeof(BITMAPV4HEADER) || nHeader == sizeof(BITMAPV5HEADER)) {
        BITMAPINFOHEADER info;
        ::memcpy(&info, pData, sizeof info);
        if (info.biPlanes != 1 || info.biHeight == LONG(0x80000000))
            return FALSE;
        size = CSize(info.biWidth, info.biHeight < 0 ? -info.biHeight : info.biHeight);
    } else {
        return FALSE;
    }
    return size.cx > 0 && size.cy > 0;
}

// The bitmap of a 1x resource at the density: as it is at 96 pixels per inch; the 2x set's at twice
// the size; otherwise the 2x picture (or, in art without a 2x set, the 1x one) drawn at the size. Only
// the picture drawn from is made into a GDI bitmap: the sizes come from the resources' headers.
BOOL LoadBitmapForDpi(CBitmap& bitmap, UINT nID, UINT nDpi) {
    bitmap.DeleteObject();
    if (nDpi == fw::kDefaultDpi)
        return bitmap.LoadBitmap(nID);
    CSize base, twice;
    if (!BitmapResourceSize(nID, base))
        return FALSE;
    const CSize size(fw::ScaleForDpi(base.cx, nDpi), fw::ScaleForDpi(base.cy, nDpi));
    const bool bFromTwice = nDpi > fw::kDefaultDpi && BitmapResourceSize(nID + IDB_2X_OFFSET, twice);
    CBitmap source;
    if (!source.LoadBitmap(bFromTwice ? nID + IDB_2X_OFFSET : nID))
        return FALSE;
    if (bFromTwice && twice == size)
        return bitmap.Attach(source.Detach());
    return bitmap.Attach(CreateScaledBitmap(source, size.cx, size.cy));
}

// The resource that holds the background at the density: the 2x set's above 96 pixels per inch when
// the art has one, by the same rule as the faces.
UINT BackgroundForDpi(UINT nDpi) {
    const UINT nTwice = IDB_BACKGROUND + IDB_2X_OFFSET;
    CSize twice;
    return nDpi > fw::kDefaultDpi && BitmapResourceSize(nTwice, twice) ? nTwice : IDB_BACKGROUND;
}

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
ON_MESSAGE(WM_DPICHANGED, OnDpiChanged)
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
    // The dialog manager of Windows 10 1703 and later would scale the template's controls and font on
    // a move to another monitor; the launcher lays itself out in pixels instead.
    fw::KeepDialogLayoutOnDpiChange(m_hWnd);

    SendMessage(WM_SETICON, ICON_BIG, LPARAM(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, LPARAM(m_hIcon));

    // The window takes the background's size. A background that cannot be read leaves the size the
    // template gave, rather than shrinking the window to nothing.
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    m_sizeBase = rcWindow.Size();
    CBitmap background;
    BITMAP bm{};
    if (background.LoadBitmap(IDB_BACKGROUND) && background.GetBitmap(&bm) && bm.bmWidth > 0 &&
        bm.bmHeight > 0)
        m_sizeBase = CSize(bm.bmWidth, bm.bmHeight);

    SetWindowText("Setup");

    // What the install and read-me pictures do when released: the program's two other screens.
    SetHoverActionHandlers(&ShowComponentChooser, &OpenReadme);
    m_btnInstall.SetAccessibleName("Installeren");
    m_btnReadme.SetAccessibleName("Leesmij");
    m_btnQuit.SetAccessibleName("Einde");
    // The letters PreTranslateMessage takes from anywhere in the launcher.
    m_btnInstall.SetAccessibleShortcut("I");
    m_btnReadme.SetAccessibleShortcut("L");
    m_btnQuit.SetAccessibleShortcut("E");
    m_btnInstall.SetAction(actionShowChooser);
    m_btnInstall.SetSiblings(&m_btnQuit, &m_btnReadme);

    m_btnReadme.SetAction(actionOpenReadme);
    m_btnReadme.SetSiblings(&m_btnQuit, &m_btnInstall);

    m_btnQuit.SetAction(actionQuit);
    m_btnQuit.SetSiblings(&m_btnReadme, &m_btnInstall);

    const UINT nDpi = fw::GetWindowDpi(m_hWnd);
    LayOut(nDpi, nDpi != fw::kDefaultDpi);
    CenterWindow();
    return TRUE;
}

void CLaunchDialog::LayOut(UINT nDpi, BOOL bShowFaces) {
    SetBitmap(BackgroundForDpi(nDpi), BackgroundStretch);
    const CSize size(fw::ScaleForDpi(m_sizeBase.cx, nDpi), fw::ScaleForDpi(m_sizeBase.cy, nDpi));
    SetWindowPos(&wndTop, 0, 0, size.cx, size.cy, SWP_NOMOVE);

    struct Faces {
        CHoverBitmapButton& button;
        CBitmap& normal;
        UINT nNormal;
        CBitmap& hover;
        UINT nHover;
        CBitmap& pressed;
        UINT nPressed;
    } faces[] = {
        {m_btnInstall, g_bmInstallNormal, IDB_INSTALL_NORMAL, g_bmInstallHover, IDB_INSTALL_HOVER,
         g_bmInstallPressed, IDB_INSTALL_PRESSED},
        {m_btnReadme, g_bmReadmeNormal, IDB_README_NORMAL, g_bmReadmeHover, IDB_README_HOVER,
         g_bmReadmePressed, IDB_README_PRESSED},
        {m_btnQuit, g_bmQuitNormal, IDB_EXIT_NORMAL, g_bmQuitHover, IDB_EXIT_HOVER, g_bmQuitPressed,
         IDB_EXIT_PRESSED},
    };
    for (Faces& f : faces) {
        // The static shows the old normal face until it is given the new one: load that last.
        LoadBitmapForDpi(f.hover, f.nHover, nDpi);
        LoadBitmapForDpi(f.pressed, f.nPressed, nDpi);
        CBitmap previous;
        previous.Attach(f.normal.Detach());
        LoadBitmapForDpi(f.normal, f.nNormal, nDpi);
        f.button.SetNormalBitmap(f.normal);
        f.button.SetHoverBitmap(f.hover);
        f.button.SetPressedBitmap(f.pressed);
        if (bShowFaces && f.button.m_hWnd)
            f.button.SendMessage(STM_SETIMAGE, IMAGE_BITMAP, LPARAM(HBITMAP(f.normal)));
    }

    for (const ButtonPlace& place : kButtonPlaces) {
        CWnd button = GetDlgItem(place.nID);
        if (!button.m_hWnd)
            continue;
        CRect rc;
        button.GetWindowRect(&rc);
        button.MoveWindow(fw::ScaleForDpi(m_sizeBase.cx - kButtonInsetFromRight, nDpi),
                          fw::ScaleForDpi(place.nTop, nDpi), rc.Width(), rc.Height(), TRUE);
    }
}

LRESULT CLaunchDialog::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
    const RECT* pSuggested = reinterpret_cast<const RECT*>(lParam);
    LayOut(LOWORD(wParam), TRUE);
    if (pSuggested)
        SetWindowPos(nullptr, pSuggested->left, pSuggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate(TRUE);
    return 0;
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
