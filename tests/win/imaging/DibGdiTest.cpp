// CDib with real GDI: conversion from bitmaps and resources, the palette, and drawing into a memory DC.
#include "tests/win/imaging/DibTestSupport.h"

#include "res/resource.h"

#include <gtest/gtest.h>

using namespace dibtest;

namespace {

// The screen's context, as LoadFromResource uses it.
class CScreenDC : public CClientDC {
public:
    // Builds a client DC on the desktop window, so conversions in these tests run against the same
    // kind of device context the screen gives.
    CScreenDC() : CClientDC(dibtest::DesktopWindow()) {}
};

// With a count of 0 and no buffer, GetPaletteEntries returns the number of entries the palette
// holds rather than copying any.
int PaletteSize(CPalette* pPalette) {
    return ::GetPaletteEntries(static_cast<HPALETTE>(pPalette->m_hObject), 0, 0, nullptr);
}

// Fills a CDib from a pattern bitmap of the given depth.
void MakeFromPattern(CDib& dib, int nBits, int nWidth, int nHeight) {
    CBitmap bitmap;
    // Attach hands the GDI bitmap to the CBitmap, which deletes it when this function returns, so
    // the later tests also show the CDib keeps its own copy of the pixels.
    bitmap.Attach(MakePatternBitmap(nBits, nWidth, nHeight));
    CScreenDC dc;
    ASSERT_TRUE(dib.CreateFromBitmap(&dc, &bitmap));
}

// 440 is a multiple of 4, so each 8-bit row needs no padding and the pixels take 440 × 440 =
// 193600 bytes; the header block is the 40-byte header plus 256 four-byte table entries.
TEST(DibResource, Bitmap140IsThe440By440EightBitBackground) {
    CDib dib;
    ASSERT_TRUE(dib.LoadFromResource(MAKEINTRESOURCEA(IDB_BACKGROUND)));
    EXPECT_EQ(dib.GetWidth(), 440);
    EXPECT_EQ(dib.GetHeight(), 440);
    EXPECT_EQ(dib.GetBitCount(), 8);
    EXPECT_EQ(dib.GetColorTableEntries(), 256);
    EXPECT_EQ(dib.GetNumColors(), 256u);
    EXPECT_EQ(dib.GetBitmapInfo()->bmiHeader.biSizeImage, 193600u);
    EXPECT_EQ(BlockSize(dib.GetBits()), 193600u);
    EXPECT_EQ(BlockSize(dib.GetBitmapInfo()), 40u + 1024u);
    ASSERT_NE(dib.m_pPalette, nullptr);
    EXPECT_EQ(PaletteSize(dib.m_pPalette), 256);
    EXPECT_FALSE(dib.m_bFromFile);
    // The colour table starts immediately after the 40-byte BITMAPINFOHEADER in the same block.
    EXPECT_EQ(static_cast<void*>(dib.GetColorTable()), reinterpret_cast<BYTE*>(dib.GetBitmapInfo()) + 40);
}

// The pointers are kept so the test can check that a failed load replaces nothing, and that the
// picture still draws the same.
TEST(DibResource, AMissingResourceKeepsThePictureDrawing) {
    CDib dib;
    ASSERT_TRUE(dib.LoadFromResource(MAKEINTRESOURCEA(IDB_BACKGROUND)));
    CPixelTarget before(440, 440);
    dib.Draw(before.DC(), 0, 0);
    BITMAPINFO* pBMI = dib.GetBitmapInfo();
    BYTE* pBits = dib.GetBits();
    CDibPalette* pPalette = dib.m_pPalette;

    EXPECT_FALSE(dib.LoadFromResource(MAKEINTRESOURCEA(9999)));
    EXPECT_EQ(dib.GetBitmapInfo(), pBMI);
    EXPECT_EQ(dib.GetBits(), pBits);
    EXPECT_EQ(dib.m_pPalette, pPalette);
    CPixelTarget after(440, 440);
    dib.Draw(after.DC(), 0, 0);
    // Every 7th row and 11th column are sampled, which covers the whole picture without reading
    // all 193600 pixels.
    for (int y = 0; y < 440; y += 7) {
        for (int x = 0; x < 440; x += 11)
            ASSERT_EQ(after.At(x, y), before.At(x, y)) << x << "," << y;
    }
}

TEST(DibConvert, EveryBitmapDepthGivesItsBitCountTableAndBlocks) {
    struct Case {
        int nBits, nWidth, nHeight;
        WORD wBitCount;
        WORD wEntries;
        size_t nPixelBlock, nHeaderBlock;
        DWORD dwSizeImage;
        int nPaletteSize; // 0: no palette
    };
    // Worked rows: 1-bit, 33 wide is 5 bytes padded to 8, × 10 rows = 80; 4-bit is 17 bytes padded
    // to 20, giving 200. The pixel block can be larger than biSizeImage (360 against 80). The 16-
    // and 32-bit bitmaps come out as 24-bit with no table: 30 bytes padded to 32, × 10 = 320. The
    // 3 × 2 case is 9 bytes padded to 12, × 2 = 24. The header blocks are 40 plus 4 bytes per
    // table entry.
    const Case cases[] = {
        {1, 33, 10, 1, 2, 360, 48, 80, 2},
        {4, 33, 10, 4, 16, 360, 104, 200, 16},
        {8, 165, 45, 8, 256, 7560, 1064, 7560, 256},
        {16, 10, 10, 24, 0, 320, 40, 320, 0},
        {24, 10, 10, 24, 0, 320, 40, 320, 0},
        {32, 10, 10, 24, 0, 320, 40, 320, 0},
        {24, 3, 2, 24, 0, 24, 40, 24, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nBits) + "-bit " + std::to_string(c.nWidth) + "x" +
                     std::to_string(c.nHeight));
        CDib dib;
        MakeFromPattern(dib, c.nBits, c.nWidth, c.nHeight);
        EXPECT_EQ(dib.GetBitCount(), c.wBitCount);
        EXPECT_EQ(dib.GetColorTableEntries(), c.wEntries);
        EXPECT_EQ(BlockSize(dib.GetBits()), c.nPixelBlock);
        EXPECT_EQ(BlockSize(dib.GetBitmapInfo()), c.nHeaderBlock);
        const BITMAPINFOHEADER& bih = dib.GetBitmapInfo()->bmiHeader;
        EXPECT_EQ(bih.biSize, 40u);
        EXPECT_EQ(bih.biWidth, c.nWidth);
        EXPECT_EQ(bih.biHeight, c.nHeight);
        EXPECT_EQ(bih.biPlanes, 1);
        EXPECT_EQ(bih.biCompression, DWORD(BI_RGB));
        EXPECT_EQ(bih.biSizeImage, c.dwSizeImage);
        EXPECT_EQ(bih.biClrUsed, 0u);
        EXPECT_FALSE(dib.m_bFromFile);
        // Only pictures with a colour table get a palette; for the 24-bit results MakePalette
        // fails and leaves the palette pointer null.
        if (c.nPaletteSize) {
            ASSERT_NE(dib.m_pPalette, nullptr);
            EXPECT_EQ(PaletteSize(dib.m_pPalette), c.nPaletteSize);
        } else {
            EXPECT_EQ(dib.m_pPalette, nullptr);
            EXPECT_FALSE(dib.MakePalette());
            EXPECT_EQ(dib.m_pPalette, nullptr);
        }
        // The rows hold the bitmap's pixels at the picture's own aligned row length.
        for (int y = 0; y < c.nHeight; ++y) {
            for (int x = 0; x < c.nWidth; ++x)
                ASSERT_EQ(DibPixel(dib, x, y), PatternColour(c.nBits, x, y)) << x << "," << y;
        }
    }
}

// Entry 5 is overwritten after conversion, so its new colour can only reach the palette through
// MakePalette.
TEST(DibConvert, PaletteEntriesAreRedGreenBlueFromTheBlueGreenRedTable) {
    CDib dib;
    MakeFromPattern(dib, 8, 4, 4);
    RGBQUAD* pTable = dib.GetColorTable();
    // The reserved byte 0x77 is set to show that it does not leak into peFlags, which stays 0.
    pTable[5] = RGBQUAD{0x10, 0x20, 0x30, 0x77}; // blue, green, red, reserved
    ASSERT_TRUE(dib.MakePalette());
    PALETTEENTRY entries[256];
    ASSERT_EQ(::GetPaletteEntries(static_cast<HPALETTE>(dib.m_pPalette->m_hObject), 0, 256, entries), 256u);
    EXPECT_EQ(entries[5].peRed, 0x30);
    EXPECT_EQ(entries[5].peGreen, 0x20);
    EXPECT_EQ(entries[5].peBlue, 0x10);
    EXPECT_EQ(entries[5].peFlags, 0);
    // Every other entry must still match the pattern's table, so MakePalette rebuilds the whole
    // table, not just the changed entry.
    for (int i = 0; i < 256; ++i) {
        if (i == 5)
            continue;
        const Rgb c = TableColour(i);
        ASSERT_EQ((Rgb{entries[i].peRed, entries[i].peGreen, entries[i].peBlue}), c) << "entry " << i;
    }
}

// GetNumColors reports biClrUsed as it stands, or 2 to the bit count when it is 0. The palette,
// however, is capped at the table's size: with 8 bits, biClrUsed 300 gives GetNumColors 300 but a
// 256-entry palette, while 16 gives 16.
TEST(DibConvert, ColourCountDecidesThePaletteSizeWithinTheTable) {
    struct Case {
        int nBits;
        DWORD dwClrUsed;
        int nPaletteSize;
    };
    // A header block made from a bitmap holds exactly the entries its bit count implies.
    const Case cases[] = {{8, 16, 16}, {8, 0, 256}, {8, 300, 256}, {8, 0x12341234, 256},
                          {1, 0, 2},   {1, 200, 2}, {4, 0, 16},    {4, 17, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nBits) + " bits, biClrUsed " + std::to_string(c.dwClrUsed));
        CDib dib;
        MakeFromPattern(dib, c.nBits, 4, 4);
        // biClrUsed is changed after conversion, so the table stays at the size the bit count gave
        // it.
        dib.GetBitmapInfo()->bmiHeader.biClrUsed = c.dwClrUsed;
        EXPECT_EQ(dib.GetNumColors(), c.dwClrUsed ? c.dwClrUsed : DWORD(1) << c.nBits);
        ASSERT_TRUE(dib.MakePalette());
        EXPECT_EQ(PaletteSize(dib.m_pPalette), c.nPaletteSize);
    }
}

// Conversion releases the old picture before it fails, but the palette object from the earlier
// conversion survives untouched.
TEST(DibConvert, AFailedConversionEmptiesThePictureButKeepsThePalette) {
    CDib dib;
    MakeFromPattern(dib, 8, 4, 4);
    CDibPalette* pPalette = dib.m_pPalette;
    ASSERT_NE(pPalette, nullptr);

    CBitmap notABitmap; // no handle: GetDIBits copies nothing
    CScreenDC dc;
    EXPECT_FALSE(dib.CreateFromBitmap(&dc, &notABitmap));
    EXPECT_EQ(dib.GetBitmapInfo(), nullptr);
    EXPECT_EQ(dib.GetBits(), nullptr);
    EXPECT_EQ(dib.GetColorTable(), nullptr);
    EXPECT_EQ(dib.m_pPalette, pPalette);
    EXPECT_FALSE(dib.m_bFromFile);

    // Without a picture nothing is drawn, though the surviving palette is still selected and realised.
    CPixelTarget target(8, 8);
    dib.Stretch(target.DC(), 0, 0, 8, 8);
    const CRect rect(0, 0, 8, 8);
    EXPECT_EQ(dib.Paint(target.DC(), &rect, &rect), 0);
    EXPECT_EQ(target.At(0, 0), target.Fill());
    EXPECT_EQ(target.At(7, 7), target.Fill());
    // Stretch sets COLORONCOLOR on the DC even though there are no pixels to draw.
    EXPECT_EQ(::GetStretchBltMode(target.DC()->GetSafeHdc()), COLORONCOLOR);
}

// Every operation has to tolerate a CDib that was never filled: each query gives null, building a
// palette or aligning rows fails, and drawing changes nothing.
TEST(DibConvert, EmptyCDibHasNoTableNoBitsAndNoPalette) {
    CDib dib;
    EXPECT_EQ(dib.GetBitmapInfo(), nullptr);
    EXPECT_EQ(dib.GetColorTable(), nullptr);
    EXPECT_EQ(dib.GetBits(), nullptr);
    EXPECT_EQ(dib.m_pPalette, nullptr);
    EXPECT_FALSE(dib.m_bFromFile);
    EXPECT_FALSE(dib.MakePalette());
    EXPECT_FALSE(dib.AlignRows());
    CPixelTarget target(4, 4);
    const CRect rect(0, 0, 4, 4);
    EXPECT_EQ(dib.Paint(target.DC(), &rect, &rect), 0);
    dib.Stretch(target.DC(), 0, 0, 4, 4);
    dib.Draw(target.DC(), 0, 0);
    EXPECT_EQ(target.At(0, 0), target.Fill());
}

// A 24-bit picture 120 wide and 440 high whose every pixel tells its own place.
class DibPaint : public ::testing::Test {
protected:
    // 24-bit rows 120 wide are 360 bytes, already a multiple of 4, and the pattern lets every
    // drawn pixel be traced back to its source position.
    void SetUp() override { MakeFromPattern(m_dib, 24, 120, 440); }
    CDib m_dib;
};

// Paint takes the source rectangle's bottom as the picture's bottom-up origin. With src bottom 440
// the origin is y 0, so the 100 copied rows are top-down rows 340 to 439.
TEST_F(DibPaint, SourceRectangleBottomEdgeIsTheSourceOrigin) {
    struct Case {
        const char* name;
        CRect dest, src;
        int srcX, srcTopY; // picture pixel (top-down) that lands at dest's top-left corner
    };
    const Case cases[] = {
        // Origin y 0: the bottom 100 rows of the picture.
        {"whole picture as source", CRect(0, 0, 100, 100), CRect(0, 0, 440, 440), 0, 340},
        // Origin y 340: rows 0 to 99.
        {"top-left 100 x 100", CRect(0, 0, 100, 100), CRect(0, 0, 100, 100), 0, 0},
        // Origin x 10, y 320.
        {"offset source", CRect(0, 0, 100, 100), CRect(10, 20, 110, 120), 10, 20},
        {"offset destination", CRect(7, 3, 107, 103), CRect(10, 20, 110, 120), 10, 20},
        // The copy is as large as the destination: 50 x 30 from origin y 320 reaches up to row 90.
        {"destination smaller than source", CRect(5, 5, 55, 35), CRect(10, 20, 110, 120), 10, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPixelTarget target(130, 130);
        // Paint returns a positive count when it copied scan lines; 0 means nothing was drawn.
        EXPECT_GT(m_dib.Paint(target.DC(), &c.dest, &c.src), 0);
        for (int dy = 0; dy < c.dest.Height(); dy += 9) {
            for (int dx = 0; dx < c.dest.Width(); dx += 7) {
                ASSERT_EQ(target.At(c.dest.left + dx, c.dest.top + dy),
                          PatternColour(24, c.srcX + dx, c.srcTopY + dy))
                    << "destination offset " << dx << "," << dy;
            }
        }
        // The bottom-right destination pixel is checked exactly, and the pixels just past the
        // right and bottom edges must keep the fill, so the copy is exactly the destination's
        // size.
        const int right = c.dest.right, bottom = c.dest.bottom;
        EXPECT_EQ(target.At(right - 1, bottom - 1),
                  PatternColour(24, c.srcX + c.dest.Width() - 1, c.srcTopY + c.dest.Height() - 1));
        EXPECT_EQ(target.At(right, c.dest.top), target.Fill());
        EXPECT_EQ(target.At(c.dest.left, bottom), target.Fill());
    }
}

// A 5 × 3 picture stretched to 10 × 6 repeats each source pixel twice in each direction, so target
// offset (x, y) shows pattern pixel (x / 2, y / 2).
TEST(DibDraw, DrawPutsThePictureAtNaturalSizeAndStretchScalesIt) {
    CDib dib;
    MakeFromPattern(dib, 8, 5, 3);
    CPixelTarget target(40, 40);
    dib.Draw(target.DC(), 10, 20);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(target.At(10 + x, 20 + y), PatternColour(8, x, y)) << x << "," << y;
    }
    // The four pixels just outside the drawn area stay filled, so Draw uses exactly the picture's
    // own width and height.
    EXPECT_EQ(target.At(9, 20), target.Fill());
    EXPECT_EQ(target.At(15, 20), target.Fill());
    EXPECT_EQ(target.At(10, 19), target.Fill());
    EXPECT_EQ(target.At(10, 23), target.Fill());

    CPixelTarget doubled(40, 40);
    dib.Stretch(doubled.DC(), 1, 2, 10, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(doubled.At(1 + x, 2 + y), PatternColour(8, x / 2, y / 2)) << x << "," << y;
    }
    EXPECT_EQ(doubled.At(11, 2), doubled.Fill());
    EXPECT_EQ(doubled.At(1, 8), doubled.Fill());
    EXPECT_EQ(::GetStretchBltMode(doubled.DC()->GetSafeHdc()), COLORONCOLOR);
}

// Whatever palette Draw or Paint selects into the DC, the one that was there before must be back
// in place when they return.
TEST(DibDraw, DrawingLeavesThePreviousPaletteSelected) {
    CDib dib;
    MakeFromPattern(dib, 8, 4, 4);
    CPixelTarget target(8, 8);
    HDC hdc = target.DC()->GetSafeHdc();
    HPALETTE hBefore = static_cast<HPALETTE>(::GetCurrentObject(hdc, OBJ_PAL));
    dib.Draw(target.DC(), 0, 0);
    EXPECT_EQ(::GetCurrentObject(hdc, OBJ_PAL), hBefore);
    const CRect rect(0, 0, 4, 4);
    dib.Paint(target.DC(), &rect, &rect);
    EXPECT_EQ(::GetCurrentObject(hdc, OBJ_PAL), hBefore);
}

// Draw, Load and Save reach Stretch, Read and Write through virtual calls, as the recorded call
// order shows. Draw passes its position and the picture's own 6 × 4 size to Stretch.
TEST(DibDraw, DerivedOperationsAreCalledThroughTheVirtualTable) {
    class CRecordingDib : public CDib {
    public:
        void Stretch(CDC*, int x, int y, int cx, int cy) override {
            m_calls += "Stretch(" + Args(x, y, cx, cy) + ")";
        }
        BOOL Read(CFile*) override {
            m_calls += "Read";
            return TRUE;
        }
        BOOL Write(CFile*) override {
            m_calls += "Write";
            return TRUE;
        }
        static std::string Args(int a, int b, int c, int d) {
            return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
                   std::to_string(d);
        }
        std::string m_calls;
    };
    CTempFolder folder;
    // A file has to exist for Load; its three bytes are ignored, because the overridden Read
    // returns TRUE without reading them.
    WriteBytes(folder.Path("any.bmp"), Bytes{1, 2, 3});
    CRecordingDib dib;
    MakeFromPattern(dib, 24, 6, 4);
    CPixelTarget target(8, 8);
    dib.Draw(target.DC(), 1, 2);
    EXPECT_TRUE(dib.Load(folder.Path("any.bmp").c_str()));
    EXPECT_TRUE(dib.Save(folder.Path("out.bmp").c_str()));
    EXPECT_EQ(dib.m_calls, "Stretch(1,2,6,4)ReadWrite");
}

} // namespace
