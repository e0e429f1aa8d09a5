// The launcher main window: a borderless window as large as its background picture, with the
// install, read-me and exit pictures at its right-hand side.
#pragma once
#include "controls/BitmapDialog.h"
#include "controls/HoverBitmapButton.h"

class CLaunchDialog : public CBitmapDialog {
public:
    explicit CLaunchDialog(CWnd* pParent = nullptr);
    ~CLaunchDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // The launcher's keys: Tab and Shift+Tab move the focus among the pictures, I, L and E do what
    // the context menu's items do.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int OnCreate(LPCREATESTRUCTA lpCreateStruct);
    void OnDestroy();
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    // Moved to a monitor of another density: the suggested place, the pictures and the layout again.
    LRESULT OnDpiChanged(WPARAM wParam, LPARAM lParam);
    // The background, the faces and the pictures' places at the density (pixels per inch): at 96 the
    // pictures as they are, at 192 the 2x set, elsewhere the nearer larger set drawn at the size.
    void LayOut(UINT nDpi, BOOL bShowFaces);
    void OnMenuInstall();
    void OnMenuReadme();
    void OnMenuExit();

    CHoverBitmapButton m_btnReadme;
    CHoverBitmapButton m_btnQuit;
    CHoverBitmapButton m_btnInstall;
    HICON m_hIcon;    // icon 128, shared by the module: never destroyed
    CSize m_sizeBase; // the window's size at 96 pixels per inch: the background's, or the template's

    DECLARE_MESSAGE_MAP()
};
