#include "controls/HoverBitmapButton.h"
#include "controls/Effects.h"
#include "framework/Accessible.h"
#include "framework/Dpi.h"
#include <initializer_list>

namespace {
const char kHoverSound[] = "focus.wav";
// The pause between showing the hover face on release and running the action, so the face is seen.
const DWORD kClickPauseMs = 100;
// The focus frame: this many pixels inside the picture's edge, white outside black, so it shows on
// light and dark art alike (pixels at 96 per inch; each band and the inset scale with the density).
const int kFocusInset = 2;
// A key message's bit for "the key was already down": an auto-repeat.
const LPARAM kKeyWasDown = LPARAM(1) << 30;
} // namespace

BEGIN_MESSAGE_MAP(CHoverBitmapButton, CStatic)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_PAINT()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
ON_MESSAGE(WM_KEYUP, OnKeyUp)
ON_MESSAGE(WM_GETOBJECT, OnGetObject)
ON_MESSAGE(WM_AFX_ACCESSIBLE, OnAccessible)
END_MESSAGE_MAP()

CHoverBitmapButton::CHoverBitmapButton() = default;

CHoverBitmapButton::~CHoverBitmapButton() = default;

void CHoverBitmapButton::ShowFace(HBITMAP hFace) {
    SendMessage(STM_SETIMAGE, IMAGE_BITMAP, LPARAM(hFace));
    // Some statics draw a new image at once rather than through WM_PAINT: the frame comes after.
    if (ShowsFocus())
        Invalidate(FALSE);
}

void CHoverBitmapButton::ResetSiblings() {
    for (CHoverBitmapButton* pSibling : {m_pSibling1, m_pSibling2}) {
        // A group that was never wired has no siblings to reset.
        if (!pSibling)
            continue;
        pSibling->ShowFace(pSibling->m_hNormalBitmap);
        pSibling->m_bHovering = FALSE;
        pSibling->m_bPressed = FALSE;
    }
}

void CHoverBitmapButton::OnMouseMove(UINT, CPoint point) {
    Default();
    // The entry does not look at the point: the first move that reaches a resting button enters it,
    // even when that move lies outside (possible only while the button still holds the capture).
    if (!m_bHovering) {
        SetCapture();
        ResetSiblings();
        ShowFace(m_hHoverBitmap);
        m_bHovering = TRUE;
        PlaySoundFile(kHoverSound);
    }
    CRect rcClient;
    GetClientRect(&rcClient);
    if (rcClient.PtInRect(point))
        return;
    ::ReleaseCapture();
    ShowFace(m_hNormalBitmap);
    m_bHovering = FALSE;
    m_bPressed = FALSE;
}

void CHoverBitmapButton::OnLButtonDown(UINT, CPoint) {
    Default();
    m_bPressed = TRUE;
    ShowFace(m_hPressedBitmap);
}

void CHoverBitmapButton::OnLButtonUp(UINT, CPoint) {
    Default();
    // The point is not tested: a press still in force fires wherever the release happens.
    if (m_bPressed)
        Click();
}

void CHoverBitmapButton::Click() {
    m_bPressed = FALSE;
    m_bHovering = FALSE;
    ShowFace(m_hHoverBitmap);
    ::Sleep(kClickPauseMs);
    switch (m_nAction) {
    case actionShowChooser:
        ::ReleaseCapture();
        RunShowChooserAction();
        break;
    case actionOpenReadme:
        // The capture stays, so the next move that reaches the button enters it again.
        ShowFace(m_hNormalBitmap);
        RunOpenReadmeAction();
        break;
    default:
        ::ReleaseCapture();
        ::PostQuitMessage(0);
        break;
    }
}

BOOL CHoverBitmapButton::ShowsFocus() const {
    return m_bFocusCues && ::GetFocus() == m_hWnd;
}

void CHoverBitmapButton::ShowFocusCues(BOOL bShow) {
    if (m_bFocusCues == bShow)
        return;
    m_bFocusCues = bShow;
    if (::GetFocus() != m_hWnd)
        return;
    if (bShow) {
        ShowFace(m_bPressed ? m_hPressedBitmap : m_hHoverBitmap);
        return;
    }
    if (!m_bHovering)
        ShowFace(m_hNormalBitmap);
    Invalidate(FALSE);
}

void CHoverBitmapButton::OnPaint() {
    Default();
    if (!ShowsFocus())
        return;
    CClientDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    const UINT nDpi = fw::GetWindowDpi(m_hWnd);
    const int nBand = fw::ScaleForDpi(1, nDpi);
    rc.DeflateRect(fw::ScaleForDpi(kFocusInset, nDpi), fw::ScaleForDpi(kFocusInset, nDpi));
    for (int nStock : {WHITE_BRUSH, BLACK_BRUSH})
        for (int i = 0; i < nBand; ++i, rc.DeflateRect(1, 1))
            ::FrameRect(dc.GetSafeHdc(), &rc, static_cast<HBRUSH>(::GetStockObject(nStock)));
}

void CHoverBitmapButton::OnSetFocus(CWnd*) {
    Default();
    // No sound: that announces the pointer only.
    if (m_bFocusCues)
        ShowFace(m_bPressed ? m_hPressedBitmap : m_hHoverBitmap);
}

void CHoverBitmapButton::OnKillFocus(CWnd*) {
    Default();
    if (!m_bFocusCues)
        return;
    // Under the pointer the button keeps its face; only the frame goes.
    if (m_bHovering) {
        Invalidate(FALSE);
        return;
    }
    m_bPressed = FALSE;
    ShowFace(m_hNormalBitmap);
}

LRESULT CHoverBitmapButton::OnKeyDown(WPARAM wParam, LPARAM lParam) {
    if (wParam != VK_SPACE)
        return Default();
    if (!(lParam & kKeyWasDown)) {
        m_bPressed = TRUE;
        ShowFace(m_hPressedBitmap);
    }
    return 0;
}

LRESULT CHoverBitmapButton::OnKeyUp(WPARAM wParam, LPARAM) {
    if (wParam != VK_SPACE)
        return Default();
    if (m_bPressed)
        Click();
    return 0;
}

LRESULT CHoverBitmapButton::OnGetObject(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = AfxGetAccessibleObject(m_hWnd, wParam, lParam);
    return result ? result : Default();
}

LRESULT CHoverBitmapButton::OnAccessible(WPARAM wParam, LPARAM lParam) {
    if (wParam == accDoDefault) {
        // Asked earlier; the screen may have changed since (the chooser may be up).
        if (AfxIsControlAvailable(m_hWnd))
            Click();
        return TRUE;
    }
    CAccessibleFacts* pFacts = AfxGetAccessibleFacts(wParam, lParam);
    if (!pFacts)
        return FALSE;
    pFacts->SetPushButton(m_strAccessibleName, m_strAccessibleShortcut);
    if (m_bHovering)
        pFacts->nState |= STATE_SYSTEM_HOTTRACKED;
    if (m_bPressed)
        pFacts->nState |= STATE_SYSTEM_PRESSED;
    return TRUE;
}
