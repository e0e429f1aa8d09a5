#include "controls/IconButton.h"
#include "controls/MemoryDC.h"
#include "framework/Accessible.h"
#include "framework/Dpi.h"

namespace {
// The icon's distance from the left edge, the gap between icon and caption, and the focus frame's
// distance from the edge: pixels at 96 per inch, scaled with the density.
constexpr int kInset = 3;

// One polyline of a border: a move to the first point and lines to the other two, each line
// including its start and excluding its end, with a one-pixel pen of a system colour.
void DrawBorderLine(CDC* pDC, int nSysColor, POINT from, POINT corner, POINT to) {
    CPen pen(PS_SOLID, 0, ::GetSysColor(nSysColor));
    CSelectObject selection(*pDC, &pen);
    pDC->MoveTo(from.x, from.y);
    pDC->LineTo(corner.x, corner.y);
    pDC->LineTo(to.x, to.y);
}
} // namespace

BEGIN_MESSAGE_MAP(CIconButton, CButton)
ON_WM_CAPTURECHANGED()
ON_WM_SETCURSOR()
ON_WM_KILLFOCUS()
ON_WM_MOUSEMOVE()
ON_WM_SETFOCUS()
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
ON_MESSAGE(BM_SETSTYLE, OnSetStyle)
ON_MESSAGE(WM_GETOBJECT, OnGetObject)
ON_MESSAGE(WM_AFX_ACCESSIBLE, OnAccessible)
END_MESSAGE_MAP()

CIconButton::CIconButton() {
    ResetNormalBackColor(FALSE);
    ResetNormalTextColor(FALSE);
    ResetActiveBackColor(FALSE);
    ResetActiveTextColor(FALSE);
}

CIconButton::~CIconButton() {
    // One handle may serve both states; it is released once.
    if (m_hIconNormal && m_hIconNormal != m_hIconActive)
        ::DestroyIcon(m_hIconNormal);
    if (m_hIconActive)
        ::DestroyIcon(m_hIconActive);
    if (m_hButtonCursor)
        ::DestroyCursor(m_hButtonCursor);
}

void CIconButton::SetIcon(UINT nIconActive, UINT nIconNormal, BYTE cxIcon, BYTE cyIcon) {
    // A second call replaces the icons of the first, which are released here.
    if (m_hIconNormal && m_hIconNormal != m_hIconActive)
        ::DestroyIcon(m_hIconNormal);
    if (m_hIconActive)
        ::DestroyIcon(m_hIconActive);

    // The icon at the size asked for: the file's image of that size, or the nearest drawn to it.
    HINSTANCE hInst = AfxGetResourceHandle();
    m_hIconActive = static_cast<HICON>(::LoadImageA(hInst, MAKEINTRESOURCEA(LOWORD(nIconActive)), IMAGE_ICON,
                                                    cxIcon, cyIcon, LR_DEFAULTCOLOR));
    if (nIconNormal != 0)
        m_hIconNormal = static_cast<HICON>(::LoadImageA(hInst, MAKEINTRESOURCEA(LOWORD(nIconNormal)),
                                                        IMAGE_ICON, cxIcon, cyIcon, LR_DEFAULTCOLOR));
    else
        m_hIconNormal = m_hIconActive;
    m_cxIcon = cxIcon;
    m_cyIcon = cyIcon;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CIconButton::ResetNormalBackColor(BOOL bRepaint) {
    m_crNormalBack = ::GetSysColor(COLOR_BTNFACE);
    if (bRepaint)
        Invalidate(TRUE);
}

void CIconButton::ResetNormalTextColor(BOOL bRepaint) {
    m_crNormalText = ::GetSysColor(COLOR_BTNTEXT);
    if (bRepaint)
        Invalidate(TRUE);
}

void CIconButton::ResetActiveBackColor(BOOL bRepaint) {
    m_crActiveBack = ::GetSysColor(COLOR_BTNFACE);
    if (bRepaint)
        Invalidate(TRUE);
}

void CIconButton::ResetActiveTextColor(BOOL bRepaint) {
    m_crActiveText = ::GetSysColor(COLOR_BTNTEXT);
    if (bRepaint)
        Invalidate(TRUE);
}

void CIconButton::PreSubclassWindow() {
    // Push button and default push button alike become owner-drawn; the low style bits are kept. The
    // button remembers which of the two it was: owner-drawn, the window no longer tells.
    m_bDefault = (GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    SendMessage(BM_SETSTYLE, (GetStyle() & 0xFF) | BS_OWNERDRAW, TRUE);
    CButton::PreSubclassWindow();
}

void CIconButton::OnMouseMove(UINT nFlags, CPoint point) {
    Default();
    // A pointer that arrives with the left button held (pressed elsewhere) starts no hover look.
    if ((nFlags & MK_LBUTTON) && !m_bMouseOver)
        return;
    if (!m_bFlat)
        return;
    // A button that cannot be used (its dialog blocked behind a prompt, as the chooser is behind the
    // restart prompt) neither lights up nor keeps the pointer: its capture would take the clicks meant
    // for the window in front.
    if (!AfxIsControlAvailable(m_hWnd)) {
        EndHoverLook((nFlags & MK_LBUTTON) != 0);
        return;
    }
    if (::GetCapture() != m_hWnd && GetOwner().m_hWnd) {
        m_bMouseOver = TRUE;
        SetCapture();
        // Moves outside the button reach it through the capture; where a system does not deliver them
        // once the pointer has left all of the program's windows (Wine does not), the leave is told.
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&tme);
        Invalidate(TRUE);
        return;
    }
    CRect rcClient;
    GetClientRect(&rcClient);
    if (rcClient.PtInRect(point))
        return;
    // Dragged out with the button held: the control's own processing still decides the click.
    EndHoverLook((nFlags & MK_LBUTTON) != 0);
}

void CIconButton::EndHoverLook(bool bKeepCapture) {
    if (m_bMouseOver) {
        m_bMouseOver = FALSE;
        Invalidate(TRUE);
    }
    if (!bKeepCapture && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

void CIconButton::OnKillFocus(CWnd*) {
    Default();
    if (m_bFlat && m_bMouseOver) {
        m_bMouseOver = FALSE;
        Invalidate(TRUE);
    }
}

void CIconButton::OnCaptureChanged(CWnd* pWnd) {
    // The hover look lasts only while the button tracks the pointer through the capture: once the
    // capture is gone (released, or taken by another window) no move tells the button that the
    // pointer left, so the look ends here; the next move over the button brings it back. The capture
    // is not released here: it is no longer this button's. A press of the button itself takes the
    // capture anew, which keeps the look.
    const HWND hNewCapture = pWnd ? pWnd->GetSafeHwnd() : nullptr;
    if (m_bMouseOver && hNewCapture != m_hWnd) {
        m_bMouseOver = FALSE;
        Invalidate(TRUE);
    }
    Default();
}

LRESULT CIconButton::OnMouseLeave(WPARAM, LPARAM) {
    POINT point{};
    ::GetCursorPos(&point);
    ::ScreenToClient(m_hWnd, &point);
    CRect rcClient;
    GetClientRect(&rcClient);
    // A leave is only told once; with the pointer still over the button nothing has changed. Else as a
    // move outside would.
    if (!rcClient.PtInRect(point))
        EndHoverLook((::GetKeyState(VK_LBUTTON) & 0x8000) != 0);
    return Default();
}

void CIconButton::OnSetFocus(CWnd*) {
    Default();
    // As with every push button in a dialog, the focused one is the one Enter presses: the dialog
    // manager sends Enter to the default button, so the button makes itself the default however it got
    // the focus (Tab, a click, the dialog's first focus). The dialog tells the buttons through
    // BM_SETSTYLE.
    const HWND hParent = ::GetParent(m_hWnd);
    char szClass[16] = "";
    if (hParent && ::GetClassNameA(hParent, szClass, sizeof szClass) && lstrcmpA(szClass, "#32770") == 0)
        ::SendMessageA(hParent, DM_SETDEFID, WPARAM(::GetDlgCtrlID(m_hWnd)), 0);
}

LRESULT CIconButton::OnGetDlgCode(WPARAM, LPARAM) {
    // A push button's answer, which an owner-drawn button does not give: with it the dialog manager
    // moves the default to the focused button and sends Enter there.
    return DLGC_BUTTON | (m_bDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

LRESULT CIconButton::OnSetStyle(WPARAM wParam, LPARAM lParam) {
    const UINT nType = UINT(wParam) & BS_TYPEMASK;
    if (nType != BS_PUSHBUTTON && nType != BS_DEFPUSHBUTTON)
        return Default();
    // The dialog manager makes this button the default or takes that away: the button keeps its
    // owner-drawn type and draws the default look itself.
    const BOOL bDefault = nType == BS_DEFPUSHBUTTON;
    const BOOL bChanged = bDefault != m_bDefault;
    m_bDefault = bDefault;
    return DefWindowProc(BM_SETSTYLE, (GetStyle() & 0xF0) | BS_OWNERDRAW, bChanged ? lParam : FALSE);
}

BOOL CIconButton::OnSetCursor(CWnd*, UINT, UINT) {
    if (m_hButtonCursor) {
        ::SetCursor(m_hButtonCursor);
        return TRUE;
    }
    return BOOL(Default());
}

void CIconButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    CDCHandle target(lpDrawItemStruct->hDC);
    CMemoryDC dc(&target);
    const UINT state = lpDrawItemStruct->itemState;
    const BOOL bPressed = (state & ODS_SELECTED) != 0;
    const BOOL bDisabled = (state & ODS_DISABLED) != 0;
    const BOOL bFocus = (state & ODS_FOCUS) != 0;
    const BOOL bActive = m_bMouseOver == TRUE || bPressed;
    const CRect rcItem(lpDrawItemStruct->rcItem);
    CRect rc = rcItem;

    // The black frame of the 3-D look's focus, and of the default button in either look.
    if ((!m_bFlat && bFocus) || m_bDefault) {
        CBrush brFrame(RGB(0, 0, 0));
        dc.FrameRect(&rc, &brFrame);
        rc.DeflateRect(1, 1);
    }
    {
        CBrush brBack(bActive ? m_crActiveBack : m_crNormalBack);
        dc.FillRect(&rc, &brBack);
    }

    const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
    if (bPressed) {
        if (m_bFlat && m_bFlatBorder) {
            DrawBorderLine(&dc, COLOR_BTNSHADOW, {L, B - 1}, {L, T}, {R, T});
            DrawBorderLine(&dc, COLOR_BTNHIGHLIGHT, {L, B - 1}, {R - 1, B - 1}, {R - 1, T - 1});
        } else if (!m_bFlat) {
            CBrush brShadow(::GetSysColor(COLOR_BTNSHADOW));
            dc.FrameRect(&rc, &brShadow);
        }
    } else if (!m_bFlat) {
        DrawBorderLine(&dc, COLOR_BTNHIGHLIGHT, {L, B - 1}, {L, T}, {R, T});
        DrawBorderLine(&dc, COLOR_3DLIGHT, {L + 1, B - 1}, {L + 1, T + 1}, {R, T + 1});
        DrawBorderLine(&dc, COLOR_3DDKSHADOW, {L, B - 1}, {R - 1, B - 1}, {R - 1, T - 1});
        DrawBorderLine(&dc, COLOR_BTNSHADOW, {L + 1, B - 2}, {R - 2, B - 2}, {R - 2, T});
    } else if (m_bMouseOver == TRUE && m_bFlatBorder) {
        DrawBorderLine(&dc, COLOR_BTNHIGHLIGHT, {L, B - 1}, {L, T}, {R, T});
        DrawBorderLine(&dc, COLOR_BTNSHADOW, {L, B - 1}, {R - 1, B - 1}, {R - 1, T - 1});
    }

    CString strCaption;
    GetWindowText(strCaption);
    if (!m_bShowCaption)
        strCaption.Empty();

    CRect rcCaption = rcItem;
    if (m_hIconActive)
        DrawButtonIcon(&dc, strCaption, rcItem, rcCaption, bPressed, bDisabled);

    if (!strCaption.IsEmpty()) {
        if (bPressed)
            rcCaption.OffsetRect(1, 1);
        CSelectObject font(dc, reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)));
        dc.SetTextColor(bActive ? m_crActiveText : m_crNormalText);
        dc.SetBkColor(bActive ? m_crActiveBack : m_crNormalBack);
        // Measure, then centre in the caption area; a caption wider than its area gets a negative
        // offset, truncated toward zero.
        const CRect rcArea = rcCaption;
        dc.DrawText(strCaption, -1, &rcCaption, DT_SINGLELINE | DT_CALCRECT);
        rcCaption.OffsetRect((rcArea.Width() - rcCaption.Width()) / 2,
                             (rcArea.Height() - rcCaption.Height()) / 2);
        ::DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(strCaption.GetString()), 0,
                     rcCaption.left, rcCaption.top, rcCaption.Width(), rcCaption.Height(),
                     DST_PREFIXTEXT | (bDisabled ? DSS_DISABLED : 0));
    }

    if (bFocus && (!m_bFlat || m_bFlatFocus)) {
        CRect rcFocus = rc;
        const int nInset = fw::ScaleForWindow(m_hWnd, kInset);
        rcFocus.DeflateRect(nInset, nInset);
        dc.DrawFocusRect(&rcFocus);
    }
}

void CIconButton::DrawButtonIcon(CDC* pDC, const CString& strCaption, const CRect& rcItem, CRect& rcCaption,
                                 BOOL bPressed, BOOL bDisabled) {
    const bool bHasCaption = !strCaption.IsEmpty();
    CRect rcIcon = rcItem;
    switch (m_nIconAlign) {
    case alignLeft:
        if (bHasCaption) {
            const int nInset = fw::ScaleForWindow(m_hWnd, kInset);
            rcIcon.left = rcItem.left + nInset;
            rcCaption.left += m_cxIcon + nInset;
        } else {
            rcIcon.left += (rcIcon.right - m_cxIcon - rcIcon.left) / 2;
        }
        rcIcon.top += (rcIcon.bottom - m_cyIcon - rcIcon.top) / 2;
        break;
    case alignAbove:
        rcIcon.left += (rcIcon.right - m_cxIcon - rcIcon.left) / 2;
        if (bHasCaption)
            rcCaption.top += m_cyIcon;
        else
            rcIcon.top += (rcIcon.bottom - m_cyIcon - rcIcon.top) / 2;
        break;
    default:
        break;
    }
    if (bPressed)
        rcIcon.OffsetRect(1, 1);

    HICON hIcon = (m_bMouseOver == TRUE || bPressed) ? m_hIconActive : m_hIconNormal;
    // The size reaches to the item's bottom-right corner; the icon itself is drawn unscaled.
    ::DrawStateA(*pDC, nullptr, nullptr, reinterpret_cast<LPARAM>(hIcon), 0, rcIcon.left, rcIcon.top,
                 rcIcon.Width(), rcIcon.Height(), DST_ICON | (bDisabled ? DSS_DISABLED : 0));
}

LRESULT CIconButton::OnGetObject(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = AfxGetAccessibleObject(m_hWnd, wParam, lParam);
    return result ? result : Default();
}

LRESULT CIconButton::OnAccessible(WPARAM wParam, LPARAM lParam) {
    if (wParam == accDoDefault) {
        if (AfxIsControlAvailable(m_hWnd))
            SendMessage(BM_CLICK);
        return TRUE;
    }
    CAccessibleFacts* pFacts = AfxGetAccessibleFacts(wParam, lParam);
    if (!pFacts)
        return FALSE;
    char szCaption[sizeof pFacts->szName] = "";
    ::GetWindowTextA(m_hWnd, szCaption, sizeof szCaption);
    // "&&" stands for one '&'; a single one only marks the next letter.
    char* pOut = szCaption;
    for (const char* p = szCaption; *p; ++p) {
        if (*p == '&' && *++p == '\0')
            break;
        *pOut++ = *p;
    }
    *pOut = '\0';
    pFacts->SetPushButton(szCaption);
    if (SendMessage(BM_GETSTATE) & BST_PUSHED)
        pFacts->nState |= STATE_SYSTEM_PRESSED;
    if (m_bMouseOver)
        pFacts->nState |= STATE_SYSTEM_HOTTRACKED;
    if (m_bDefault)
        pFacts->nState |= STATE_SYSTEM_DEFAULT;
    return TRUE;
}
