// CDib reading and writing BMP files through CFile, including files made to break the reader.
#include "tests/win/imaging/DibTestSupport.h"

#include "res/resource.h"
#include "tests/host/imaging/BmpTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace dibtest;
using namespace bmptest;

namespace {

// Turns a pattern made as a device-dependent bitmap into a CDib through a client DC of the desktop
// window. CBitmap owns the made bitmap and deletes it on return. An ASSERT here leaves only this
// helper, so callers that go on use whatever the CDib then holds.
void MakeFromPattern(CDib& dib, int nBits, int nWidth, int nHeight) {
    CBitmap bitmap;
    bitmap.Attach(MakePatternBitmap(nBits, nWidth, nHeight));
    CClientDC dc(dibtest::DesktopWindow());
    ASSERT_TRUE(dib.CreateFromBitmap(&dc, &bitmap));
}

// With a null buffer, GetPaletteEntries returns the number of entries the palette has.
int PaletteSize(CPalette* pPalette) {
    return ::GetPaletteEntries(static_cast<HPALETTE>(pPalette->m_hObject), 0, 0, nullptr);
}

// Each test gets its own temporary folder, so files of the same name in different tests do not
// meet.
class DibFile : public ::testing::Test {
public:
    std::string Path(const std::string& name) const { return m_folder.Path(name); }
    // Writes the bytes and returns the path, so a test can hand the result straight to Load.
    std::string Put(const std::string& name, const Bytes& bytes) {
        WriteBytes(Path(name), bytes);
        return Path(name);
    }

private:
    CTempFolder m_folder;
};

// The expected numbers follow from the BMP layout: a 14-byte file header, a 40-byte info header, 4
// bytes per table entry, and rows rounded up to 4 bytes. For 8 bits at 165 x 45: offset 14 + 40 +
// 256 * 4 = 1078, row 165 rounded to 168, size 1078 + 168 * 45 = 8638. For 24 bits at 10 x 10:
// rows of 30 rounded to 32, size 54 + 320 = 374.
TEST_F(DibFile, WrittenFilesHaveTheSizesAndFieldsOfTheirPictures) {
    struct Case {
        const char* name;
        std::function<void(CDib&)> fill;
        DWORD dwOffBits, dwRowBytes, dwFileSize;
    };
    // The lambdas sit in a const array, so the fixture is reached through a captured pointer to
    // call Put.
    DibFile* self = this;
    const Case cases[] = {
        {"bitmap 140", [](CDib& d) { ASSERT_TRUE(d.LoadFromResource(MAKEINTRESOURCEA(IDB_BACKGROUND))); },
         1078, 440, 194678},
        {"8-bit 165 x 45 read from a file",
         [self](CDib& d) {
             ASSERT_TRUE(d.Load(self->Put("in.bmp", MakeBmpFile(Picture{165, 45, 8})).c_str()));
         },
         1078, 168, 8638},
        {"8-bit 165 x 45 from a bitmap", [](CDib& d) { MakeFromPattern(d, 8, 165, 45); }, 1078, 168, 8638},
        {"24-bit 10 x 10", [](CDib& d) { MakeFromPattern(d, 24, 10, 10); }, 54, 32, 374},
        {"1-bit 33 x 10", [](CDib& d) { MakeFromPattern(d, 1, 33, 10); }, 62, 8, 142},
        {"4-bit 3 x 5", [](CDib& d) { MakeFromPattern(d, 4, 3, 5); }, 118, 4, 138},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDib dib;
        c.fill(dib);
        ASSERT_NE(dib.GetBits(), nullptr);
        // Copies taken before saving, so any change Save makes to the held header, table or rows
        // shows. The row copy takes row bytes x height, so the held rows are expected to be at
        // word spacing already.
        const BITMAPINFOHEADER held = dib.GetBitmapInfo()->bmiHeader;
        const WORD wEntries = dib.GetColorTableEntries();
        const Bytes heldTable(reinterpret_cast<BYTE*>(dib.GetColorTable()),
                              reinterpret_cast<BYTE*>(dib.GetColorTable()) + 4 * wEntries);
        const Bytes heldRows(dib.GetBits(), dib.GetBits() + c.dwRowBytes * held.biHeight);

        ASSERT_TRUE(dib.Save(Path("out.bmp").c_str()));
        const Bytes f = ReadBytes(Path("out.bmp"));
        ASSERT_EQ(f.size(), c.dwFileSize);
        // 0x4D42 is "BM" read as a little-endian word.
        EXPECT_EQ(LE16(f, kAtType), 0x4D42);
        EXPECT_EQ(LE32(f, kAtSize), c.dwFileSize);
        EXPECT_EQ(LE32(f, kAtReserved1), 0u);
        EXPECT_EQ(LE32(f, kAtOffBits), c.dwOffBits);
        EXPECT_EQ(LE32(f, kAtInfoSize), 40u);
        EXPECT_EQ(int32_t(LE32(f, kAtWidth)), held.biWidth);
        EXPECT_EQ(int32_t(LE32(f, kAtHeight)), held.biHeight);
        EXPECT_EQ(LE16(f, kAtBitCount), held.biBitCount);
        // A zero image size is written; the held header also keeps zero.
        EXPECT_EQ(LE32(f, kAtSizeImage), 0u);
        EXPECT_EQ(LE32(f, kAtClrUsed), held.biClrUsed);
        EXPECT_EQ(dib.GetBitmapInfo()->bmiHeader.biSizeImage, 0u);
        // The colour table starts right after the two headers, at 14 + 40 = 54.
        EXPECT_TRUE(std::equal(heldTable.begin(), heldTable.end(), f.begin() + 54));
        // The rows go out exactly as held: none is moved, whatever the picture came from.
        EXPECT_TRUE(std::equal(heldRows.begin(), heldRows.end(), f.begin() + c.dwOffBits));
        EXPECT_TRUE(std::equal(heldRows.begin(), heldRows.end(), dib.GetBits()));

        // Written twice, the file is the same.
        ASSERT_TRUE(dib.Save(Path("again.bmp").c_str()));
        // Writing twice must give identical bytes: nothing the first write does changes what the
        // second writes.
        EXPECT_EQ(ReadBytes(Path("again.bmp")), f);
    }
}

TEST_F(DibFile, APictureFromABitmapReadsBackWithTheSamePixels) {
    // A width of 33 makes every depth pad its rows; 1 bit needs 5 bytes, written as 8.
    for (int nBits : {1, 4, 8, 24}) {
        SCOPED_TRACE(std::to_string(nBits) + " bits");
        CDib made;
        MakeFromPattern(made, nBits, 33, 7);
        ASSERT_TRUE(made.Save(Path("made.bmp").c_str()));
        CDib read;
        ASSERT_TRUE(read.Load(Path("made.bmp").c_str()));
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 33; ++x)
                ASSERT_EQ(DibPixel(read, x, y), PatternColour(nBits, x, y)) << x << "," << y;
        }
    }
}

TEST_F(DibFile, ASuccessfulReadLeavesTheWholeHeaderAreaThePixelArrayAndAPalette) {
    // 5 x 3 at 8 bits: rows of 5 padded to 8, a 24-byte pixel array, and a file of 1078 + 24 =
    // 1102 bytes.
    const Bytes file = MakeBmpFile(Picture{5, 3, 8});
    CDib dib;
    MakeFromPattern(dib, 24, 2, 2); // a previous picture without a palette
    ASSERT_TRUE(dib.Load(Put("a.bmp", file).c_str()));
    EXPECT_TRUE(dib.m_bFromFile);
    // The info header, then room for the largest masks and table together: 12 + 1,024 bytes, filled
    // from the file (here the table and the first 12 bytes of the pixel array).
    EXPECT_EQ(BlockSize(dib.GetBitmapInfo()), 40u + 12u + 1024u);
    // The pixel block is exactly the file's pixel array, not rounded up.
    EXPECT_EQ(BlockSize(dib.GetBits()), 24u);
    // 1090 - 14 = 1076 bytes: 40 for the header, then 1,036 copied from the file.
    EXPECT_TRUE(
        std::equal(file.begin() + 14, file.begin() + 1090, reinterpret_cast<BYTE*>(dib.GetBitmapInfo())));
    EXPECT_TRUE(std::equal(file.begin() + 1078, file.end(), dib.GetBits()));
    ASSERT_NE(dib.m_pPalette, nullptr);
    // A biClrUsed of 0 at 8 bits means the full 256 colours.
    EXPECT_EQ(PaletteSize(dib.m_pPalette), 256);
    // Rows read from a file are not moved.
    const Bytes rows(dib.GetBits(), dib.GetBits() + 24);
    EXPECT_TRUE(dib.AlignRows());
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), dib.GetBits()));
}

TEST_F(DibFile, SixteenColoursInUse) {
    // The palette of 16 and the written biClrUsed of 16 show this file declares 16 colours in use.
    const Bytes file = MakeBmpFile(Picture{165, 45, 8, 16, 16});
    CDib dib;
    ASSERT_TRUE(dib.Load(Put("16.bmp", file).c_str()));
    ASSERT_NE(dib.m_pPalette, nullptr);
    EXPECT_EQ(PaletteSize(dib.m_pPalette), 16);
    // The table area holds the 16 entries and the 1,008 bytes after them (here the pixel array's start).
    EXPECT_TRUE(
        std::equal(file.begin() + 54, file.begin() + 1078, reinterpret_cast<BYTE*>(dib.GetColorTable())));

    ASSERT_TRUE(dib.Save(Path("out.bmp").c_str()));
    const Bytes out = ReadBytes(Path("out.bmp"));
    // The saved file keeps offset 1078 and size 8638, as with a full table, and its 1,024-byte
    // table area matches the one read.
    EXPECT_EQ(LE32(out, kAtOffBits), 1078u);
    EXPECT_EQ(LE32(out, kAtClrUsed), 16u);
    EXPECT_EQ(out.size(), 8638u);
    EXPECT_TRUE(std::equal(file.begin() + 54, file.begin() + 1078, out.begin() + 54));
}

TEST_F(DibFile, ColourCountAboveTheTableTakesAtMostTheEntriesHeld) {
    struct Case {
        uint16_t bitCount;
        uint32_t clrUsed;
        int nPaletteSize;
    };
    // A read holds room for 256 entries whatever the bit count.
    for (const Case& c :
         {Case{8, 0x12341234, 256}, Case{8, 257, 256}, Case{1, 300, 256}, Case{4, 100, 100}}) {
        SCOPED_TRACE(std::to_string(c.bitCount) + " bits, biClrUsed " + std::to_string(c.clrUsed));
        Bytes file = MakeBmpFile(Picture{5, 3, c.bitCount});
        Put32(file, kAtClrUsed, c.clrUsed);
        CDib dib;
        ASSERT_TRUE(dib.Load(Put("c.bmp", file).c_str()));
        // The declared count is reported as it stands; only the palette is capped.
        EXPECT_EQ(dib.GetNumColors(), c.clrUsed);
        ASSERT_NE(dib.m_pPalette, nullptr);
        EXPECT_EQ(PaletteSize(dib.m_pPalette), c.nPaletteSize);
        CPixelTarget target(8, 8);
        // Drawing must run with such a header without reading past the 256 entries held; no pixel
        // is checked.
        dib.Draw(target.DC(), 0, 0);
    }
}

TEST_F(DibFile, ColourTableAreaIsZeroWhereTheFileEndsFirst) {
    // Rows of 9 bytes padded to 12, two of them: 54 + 24 = 78 bytes.
    const Bytes file = MakeBmpFile(Picture{3, 2, 24}); // 78 bytes: the area gets 24 bytes of pixels
    CDib dib;
    ASSERT_TRUE(dib.Load(Put("short.bmp", file).c_str()));
    const BYTE* pArea = reinterpret_cast<BYTE*>(dib.GetColorTable());
    EXPECT_TRUE(std::equal(file.begin() + 54, file.end(), pArea));
    // From byte 24 to byte 1,035, the end of the 12 + 1,024 byte area, no file data exists, so
    // every byte must be zero.
    for (size_t i = file.size() - 54; i < 12 + 1024; ++i)
        ASSERT_EQ(pArea[i], 0) << "area byte " << i;
}

TEST_F(DibFile, ABmpInsideALargerFileIsReadFromThePosition) {
    const Bytes bmpFile = MakeBmpFile(Picture{3, 2, 24});
    // Laid out by copying into place: GCC 12 at -O3 takes appending to a vector for a write past it.
    Bytes container(1000 + bmpFile.size() + 300, 0xDD);
    std::fill_n(container.begin(), 1000, 0xEE);
    std::copy(bmpFile.begin(), bmpFile.end(), container.begin() + 1000);
    Put("container.bin", container);

    CFile file;
    ASSERT_TRUE(file.Open(Path("container.bin").c_str(), CFile::modeRead));
    // The BMP's offsets count from its own start, here 1,000 bytes into the file.
    file.Seek(1000, CFile::begin);
    CDib dib;
    ASSERT_TRUE(dib.Read(&file));
    EXPECT_EQ(dib.GetWidth(), 3);
    // Only the 24 bytes of the pixel array are taken, none of the 0xDD bytes that follow.
    EXPECT_EQ(BlockSize(dib.GetBits()), 24u);
    EXPECT_TRUE(std::equal(bmpFile.begin() + 54, bmpFile.end(), dib.GetBits()));
}

TEST_F(DibFile, MissingFileLeavesTheCDibUnchanged) {
    CDib dib;
    MakeFromPattern(dib, 8, 4, 4);
    BITMAPINFO* pBMI = dib.GetBitmapInfo();
    BYTE* pBits = dib.GetBits();
    CDibPalette* pPalette = dib.m_pPalette;
    // A file that cannot be opened leaves the header, bits and palette pointers untouched.
    EXPECT_FALSE(dib.Load(Path("no such file.bmp").c_str()));
    EXPECT_EQ(dib.GetBitmapInfo(), pBMI);
    EXPECT_EQ(dib.GetBits(), pBits);
    EXPECT_EQ(dib.m_pPalette, pPalette);
    // The picture was made from a bitmap, not read, and stays marked so.
    EXPECT_FALSE(dib.m_bFromFile);
    // A folder that does not exist makes the save fail.
    EXPECT_FALSE(dib.Save(Path("no such folder\\out.bmp").c_str()));
}

TEST_F(DibFile, WritingWithoutAPictureFails) {
    CDib dib;
    EXPECT_FALSE(dib.Save(Path("empty.bmp").c_str()));
    // A failed save leaves an existing file as it was.
    Put("kept.bmp", MakeBmpFile(Picture{5, 3, 8}));
    // The length before the failed save, compared after it.
    const ULONGLONG keptLength = CFile(Path("kept.bmp").c_str(), CFile::modeRead).GetLength();
    EXPECT_FALSE(dib.Save(Path("kept.bmp").c_str()));
    EXPECT_EQ(CFile(Path("kept.bmp").c_str(), CFile::modeRead).GetLength(), keptLength);
    CFile file;
    ASSERT_TRUE(file.Open(Path("empty2.bmp").c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_FALSE(dib.Write(&file));
    // Write to an open file with no picture writes nothing at all.
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST_F(DibFile, AFileErrorPassesToTheCaller) {
    Put("a.bmp", MakeBmpFile(Picture{5, 3, 8}));
    CFile file;
    // Opened for writing only, so the read raises a CFileException.
    ASSERT_TRUE(file.Open(Path("a.bmp").c_str(), CFile::modeWrite)); // reading it fails
    CDib dib;
    MakeFromPattern(dib, 8, 4, 4);
    // The exception reaches the caller, and the earlier picture is gone, not kept.
    EXPECT_THROW(dib.Read(&file), CFileException);
    EXPECT_EQ(dib.GetBits(), nullptr);
    EXPECT_EQ(dib.GetBitmapInfo(), nullptr);
}

TEST_F(DibFile, AlignRowsSpreadsPackedRowsToWordSpacing) {
    // 3 rows, 8 bits, 5 pixels wide, held packed as bytes 0-4, 5-9, 10-14.
    CDib dib;
    // Made from a bitmap, the rows are held packed, 5 bytes each, so the first 15 bytes are the
    // whole picture.
    MakeFromPattern(dib, 8, 5, 3);
    for (int i = 0; i < 15; ++i)
        dib.GetBits()[i] = BYTE(i);
    // Rows of 5 bytes go to word spacing, 8 bytes each: row 1 starts at 8, row 2 at 16.
    ASSERT_TRUE(dib.AlignRows());
    const BYTE* p = dib.GetBits();
    EXPECT_EQ(Bytes(p, p + 5), (Bytes{0, 1, 2, 3, 4}));
    EXPECT_EQ(Bytes(p + 8, p + 13), (Bytes{5, 6, 7, 8, 9}));
    EXPECT_EQ(Bytes(p + 16, p + 21), (Bytes{10, 11, 12, 13, 14}));
    EXPECT_FALSE(dib.m_bFromFile);

    // A run-length stream has no rows, whatever the flag says.
    CDib rle;
    ASSERT_TRUE(rle.Load(Put("rle.bmp", MakeRleFile(5, 3, 8, Rle8Stream5x3())).c_str()));
    // Clearing the flag would let AlignRows move rows; the compressed stream must still stay byte
    // for byte.
    rle.m_bFromFile = FALSE;
    EXPECT_TRUE(rle.AlignRows());
    EXPECT_EQ(Bytes(rle.GetBits(), rle.GetBits() + 20), Rle8Stream5x3());
}

// Files made to break the reader. Each must be refused: FALSE, no picture, nothing drawn, and the
// CDib safe to draw with, to write and to destroy.
TEST_F(DibFile, HostileFilesAreRefused) {
    struct Case {
        std::string name;
        Bytes file;
    };
    std::vector<Case> cases;
    // 1,102 bytes: headers to 54, table to 1078, pixel array to the end.
    const Bytes good = MakeBmpFile(Picture{5, 3, 8});
    const Bytes rle = MakeRleFile(5, 3, 8, Rle8Stream5x3());
    // Each call copies the base, spoils the copy and adds it as a case. The inner lambda holds
    // base by reference, so good and rle must outlive every call.
    auto spoilerOf = [&cases](const Bytes& base) {
        return [&cases, &base](const char* name, const std::function<void(Bytes&)>& spoil) {
            Bytes b = base;
            spoil(b);
            cases.push_back({name, b});
        };
    };
    const auto spoiled = spoilerOf(good);
    const auto spoiledRle = spoilerOf(rle);
    spoiled("no BM", [](Bytes& f) { f[0] = 'X'; });
    // 12 is the older core header size and 108 a later one; neither is taken.
    spoiled("12-byte header", [](Bytes& f) { Put32(f, kAtInfoSize, 12); });
    spoiled("108-byte header", [](Bytes& f) { Put32(f, kAtInfoSize, 108); });
    // 1000 is below the offset of 1078, so the pixel array would begin after the declared end of
    // the file.
    spoiled("bfSize below bfOffBits", [](Bytes& f) { Put32(f, kAtSize, 1000); });
    spoiled("bfOffBits beyond everything", [](Bytes& f) { Put32(f, kAtOffBits, 0xFFFFFF00); });
    spoiled("width zero", [](Bytes& f) { Put32(f, kAtWidth, 0); });
    spoiled("width negative", [](Bytes& f) { Put32(f, kAtWidth, uint32_t(-5)); });
    spoiled("height zero", [](Bytes& f) { Put32(f, kAtHeight, 0); });
    // A negative height means rows stored top-down; 4 rows of 8 bytes need 32, but the file holds
    // 24.
    spoiled("top-down, more rows than the pixel array", [](Bytes& f) { Put32(f, kAtHeight, uint32_t(-4)); });
    // At 8 bits a row is 0x40000000 bytes; four of them make 2^32, which wraps to 0 in 32 bits.
    spoiled("rows overflow 32 bits", [](Bytes& f) {
        Put32(f, kAtWidth, 0x40000000);
        Put32(f, kAtHeight, 4);
    });
    // 10,000 rows of 10,000 bytes would be 100,000,000 bytes against a 24-byte pixel array.
    spoiled("100 megapixels", [](Bytes& f) {
        Put32(f, kAtWidth, 10000);
        Put32(f, kAtHeight, 10000);
    });
    // 40 rows of 8 bytes would need 320 bytes.
    spoiled("pixel array shorter than the rows", [](Bytes& f) { Put32(f, kAtHeight, 40); });
    // At 32 bits each row is 5 * 4 = 20 bytes, so 3 rows need 60 bytes.
    spoiled("bit count 32 on 8-bit data", [](Bytes& f) { Put16(f, kAtBitCount, 32); });
    spoiled("RLE data longer than the pixel array", [](Bytes& f) {
        Put32(f, kAtCompression, BI_RLE8);
        Put32(f, kAtSizeImage, 100000);
    });
    spoiled("bfSize beyond the file", [](Bytes& f) { Put32(f, kAtSize, 0x7FFFFFFF); });
    spoiledRle("RLE top-down", [](Bytes& f) { Put32(f, kAtHeight, uint32_t(-3)); });
    // The stream is 20 bytes, so 21 is one more than the file holds after the offset.
    spoiledRle("RLE stream declared longer than the pixel array",
               [](Bytes& f) { Put32(f, kAtSizeImage, 21); });
    spoiledRle("RLE stream declared longer than the file", [](Bytes& f) {
        Put32(f, kAtSizeImage, 100000);
        Put32(f, kAtSize, LE32(f, kAtOffBits) + 100000);
    });
    // One byte short of the declared stream.
    spoiledRle("RLE file ends inside the stream", [](Bytes& f) { f.pop_back(); });
    spoiledRle("RLE8 on 24 bits", [](Bytes& f) { Put16(f, kAtBitCount, 24); });
    spoiledRle("RLE4 on 8 bits", [](Bytes& f) { Put32(f, kAtCompression, BI_RLE4); });
    // The cuts end inside and at the borders of the file header (14), the info header (54) and the
    // table (1078), and 1101 is one byte short of the whole file.
    for (size_t cut : {0, 1, 2, 6, 10, 13, 14, 18, 22, 26, 30, 34, 38, 42, 46, 50, 53, 54, 1077, 1078, 1101})
        cases.push_back(
            {"cut to " + std::to_string(cut) + " bytes", Bytes(good.begin(), good.begin() + cut)});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Held by pointer so it is destroyed inside each case, under the case's trace.
        auto dib = std::make_unique<CDib>();
        MakeFromPattern(*dib, 8, 4, 4);
        CDibPalette* pPalette = dib->m_pPalette;
        EXPECT_FALSE(dib->Load(Put("hostile.bmp", c.file).c_str()));
        EXPECT_EQ(dib->GetBitmapInfo(), nullptr);
        EXPECT_EQ(dib->GetBits(), nullptr);
        EXPECT_EQ(dib->m_pPalette, pPalette);
        EXPECT_FALSE(dib->m_bFromFile);
        CPixelTarget target(8, 8);
        const CRect rect(0, 0, 8, 8);
        // Paint reports the number of lines it set: zero with no picture.
        EXPECT_EQ(dib->Paint(target.DC(), &rect, &rect), 0);
        dib->Stretch(target.DC(), 0, 0, 8, 8);
        dib->Draw(target.DC(), 0, 0);
        // The target's first pixel still holds its fill: nothing was drawn.
        EXPECT_EQ(target.At(0, 0), target.Fill());
        EXPECT_FALSE(dib->Save(Path("hostile-out.bmp").c_str()));
        dib.reset();
    }
}

// Streams whose faults only decoding shows: the reader takes them by their length and GDI decodes
// them. Each loads, draws only inside the picture's rectangle, and saves back unchanged.
TEST_F(DibFile, BrokenStreamsLoadDrawInsideThePictureAndSaveUnchanged) {
    struct Case {
        const char* name;
        uint16_t bitCount;
        Bytes stream;
    };
    const Case cases[] = {
        {"ends inside an absolute run, before its end-of-bitmap", 8, {5, 1, 0, 0, 0, 5, 1, 2}},
        {"delta far beyond the picture", 8, {0, 2, 255, 255, 5, 1, 0, 1}},
        {"run longer than the row", 8, {255, 7, 0, 1}},
        {"more rows than the picture", 8, {5, 1, 0, 0, 5, 2, 0, 0, 5, 3, 0, 0, 5, 4, 0, 0, 5, 5, 0, 1}},
        {"end-of-bitmap alone", 8, {0, 1}},
        {"escape cut in half", 8, {5, 1, 0}},
        {"RLE4 absolute run cut short", 4, {0, 9, 0x12}},
        {"RLE4 run longer than the row", 4, {200, 0x12, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = MakeRleFile(5, 3, c.bitCount, c.stream);
        CDib dib;
        ASSERT_TRUE(dib.Load(Put("broken.bmp", file).c_str()));
        // The pixel block holds exactly the declared stream, so GDI decoding it finds no bytes
        // beyond.
        EXPECT_EQ(BlockSize(dib.GetBits()), c.stream.size());

        // The picture goes to (4, 4) of a 13 x 11 target: a margin of 4 pixels all round.
        CPixelTarget target(13, 11);
        // Draw, Stretch and Paint all aim at the same 5 x 3 rectangle, from (4, 4) to (9, 7).
        dib.Draw(target.DC(), 4, 4);
        dib.Stretch(target.DC(), 4, 4, 5, 3);
        const CRect src(0, 0, 5, 3), dest(4, 4, 9, 7);
        dib.Paint(target.DC(), &dest, &src);
        for (int y = 0; y < target.Height(); ++y) {
            for (int x = 0; x < target.Width(); ++x) {
                // Only pixels outside the picture's rectangle are checked: what a broken stream
                // puts inside it is left to GDI.
                if (!dest.PtInRect(CPoint(x, y))) {
                    ASSERT_EQ(target.At(x, y), target.Fill()) << x << "," << y;
                }
            }
        }

        ASSERT_TRUE(dib.Save(Path("broken-out.bmp").c_str()));
        // The stream is kept as read, faults and all, and written back byte for byte.
        EXPECT_EQ(ReadBytes(Path("broken-out.bmp")), file);
    }
}

TEST_F(DibFile, AFailedReadAfterAReadKeepsFromFile) {
    CDib dib;
    ASSERT_TRUE(dib.Load(Put("good.bmp", MakeBmpFile(Picture{5, 3, 8})).c_str()));
    CDibPalette* pPalette = dib.m_pPalette;
    Bytes bad = MakeBmpFile(Picture{5, 3, 8});
    bad[1] = 'X';
    // The second byte of "BM" spoiled.
    EXPECT_FALSE(dib.Load(Put("bad.bmp", bad).c_str()));
    EXPECT_EQ(dib.GetBits(), nullptr);
    // A failed read clears the picture but keeps the flag from the earlier read, and the palette.
    EXPECT_TRUE(dib.m_bFromFile);
    EXPECT_EQ(dib.m_pPalette, pPalette);
}

// Pictures GDI would draw as nothing, and compressed pictures stored top-down, are refused: the read
// fails as any failed read does, leaving no picture, the previous palette and m_bFromFile as they were.
TEST_F(DibFile, WhatGdiCannotDrawIsRefusedLikeAnyFailedRead) {
    for (const RefusedForm& c : RefusedForms()) {
        SCOPED_TRACE(c.name);
        const std::string path = Put("refused.bmp", c.File());
        // Starting both from a read and from a bitmap shows the flag is kept either way, not
        // reset.
        for (const BOOL bFromFile : {TRUE, FALSE}) {
            CDib dib;
            if (bFromFile)
                ASSERT_TRUE(dib.Load(Put("good.bmp", MakeBmpFile(Picture{5, 3, 8})).c_str()));
            else
                MakeFromPattern(dib, 8, 4, 4);
            CDibPalette* pPalette = dib.m_pPalette;
            ASSERT_NE(pPalette, nullptr);
            EXPECT_FALSE(dib.Load(path.c_str()));
            EXPECT_EQ(dib.GetBitmapInfo(), nullptr);
            EXPECT_EQ(dib.GetBits(), nullptr);
            EXPECT_EQ(dib.m_pPalette, pPalette);
            EXPECT_EQ(dib.m_bFromFile, bFromFile);
            CPixelTarget target(8, 8);
            // With no picture, stretching draws nothing and the fill stays.
            dib.Stretch(target.DC(), 0, 0, 8, 8);
            EXPECT_EQ(target.At(0, 0), target.Fill());
            EXPECT_FALSE(dib.Save(Path("refused-out.bmp").c_str()));
        }
    }
}

// A top-down picture keeps its negative height and row order in the header it holds, and gives its
// size as any picture does; Draw, Stretch and Paint show it the right way up, as the same picture stored
// bottom-up, and a surface of its own size holds it whole.
TEST_F(DibFile, TopDownPicturesDrawTheRightWayUpAndSaveTopDown) {
    for (const uint16_t bitCount : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bitCount);
        const Bytes bottomUp = MakeBmpFile(Picture{6, 4, bitCount});
        // The same picture with its rows in the other order and a negative height.
        Bytes topDown = bottomUp;
        // The pixel array holds 4 rows, so a row is a quarter of it; at 24 bits, 6 pixels take 18
        // bytes, padded to 20.
        const size_t nOff = LE32(bottomUp, kAtOffBits), nRow = (bottomUp.size() - nOff) / 4;
        // Row i of the file goes to row 3 - i: the first row becomes the last.
        for (size_t i = 0; i < 4; ++i)
            std::copy_n(bottomUp.begin() + ptrdiff_t(nOff + i * nRow), nRow,
                        topDown.begin() + ptrdiff_t(nOff + (3 - i) * nRow));
        Put32(topDown, kAtHeight, uint32_t(-4));

        CDib up, down;
        ASSERT_TRUE(up.Load(Put("up.bmp", bottomUp).c_str()));
        ASSERT_TRUE(down.Load(Put("down.bmp", topDown).c_str()));
        EXPECT_EQ(down.GetWidth(), 6);
        EXPECT_EQ(down.GetHeight(), 4) << "the height is the picture's rows, whichever their order";
        EXPECT_TRUE(down.IsTopDown());
        EXPECT_FALSE(up.IsTopDown());
        EXPECT_EQ(down.GetBitmapInfo()->bmiHeader.biHeight, -4);
        EXPECT_EQ(up.GetBitmapInfo()->bmiHeader.biHeight, 4);
        // 14 x 10 leaves room for Draw at (0, 0), Stretch at (6, 0) to 8 x 8, and Paint into (0,
        // 5)-(4, 8); both targets must then match pixel by pixel.
        CPixelTarget a(14, 10), b(14, 10);
        for (CDib* pDib : {&up, &down}) {
            CPixelTarget& t = pDib == &up ? a : b;
            pDib->Draw(t.DC(), 0, 0);
            pDib->Stretch(t.DC(), 6, 0, 8, 8);
            const CRect src(1, 1, 5, 4), dest(0, 5, 4, 8);
            // Some lines are set; Wine counts those of a top-down picture otherwise than bottom-up.
            EXPECT_GT(pDib->Paint(t.DC(), &dest, &src), 0);
        }
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 14; ++x)
                ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
        // The picture drawn at natural size above, in the 6 x 4 pixels at the top left.
        const std::vector<Rgb> own = DrawnAtItsOwnSize(down);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(own[size_t(y * 6 + x)], a.At(x, y)) << "at its own size: " << x << "," << y;

        ASSERT_TRUE(down.Save(Path("down-out.bmp").c_str()));
        Bytes expected = topDown;
        // Save writes zero as the image size, so the expected file is the input with that field
        // cleared.
        Put32(expected, kAtSizeImage, 0);
        EXPECT_EQ(ReadBytes(Path("down-out.bmp")), expected);
    }
}

} // namespace
