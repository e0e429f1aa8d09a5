// The bitmap-backed dialog made from test templates: erase into memory DCs, control colours,
// palette messages and the context menu.
#include "controls/BitmapDialog.h"
#include "ControlsTestIds.h"
#include "TestSupport.h"
#include "res/resource.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The quadrant colours of the 440 x 440 test picture.
const COLORREF kTopLeft = RGB(200, 30, 30);
// Each quadrant has its own colour, so a pixel check can tell a flipped or mirrored picture from a
// correct one.
const COLORREF kTopRight = RGB(30, 200, 30);
const COLORREF kBottomLeft = RGB(30, 30, 200);
const COLORREF kBottomRight = RGB(220, 220, 40);
// The canvas starts in this colour, which no expected pixel has. A spot left unpainted therefore
// fails its check.
const COLORREF kMarker = RGB(255, 0, 255);

// The dialog runs its script inside OnInitDialog and then ends itself. DoModal returns as soon as
// the script is done, and the script can act on a live window with its controls. The
// using-declarations give the tests the picture and the background mode that are otherwise hidden.
class CTestBitmapDialog : public CBitmapDialog {
public:
    using Script = std::function<void(CTestBitmapDialog&)>;
    // The program's context menu, as the launcher gives it.
    CTestBitmapDialog(Script script, UINT nIDTemplate = IDD_TEST_POPUP, CWnd* pParent = nullptr)
        : CBitmapDialog(nIDTemplate, pParent), m_script(std::move(script)) {
        // A menu is set here, so the menu tests find one already set. The NoMenuOpens test sets
        // others in its place.
        SetContextMenu(IDR_CONTEXTMENU);
    }

    using CBitmapDialog::m_dib;
    using CBitmapDialog::m_nBackgroundMode;

    // Makes the client area (the whole borderless window) this large, at this screen position.
    void Place(int x, int y, int cw, int ch) {
        ::SetWindowPos(m_hWnd, nullptr, x, y, cw, ch, SWP_NOZORDER | SWP_NOACTIVATE);
        // The check holds only when the window has no frame. A template with borders or a caption
        // would make the client area smaller than cw x ch.
        CRect rc;
        GetClientRect(&rc);
        EXPECT_EQ(rc, CRect(0, 0, cw, ch));
    }

protected:
    BOOL OnInitDialog() override {
        // The base runs first so the picture machinery and the controls exist before the script
        // uses them. EndDialog only records IDOK, which DoModal returns once its loop starts.
        CBitmapDialog::OnInitDialog();
        if (m_script)
            m_script(*this);
        EndDialog(IDOK);
        return TRUE;
    }

private:
    Script m_script;
};

// Runs the script inside the dialog's initialisation, then ends the dialog.
void WithDialog(CTestBitmapDialog::Script script, UINT nIDTemplate = IDD_TEST_POPUP,
                CWnd* pParent = nullptr) {
    // The test template holds a trackbar.
    static const bool s_commonControls = [] {
        // Run once per process through the static's initialiser. ICC_BAR_CLASSES registers the
        // trackbar class the template needs.
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
        return ::InitCommonControlsEx(&icc) != FALSE;
    }();
    ASSERT_TRUE(s_commonControls);
    test::DrainQueue();
    // If the dialog never reached OnInitDialog, for example because its template did not load, ran
    // stays false and the test fails even when DoModal's return looks right.
    bool ran = false;
    CTestBitmapDialog dlg(
        [&](CTestBitmapDialog& d) {
            ran = true;
            script(d);
        },
        nIDTemplate, pParent);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    test::DrainQueue();
}

struct Draw {
    int x, y, cx, cy;
    bool operator==(const Draw& o) const { return x == o.x && y == o.y && cx == o.cx && cy == o.cy; }
};
// Lets gtest print two vectors of Draw readably when they differ.
std::ostream& operator<<(std::ostream& os, const Draw& d) {
    return os << "(" << d.x << "," << d.y << " " << d.cx << "x" << d.cy << ")";
}

// Every picture copy the dialog's CDib makes, in order; the copies still happen.
std::vector<Draw> g_draws;
// Set only while a RecordDraws is alive. The hook reaches the real StretchDIBits through it.
test::ImportPatch* g_stretchPatch = nullptr;
// Each call must copy the whole source picture. The absolute height is used because a top-down
// picture stores a negative biHeight. Only the destination rectangle is recorded. The call is then
// passed on, so the canvas is still painted for the pixel checks.
int WINAPI RecordStretchDIBits(HDC hdc, int x, int y, int cx, int cy, int xs, int ys, int ws, int hs,
                               const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop) {
    // The whole picture is copied every time, all its rows whichever order they are stored in.
    EXPECT_EQ(xs, 0);
    EXPECT_EQ(ys, 0);
    EXPECT_EQ(ws, bmi->bmiHeader.biWidth);
    EXPECT_EQ(hs, std::abs(bmi->bmiHeader.biHeight));
    g_draws.push_back({x, y, cx, cy});
    return g_stretchPatch->original<decltype(&::StretchDIBits)>()(hdc, x, y, cx, cy, xs, ys, ws, hs, bits,
                                                                  bmi, usage, rop);
}

// Clears the record on construction, so each erase is judged by its own draws alone.
class RecordDraws {
public:
    RecordDraws() : m_patch("gdi32.dll", "StretchDIBits", reinterpret_cast<void*>(&RecordStretchDIBits)) {
        g_draws.clear();
        g_stretchPatch = &m_patch;
    }
    ~RecordDraws() { g_stretchPatch = nullptr; }

private:
    test::ImportPatch m_patch;
};

struct Pixel {
    int x, y;
    COLORREF colour;
};

// Replaces the picture a CDib holds with the same picture stored top row first, as a file written
// top-down loads: saved, its rows put in the other order and its height negated, and read back.
void TurnTopDown(CDib& dib) {
    // The file is written to the temporary folder, named by the process id, then read back whole
    // into memory.
    char folder[MAX_PATH];
    ASSERT_NE(::GetTempPathA(MAX_PATH, folder), 0u);
    const std::string path =
        std::string(folder) + "topdown-" + std::to_string(::GetCurrentProcessId()) + ".bmp";
    ASSERT_TRUE(dib.Save(path.c_str()));
    std::vector<char> file;
    {
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const BITMAPFILEHEADER* fh = reinterpret_cast<const BITMAPFILEHEADER*>(file.data());
    auto* ih = reinterpret_cast<BITMAPINFOHEADER*>(file.data() + sizeof(BITMAPFILEHEADER));
    // Save writes a positive height here, so biHeight is the row count. The stride is the pixel
    // bytes divided by the rows: for the 440-row picture, each of 440 equal slices is one padded
    // row.
    const size_t rows = size_t(ih->biHeight), stride = (file.size() - fh->bfOffBits) / rows;
    // The pixel bytes are copied first because the rows are rearranged in place. Source row i goes
    // to row rows-1-i, so with 440 rows, row 0 moves to row 439.
    const std::vector<char> bottomUp(file.begin() + fh->bfOffBits, file.end());
    for (size_t i = 0; i < rows; ++i)
        std::copy_n(bottomUp.begin() + ptrdiff_t(i * stride), stride,
                    file.begin() + ptrdiff_t(fh->bfOffBits + (rows - 1 - i) * stride));
    // A negative height marks the file as top-down. With the rows already reversed, it shows the
    // same picture as before.
    ih->biHeight = -ih->biHeight;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.data(), std::streamsize(file.size()));
    }
    ASSERT_TRUE(dib.Load(path.c_str()));
    ::DeleteFileA(path.c_str());
    ASSERT_TRUE(dib.IsTopDown());
}

TEST(BitmapDialogErase, LaysThePictureOutByMode) {
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // 1000 x 500 with a 440 x 440 picture: copies start at x 0, 440 and 880 and at y 0 and 440.
    // That is six draws, and the last column and row are clipped by the client area.
    const std::vector<Draw> tiles1000x500 = {{0, 0, 440, 440},   {440, 0, 440, 440},   {880, 0, 440, 440},
                                             {0, 440, 440, 440}, {440, 440, 440, 440}, {880, 440, 440, 440}};
    // A wide picture (a 165 x 45 face): rows step down by its height, copies across by its width.
    std::vector<Draw> tilesOfAFace;
    // For 400 x 200: x takes 0, 165 and 330, and y takes 0, 45, 90, 135 and 180. That makes 15
    // copies of 165 x 45, row by row.
    for (int y = 0; y < 200; y += 45)
        for (int x = 0; x < 400; x += 165)
            tilesOfAFace.push_back({x, y, 165, 45});
    // The program's 440 x 440 background where draws are recorded; the test picture of the same size,
    // whose quadrants show orientation, where pixels are checked. A picture read from a file stored top
    // row first is laid out by the same size.
    struct Case {
        // Centred origins are half of the client size minus 440, truncated toward zero. For 300 x
        // 200 that gives -70 and -120, for 301 x 201 it gives -139/2 = -69 and -239/2 = -119, and
        // for 501 x 501 it gives 30. In the 300 x 200 centre case, client pixel 149,99 is picture
        // pixel 219,219, the last pixel of the top-left quadrant, and 150,100 is the first pixel
        // of the bottom-right quadrant.
        const char* name;
        UINT picture;
        int mode;
        int cw, ch;
        std::vector<Draw> draws;
        std::vector<Pixel> pixels;
        bool topDown = false;
    };
    // clang-format off
    const Case cases[] = {
        {"stretch: one draw over the whole client area",
         IDB_BACKGROUND, BackgroundStretch, 300, 200, {{0, 0, 300, 200}}, {}},
        {"stretch, whatever the size",
         IDB_BACKGROUND, BackgroundStretch, 501, 501, {{0, 0, 501, 501}}, {}},
        {"stretch: the picture the right way up",
         IDB_TEST_BACKGROUND, BackgroundStretch, 300, 200, {{0, 0, 300, 200}},
         {{0, 0, kTopLeft}, {299, 0, kTopRight}, {0, 199, kBottomLeft}, {299, 199, kBottomRight}}},
        {"centre in 300 x 200: negative origin",
         IDB_BACKGROUND, BackgroundCenter, 300, 200, {{-70, -120, 440, 440}}, {}},
        {"centre in 501 x 501",
         IDB_BACKGROUND, BackgroundCenter, 501, 501, {{30, 30, 440, 440}}, {}},
        {"centre: halves truncate toward zero",
         IDB_BACKGROUND, BackgroundCenter, 301, 201, {{-69, -119, 440, 440}}, {}},
        {"centre in 300 x 200: the picture's middle shows",
         IDB_TEST_BACKGROUND, BackgroundCenter, 300, 200, {{-70, -120, 440, 440}},
         {{149, 99, kTopLeft}, {150, 99, kTopRight}, {149, 100, kBottomLeft}, {150, 100, kBottomRight}}},
        {"centre in 501 x 501: the dialog's erase around it",
         IDB_TEST_BACKGROUND, BackgroundCenter, 501, 501, {{30, 30, 440, 440}},
         {{29, 29, face}, {30, 30, kTopLeft}, {469, 469, kBottomRight}, {470, 470, face}, {500, 0, face}}},
        {"tile 1000 x 500: row by row",
         IDB_BACKGROUND, BackgroundTile, 1000, 500, tiles1000x500, {}},
        {"tile: every copy at natural size",
         IDB_TEST_BACKGROUND, BackgroundTile, 1000, 500, tiles1000x500,
         {{0, 0, kTopLeft}, {439, 439, kBottomRight}, {440, 0, kTopLeft}, {999, 499, kTopLeft}}},
        {"tile a picture wider than it is high",
         IDB_INSTALL_NORMAL, BackgroundTile, 400, 200, tilesOfAFace, {}},
        {"any other mode tiles",
         IDB_BACKGROUND, 7, 1000, 500, tiles1000x500, {}},
        {"tile in an area smaller than the picture",
         IDB_BACKGROUND, BackgroundTile, 100, 50, {{0, 0, 440, 440}}, {}},
        {"tile with no height: nothing drawn",
         IDB_BACKGROUND, BackgroundTile, 100, 0, {}, {}},
        {"stretch a top-down picture",
         IDB_TEST_BACKGROUND, BackgroundStretch, 300, 200, {{0, 0, 300, 200}},
         {{0, 0, kTopLeft}, {299, 0, kTopRight}, {0, 199, kBottomLeft}, {299, 199, kBottomRight}}, true},
        {"centre a top-down picture in 501 x 501",
         IDB_TEST_BACKGROUND, BackgroundCenter, 501, 501, {{30, 30, 440, 440}},
         {{29, 29, face}, {30, 30, kTopLeft}, {469, 30, kTopRight}, {30, 469, kBottomLeft},
          {469, 469, kBottomRight}, {470, 470, face}}, true},
        {"centre a top-down picture in 300 x 200",
         IDB_TEST_BACKGROUND, BackgroundCenter, 300, 200, {{-70, -120, 440, 440}},
         {{149, 99, kTopLeft}, {150, 99, kTopRight}, {149, 100, kBottomLeft}, {150, 100, kBottomRight}}, true},
        {"tile a top-down picture",
         IDB_TEST_BACKGROUND, BackgroundTile, 1000, 500, tiles1000x500,
         {{0, 0, kTopLeft}, {439, 0, kTopRight}, {0, 439, kBottomLeft}, {439, 439, kBottomRight},
          {440, 0, kTopLeft}, {0, 440, kTopLeft}, {999, 499, kTopLeft}}, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WithDialog([&](CTestBitmapDialog& d) {
            ASSERT_TRUE(d.SetBitmap(c.picture, c.mode));
            if (c.topDown)
                TurnTopDown(d.m_dib);
            d.Place(0, 0, c.cw, c.ch);
            // The 100 x 0 case has no height, so the canvas is kept at least one pixel each way.
            test::Canvas canvas(std::max(c.cw, 1), std::max(c.ch, 1), kMarker);
            RecordDraws record;
            // WM_ERASEBKGND is sent straight to the window with the canvas as its DC. A nonzero
            // result means the dialog reports the background as erased.
            EXPECT_TRUE(::SendMessageA(d.m_hWnd, WM_ERASEBKGND, WPARAM(canvas.dc()), 0));
            EXPECT_EQ(g_draws, c.draws);
            for (const Pixel& p : c.pixels)
                EXPECT_EQ(test::ColourText(canvas.At(p.x, p.y)), test::ColourText(p.colour))
                    << p.x << "," << p.y;
        });
    }
}

TEST(BitmapDialogErase, WithoutAUsablePictureTheDialogErasesAsUsual) {
    // With no usable picture there must be no copy at all. The canvas then shows the button-face
    // colour of the dialog's usual erase.
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    struct Case {
        const char* name;
        int mode;
        std::function<void(CTestBitmapDialog&)> prepare;
    } cases[] = {
        {"never loaded, tile", BackgroundTile, [](CTestBitmapDialog&) {}},
        {"never loaded, stretch", BackgroundStretch, [](CTestBitmapDialog&) {}},
        {"never loaded, centre", BackgroundCenter, [](CTestBitmapDialog&) {}},
        {"missing resource", BackgroundStretch,
         [](CTestBitmapDialog& d) { EXPECT_FALSE(d.SetBitmap(9999, BackgroundStretch)); }},
        // Tiling would never advance over a picture without extent.
        {"tiling a picture of width 0", BackgroundTile,
         [](CTestBitmapDialog& d) {
             ASSERT_TRUE(d.SetBitmap(IDB_TEST_BACKGROUND, BackgroundTile));
             // The width is zeroed in the loaded header itself, leaving a loaded picture that has
             // no extent.
             d.m_dib.m_pBMI->bmiHeader.biWidth = 0;
         }},
        {"tiling a picture of height 0", 7,
         [](CTestBitmapDialog& d) {
             ASSERT_TRUE(d.SetBitmap(IDB_TEST_BACKGROUND, 7));
             d.m_dib.m_pBMI->bmiHeader.biHeight = 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WithDialog([&](CTestBitmapDialog& d) {
            // The mode is set before prepare runs, so the never-loaded rows still have the mode
            // they name.
            d.m_nBackgroundMode = c.mode;
            c.prepare(d);
            d.Place(0, 0, 200, 100);
            test::Canvas canvas(200, 100, kMarker);
            RecordDraws record;
            EXPECT_TRUE(::SendMessageA(d.m_hWnd, WM_ERASEBKGND, WPARAM(canvas.dc()), 0));
            EXPECT_TRUE(g_draws.empty());
            EXPECT_EQ(test::ColourText(canvas.At(0, 0)), test::ColourText(face));
            EXPECT_EQ(test::ColourText(canvas.At(199, 99)), test::ColourText(face));
        });
    }
}

TEST(BitmapDialogErase, ModeIsStoredEvenWhenLoadingFails) {
    // The failed load must still record the centre mode while the earlier picture stays loaded. In
    // 500 x 480 the picture lands at (500-440)/2 = 30 and (480-440)/2 = 20.
    WithDialog([](CTestBitmapDialog& d) {
        ASSERT_TRUE(d.SetBitmap(IDB_TEST_BACKGROUND, BackgroundStretch));
        EXPECT_FALSE(d.SetBitmap(9999, BackgroundCenter));
        d.Place(0, 0, 500, 480);
        test::Canvas canvas(500, 480, kMarker);
        RecordDraws record;
        ::SendMessageA(d.m_hWnd, WM_ERASEBKGND, WPARAM(canvas.dc()), 0);
        // The earlier picture, centred.
        EXPECT_EQ(g_draws, (std::vector<Draw>{{30, 20, 440, 440}}));
    });
}

TEST(BitmapDialogErase, RealPaintShowsThePicture) {
    // RDW_UPDATENOW makes the erase and paint happen before RedrawWindow returns. The window's DC
    // can then be copied straight away and read at two opposite corners.
    WithDialog([](CTestBitmapDialog& d) {
        ASSERT_TRUE(d.SetBitmap(IDB_TEST_BACKGROUND, BackgroundStretch));
        d.Place(100, 100, 220, 110);
        d.ShowWindow(SW_SHOWNA);
        ::RedrawWindow(d.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        test::Canvas screen(220, 110, kMarker);
        HDC hdc = ::GetDC(d.m_hWnd);
        ::BitBlt(screen.dc(), 0, 0, 220, 110, hdc, 0, 0, SRCCOPY);
        ::ReleaseDC(d.m_hWnd, hdc);
        EXPECT_EQ(test::ColourText(screen.At(2, 2)), test::ColourText(kTopLeft));
        EXPECT_EQ(test::ColourText(screen.At(217, 107)), test::ColourText(kBottomRight));
    });
}

struct ColourResult {
    HBRUSH brush;
    int bkMode;
};

// The canvas is set OPAQUE first, so a TRANSPARENT result can only come from the dialog's handler.
// The DC goes in wParam and the control's handle in lParam, as in WM_CTLCOLOR* messages.
ColourResult AskColours(CTestBitmapDialog& d, UINT message, HWND hControl) {
    test::Canvas canvas(4, 4, kMarker);
    ::SetBkMode(canvas.dc(), OPAQUE);
    auto brush =
        reinterpret_cast<HBRUSH>(::SendMessageA(d.m_hWnd, message, WPARAM(canvas.dc()), LPARAM(hControl)));
    return {brush, ::GetBkMode(canvas.dc())};
}

// The answers are collected once before any picture is loaded, to serve as the reference. With a
// picture, buttons and statics must turn transparent while the trackbar, the edit and the dialog
// keep their earlier answers. The trackbar asks with WM_CTLCOLORSTATIC just as the static does, so
// the message alone does not decide the answer.
TEST(BitmapDialogColours, ButtonsAndStaticsAreTransparentOverThePicture) {
    WithDialog([](CTestBitmapDialog& d) {
        struct Case {
            const char* name;
            UINT message;
            HWND control;
            bool transparent;
        } cases[] = {
            {"push button", WM_CTLCOLORBTN, ::GetDlgItem(d.m_hWnd, IDC_TEST_BUTTON), true},
            {"static", WM_CTLCOLORSTATIC, ::GetDlgItem(d.m_hWnd, IDC_TEST_STATIC), true},
            {"trackbar", WM_CTLCOLORSTATIC, ::GetDlgItem(d.m_hWnd, IDC_TEST_TRACKBAR), false},
            {"edit", WM_CTLCOLOREDIT, ::GetDlgItem(d.m_hWnd, IDC_TEST_EDIT), false},
            {"the dialog itself", WM_CTLCOLORDLG, d.m_hWnd, false},
        };
        // The class name is checked so that row 2 really tests a trackbar and not some other
        // control.
        char trackbarClass[64] = "";
        ::GetClassNameA(cases[2].control, trackbarClass, sizeof trackbarClass);
        ASSERT_STREQ(trackbarClass, "msctls_trackbar32");

        std::vector<ColourResult> defaults;
        for (const Case& c : cases)
            defaults.push_back(AskColours(d, c.message, c.control));
        ASSERT_TRUE(d.SetBitmap(IDB_TEST_BACKGROUND, BackgroundStretch));
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].name);
            EXPECT_NE(defaults[i].brush, nullptr);
            EXPECT_EQ(defaults[i].bkMode, OPAQUE) << "without a picture the colours are the dialog's";
            const ColourResult r = AskColours(d, cases[i].message, cases[i].control);
            if (cases[i].transparent) {
                EXPECT_EQ(r.brush, ::GetStockObject(NULL_BRUSH));
                EXPECT_EQ(r.bkMode, TRANSPARENT);
            } else {
                EXPECT_EQ(r.brush, defaults[i].brush);
                EXPECT_EQ(r.bkMode, OPAQUE);
            }
        }
    });
}

bool IsPaletteDisplay() {
    HDC screen = ::GetDC(nullptr);
    // RC_PALETTE is set only on displays that work through a system palette, where realising a
    // palette can change colours on screen.
    const bool palette = (::GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
    ::ReleaseDC(nullptr, screen);
    return palette;
}

// Another top-level window with a palette of its own, whose colours depend on the seed.
class PaletteRival {
public:
    // A popup placed at x 700, away from the dialog. Its 200 entries shift with the seed, so
    // rivals built with different seeds want different colours. palVersion 0x300 is the value
    // CreatePalette expects.
    explicit PaletteRival(int seed) {
        m_hWnd = ::CreateWindowExA(0, "STATIC", "rival", WS_POPUP, 700, 0, 40, 40, nullptr, nullptr, nullptr,
                                   nullptr);
        std::vector<BYTE> buffer(sizeof(LOGPALETTE) + 200 * sizeof(PALETTEENTRY));
        auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = 200;
        for (int i = 0; i < 200; ++i)
            lp->palPalEntry[i] = {BYTE(i + seed), BYTE(i / 2 + seed), BYTE(255 - i), 0};
        m_hPalette = ::CreatePalette(lp);
    }
    ~PaletteRival() {
        ::DestroyWindow(m_hWnd);
        ::DeleteObject(m_hPalette);
    }
    // Comes to the front and realises its palette there, taking entries of the system palette.
    UINT TakeOver() {
        ::ShowWindow(m_hWnd, SW_SHOW);
        ::SetForegroundWindow(m_hWnd);
        // The palette is selected as a foreground palette, so realising it may take over system
        // entries. The count of changed entries is returned, and the old palette goes back in as
        // background.
        HDC dc = ::GetDC(m_hWnd);
        HPALETTE old = ::SelectPalette(dc, m_hPalette, FALSE);
        const UINT n = ::RealizePalette(dc);
        ::SelectPalette(dc, old, TRUE);
        ::ReleaseDC(m_hWnd, dc);
        return n;
    }
    HWND m_hWnd;

private:
    HPALETTE m_hPalette;
};

CRect UpdateRect(HWND h) {
    // GetUpdateRect leaves an empty rectangle when nothing is invalid, so IsRectEmpty tells
    // whether anything asked for a repaint.
    CRect rc;
    ::GetUpdateRect(h, &rc, FALSE);
    return rc;
}

// Shows the dialog in front, then loads the picture: a palette that was never realised yet.
void BringToFrontWithPicture(CTestBitmapDialog& d, int cw, int ch) {
    // The window is shown before the picture loads, so its palette has never been realised.
    // ValidateRect then clears the pending paint, so any later update region comes only from the
    // palette messages.
    d.Place(0, 0, cw, ch);
    d.ShowWindow(SW_SHOW);
    ::SetForegroundWindow(d.m_hWnd);
    ASSERT_TRUE(d.SetBitmap(IDB_TEST_BACKGROUND, BackgroundStretch));
    ASSERT_NE(d.m_dib.m_pPalette, nullptr);
    ::ValidateRect(d.m_hWnd, nullptr);
}

TEST(BitmapDialogPalette, WithoutAPictureTheMessagesGoToTheDefaultProcessing) {
    // With no picture, WM_QUERYNEWPALETTE returns 0. A rival's palette change then leaves nothing
    // to repaint.
    WithDialog([&](CTestBitmapDialog& d) {
        d.Place(0, 0, 200, 100);
        d.ShowWindow(SW_SHOW);
        ::ValidateRect(d.m_hWnd, nullptr);
        EXPECT_EQ(::SendMessageA(d.m_hWnd, WM_QUERYNEWPALETTE, 0, 0), 0);
        PaletteRival rival(7);
        rival.TakeOver();
        ::SendMessageA(d.m_hWnd, WM_PALETTECHANGED, WPARAM(rival.m_hWnd), 0);
        EXPECT_TRUE(UpdateRect(d.m_hWnd).IsRectEmpty());
    });
}

TEST(BitmapDialogPalette, ActivationRepaintsOnlyWhenTheRealisationChangedColours) {
    // The first query realises the new palette. On a palette display this changes entries, returns
    // TRUE and invalidates the whole 200 x 100 client area. A second query finds the palette
    // already realised and changes nothing.
    WithDialog([&](CTestBitmapDialog& d) {
        BringToFrontWithPicture(d, 200, 100);
        const LRESULT first = ::SendMessageA(d.m_hWnd, WM_QUERYNEWPALETTE, 0, 0);
        if (IsPaletteDisplay()) {
            EXPECT_EQ(first, TRUE);
            EXPECT_EQ(UpdateRect(d.m_hWnd), CRect(0, 0, 200, 100)) << "the whole window is erased again";
        } else {
            // Without a palette device the realisation changes nothing.
            EXPECT_EQ(first, FALSE);
            EXPECT_TRUE(UpdateRect(d.m_hWnd).IsRectEmpty());
        }
        ::ValidateRect(d.m_hWnd, nullptr);
        EXPECT_EQ(::SendMessageA(d.m_hWnd, WM_QUERYNEWPALETTE, 0, 0), FALSE) << "already realised";
        EXPECT_TRUE(UpdateRect(d.m_hWnd).IsRectEmpty());
    });
}

TEST(BitmapDialogPalette, AnotherWindowTakingTheSystemPaletteRepaintsTheDialog) {
    // Without a palette display no realisation can change the system palette, so the test has
    // nothing to observe.
    if (!IsPaletteDisplay())
        GTEST_SKIP() << "needs an 8-bit display (the controls_palette test)";
    WithDialog([&](CTestBitmapDialog& d) {
        BringToFrontWithPicture(d, 200, 100);
        ASSERT_EQ(::SendMessageA(d.m_hWnd, WM_QUERYNEWPALETTE, 0, 0), TRUE);
        ::ValidateRect(d.m_hWnd, nullptr);
        // The platform tells every top-level window, the dialog included.
        PaletteRival rival(3);
        // The rival must actually change system entries. Otherwise the dialog would have no reason
        // to repaint, and the check below would prove nothing.
        ASSERT_NE(rival.TakeOver(), 0u);
        EXPECT_EQ(UpdateRect(d.m_hWnd), CRect(0, 0, 200, 100));
    });
}

TEST(BitmapDialogPalette, ChangesByTheDialogOrItsControlsAreNotAnswered) {
    if (!IsPaletteDisplay())
        GTEST_SKIP() << "needs an 8-bit display (the controls_palette test)";
    // The Source values index the by[] array below: the dialog, its button, or no window at all.
    enum Source { Self, Child, Nobody };
    struct Case {
        const char* name;
        Source source;
        bool repainted;
    } cases[] = {
        {"by the dialog itself", Self, false},
        {"by one of its controls", Child, false},
        {"by no window: realised, as for any other window", Nobody, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WithDialog([&](CTestBitmapDialog& d) {
            BringToFrontWithPicture(d, 200, 100);
            // Each case seeds its rival differently: 11, 16 and 21.
            PaletteRival rival(int(c.source) * 5 + 11);
            rival.TakeOver();
            // A picture whose palette was never realised: realising it now would change entries.
            ASSERT_TRUE(d.SetBitmap(IDB_TEST_BACKGROUND, BackgroundStretch));
            ::ValidateRect(d.m_hWnd, nullptr);
            const HWND by[] = {d.m_hWnd, ::GetDlgItem(d.m_hWnd, IDC_TEST_BUTTON), nullptr};
            ::SendMessageA(d.m_hWnd, WM_PALETTECHANGED, WPARAM(by[c.source]), 0);
            // A null sender is answered like any other window's change. The whole client area is
            // invalidated, and the row ends there.
            if (c.repainted) {
                EXPECT_EQ(UpdateRect(d.m_hWnd), CRect(0, 0, 200, 100));
                return;
            }
            EXPECT_TRUE(UpdateRect(d.m_hWnd).IsRectEmpty());
            // The same change reported by another window is answered: the realisation was due.
            ::SendMessageA(d.m_hWnd, WM_PALETTECHANGED, WPARAM(rival.m_hWnd), 0);
            EXPECT_EQ(UpdateRect(d.m_hWnd), CRect(0, 0, 200, 100));
        });
    }
}

// The context menu as the menu window shows it: where it opened, then closed from a timer.
CRect g_menuRect;
// Shared between ShowContextMenu and the timer callback, since the callback cannot take arguments
// of its own.
bool g_menuSeen = false;
ULONGLONG g_menuDeadline = 0;

// The menu shows through a modal loop inside SendMessage, and that loop still dispatches this
// thread's timer messages. "#32768" is the system class of popup menu windows. The timer stops
// once the menu is seen or the deadline passes, and EndMenu closes the menu so SendMessage can
// return.
void CALLBACK WatchForMenu(HWND, UINT, UINT_PTR id, DWORD) {
    HWND menu = ::FindWindowA("#32768", nullptr);
    if (menu && ::IsWindowVisible(menu)) {
        ::GetWindowRect(menu, &g_menuRect);
        g_menuSeen = true;
    }
    if (g_menuSeen || ::GetTickCount64() > g_menuDeadline) {
        ::KillTimer(nullptr, id);
        ::EndMenu();
    }
}

// Sends WM_CONTEXTMENU and returns where the menu opened; the menu is closed again at once.
bool ShowContextMenu(HWND hDlg, LPARAM point, CRect* pRect) {
    // The five-second deadline stops the timer if no menu ever appears. When no menu opens,
    // SendMessage returns at once, g_menuSeen stays false, and the copied rectangle is stale and
    // means nothing.
    g_menuSeen = false;
    g_menuDeadline = ::GetTickCount64() + 5000;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &WatchForMenu);
    ::SendMessageA(hDlg, WM_CONTEXTMENU, WPARAM(hDlg), point);
    ::KillTimer(nullptr, timer);
    *pRect = g_menuRect;
    return g_menuSeen;
}

TEST(BitmapDialogMenu, OpensAtTheClickOrInsideTheClientAreaForTheKeyboard) {
    // The window is placed at 100,200, and its client area matches the window because the window
    // has no frame. A right click opens the menu at the click's screen point. The menu key sends
    // -1,-1, and the menu then opens 5 pixels inside the client area, at 105,205.
    WithDialog([](CTestBitmapDialog& d) {
        d.Place(100, 200, 300, 200);
        d.ShowWindow(SW_SHOWNA);
        struct Case {
            const char* name;
            LPARAM point;
            POINT expected;
        } cases[] = {
            {"right click", MAKELPARAM(300, 400), {300, 400}},
            {"menu key", MAKELPARAM(-1, -1), {105, 205}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            CRect rc;
            ASSERT_TRUE(ShowContextMenu(d.m_hWnd, c.point, &rc));
            EXPECT_EQ(rc.TopLeft(), c.expected);
        }
    });
}

TEST(BitmapDialogMenu, NoMenuOpensUntilTheDialogIsGivenOne) {
    // Setting id 0 or a missing resource must leave the dialog with no menu at all. The last row
    // puts the program's menu back and shows it opens again.
    WithDialog([](CTestBitmapDialog& d) {
        d.Place(100, 200, 300, 200);
        d.ShowWindow(SW_SHOWNA);
        struct Case {
            const char* name;
            UINT menu;
            bool opens;
        } cases[] = {
            {"no menu given", 0, false},
            {"a menu id with no such resource", 9999, false},
            {"the program's menu", IDR_CONTEXTMENU, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            d.SetContextMenu(c.menu);
            CRect rc;
            EXPECT_EQ(ShowContextMenu(d.m_hWnd, MAKELPARAM(300, 400), &rc), c.opens);
        }
    });
}

// Records the menu notifications that reach the window.
class CMenuOwnerWnd : public CWnd {
public:
    // Counts WM_INITMENUPOPUP and then passes it on to the default processing, so the menu still
    // works.
    int initMenuPopups = 0;
    LRESULT OnInitMenuPopup(WPARAM, LPARAM) {
        ++initMenuPopups;
        return Default();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMenuOwnerWnd, CWnd)
ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
END_MESSAGE_MAP()

TEST(BitmapDialogMenu, TheFirstNonChildWindowUpTheChainOwnsTheMenu) {
    // top is a popup, middle is its child, and the dialog is a child of middle. Only top, the
    // first window up the chain that is not a child, may receive the menu's notifications. The two
    // windows are destroyed after WithDialog returns, when the dialog is already gone.
    test::DrainQueue();
    CMenuOwnerWnd top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300, nullptr, nullptr));
    CMenuOwnerWnd middle;
    ASSERT_TRUE(
        middle.CreateEx(0, nullptr, "middle", WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, top.m_hWnd, nullptr));
    WithDialog(
        [&](CTestBitmapDialog& d) {
            // A dialog that is a child of a child of a top-level window.
            ::SetParent(d.m_hWnd, middle.m_hWnd);
            ASSERT_EQ(::GetParent(d.m_hWnd), middle.m_hWnd);
            ASSERT_TRUE(d.GetStyle() & WS_CHILD);
            d.ShowWindow(SW_SHOWNA);
            CRect rc;
            ASSERT_TRUE(ShowContextMenu(d.m_hWnd, MAKELPARAM(120, 130), &rc));
        },
        IDD_TEST_CHILD, &middle);
    EXPECT_EQ(top.initMenuPopups, 1);
    EXPECT_EQ(middle.initMenuPopups, 0);
    middle.DestroyWindow();
    top.DestroyWindow();
}

} // namespace
