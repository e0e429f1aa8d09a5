// The icon push button and its off-screen context: pixel-exact drawing into memory DCs, the real
// owner-draw path, pointer tracking and the release of what it owns.
#include "controls/IconButton.h"
#include "controls/MemoryDC.h"
#include "AccessibleReader.h"
#include "ControlsTestIds.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests find the test icons by these colours: IDI_TEST_RED by kRed, IDI_TEST_BLUE by kBlue and
// IDI_TEST_GREEN20 by kGreen. kMarker is each canvas's starting fill, so pixels the button leaves
// unpainted stay distinguishable.
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kMarker = RGB(255, 0, 255);
// Set as the active background in the drawing tests, so that the active fill shows.
const COLORREF kActiveBack = RGB(250, 240, 200);

// The settings are fixed in the product; a test reaches them through a derived class.
class CTestIconButton : public CIconButton {
public:
    using CIconButton::m_bFlat;
    using CIconButton::m_bFlatBorder;
    using CIconButton::m_bFlatFocus;
    using CIconButton::m_bMouseOver;
    using CIconButton::m_bShowCaption;
    using CIconButton::m_crActiveBack;
    using CIconButton::m_hButtonCursor;
    using CIconButton::m_nIconAlign;
};

// A push button on a host window, bound to a CTestIconButton, with the GUI font.
struct ButtonOnHost {
    // Creates the control with ID 1001, the same ID Paint puts in its DRAWITEMSTRUCT. The GUI font
    // is set before subclassing, so drawing and TextSize measure captions in the same font.
    // Subclassing makes the button owner-drawn, as the window test checks.
    explicit ButtonOnHost(const char* caption, int width = 100, int height = 50, DWORD type = BS_PUSHBUTTON)
        : host(60, 60, 260, 160) {
        test::DrainQueue();
        hButton = ::CreateWindowExA(0, "BUTTON", caption, WS_CHILD | WS_VISIBLE | type, 10, 10, width, height,
                                    host.m_hWnd, reinterpret_cast<HMENU>(INT_PTR(1001)), nullptr, nullptr);
        ::SendMessageA(hButton, WM_SETFONT, WPARAM(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        button = std::make_unique<CTestIconButton>();
        EXPECT_TRUE(button->SubclassWindow(hButton));
    }
    // Releases the capture first. The wrapper is then destroyed while its window still exists,
    // releasing its icons and cursor as the lifetime test counts. The host and its child go last.
    ~ButtonOnHost() {
        ::ReleaseCapture();
        button.reset();
        host.DestroyWindow();
        test::DrainQueue();
    }

    // Paints the button into the canvas as its parent's WM_DRAWITEM would; the item fills the canvas
    // unless given.
    void Paint(test::Canvas& canvas, UINT state, CRect item = CRect()) {
        // Filled in as a parent would receive it, but passed straight to DrawItem, so drawing goes
        // into the canvas DC instead of the window's.
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = 1001;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = state;
        dis.hwndItem = hButton;
        dis.hDC = canvas.dc();
        // An empty item stands for the whole canvas; the placement table passes a smaller item to
        // test offsets from the item's origin.
        dis.rcItem = item.IsRectEmpty() ? CRect(0, 0, canvas.width(), canvas.height()) : item;
        button->DrawItem(&dis);
    }

    test::HostWindow host;
    HWND hButton = nullptr;
    std::unique_ptr<CTestIconButton> button;
};

// The expected picture, painted from the border table with plain pixels.
class Expected : public test::Canvas {
public:
    Expected(int w, int h, COLORREF fill) : Canvas(w, h, fill) {}
    // Sets pixel by pixel; the right and bottom edges of rc are excluded, as with FillRect.
    void Fill(const CRect& rc, COLORREF c) {
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                ::SetPixelV(dc(), x, y, c);
    }
    // A one-pixel outline inside rc. Because Line excludes its end point, for (0, 0, 60, 40) this
    // covers columns 0 and 59 and rows 0 and 39.
    void Frame(const CRect& rc, COLORREF c) {
        Line(c, {rc.left, rc.top}, {rc.right, rc.top});
        Line(c, {rc.left, rc.bottom - 1}, {rc.right, rc.bottom - 1});
        Line(c, {rc.left, rc.top}, {rc.left, rc.bottom});
        Line(c, {rc.right - 1, rc.top}, {rc.right - 1, rc.bottom});
    }
    // Axis-aligned: includes the start point, excludes the end point.
    void Line(COLORREF c, POINT from, POINT to) {
        // Each step has a sign of -1, 0 or 1. The two points must share a row or a column, or the
        // loop never reaches the end point.
        const int dx = (to.x > from.x) - (to.x < from.x);
        const int dy = (to.y > from.y) - (to.y < from.y);
        for (POINT p = from; p.x != to.x || p.y != to.y; p.x += dx, p.y += dy)
            ::SetPixelV(dc(), p.x, p.y, c);
    }
    // Two segments joined at b. The point b is drawn by the first segment and c is left out,
    // matching the end exclusion of GDI line drawing.
    void Polyline(int nSysColor, POINT a, POINT b, POINT c) {
        Line(::GetSysColor(nSysColor), a, b);
        Line(::GetSysColor(nSysColor), b, c);
    }
    // DrawFocusRect inverts pixels, so it must run after the fill beneath it, as it does in every
    // case here.
    void Focus(const CRect& rc) { ::DrawFocusRect(dc(), &rc); }
};

TEST(IconButtonDrawing, BordersFillAndFocusFollowTheStateTable) {
    const int W = 60, H = 40;
    // The face colour is the fill of a flat button at rest and of any 3-D button that is not
    // pressed.
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // The table can only be checked if its colours can be told apart.
    for (int c : {COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT, COLOR_BTNSHADOW, COLOR_3DDKSHADOW})
        ASSERT_NE(::GetSysColor(c), face) << c;

    // Highlight on the left and top, shadow on the bottom and right. The shadow is drawn last and
    // overwrites two corners: for I, (0, 39) and (59, 0) end up in the shadow colour.
    auto thinRaised = [](Expected& e, CRect r) {
        e.Polyline(COLOR_BTNHIGHLIGHT, {r.left, r.bottom - 1}, {r.left, r.top}, {r.right, r.top});
        e.Polyline(COLOR_BTNSHADOW, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1},
                   {r.right - 1, r.top - 1});
    };
    // The same lines as thinRaised with the two colours swapped.
    auto thinSunken = [](Expected& e, CRect r) {
        e.Polyline(COLOR_BTNSHADOW, {r.left, r.bottom - 1}, {r.left, r.top}, {r.right, r.top});
        e.Polyline(COLOR_BTNHIGHLIGHT, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1},
                   {r.right - 1, r.top - 1});
    };
    // A two-pixel border: highlight and dark shadow on the outer ring, 3-D light and button shadow
    // one pixel further in. As in thinRaised, the later shadows overwrite the corners.
    auto raised3d = [](Expected& e, CRect r) {
        const int L = r.left, T = r.top, R = r.right, B = r.bottom;
        e.Polyline(COLOR_BTNHIGHLIGHT, {L, B - 1}, {L, T}, {R, T});
        e.Polyline(COLOR_3DLIGHT, {L + 1, B - 1}, {L + 1, T + 1}, {R, T + 1});
        e.Polyline(COLOR_3DDKSHADOW, {L, B - 1}, {R - 1, B - 1}, {R - 1, T - 1});
        e.Polyline(COLOR_BTNSHADOW, {L + 1, B - 2}, {R - 2, B - 2}, {R - 2, T});
    };
    const CRect I(0, 0, W, H);
    // The area left inside the one-pixel black frame of a focused 3-D button.
    const CRect inner(1, 1, W - 1, H - 1);

    // Each case sets the hover and flat settings directly and paints its expected picture into a
    // canvas of its own.
    struct Case {
        const char* name;
        UINT state;
        BOOL mouseOver, flat, flatBorder, flatFocus;
        std::function<void(Expected&)> paint;
    } cases[] = {
        {"flat at rest: face colour, no border", 0, FALSE, TRUE, TRUE, FALSE,
         [&](Expected& e) { e.Fill(I, face); }},
        {"flat hovered: active fill, thin raised", 0, TRUE, TRUE, TRUE, FALSE,
         [&](Expected& e) {
             e.Fill(I, kActiveBack);
             thinRaised(e, I);
         }},
        {"flat pressed, pointer elsewhere: thin sunken", ODS_SELECTED, FALSE, TRUE, TRUE, FALSE,
         [&](Expected& e) {
             // A pressed button takes the active fill whether or not the pointer is over it.
             e.Fill(I, kActiveBack);
             thinSunken(e, I);
         }},
        {"flat pressed and hovered: thin sunken", ODS_SELECTED, TRUE, TRUE, TRUE, FALSE,
         [&](Expected& e) {
             e.Fill(I, kActiveBack);
             thinSunken(e, I);
         }},
        {"flat pressed without flat border: none", ODS_SELECTED, FALSE, TRUE, FALSE, FALSE,
         [&](Expected& e) { e.Fill(I, kActiveBack); }},
        {"flat hovered without flat border: none", 0, TRUE, TRUE, FALSE, FALSE,
         [&](Expected& e) { e.Fill(I, kActiveBack); }},
        {"flat focused: no focus rectangle by default", ODS_FOCUS, FALSE, TRUE, TRUE, FALSE,
         [&](Expected& e) { e.Fill(I, face); }},
        {"flat focused with flat focus: rectangle 3 inside", ODS_FOCUS, FALSE, TRUE, TRUE, TRUE,
         [&](Expected& e) {
             e.Fill(I, face);
             // The flat focus rectangle lies 3 pixels inside. The 3-D one lies 4 inside, one more
             // for the black frame.
             e.Focus(CRect(3, 3, W - 3, H - 3));
         }},
        {"flat hovered and focused with flat focus", ODS_FOCUS, TRUE, TRUE, TRUE, TRUE,
         [&](Expected& e) {
             e.Fill(I, kActiveBack);
             thinRaised(e, I);
             e.Focus(CRect(3, 3, W - 3, H - 3));
         }},
        {"3-D at rest: four-line raised border", 0, FALSE, FALSE, TRUE, FALSE,
         [&](Expected& e) {
             e.Fill(I, face);
             raised3d(e, I);
         }},
        {"3-D pressed: shadow frame", ODS_SELECTED, FALSE, FALSE, TRUE, FALSE,
         [&](Expected& e) {
             e.Fill(I, kActiveBack);
             e.Frame(I, ::GetSysColor(COLOR_BTNSHADOW));
         }},
        {"3-D focused: black frame, raised border inside it, focus 4 inside", ODS_FOCUS, FALSE, FALSE, TRUE,
         FALSE,
         [&](Expected& e) {
             // The frame is drawn before the inner fill, which stays one pixel inside it.
             e.Frame(I, RGB(0, 0, 0));
             e.Fill(inner, face);
             raised3d(e, inner);
             e.Focus(CRect(4, 4, W - 4, H - 4));
         }},
        {"3-D pressed and focused", ODS_SELECTED | ODS_FOCUS, FALSE, FALSE, TRUE, FALSE,
         [&](Expected& e) {
             e.Frame(I, RGB(0, 0, 0));
             e.Fill(inner, kActiveBack);
             e.Frame(inner, ::GetSysColor(COLOR_BTNSHADOW));
             e.Focus(CRect(4, 4, W - 4, H - 4));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonOnHost b("");
        // Set in every case, so any active fill shows as kActiveBack.
        b.button->m_crActiveBack = kActiveBack;
        b.button->m_bMouseOver = c.mouseOver;
        b.button->m_bFlat = c.flat;
        b.button->m_bFlatBorder = c.flatBorder;
        b.button->m_bFlatFocus = c.flatFocus;
        // Both canvases start in kMarker; Diff returns an empty string only when every pixel
        // matches.
        test::Canvas actual(W, H, kMarker);
        b.Paint(actual, c.state);
        Expected expected(W, H, kMarker);
        c.paint(expected);
        EXPECT_EQ(actual.Diff(expected), "");
    }
}

TEST(IconButtonDrawing, IconPlacementByAlignmentCaptionAndState) {
    struct Case {
        const char* name;
        int alignment;
        const char* caption;
        BOOL showCaption;
        UINT state;
        int width, height;
        CRect icon;           // where the 32 x 32 icon lands, clipped to the item
        CRect item = CRect(); // the whole canvas if empty
    };
    // clang-format off
    const Case cases[] = {
        {"left with caption: 3 from the left, centred vertically",
         alignLeft, "Go", TRUE, 0, 100, 50, {3, 9, 35, 41}},
        {"left without caption: centred",
         alignLeft, "", TRUE, 0, 100, 50, {34, 9, 66, 41}},
        {"left with a hidden caption: centred",
         alignLeft, "Go", FALSE, 0, 100, 50, {34, 9, 66, 41}},
        {"halves truncate",
         alignLeft, "", TRUE, 0, 101, 51, {34, 9, 66, 41}},
        // (21 - 32) / 2 is -5, not -6; the icon may reach beyond a small item.
        {"a narrow item truncates toward zero",
         alignLeft, "", TRUE, 0, 60, 60, {5, 14, 37, 46}, {10, 10, 31, 50}},
        {"above with caption: centred at the top",
         alignAbove, "Go", TRUE, 0, 100, 50, {34, 0, 66, 32}},
        {"above without caption: centred",
         alignAbove, "", TRUE, 0, 100, 50, {34, 9, 66, 41}},
        {"other alignment: top-left corner",
         7, "Go", TRUE, 0, 100, 50, {0, 0, 32, 32}},
        {"pressed moves one right and down",
         alignLeft, "Go", TRUE, ODS_SELECTED, 100, 50, {4, 10, 36, 42}},
        {"pressed, centred",
         alignAbove, "", TRUE, ODS_SELECTED, 100, 50, {35, 10, 67, 42}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonOnHost b(c.caption, c.width, c.height);
        // The cast lets the table pass 7, a value outside the named alignments, which draws at the
        // item's top-left corner.
        b.button->m_nIconAlign = IconAlign(c.alignment);
        b.button->m_bShowCaption = c.showCaption;
        // Only the first icon is given, so the same red icon is drawn both at rest and when
        // active.
        b.button->SetIcon(IDI_TEST_RED, 0, 32, 32);
        test::Canvas canvas(c.width, c.height, kMarker);
        b.Paint(canvas, c.state, c.item);
        // The red icon's bounding box must equal the expected rectangle exactly; pressing shifts
        // it by one on each axis.
        EXPECT_EQ(canvas.BoundsOf(kRed), c.icon);
    }
}

// SetIcon's first icon is shown while the button is hovered or pressed, the second at rest; focus
// alone counts as rest.
TEST(IconButtonDrawing, ActiveIconWhileHoveredOrPressedNormalIconAtRest) {
    struct Case {
        BOOL mouseOver;
        UINT state;
        COLORREF shown;
    } cases[] = {{FALSE, 0, kBlue}, {TRUE, 0, kRed}, {FALSE, ODS_SELECTED, kRed}, {FALSE, ODS_FOCUS, kBlue}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mouseOver << "/" << c.state);
        ButtonOnHost b("");
        b.button->SetIcon(IDI_TEST_RED, IDI_TEST_BLUE, 32, 32);
        b.button->m_bMouseOver = c.mouseOver;
        test::Canvas canvas(100, 50, kMarker);
        b.Paint(canvas, c.state);
        // Full width shows the whole icon was drawn, and the next check shows no pixel of the
        // other icon was.
        EXPECT_EQ(canvas.BoundsOf(c.shown).Width(), 32);
        EXPECT_TRUE(canvas.BoundsOf(c.shown == kRed ? kBlue : kRed).IsRectEmpty());
    }
}

// What the caption should look like: the face colour, the icon if any, and the text at (x, y).
void PaintCaptionReference(test::Canvas& canvas, HWND hButton, const char* text, int x, int y,
                           CRect icon = CRect()) {
    // Reference for a flat button at rest: face fill, the test icon as a solid red rectangle, and
    // the caption in the button's font and colours. DrawStateA with DST_PREFIXTEXT turns the '&'
    // into an underline instead of drawing it.
    canvas.Fill(::GetSysColor(COLOR_BTNFACE));
    if (!icon.IsRectEmpty()) {
        HBRUSH red = ::CreateSolidBrush(kRed);
        ::FillRect(canvas.dc(), &icon, red);
        ::DeleteObject(red);
    }
    HGDIOBJ old =
        ::SelectObject(canvas.dc(), reinterpret_cast<HGDIOBJ>(::SendMessageA(hButton, WM_GETFONT, 0, 0)));
    ::SetTextColor(canvas.dc(), ::GetSysColor(COLOR_BTNTEXT));
    ::SetBkColor(canvas.dc(), ::GetSysColor(COLOR_BTNFACE));
    // DT_CALCRECT only measures: it fills size and draws nothing.
    CRect size;
    ::DrawTextA(canvas.dc(), text, -1, &size, DT_SINGLELINE | DT_CALCRECT);
    ::DrawStateA(canvas.dc(), nullptr, nullptr, LPARAM(text), 0, x, y, size.Width(), size.Height(),
                 DST_PREFIXTEXT);
    ::SelectObject(canvas.dc(), old);
}

// Measures text in the button's font on a 1 x 1 scratch canvas, so no canvas that is compared gets
// touched.
CSize TextSize(HWND hButton, const char* text) {
    test::Canvas scratch(1, 1, 0);
    HGDIOBJ old =
        ::SelectObject(scratch.dc(), reinterpret_cast<HGDIOBJ>(::SendMessageA(hButton, WM_GETFONT, 0, 0)));
    CRect size;
    ::DrawTextA(scratch.dc(), text, -1, &size, DT_SINGLELINE | DT_CALCRECT);
    ::SelectObject(scratch.dc(), old);
    return size.Size();
}

TEST(IconButtonDrawing, CaptionIsCentredInWhatTheIconLeaves) {
    const char* text = "&Installeren";
    {
        SCOPED_TRACE("a caption 3 pixels too wide moves 1 pixel left, not 2");
        // The first button only supplies the font for measuring, so the second one can be sized
        // from the text.
        ButtonOnHost probe(text);
        const CSize ts = TextSize(probe.hButton, text);
        ButtonOnHost b(text, ts.cx - 3, ts.cy + 10);
        test::Canvas actual(ts.cx - 3, ts.cy + 10, kMarker);
        b.Paint(actual, 0);
        test::Canvas expected(ts.cx - 3, ts.cy + 10, kMarker);
        // The button is ts.cx - 3 wide, so the centred x is -3 / 2, which truncates to -1; y is
        // (ts.cy + 10 - ts.cy) / 2 = 5.
        PaintCaptionReference(expected, b.hButton, text, -1, 5);
        EXPECT_EQ(actual.Diff(expected), "");
    }
    {
        SCOPED_TRACE("left alignment: the caption area starts at the icon's right edge");
        ButtonOnHost b(text, 160, 41);
        b.button->SetIcon(IDI_TEST_RED, 0, 32, 32);
        const CSize ts = TextSize(b.hButton, text);
        test::Canvas actual(160, 41, kMarker);
        b.Paint(actual, 0);
        test::Canvas expected(160, 41, kMarker);
        // The icon starts 3 from the left and is 32 wide, so the caption area starts at 35 and the
        // text is centred in the remaining 125 pixels. The icon's y is (41 - 32) / 2 = 4.
        const int areaLeft = 3 + 32;
        PaintCaptionReference(expected, b.hButton, text, areaLeft + (160 - areaLeft - ts.cx) / 2,
                              (41 - ts.cy) / 2, CRect(3, 4, 35, 36));
        EXPECT_EQ(actual.Diff(expected), "");
    }
    {
        SCOPED_TRACE("above alignment: the caption is centred below the icon");
        ButtonOnHost b(text, 120, 70);
        b.button->m_nIconAlign = alignAbove;
        b.button->SetIcon(IDI_TEST_RED, 0, 32, 32);
        const CSize ts = TextSize(b.hButton, text);
        test::Canvas actual(120, 70, kMarker);
        b.Paint(actual, 0);
        test::Canvas expected(120, 70, kMarker);
        // The icon is centred at the top, at x = (120 - 32) / 2 = 44, and the caption is centred
        // in the 38 pixels below it.
        PaintCaptionReference(expected, b.hButton, text, (120 - ts.cx) / 2, 32 + (70 - 32 - ts.cy) / 2,
                              CRect(44, 0, 76, 32));
        EXPECT_EQ(actual.Diff(expected), "");
    }
}

TEST(IconButtonDrawing, PressedShiftsIconAndCaptionOnePixel) {
    ButtonOnHost b("Shift", 120, 44);
    b.button->SetIcon(IDI_TEST_RED, 0, 32, 32);
    // Without the flat border a pressed button differs from a resting one only by the shift.
    b.button->m_bFlatBorder = FALSE;
    test::Canvas rest(120, 44, kMarker);
    test::Canvas pressed(120, 44, kMarker);
    b.Paint(rest, 0);
    b.Paint(pressed, ODS_SELECTED);
    int differences = 0;
    // Each pressed pixel is compared with the resting pixel one up and one to the left. Row 0 and
    // column 0 have no such source and are skipped.
    for (int y = 1; y < 44; ++y)
        for (int x = 1; x < 120; ++x)
            differences += pressed.At(x, y) != rest.At(x - 1, y - 1);
    EXPECT_EQ(differences, 0);
    // Guards against two blank canvases matching trivially.
    EXPECT_NE(rest.Diff(pressed), "") << "something is drawn";
}

TEST(IconButtonDrawing, DisabledDrawsIconAndCaptionEmbossed) {
    ButtonOnHost b("Off", 120, 44);
    b.button->SetIcon(IDI_TEST_RED, 0, 32, 32);
    test::Canvas enabled(120, 44, kMarker);
    test::Canvas disabled(120, 44, kMarker);
    b.Paint(enabled, 0);
    // ODS_DISABLED gives an embossed look: no red icon pixels and no text-coloured pixels, but
    // shadow-coloured ones.
    b.Paint(disabled, ODS_DISABLED);
    EXPECT_EQ(enabled.BoundsOf(kRed).Width(), 32);
    EXPECT_TRUE(disabled.BoundsOf(kRed).IsRectEmpty()) << "the icon is not drawn in its own colours";
    EXPECT_FALSE(enabled.BoundsOf(::GetSysColor(COLOR_BTNTEXT)).IsRectEmpty());
    EXPECT_TRUE(disabled.BoundsOf(::GetSysColor(COLOR_BTNTEXT)).IsRectEmpty())
        << "the caption is not drawn in the text colour";
    EXPECT_FALSE(disabled.BoundsOf(::GetSysColor(COLOR_BTNSHADOW)).IsRectEmpty()) << "but it is drawn";
}

// Which drawing calls reached which device context during a paint. The recorders pass each call on
// to the real function.
std::vector<std::pair<std::string, HDC>> g_drawCalls;
// Set while the patches live, so the recorders can reach the original functions. Each recorder
// logs the function name with the target DC and then forwards every argument.
test::ImportPatch* g_bitBlt = nullptr;
test::ImportPatch* g_fillRect = nullptr;
test::ImportPatch* g_lineTo = nullptr;
test::ImportPatch* g_drawState = nullptr;

BOOL WINAPI RecordBitBlt(HDC hdc, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) {
    g_drawCalls.emplace_back("BitBlt", hdc);
    return g_bitBlt->original<decltype(&::BitBlt)>()(hdc, x, y, cx, cy, src, x1, y1, rop);
}
int WINAPI RecordFillRect(HDC hdc, const RECT* rc, HBRUSH br) {
    g_drawCalls.emplace_back("FillRect", hdc);
    return g_fillRect->original<decltype(&::FillRect)>()(hdc, rc, br);
}
BOOL WINAPI RecordLineTo(HDC hdc, int x, int y) {
    g_drawCalls.emplace_back("LineTo", hdc);
    return g_lineTo->original<decltype(&::LineTo)>()(hdc, x, y);
}
BOOL WINAPI RecordDrawStateA(HDC hdc, HBRUSH br, DRAWSTATEPROC fn, LPARAM l, WPARAM w, int x, int y, int cx,
                             int cy, UINT flags) {
    g_drawCalls.emplace_back("DrawStateA", hdc);
    return g_drawState->original<decltype(&::DrawStateA)>()(hdc, br, fn, l, w, x, y, cx, cy, flags);
}

// Hovered and focused, so the fill, border lines, focus rectangle, icon and caption are all drawn.
// Each must go to an off-screen context and reach the target only through a single BitBlt.
TEST(IconButtonDrawing, EveryPaintReachesTheTargetInOneCopy) {
    ButtonOnHost b("Copy", 100, 40);
    b.button->SetIcon(IDI_TEST_RED, 0, 32, 32);
    b.button->m_bMouseOver = TRUE;
    test::Canvas target(100, 40, kMarker);
    g_drawCalls.clear();
    {
        // The patches are undone at the end of this scope, before the results are checked.
        test::ImportPatch bitBlt("gdi32.dll", "BitBlt", reinterpret_cast<void*>(&RecordBitBlt));
        test::ImportPatch fillRect("user32.dll", "FillRect", reinterpret_cast<void*>(&RecordFillRect));
        test::ImportPatch lineTo("gdi32.dll", "LineTo", reinterpret_cast<void*>(&RecordLineTo));
        test::ImportPatch drawState("user32.dll", "DrawStateA", reinterpret_cast<void*>(&RecordDrawStateA));
        g_bitBlt = &bitBlt;
        g_fillRect = &fillRect;
        g_lineTo = &lineTo;
        g_drawState = &drawState;
        b.Paint(target, ODS_FOCUS);
    }
    std::vector<std::string> onTarget;
    size_t offscreen = 0;
    // Calls are split by DC: any DC other than the target's counts as off-screen.
    for (const auto& call : g_drawCalls) {
        if (call.second == target.dc())
            onTarget.push_back(call.first);
        else
            ++offscreen;
    }
    EXPECT_EQ(onTarget, std::vector<std::string>{"BitBlt"});
    EXPECT_GE(offscreen, 4u) << "fill, border lines, icon and caption went to the off-screen context";
    // The red icon arriving whole on the target shows that the single copy carried the drawing.
    EXPECT_EQ(target.BoundsOf(kRed).Width(), 32);
}

// The target's clip box (10, 5)-(50, 45) bounds what the memory DC copies back when it is
// destroyed. Drawing uses target coordinates, so (10, 5) in the memory DC lands on (10, 5) of the
// target.
TEST(MemoryDC, DrawsInTargetCoordinatesAndCopiesOnlyTheClipBox) {
    test::Canvas target(80, 60, kMarker);
    ::IntersectClipRect(target.dc(), 10, 5, 50, 45);
    {
        CDCHandle targetDC(target.dc());
        CMemoryDC dc(&targetDC);
        CBrush blue(kBlue);
        CRect all(0, 0, 80, 60);
        // The fill goes beyond the clip box; only the clipped part may reach the target.
        dc.FillRect(&all, &blue);
        ::SetPixelV(dc, 10, 5, kRed);
        ::SetPixelV(dc, 49, 44, kGreen);
        EXPECT_EQ(target.At(20, 20), kMarker) << "nothing reaches the target before the end";
    }
    ::SelectClipRgn(target.dc(), nullptr);
    EXPECT_EQ(target.At(10, 5), kRed);
    EXPECT_EQ(target.At(49, 44), kGreen);
    EXPECT_EQ(target.At(30, 30), kBlue);
    const CRect clip(10, 5, 50, 45);
    int wrong = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            wrong += clip.PtInRect(CPoint(x, y)) == (target.At(x, y) == kMarker);
    EXPECT_EQ(wrong, 0) << "exactly the clip box is copied";
}

TEST(IconButtonWindow, BecomesOwnerDrawnAndPaintsTheIconAtItsOwnSize) {
    for (DWORD type : {DWORD(BS_PUSHBUTTON), DWORD(BS_DEFPUSHBUTTON)}) {
        SCOPED_TRACE(type);
        ButtonOnHost b("Install", 120, 40, type);
        // Subclassing turns both push styles into owner-draw.
        EXPECT_EQ(::GetWindowLongA(b.hButton, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
        // Drawn through the parent's WM_DRAWITEM before SetIcon returns.
        b.button->SetIcon(IDI_TEST_GREEN20, 0, 20, 20);
        test::Canvas screen(120, 40, kMarker);
        // Reads what the window shows on screen through its own DC.
        HDC hdc = ::GetDC(b.hButton);
        ::BitBlt(screen.dc(), 0, 0, 120, 40, hdc, 0, 0, SRCCOPY);
        ::ReleaseDC(b.hButton, hdc);
        // A 20 x 20 icon aligned left with a caption starts at x = 3, with y = (40 - 20) / 2 = 10.
        EXPECT_EQ(screen.BoundsOf(kGreen), CRect(3, 10, 23, 30));
    }
}

// inside picks (50, 20) within the 100 x 40 button, otherwise (150, 20) to its right; flags
// becomes the move's wParam.
struct TrackingStep {
    bool inside;
    UINT flags;
};

// Only a flat button tracks the pointer. A move that arrives with the left button held never
// starts the hover look; leaving with it held ends the look but keeps the capture.
TEST(IconButtonTracking, PointerMovesTakeAndReleaseTheCapture) {
    struct Case {
        const char* name;
        BOOL flat;
        std::vector<TrackingStep> steps;
        bool captured;
        BOOL mouseOver;
    };
    // clang-format off
    const Case cases[] = {
        {"entering takes the capture", TRUE, {{true, 0}}, true, TRUE},
        {"moving inside keeps it", TRUE, {{true, 0}, {true, 0}}, true, TRUE},
        {"leaving releases it", TRUE, {{true, 0}, {false, 0}}, false, FALSE},
        {"arriving with the left button held starts nothing", TRUE, {{true, MK_LBUTTON}}, false, FALSE},
        {"dragging out ends the look but keeps the capture",
         TRUE, {{true, 0}, {false, MK_LBUTTON}}, true, FALSE},
        {"dragging back in while held starts nothing",
         TRUE, {{true, 0}, {false, MK_LBUTTON}, {true, MK_LBUTTON}}, true, FALSE},
        {"the 3-D look does not track", FALSE, {{true, 0}}, false, FALSE},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonOnHost b("Track", 100, 40);
        b.button->m_bFlat = c.flat;
        for (const TrackingStep& s : c.steps)
            ::SendMessageA(b.hButton, WM_MOUSEMOVE, s.flags,
                           s.inside ? MAKELPARAM(50, 20) : MAKELPARAM(150, 20));
        EXPECT_EQ(::GetCapture() == b.hButton, c.captured);
        EXPECT_EQ(b.button->m_bMouseOver, c.mouseOver);
    }
}

// GetUpdateRect with a null rectangle only reports whether the update region is non-empty. The
// tests validate the window first, so any region found afterwards comes from the button
// invalidating itself.
bool HasUpdateRegion(HWND h) {
    return ::GetUpdateRect(h, nullptr, FALSE) != FALSE;
}

TEST(IconButtonTracking, FocusLossEndsTheHoverLookAndKeepsTheCapture) {
    ButtonOnHost b("Focus", 100, 40);
    // A second focusable window to take the focus; it is destroyed together with the host.
    HWND other = ::CreateWindowExA(0, "BUTTON", "other", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 80, 60,
                                   20, b.host.m_hWnd, nullptr, nullptr, nullptr);
    ::SetFocus(b.hButton);
    ::SendMessageA(b.hButton, WM_MOUSEMOVE, 0, MAKELPARAM(50, 20));
    // Hovering must be in place before the focus leaves, or the check below proves nothing.
    ASSERT_TRUE(b.button->m_bMouseOver);
    ::ValidateRect(b.hButton, nullptr);
    ::SetFocus(other);
    EXPECT_FALSE(b.button->m_bMouseOver);
    EXPECT_EQ(::GetCapture(), b.hButton);
    EXPECT_TRUE(HasUpdateRegion(b.hButton)) << "repainted in the resting look";
}

// The hover look lasts while the button tracks the pointer through the capture. Lost any other way
// than to the button's own press, nothing would end it when the pointer leaves: it ends at once, and
// another window's capture is left to that window.
TEST(IconButtonTracking, CaptureLossEndsTheHoverLookAndLeavesTheNewCaptureAlone) {
    // lose changes the capture; mouseOver is the look expected afterwards; hostCaptures says
    // whether the host must then hold the capture.
    struct Case {
        const char* name;
        std::function<void(ButtonOnHost&)> lose;
        BOOL mouseOver;
        bool hostCaptures;
    };
    const Case cases[] = {
        {"taken by another window", [](ButtonOnHost& b) { ::SetCapture(b.host.m_hWnd); }, FALSE, true},
        {"released", [](ButtonOnHost&) { ::ReleaseCapture(); }, FALSE, false},
        {"taken again by the button's own press",
         [](ButtonOnHost& b) { ::SendMessageA(b.hButton, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 20)); },
         TRUE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonOnHost b("Capture", 100, 40);
        ::SendMessageA(b.hButton, WM_MOUSEMOVE, 0, MAKELPARAM(50, 20));
        ASSERT_EQ(::GetCapture(), b.hButton);
        ::ValidateRect(b.hButton, nullptr);
        c.lose(b);
        EXPECT_EQ(b.button->m_bMouseOver, c.mouseOver) << "the hover look after the capture changed";
        // The repaint is only checked when the look has ended.
        if (!c.mouseOver) {
            EXPECT_TRUE(HasUpdateRegion(b.hButton)) << "repainted in the resting look";
        }
        EXPECT_EQ(::GetCapture() == b.host.m_hWnd, c.hostCaptures) << "the new holder keeps the capture";
    }
}

// A button that cannot be used (its window disabled behind a prompt) takes neither the look nor the
// capture, and lets go of a capture it held once a move arrives: the clicks belong to the prompt.
TEST(IconButtonTracking, AButtonThatCannotBeUsedLetsThePointerGo) {
    // hoveredBefore says whether the button already held the capture from an earlier move.
    struct Case {
        const char* name;
        bool hoveredBefore;
    };
    const Case cases[] = {{"the pointer arrives", false}, {"the pointer was there already", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonOnHost b("Blocked", 100, 40);
        if (c.hoveredBefore) {
            ::SendMessageA(b.hButton, WM_MOUSEMOVE, 0, MAKELPARAM(50, 20));
            ASSERT_EQ(::GetCapture(), b.hButton);
        }
        // Disabling the host makes its child unusable, although the child's own window stays
        // enabled.
        b.host.EnableWindow(FALSE);
        ::SendMessageA(b.hButton, WM_MOUSEMOVE, 0, MAKELPARAM(51, 21));
        EXPECT_FALSE(b.button->m_bMouseOver) << "no hover look on a button that cannot be used";
        EXPECT_NE(::GetCapture(), b.hButton) << "the capture would take the prompt's clicks";
        // Re-enabled so the next case and the destructor start with a usable host.
        b.host.EnableWindow(TRUE);
    }
}

// Where the moves outside do not arrive (the pointer left every window of the program), the leave that
// the button asked for ends the look and the capture; told while the pointer is still on the button,
// it changes nothing.
TEST(IconButtonTracking, AToldLeaveEndsTheLookOnlyWithThePointerGone) {
    // pointerOnButton decides where the real cursor is placed before the leave is sent.
    struct Case {
        const char* name;
        bool pointerOnButton;
        BOOL mouseOver;
        bool captured;
    };
    const Case cases[] = {
        {"the pointer gone", false, FALSE, false},
        {"the pointer still on the button", true, TRUE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonOnHost b("Leave", 100, 40);
        ::SendMessageA(b.hButton, WM_MOUSEMOVE, 0, MAKELPARAM(50, 20));
        ASSERT_EQ(::GetCapture(), b.hButton);
        // Client coordinates are converted to screen; (-300, -300) lies left of and above the
        // button.
        POINT point = c.pointerOnButton ? POINT{50, 20} : POINT{-300, -300};
        ::ClientToScreen(b.hButton, &point);
        ::SetCursorPos(point.x, point.y);
        ::SendMessageA(b.hButton, WM_MOUSELEAVE, 0, 0);
        EXPECT_EQ(b.button->m_bMouseOver, c.mouseOver);
        EXPECT_EQ(::GetCapture() == b.hButton, c.captured);
    }
    ::SetCursorPos(0, 0);
}

// In a dialog the button answers the keyboard as a push button: the dialog manager may make it the
// default (BM_SETSTYLE), after which it asks for Enter; it stays owner-drawn and shows a black frame.
TEST(IconButtonKeyboard, AnswersAsAPushButtonAndShowsTheDefault) {
    ButtonOnHost b("Knop", 100, 40);
    // Not yet the default, so the dialog manager sees an ordinary push button.
    EXPECT_EQ(::SendMessageA(b.hButton, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);

    ::SendMessageA(b.hButton, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(::SendMessageA(b.hButton, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(b.button->GetStyle() & BS_TYPEMASK, DWORD(BS_OWNERDRAW)) << "still owner-drawn";
    EXPECT_TRUE(HasUpdateRegion(b.hButton)) << "repainted with the default look";
    {
        test::Canvas canvas(100, 40, kMarker);
        b.Paint(canvas, 0);
        // Corners and edge midpoints are black with state 0, so the frame comes from the default
        // style, not from focus.
        for (const POINT& p :
             {POINT{0, 0}, POINT{99, 0}, POINT{0, 39}, POINT{99, 39}, POINT{50, 0}, POINT{0, 20}})
            EXPECT_EQ(canvas.At(p.x, p.y), RGB(0, 0, 0)) << "the default frame at " << p.x << "," << p.y;
        EXPECT_EQ(canvas.At(1, 1), ::GetSysColor(COLOR_BTNFACE)) << "the face inside the frame";
    }

    ::SendMessageA(b.hButton, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_EQ(::SendMessageA(b.hButton, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    EXPECT_EQ(b.button->GetStyle() & BS_TYPEMASK, DWORD(BS_OWNERDRAW));
    test::Canvas canvas(100, 40, kMarker);
    b.Paint(canvas, 0);
    EXPECT_EQ(canvas.At(0, 0), ::GetSysColor(COLOR_BTNFACE)) << "no frame once the default moved on";
}

// The last cursor handed to DestroyCursor, and every icon handle handed to DestroyIcon, in order.
HCURSOR g_destroyedCursor = nullptr;
std::vector<HICON> g_destroyedIcons;
test::ImportPatch* g_destroyIconPatch = nullptr;
test::ImportPatch* g_destroyCursorPatch = nullptr;

// Logs the handle and forwards it to the original, so the handle really is destroyed and
// GetIconInfo fails on it afterwards.
BOOL WINAPI RecordDestroyIcon(HICON h) {
    g_destroyedIcons.push_back(h);
    return g_destroyIconPatch->original<decltype(&::DestroyIcon)>()(h);
}
BOOL WINAPI RecordDestroyCursor(HCURSOR h) {
    g_destroyedCursor = h;
    return g_destroyCursorPatch->original<decltype(&::DestroyCursor)>()(h);
}

// A cursor of the test's own, which the button may destroy.
HCURSOR HandCursorCopy() {
    // CopyIcon makes a cursor that belongs to the test, so the button may destroy it without
    // touching the shared one.
    return reinterpret_cast<HCURSOR>(
        ::CopyIcon(reinterpret_cast<HICON>(::LoadCursorA(nullptr, MAKEINTRESOURCEA(32649))))); // IDC_HAND
}

// Assistive technology reads the button as a push button named by its caption without the '&' marks
// (a doubled one stands for itself), whatever the owner-drawn style makes of it.
TEST(IconButtonAccessibility, NamedByItsCaptionAsAPushButton) {
    struct Case {
        const char* caption;
        const char* name;
    };
    // A trailing '&' is dropped, "&&" stands for a single '&', and an empty caption gives an empty
    // name.
    const Case cases[] = {
        {"Marlo Desktop Installeren", "Marlo Desktop Installeren"},
        {"&Ja", "Ja"},
        {"Dit && dat", "Dit & dat"},
        {"Einde&", "Einde"},
        {"", ""},
    };
    for (const Case& c : cases) {
        ButtonOnHost b(c.caption);
        // Reads through the accessibility interface: got is the result of the read, followed by
        // the name, role, default action and state.
        const test::Seen seen = test::Read(b.hButton);
        EXPECT_EQ(seen.got, S_OK) << c.caption;
        EXPECT_EQ(seen.name, c.name) << c.caption;
        EXPECT_EQ(seen.role, ROLE_SYSTEM_PUSHBUTTON) << c.caption;
        EXPECT_EQ(seen.action, "Drukken") << c.caption;
    }
}

TEST(IconButtonAccessibility, StateFollowsTheButton) {
    // has lists bits that must all be set; lacks lists bits that must all be clear.
    struct Case {
        const char* name;
        std::function<void(ButtonOnHost&)> act;
        LONG has;
        LONG lacks;
    };
    const Case cases[] = {
        {"at rest", [](ButtonOnHost&) {}, STATE_SYSTEM_FOCUSABLE,
         STATE_SYSTEM_PRESSED | STATE_SYSTEM_HOTTRACKED | STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_FOCUSED |
             STATE_SYSTEM_DEFAULT},
        {"focused", [](ButtonOnHost& b) { ::SetFocus(b.hButton); }, STATE_SYSTEM_FOCUSED, 0},
        {"pressed", [](ButtonOnHost& b) { ::SendMessageA(b.hButton, BM_SETSTATE, TRUE, 0); },
         STATE_SYSTEM_PRESSED, 0},
        {"under the pointer",
         [](ButtonOnHost& b) { ::SendMessageA(b.hButton, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)); },
         STATE_SYSTEM_HOTTRACKED, 0},
        {"disabled", [](ButtonOnHost& b) { ::EnableWindow(b.hButton, FALSE); }, STATE_SYSTEM_UNAVAILABLE, 0},
        {"made the default button",
         [](ButtonOnHost& b) { ::SendMessageA(b.hButton, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE); },
         STATE_SYSTEM_DEFAULT, 0},
        {"on a disabled window", [](ButtonOnHost& b) { b.host.EnableWindow(FALSE); },
         STATE_SYSTEM_UNAVAILABLE, 0},
    };
    for (const Case& c : cases) {
        ButtonOnHost b("Knop");
        // Each action runs on a fresh button before the state is read. In the disabled-host case
        // the button is reported unavailable although its own window is enabled.
        c.act(b);
        const LONG state = test::Read(b.hButton).state;
        EXPECT_EQ(state & c.has, c.has) << c.name << " " << std::hex << state;
        EXPECT_EQ(state & c.lacks, 0) << c.name << " " << std::hex << state;
    }
}

// Patches installed for the whole test, so every DestroyIcon and DestroyCursor call is seen.
TEST(IconButtonLifetime, DestructorReleasesEachIconOnceAndTheCursor) {
    test::ImportPatch destroyIcon("user32.dll", "DestroyIcon", reinterpret_cast<void*>(&RecordDestroyIcon));
    test::ImportPatch destroyCursor("user32.dll", "DestroyCursor",
                                    reinterpret_cast<void*>(&RecordDestroyCursor));
    g_destroyIconPatch = &destroyIcon;
    g_destroyCursorPatch = &destroyCursor;
    struct Case {
        const char* name;
        // normal is SetIcon's second argument; 0 makes the first icon serve both states, so it is
        // released only once.
        UINT normal;
        size_t released;
    } cases[] = {{"one icon for both states is released once", 0, 1},
                 {"two icons, each once", IDI_TEST_BLUE, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_destroyedIcons.clear();
        g_destroyedCursor = nullptr;
        // The cursor is handed to the button below, and its destructor must destroy it.
        HCURSOR cursor = HandCursorCopy();
        {
            ButtonOnHost b("Own");
            b.button->SetIcon(IDI_TEST_RED, c.normal, 32, 32);
            b.button->m_hButtonCursor = cursor;
            // Nothing is released while the button lives.
            ASSERT_TRUE(g_destroyedIcons.empty());
        }
        ASSERT_EQ(g_destroyedIcons.size(), c.released);
        if (c.released == 2) {
            EXPECT_NE(g_destroyedIcons[0], g_destroyedIcons[1]);
        }
        for (HICON h : g_destroyedIcons) {
            ICONINFO info{};
            // GetIconInfo fails on a handle that has been destroyed.
            EXPECT_FALSE(::GetIconInfo(h, &info)) << "the handle is gone";
        }
        EXPECT_EQ(g_destroyedCursor, cursor);
    }
    g_destroyedIcons.clear();
    {
        ButtonOnHost b("Twice");
        b.button->SetIcon(IDI_TEST_RED, IDI_TEST_BLUE, 32, 32);
        // The second SetIcon releases the two icons from the first; the destructor then releases
        // the one from the second, making 3.
        b.button->SetIcon(IDI_TEST_RED, 0, 32, 32);
        EXPECT_EQ(g_destroyedIcons.size(), 2u) << "a second SetIcon releases the icons of the first";
    }
    EXPECT_EQ(g_destroyedIcons.size(), 3u);
    // The pointers are cleared before the patches themselves go at the end of the test.
    g_destroyIconPatch = g_destroyCursorPatch = nullptr;
}

TEST(IconButtonWindow, OwnCursorIsShownOverTheButton) {
    ButtonOnHost b("Cursor");
    // Low word HTCLIENT and high word the mouse message, as the system fills WM_SETCURSOR's
    // lParam.
    const LPARAM hit = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    HCURSOR arrow = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    ::SetCursor(nullptr);
    ::SendMessageA(b.hButton, WM_SETCURSOR, WPARAM(b.hButton), hit);
    EXPECT_EQ(::GetCursor(), arrow) << "without a cursor of its own the control's processing decides";

    HCURSOR hand = HandCursorCopy();
    b.button->m_hButtonCursor = hand;
    // With a cursor of its own, the button sets it and reports the message as handled; the handle
    // now belongs to the button, which destroys it.
    EXPECT_EQ(::SendMessageA(b.hButton, WM_SETCURSOR, WPARAM(b.hButton), hit), TRUE);
    EXPECT_EQ(::GetCursor(), hand);
}

} // namespace
