// A bitmap static control turned into a three-face picture button: normal at rest, hover while the
// pointer is over it (with the sound "focus.wav"), pressed while the left button is held on it.
// Hover is detected by taking the mouse capture on entry and testing every later move against the
// client rectangle. Buttons work in groups of three: entering one resets the other two.
// The control must have the styles SS_BITMAP and SS_NOTIFY (without SS_NOTIFY no mouse input
// arrives).
// From the keyboard: once the owner shows focus cues, the focused button shows its hover face with a
// frame inside its edge; Space presses it (pressed face while held, the action on release). When the
// focus leaves, a button under the pointer loses only the frame and keeps its face. The hover sound is
// for the pointer only. Assistive technology sees a push button with the name the
// owner gives, whose default action is a click.
#pragma once
#include "framework/Afx.h"

// What a click does. Any value other than 0 and 1 quits.
enum HoverAction {
    actionShowChooser = 0, // release the capture, then show the component chooser
    actionOpenReadme = 1,  // show the normal face, then open the readme; the capture stays
    actionQuit = 2,        // release the capture, then post the quit message
};

class CHoverBitmapButton : public CStatic {
public:
    CHoverBitmapButton();
    ~CHoverBitmapButton() override;

    // The faces are lent: the owner keeps them alive as long as the button exists. Setting a face
    // changes nothing on the screen.
    void SetNormalBitmap(HBITMAP hBitmap) { m_hNormalBitmap = hBitmap; }
    void SetHoverBitmap(HBITMAP hBitmap) { m_hHoverBitmap = hBitmap; }
    void SetPressedBitmap(HBITMAP hBitmap) { m_hPressedBitmap = hBitmap; }
    void SetAction(HoverAction nAction) { m_nAction = nAction; }
    // The other two buttons of the group, reset to rest when this one is entered. Not owned.
    void SetSiblings(CHoverBitmapButton* pSibling1, CHoverBitmapButton* pSibling2) {
        m_pSibling1 = pSibling1;
        m_pSibling2 = pSibling2;
    }

    // The name assistive technology reads for the button.
    void SetAccessibleName(LPCSTR pszName) { m_strAccessibleName = pszName; }
    // The keys that press the button from anywhere in its window, as assistive technology announces
    // them ("I"); the owner handles them. None until set.
    void SetAccessibleShortcut(LPCSTR pszKeys) { m_strAccessibleShortcut = pszKeys; }
    // Whether keyboard focus is shown: off until the owner turns it on (the pointer alone never does),
    // so the pictures look as they always did until the keyboard is used.
    void ShowFocusCues(BOOL bShow);
    BOOL AreFocusCuesShown() const { return m_bFocusCues; }

    BOOL IsHovering() const { return m_bHovering; }
    BOOL IsPressed() const { return m_bPressed; }

protected:
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnPaint();
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetObject(WPARAM wParam, LPARAM lParam);
    LRESULT OnAccessible(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    void ResetSiblings();
    void ShowFace(HBITMAP hFace);
    // The release of a press: hover face, the pause, then the action.
    void Click();
    BOOL ShowsFocus() const;

    CHoverBitmapButton* m_pSibling1 = nullptr;
    CHoverBitmapButton* m_pSibling2 = nullptr;
    BOOL m_bHovering = FALSE;
    BOOL m_bPressed = FALSE;
    HBITMAP m_hHoverBitmap = nullptr;
    HBITMAP m_hNormalBitmap = nullptr;
    HBITMAP m_hPressedBitmap = nullptr;
    HoverAction m_nAction = actionShowChooser;
    BOOL m_bFocusCues = FALSE;
    CString m_strAccessibleName;
    CString m_strAccessibleShortcut;
};
