// Native tests of the BMP layout and validation rules (built with ASan and UBSan).
#include "imaging/BmpFormat.h"
#include "tests/host/imaging/BmpTestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace bmp;
using namespace bmptest;

namespace bmp {
// A failed comparison names the status by its text.
void PrintTo(Status status, std::ostream* os) {
    // StatusText gives null for Ok, which prints as "Ok"; only the text before its first line
    // break is shown.
    const std::string text = StatusText(status) ? StatusText(status) : "Ok";
    *os << text.substr(0, text.find('\n'));
}
} // namespace bmp

namespace {

// Owns what ReadDib allocates, so that a failing check leaks nothing under ASan.
struct ReadResult {
    // Owns both blocks that ReadDib allocates. A refused read leaves them null, and free does
    // nothing on null.
    Status status;
    ReadBlocks blocks;
    ~ReadResult() {
        std::free(blocks.header);
        std::free(blocks.bits);
    }
};

// Seeks to start first, so a bitmap embedded at an offset inside a larger file is read from there.
void ReadFrom(const Bytes& file, ReadResult& r, uint64_t start = 0) {
    MemorySource source(file.data(), file.size());
    source.Seek(start);
    r.status = ReadDib(source, r.blocks);
}

// The held header block of a picture read: info header and room for the masks and 256 colour entries.
Bytes MakeHeaderBlock(int32_t width, int32_t height, uint16_t bitCount, uint32_t clrUsed = 0) {
    Bytes block(kReadHeaderBlockBytes);
    InfoHeader ih;
    ih.biSize = 40;
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = bitCount;
    // A nonzero biSizeImage, so the write tests can see it set to 0 in both the file and the
    // block.
    ih.biSizeImage = 12345;
    ih.biClrUsed = clrUsed;
    SerializeInfoHeader(ih, block.data());
    // Each byte after the info header is filled with its own offset, so a table copied from a
    // wrong place shows up as a mismatch.
    for (size_t i = 40; i < block.size(); ++i)
        block[i] = uint8_t(i);
    return block;
}

// Packed is bits × width rounded up to whole bytes; aligned rounds that up to a multiple of 4. For
// example 1 bit × 33 is 33 bits, 5 bytes, aligned to 8, and 24 × 10 is 240 bits, 30 bytes, aligned
// to 32. The last case multiplies two 32-bit maxima in 64 bits: 2^64 − 2^33 + 1 bits gives
// 0x1FFFFFFFC0000001 bytes.
TEST(BmpRowBytes, PackedAndAlignedLengths) {
    struct Case {
        uint32_t bitCount, width;
        uint64_t packed, aligned;
    };
    const Case cases[] = {
        {1, 33, 5, 8},
        {4, 1, 1, 4},
        {8, 165, 165, 168},
        {24, 4, 12, 12},
        {8, 440, 440, 440},
        {1, 1, 1, 4},
        {1, 32, 4, 4},
        {24, 10, 30, 32},
        {24, 3, 9, 12},
        {32, 10, 40, 40},
        {4, 33, 17, 20},
        {16, 3, 6, 8},
        {0, 100, 0, 0},
        {8, 0, 0, 0},
        // Sizes that wrap 32-bit arithmetic stay exact.
        {32, 0xFFFFFFFFu, 0x3FFFFFFFCull, 0x3FFFFFFFCull},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0x1FFFFFFFC0000001ull, 0x1FFFFFFFC0000004ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bitCount) + " bits x " + std::to_string(c.width));
        EXPECT_EQ(PackedRowBytes(c.bitCount, c.width), c.packed);
        EXPECT_EQ(AlignedRowBytes(c.bitCount, c.width), c.aligned);
    }
}

// Only 1, 4 and 8 bits carry a table (2, 16 and 256 entries). NumColors takes biClrUsed when
// nonzero and otherwise 1 << bits below 32; 32 bits and above give 0. PaletteEntries caps the
// count at its second argument, so 300 becomes 256.
TEST(BmpColors, TableEntriesColourCountAndPaletteSize) {
    struct Entries {
        uint16_t bitCount, entries;
    };
    for (const Entries& c : {Entries{1, 2}, Entries{4, 16}, Entries{8, 256}, Entries{0, 0}, Entries{2, 0},
                             Entries{16, 0}, Entries{24, 0}, Entries{32, 0}}) {
        EXPECT_EQ(ColorTableEntries(c.bitCount), c.entries) << c.bitCount << " bits";
    }

    struct Count {
        uint16_t bitCount;
        uint32_t clrUsed, colors, paletteOfFullTable;
    };
    const Count counts[] = {
        {8, 0, 256, 256},
        {8, 16, 16, 16},
        {1, 0, 2, 2},
        {4, 0, 16, 16},
        {4, 3, 3, 3},
        {24, 0, 1u << 24, 256},
        {31, 0, 1u << 31, 256},
        {32, 0, 0, 0},
        {0xFFFF, 0, 0, 0},
        {8, 300, 300, 256},
        {8, 0x12341234, 0x12341234, 256},
    };
    for (const Count& c : counts) {
        SCOPED_TRACE(std::to_string(c.bitCount) + " bits, biClrUsed " + std::to_string(c.clrUsed));
        EXPECT_EQ(NumColors(c.bitCount, c.clrUsed), c.colors);
        EXPECT_EQ(PaletteEntries(NumColors(c.bitCount, c.clrUsed), kMaxColorEntries), c.paletteOfFullTable);
    }
    // A header block made from a 1-bit bitmap holds two entries, whatever the count says.
    EXPECT_EQ(PaletteEntries(NumColors(1, 40), ColorTableEntries(1)), 2u);
}

// Bytes 2 to 5, 36 F8 02 00, read as 0x0002F836 = 194614, and bytes 10 to 13 as 0x436 = 1078. Each
// field is assembled from its lowest-addressed byte up.
TEST(BmpHeaders, FieldsAreLittleEndianWhateverTheHost) {
    const uint8_t fileBytes[14] = {0x42, 0x4D, 0x36, 0xF8, 0x02, 0x00, 0x34,
                                   0x12, 0x78, 0x56, 0x36, 0x04, 0x00, 0x00};
    const FileHeader fh = ParseFileHeader(fileBytes);
    EXPECT_EQ(fh.bfType, 0x4D42);
    EXPECT_EQ(fh.bfSize, 194614u);
    EXPECT_EQ(fh.bfReserved1, 0x1234);
    EXPECT_EQ(fh.bfReserved2, 0x5678);
    EXPECT_EQ(fh.bfOffBits, 1078u);
    uint8_t back[14];
    SerializeFileHeader(fh, back);
    EXPECT_EQ(0, std::memcmp(back, fileBytes, 14));

    uint8_t infoBytes[40];
    for (int i = 0; i < 40; ++i)
        infoBytes[i] = uint8_t(0x80 + i);
    // Each info field's bytes count up from 0x80 + offset, so every field has a distinct value and
    // serializing back must give the same 40 bytes.
    const InfoHeader ih = ParseInfoHeader(infoBytes);
    EXPECT_EQ(ih.biSize, 0x83828180u);
    EXPECT_EQ(ih.biWidth, int32_t(0x87868584u)); // negative: the sign comes from the top byte
    EXPECT_EQ(ih.biHeight, int32_t(0x8B8A8988u));
    EXPECT_EQ(ih.biPlanes, 0x8D8C);
    EXPECT_EQ(ih.biBitCount, 0x8F8E);
    EXPECT_EQ(ih.biCompression, 0x93929190u);
    EXPECT_EQ(ih.biSizeImage, 0x97969594u);
    EXPECT_EQ(ih.biXPelsPerMeter, int32_t(0x9B9A9998u));
    EXPECT_EQ(ih.biYPelsPerMeter, int32_t(0x9F9E9D9Cu));
    EXPECT_EQ(ih.biClrUsed, 0xA3A2A1A0u);
    EXPECT_EQ(ih.biClrImportant, 0xA7A6A5A4u);
    uint8_t infoBack[40];
    SerializeInfoHeader(ih, infoBack);
    EXPECT_EQ(0, std::memcmp(infoBack, infoBytes, 40));
}

// File size is 14 + 40 + 4 × entries + rows. 440 × 440 × 8 gives 1078 + 193600 = 194678. 165 × 45
// has rows of 168, giving 1078 + 7560 = 8638. 33 × 10 × 1 has 2 entries and rows of 8, giving 62 +
// 80 = 142.
TEST(BmpWrite, WrittenFilesHaveTheExpectedFields) {
    struct Case {
        int32_t width, height;
        uint16_t bitCount;
        uint32_t entries, rowBytes, offBits, fileSize;
    };
    const Case cases[] = {
        {440, 440, 8, 256, 440, 1078, 194678},
        {165, 45, 8, 256, 168, 1078, 8638},
        {10, 10, 24, 0, 32, 54, 374},
        {33, 10, 1, 2, 8, 62, 142},
        {1, 1, 4, 16, 4, 118, 122},
        {10, 10, 32, 0, 40, 54, 454},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                     std::to_string(c.bitCount));
        // heldInfo is copied before WriteDib, because the write sets the block's own biSizeImage
        // to 0 (checked below).
        Bytes block = MakeHeaderBlock(c.width, c.height, c.bitCount);
        const Bytes heldInfo(block.begin(), block.begin() + 40);
        // The pixel array is exactly rowBytes × height bytes, with no trailing padding.
        Bytes bits(size_t(c.rowBytes) * c.height);
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = PixelByte(i);

        WriteLayout layout;
        ASSERT_EQ(PlanWrite(ParseInfoHeader(block.data()), layout), Status::Ok);
        EXPECT_EQ(layout.colorEntries, c.entries);
        EXPECT_EQ(layout.rowBytes, c.rowBytes);
        EXPECT_EQ(layout.offBits, c.offBits);
        EXPECT_EQ(layout.fileSize, c.fileSize);

        MemorySink sink;
        ASSERT_EQ(WriteDib(sink, block.data(), bits.data()), Status::Ok);
        const Bytes& f = sink.bytes;
        ASSERT_EQ(f.size(), c.fileSize);
        EXPECT_EQ(LoadLE16(&f[kAtType]), 0x4D42);
        EXPECT_EQ(LoadLE32(&f[kAtSize]), c.fileSize);
        EXPECT_EQ(LoadLE32(&f[kAtReserved1]), 0u); // both reserved fields
        EXPECT_EQ(LoadLE32(&f[kAtOffBits]), c.offBits);
        // The held header goes out unchanged but for biSizeImage, which is 0 in file and block alike.
        EXPECT_EQ(LoadLE32(&f[kAtSizeImage]), 0u);
        EXPECT_EQ(LoadLE32(&block[kInfoOffsetSizeImage]), 0u);
        // Info bytes 20 to 23 are biSizeImage, the one field the write changes; all other header
        // bytes must go out as held.
        for (size_t i = 0; i < 40; ++i) {
            if (i < 20 || i >= 24)
                EXPECT_EQ(f[14 + i], heldInfo[i]) << "info byte " << i;
        }
        // The bytes between the headers and offBits come straight from the block after its info
        // header: 1024 for 8 bits, 8 for 1 bit, none for 24 or 32.
        EXPECT_TRUE(std::equal(f.begin() + 54, f.begin() + c.offBits, block.begin() + 40));
        EXPECT_TRUE(std::equal(f.begin() + c.offBits, f.end(), bits.begin()));
    }
}

// An 8-bit row of 0x40000000 bytes times 4 rows is exactly 2^32, which no 32-bit bfSize can hold.
// 0x7FFFFFFF squared is far past it.
TEST(BmpWrite, RefusesWhatNoValidFileDescribes) {
    struct Case {
        const char* name;
        int32_t width, height;
        uint32_t biSize;
        Status expected;
    };
    const Case cases[] = {
        {"no rows", 10, 0, 40, Status::BadDimensions},
        {"negative width", -10, 10, 40, Status::BadDimensions},
        {"other header size", 10, 10, 108, Status::UnsupportedHeader},
        {"bfSize cannot hold it", 0x7FFFFFFF, 0x7FFFFFFF, 40, Status::TooLarge},
        {"rows of exactly 4 GiB", 0x40000000, 4, 40, Status::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes block = MakeHeaderBlock(c.width, c.height, 8);
        StoreLE32(block.data(), c.biSize);
        WriteLayout layout;
        EXPECT_EQ(PlanWrite(ParseInfoHeader(block.data()), layout), c.expected);
        // The block is saved so the test can show that a refused write leaves even biSizeImage
        // untouched and sends nothing to the sink.
        const Bytes before = block;
        MemorySink sink;
        const uint8_t pixel = 0;
        EXPECT_EQ(WriteDib(sink, block.data(), &pixel), c.expected);
        EXPECT_TRUE(sink.bytes.empty());
        EXPECT_EQ(block, before);
    }
    MemorySink sink;
    Bytes block = MakeHeaderBlock(1, 1, 8);
    // A missing header block or missing pixel bits is refused as NoPicture before anything is
    // written.
    EXPECT_EQ(WriteDib(sink, nullptr, nullptr), Status::NoPicture);
    EXPECT_EQ(WriteDib(sink, block.data(), nullptr), Status::NoPicture);
    EXPECT_TRUE(sink.bytes.empty());
}

// The base file is 8-bit 5 × 3: 1024 table bytes, pixels at 1078, rows of 8 bytes, 24 pixel bytes,
// 1102 in all. Most spoilings overstate the rows. Height -4, width 9 (12-byte rows) or 32 bits
// (20-byte rows) need more than those 24 bytes.
TEST(BmpRead, MalformedFilesAreRefusedBeforeAnythingIsAllocated) {
    struct Case {
        const char* name;
        Picture picture;
        std::function<void(Bytes&)> spoil;
        Status expected;
    };
    const Picture small{5, 3, 8};
    const Case cases[] = {
        {"well formed", small, [](Bytes&) {}, Status::Ok},
        {"no BM", small, [](Bytes& f) { f[1] = 'A'; }, Status::NotBmp},
        {"BM byte-swapped", small, [](Bytes& f) { Put16(f, kAtType, 0x424D); }, Status::NotBmp},
        {"12-byte header", small, [](Bytes& f) { Put32(f, kAtInfoSize, 12); }, Status::UnsupportedHeader},
        {"108-byte header", small, [](Bytes& f) { Put32(f, kAtInfoSize, 108); }, Status::UnsupportedHeader},
        {"bfSize below bfOffBits", small, [](Bytes& f) { Put32(f, kAtSize, 1077); }, Status::BadOffsets},
        {"bfSize zero", small, [](Bytes& f) { Put32(f, kAtSize, 0); }, Status::BadOffsets},
        {"bfOffBits huge", small, [](Bytes& f) { Put32(f, kAtOffBits, 0xFFFFFFF0); }, Status::BadOffsets},
        {"width zero", small, [](Bytes& f) { Put32(f, kAtWidth, 0); }, Status::BadDimensions},
        {"width negative", small, [](Bytes& f) { Put32(f, kAtWidth, uint32_t(-5)); }, Status::BadDimensions},
        {"height zero", small, [](Bytes& f) { Put32(f, kAtHeight, 0); }, Status::BadDimensions},
        {"height negative (top-down)", small, [](Bytes& f) { Put32(f, kAtHeight, uint32_t(-3)); },
         Status::Ok},
        {"top-down, more rows than the pixel array holds", small,
         [](Bytes& f) { Put32(f, kAtHeight, uint32_t(-4)); }, Status::PixelsShort},
        {"height INT_MIN", small, [](Bytes& f) { Put32(f, kAtHeight, 0x80000000u); }, Status::TooLarge},
        {"row size times height wraps 32 bits", small,
         [](Bytes& f) {
             // 0x40000000 bytes per 8-bit row times 4 rows is 2^32, which wraps to 0 in 32-bit
             // arithmetic.
             Put32(f, kAtWidth, 0x40000000);
             Put32(f, kAtHeight, 4);
         },
         Status::TooLarge},
        {"over 64 megapixels", small,
         [](Bytes& f) {
             // 8193 × 8192 is 8192 pixels over 8192 × 8192 = 2^26, the 64-megapixel limit.
             Put32(f, kAtWidth, 8193);
             Put32(f, kAtHeight, 8192);
         },
         Status::TooLarge},
        {"huge both ways", small,
         [](Bytes& f) {
             Put32(f, kAtWidth, 0x7FFFFFFF);
             Put32(f, kAtHeight, 0x7FFFFFFF);
         },
         Status::TooLarge},
        {"pixel array one byte short of the rows", small,
         [](Bytes& f) { Put32(f, kAtSize, LoadLE32(&f[kAtSize]) - 1); }, Status::PixelsShort},
        {"more rows than the pixel array holds", small, [](Bytes& f) { Put32(f, kAtHeight, 4); },
         Status::PixelsShort},
        {"wider rows than the pixel array holds", small, [](Bytes& f) { Put32(f, kAtWidth, 9); },
         Status::PixelsShort},
        {"bit count raised", small, [](Bytes& f) { Put16(f, kAtBitCount, 32); }, Status::PixelsShort},
        {"bit count 65535", small, [](Bytes& f) { Put16(f, kAtBitCount, 0xFFFF); },
         Status::UnsupportedBitCount},
        {"compressed data longer than the pixel array", small,
         [](Bytes& f) {
             // Compression 1 on 8 bits declares a 25-byte stream where the pixel array holds 24;
             // the next case declares 24 and passes.
             Put32(f, kAtCompression, 1);
             Put32(f, kAtSizeImage, 25);
         },
         Status::PixelsShort},
        {"compressed data within the pixel array", small,
         [](Bytes& f) {
             Put32(f, kAtCompression, 1);
             Put32(f, kAtSizeImage, 24);
         },
         Status::Ok},
        {"uncompressed with a wrong biSizeImage", small, [](Bytes& f) { Put32(f, kAtSizeImage, 0xFFFFFFFF); },
         Status::Ok},
        {"bfSize beyond the end of the file", small,
         [](Bytes& f) { Put32(f, kAtSize, LoadLE32(&f[kAtSize]) + 1); }, Status::Truncated},
        {"bfSize 4 GiB", small, [](Bytes& f) { Put32(f, kAtSize, 0xFFFFFFFF); }, Status::Truncated},
        {"last pixel byte missing", small, [](Bytes& f) { f.pop_back(); }, Status::Truncated},
        {"colour count beyond the table", small, [](Bytes& f) { Put32(f, kAtClrUsed, 0x12341234); },
         Status::Ok},
        {"planes and reserved fields ignored", small,
         [](Bytes& f) {
             Put16(f, kAtPlanes, 7);
             Put32(f, kAtReserved1, 0xFFFFFFFF);
         },
         Status::Ok},
        {"padding after the pixel array", small,
         [](Bytes& f) {
             // Ten bytes past the rows, with bfSize raised to match, are accepted and read with
             // the rest of the pixel array.
             f.resize(f.size() + 10);
             Put32(f, kAtSize, uint32_t(f.size()));
         },
         Status::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = MakeBmpFile(c.picture);
        c.spoil(file);
        FileHeader fh = ParseFileHeader(file.data());
        InfoHeader ih = ParseInfoHeader(file.data() + 14);
        // The pure header check, given a start of 0 and the file size, must reach the same verdict
        // as a full read.
        EXPECT_EQ(ValidateHeaders(fh, ih, 0, file.size()), c.expected);
        ReadResult r;
        ReadFrom(file, r);
        EXPECT_EQ(r.status, c.expected);
        // On success the held pixel block is the whole array from bfOffBits to bfSize, padding
        // included, not just the rows.
        if (c.expected == Status::Ok) {
            ASSERT_NE(r.blocks.header, nullptr);
            ASSERT_NE(r.blocks.bits, nullptr);
            EXPECT_EQ(r.blocks.bitsBytes, fh.bfSize - fh.bfOffBits);
        } else {
            // On refusal nothing stays allocated, the size is 0 and the status has a text.
            EXPECT_EQ(r.blocks.header, nullptr);
            EXPECT_EQ(r.blocks.bits, nullptr);
            EXPECT_EQ(r.blocks.bitsBytes, 0u);
            EXPECT_NE(StatusText(r.status), nullptr);
        }
    }
}

TEST(BmpRead, TruncatedAtEveryHeaderBoundaryIsRefused) {
    // 8-bit 5 x 3: colour table 54..1077, pixel array 1078..1101.
    const Bytes whole = MakeBmpFile(Picture{5, 3, 8});
    // Cuts fall at every field edge of both headers (2, 6, 10, 14, 18 ... 54), inside and at the
    // end of the colour table (1077, 1078), and one byte short of the pixel array (1101).
    const size_t cuts[] = {0,  1,  2,  6,  8,  10, 13, 14, 15, 18,   22,   26,   28,
                           30, 34, 38, 42, 46, 50, 53, 54, 58, 1077, 1078, 1079, 1101};
    for (size_t cut : cuts) {
        SCOPED_TRACE("file cut to " + std::to_string(cut) + " bytes");
        const Bytes file(whole.begin(), whole.begin() + cut);
        ReadResult r;
        ReadFrom(file, r);
        EXPECT_EQ(r.status, Status::Truncated);
        EXPECT_EQ(r.blocks.header, nullptr);
        EXPECT_EQ(r.blocks.bits, nullptr);
    }
}

TEST(BmpRead, ShortFileWithoutTheSignatureIsNoBitmapRatherThanTruncated) {
    // Once two bytes are there, a file that does not start with "BM" is no bitmap, however short.
    Bytes other = MakeBmpFile(Picture{5, 3, 8});
    other[0] = 'G';
    other[1] = 'I';
    for (size_t cut : {size_t(0), size_t(1), size_t(2), size_t(6), size_t(13), size_t(14), size_t(53)}) {
        SCOPED_TRACE("file cut to " + std::to_string(cut) + " bytes");
        ReadResult r;
        ReadFrom(Bytes(other.begin(), other.begin() + cut), r);
        // Under two bytes the signature cannot be judged, so the file counts as truncated; from
        // two bytes on, "GI" makes it no bitmap.
        EXPECT_EQ(r.status, cut < 2 ? Status::Truncated : Status::NotBmp);
        EXPECT_EQ(r.blocks.header, nullptr);
    }
}

// The area after the info header holds the largest masks and table together: the three masks and a
// full table of 256 entries, 1,036 bytes.
TEST(BmpRead, HeaderBlockTakesTheInfoHeaderAndTheNext1036Bytes) {
    // BITFIELDS on 16 bits with 256 entries fills the area exactly: 12 mask bytes + 1024 table
    // bytes = 1036.
    InfoHeader masked = MakeInfo(5, 3, 16);
    masked.biCompression = kCompressionBitfields;
    masked.biClrUsed = 256;
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"8-bit 165 x 45, full table", MakeBmpFile({165, 45, 8})},
        {"24-bit 10 x 10, no table: pixels fill the area", MakeBmpFile({10, 10, 24})},
        {"1-bit 33 x 10: file ends inside the area", MakeBmpFile({33, 10, 1})},
        {"8-bit, 16 entries in use", MakeBmpFile({7, 2, 8, 16, 16})},
        {"16-bit 565 masks and a full optional table",
         MakeFileWithExtras(masked, Concat(Masks(0xF800, 0x07E0, 0x001F), ColourTable(256)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes& file = c.file;
        ReadResult r;
        ReadFrom(file, r);
        ASSERT_EQ(r.status, Status::Ok);
        EXPECT_EQ(0, std::memcmp(r.blocks.header, file.data() + 14, 40));
        for (size_t i = 0; i < kExtrasReadBytes; ++i) {
            const size_t at = 54 + i;
            // Whatever follows the info header is copied, be it table, masks or pixel bytes; where
            // the file ends inside the area, the block holds zeros.
            const uint8_t expected = at < file.size() ? file[at] : 0;
            ASSERT_EQ(r.blocks.header[40 + i], expected) << "table byte " << i;
        }
        const uint32_t offBits = LoadLE32(&file[kAtOffBits]);
        ASSERT_EQ(r.blocks.bitsBytes, file.size() - offBits);
        EXPECT_EQ(0, std::memcmp(r.blocks.bits, file.data() + offBits, r.blocks.bitsBytes));
    }
}

// A 3 × 2 24-bit picture has rows of 9 bytes padded to 12: 24 pixel bytes at offset 54 of its own
// file.
TEST(BmpRead, FileInsideALargerFileIsReadFromItsStart) {
    const Bytes bmpFile = MakeBmpFile(Picture{3, 2, 24});
    Bytes container(1000, 0xEE);
    container.insert(container.end(), bmpFile.begin(), bmpFile.end());
    container.insert(container.end(), 500, 0xDD);

    ReadResult r;
    ReadFrom(container, r, 1000);
    ASSERT_EQ(r.status, Status::Ok);
    ASSERT_EQ(r.blocks.bitsBytes, 24u);
    EXPECT_EQ(0, std::memcmp(r.blocks.bits, bmpFile.data() + 54, 24));

    // The same bytes, their length checked from the start of the embedded file: one byte cut off the end
    // of the container is still fine, one byte cut off the picture is not.
    const Bytes cut(container.begin(), container.begin() + 1000 + bmpFile.size() - 1);
    // bfSize is measured from offset 1000, so losing the last picture byte is a truncation even
    // though 1000 bytes precede it.
    ReadResult shortRead;
    ReadFrom(cut, shortRead, 1000);
    EXPECT_EQ(shortRead.status, Status::Truncated);

    ReadResult beyond;
    // Starting past the end of a 1102-byte file leaves nothing to read.
    ReadFrom(bmpFile, beyond, 5000);
    EXPECT_EQ(beyond.status, Status::Truncated);
}

// Each test run fails one of the four reads in turn, so every point between allocations is
// covered.
TEST(BmpRead, AFileErrorPassesThroughAndLeavesNothingAllocated) {
    // Throws on its n-th read: file header, info header, colour table, pixel array. A block left
    // allocated shows as a leak when the program ends (LeakSanitizer).
    class FailingSource : public MemorySource {
    public:
        FailingSource(const Bytes& file, int failAt)
            : MemorySource(file.data(), file.size()), m_failAt(failAt) {}
        uint32_t Read(void* buffer, uint32_t count) override {
            // m_calls counts every Read, and the one whose count equals m_failAt throws instead of
            // reading.
            if (++m_calls == m_failAt)
                throw std::runtime_error("read error");
            return MemorySource::Read(buffer, count);
        }

    private:
        int m_failAt;
        int m_calls = 0;
    };
    const Bytes file = MakeBmpFile(Picture{5, 3, 8});
    for (int failAt = 1; failAt <= 4; ++failAt) {
        SCOPED_TRACE("failing read " + std::to_string(failAt));
        FailingSource source(file, failAt);
        ReadBlocks blocks;
        // The exception passes through ReadDib, and blocks must come back null, so any block
        // allocated before the failing read has to be freed on the way out.
        EXPECT_THROW(ReadDib(source, blocks), std::runtime_error);
        EXPECT_EQ(blocks.header, nullptr);
        EXPECT_EQ(blocks.bits, nullptr);
    }
}

TEST(BmpRoundTrip, WrittenFilesReadBackWithTheSameRowsAndTable) {
    for (const Picture& p : {Picture{1, 1, 1}, Picture{33, 10, 1}, Picture{3, 5, 4}, Picture{165, 45, 8},
                             Picture{7, 2, 8, 16, 16}, Picture{3, 3, 24}, Picture{2, 2, 32}}) {
        SCOPED_TRACE(std::to_string(p.width) + "x" + std::to_string(p.height) + "x" +
                     std::to_string(p.bitCount));
        const Bytes original = MakeBmpFile(p);
        ReadResult first;
        ReadFrom(original, first);
        ASSERT_EQ(first.status, Status::Ok);

        MemorySink sink;
        ASSERT_EQ(WriteDib(sink, first.blocks.header, first.blocks.bits), Status::Ok);
        ReadResult second;
        ReadFrom(sink.bytes, second);
        ASSERT_EQ(second.status, Status::Ok);

        // Only the rows are compared: for 33 × 10 × 1 that is 8 × 10 = 80 bytes.
        const uint64_t rows = AlignedRowBytes(p.bitCount, uint32_t(p.width)) * uint32_t(p.height);
        ASSERT_EQ(second.blocks.bitsBytes, rows);
        EXPECT_EQ(0, std::memcmp(second.blocks.bits, first.blocks.bits, size_t(rows)));
        // 4 bytes per entry. For 24 and 32 bits this is 0, and the table comparison compares
        // nothing.
        const uint32_t tableBytes = 4u * ColorTableEntries(p.bitCount);
        EXPECT_EQ(0, std::memcmp(second.blocks.header + 40, first.blocks.header + 40, tableBytes));
        // biClrUsed survives; biSizeImage is written as 0.
        EXPECT_EQ(LoadLE32(second.blocks.header + 32), p.clrUsed);
        EXPECT_EQ(LoadLE32(second.blocks.header + kInfoOffsetSizeImage), 0u);
    }
}

TEST(BmpRoundTrip, SixteenColoursInUseStillWriteTheWholeTable) {
    // 16 real entries, then 1,008 bytes read after them (here pixel bytes), written back as 256 entries.
    const Bytes original = MakeBmpFile(Picture{165, 45, 8, 16, 16});
    ReadResult r;
    ReadFrom(original, r);
    ASSERT_EQ(r.status, Status::Ok);
    // The picture itself uses 16 colours, yet the write below still puts out 256 entries.
    EXPECT_EQ(PaletteEntries(NumColors(8, LoadLE32(r.blocks.header + 32)), kMaxColorEntries), 16u);
    MemorySink sink;
    ASSERT_EQ(WriteDib(sink, r.blocks.header, r.blocks.bits), Status::Ok);
    // 14 + 40 + 256 × 4 = 1078, whatever biClrUsed says.
    EXPECT_EQ(LoadLE32(&sink.bytes[kAtOffBits]), 1078u);
    EXPECT_EQ(LoadLE32(&sink.bytes[kAtClrUsed]), 16u);
    // The 1024 bytes after the headers match the original's bytes 54 to 1077, which there are the
    // 16 entries followed by pixel bytes.
    EXPECT_EQ(0, std::memcmp(&sink.bytes[54], original.data() + 54, 1024));
}

// Run-length encoded files hold one compressed stream, which the platform decodes: it is read and
// written by its length, never as rows.
TEST(BmpRunLength, FilesAreReadByTheirStreamOrRefused) {
    struct Case {
        const char* name;
        Bytes file;
        Status expected;
        uint32_t streamBytes; // bitsBytes and the held biSizeImage when read
    };
    // rle8 rows would be 8 × 3 = 24 bytes. rle4 has 20 pixels at 4 bits, 10 bytes padded to 12, ×
    // 2 = 24.
    const Bytes rle8 = MakeRleFile(5, 3, 8, Rle8Stream5x3());   // stream 20 bytes, rows 24
    const Bytes rle4 = MakeRleFile(20, 2, 4, Rle4Stream20x2()); // stream 8 bytes, rows 24
    auto spoiled = [](Bytes f, const std::function<void(Bytes&)>& spoil) {
        spoil(f);
        return f;
    };
    // A 2 x 2 picture coded pixel by pixel: 14 bytes where its rows take 8.
    const Bytes longer = MakeRleFile(2, 2, 8, {1, 4, 1, 5, 0, 0, 1, 6, 1, 7, 0, 0, 0, 1});
    // streamBytes is 0 where the file is refused; such cases skip the checks that use it.
    const Case cases[] = {
        {"RLE8 stream shorter than the rows", rle8, Status::Ok, 20},
        {"RLE4 stream shorter than the rows", rle4, Status::Ok, 8},
        {"stream longer than the rows", longer, Status::Ok, 14},
        {"padding after the stream",
         spoiled(rle8,
                 [](Bytes& f) {
                     f.resize(f.size() + 6, 0xAA);
                     Put32(f, kAtSize, uint32_t(f.size()));
                 }),
         Status::Ok, 20},
        {"biSizeImage 0: the whole pixel array", spoiled(rle8, [](Bytes& f) { Put32(f, kAtSizeImage, 0); }),
         Status::Ok, 20},
        {"stream shorter than declared: ends before its end-of-bitmap",
         MakeRleFile(5, 3, 8, {5, 1, 0, 0, 0, 5, 1, 2}), Status::Ok, 8},
        {"declared longer than the pixel array", spoiled(rle8, [](Bytes& f) { Put32(f, kAtSizeImage, 21); }),
         Status::PixelsShort, 0},
        {"declared longer than the file",
         spoiled(rle8,
                 [](Bytes& f) {
                     // biSizeImage and bfSize both claim 4000 bytes, but the file still holds only
                     // the 20-byte stream.
                     Put32(f, kAtSizeImage, 4000);
                     Put32(f, kAtSize, LoadLE32(&f[kAtOffBits]) + 4000);
                 }),
         Status::Truncated, 0},
        {"file ends inside the stream", Bytes(rle8.begin(), rle8.end() - 1), Status::Truncated, 0},
        {"biSizeImage 0 and no pixel array",
         spoiled(rle8,
                 [](Bytes& f) {
                     // With biSizeImage 0 the whole pixel array is the stream, and here that array
                     // is empty.
                     Put32(f, kAtSizeImage, 0);
                     Put32(f, kAtSize, LoadLE32(&f[kAtOffBits]));
                 }),
         Status::PixelsShort, 0},
        {"top-down", spoiled(rle8, [](Bytes& f) { Put32(f, kAtHeight, uint32_t(-3)); }),
         Status::TopDownCompressed, 0},
        {"over 64 megapixels from a short stream",
         spoiled(rle8,
                 [](Bytes& f) {
                     // 10000 × 10000 is over 2^26 pixels, refused however short the stream is.
                     Put32(f, kAtWidth, 10000);
                     Put32(f, kAtHeight, 10000);
                 }),
         Status::TooLarge, 0},
        {"RLE8 on 4 bits", spoiled(rle8, [](Bytes& f) { Put16(f, kAtBitCount, 4); }), Status::BadCompression,
         0},
        {"RLE8 on 24 bits", spoiled(rle8, [](Bytes& f) { Put16(f, kAtBitCount, 24); }),
         Status::BadCompression, 0},
        {"RLE4 on 8 bits", spoiled(rle4, [](Bytes& f) { Put16(f, kAtBitCount, 8); }), Status::BadCompression,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileHeader fh = ParseFileHeader(c.file.data());
        EXPECT_EQ(ValidateHeaders(fh, ParseInfoHeader(c.file.data() + 14), 0, c.file.size()), c.expected);
        ReadResult r;
        ReadFrom(c.file, r);
        ASSERT_EQ(r.status, c.expected);
        if (c.expected != Status::Ok) {
            EXPECT_EQ(r.blocks.header, nullptr);
            EXPECT_EQ(r.blocks.bits, nullptr);
            EXPECT_NE(StatusText(r.status), nullptr);
            continue;
        }
        ASSERT_EQ(r.blocks.bitsBytes, c.streamBytes);
        EXPECT_EQ(0, std::memcmp(r.blocks.bits, c.file.data() + fh.bfOffBits, c.streamBytes));
        // The held biSizeImage becomes the stream length actually read, 20 even where the file
        // said 0.
        EXPECT_EQ(LoadLE32(r.blocks.header + kInfoOffsetSizeImage), c.streamBytes);
        // The rest of the info header is taken over as it was.
        EXPECT_EQ(0, std::memcmp(r.blocks.header, c.file.data() + 14, kInfoOffsetSizeImage));
        EXPECT_EQ(0, std::memcmp(r.blocks.header + 24, c.file.data() + 38, 16));
    }
}

TEST(BmpRunLength, WrittenWithTheWholeStreamAndItsLength) {
    struct Case {
        const char* name;
        Bytes file;
        uint32_t offBits, streamBytes;
    };
    // The file says biSizeImage 0, so the read must fill in 20 for the write to know the stream's
    // length.
    Bytes unsized = MakeRleFile(5, 3, 8, Rle8Stream5x3());
    Put32(unsized, kAtSizeImage, 0);
    Bytes padded = MakeRleFile(5, 3, 8, Rle8Stream5x3());
    padded.resize(padded.size() + 6, 0xAA);
    Put32(padded, kAtSize, uint32_t(padded.size()));
    // RLE4 on 4 bits has 16 entries: 14 + 40 + 64 = 118.
    const Case cases[] = {
        {"RLE8", MakeRleFile(5, 3, 8, Rle8Stream5x3()), 1078, 20},
        {"RLE4", MakeRleFile(20, 2, 4, Rle4Stream20x2()), 118, 8},
        {"read with biSizeImage 0", unsized, 1078, 20},
        {"read with padding after the stream", padded, 1078, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadResult first;
        ReadFrom(c.file, first);
        ASSERT_EQ(first.status, Status::Ok);

        WriteLayout layout;
        ASSERT_EQ(PlanWrite(ParseInfoHeader(first.blocks.header), layout), Status::Ok);
        EXPECT_EQ(layout.pixelBytes, c.streamBytes);
        MemorySink sink;
        ASSERT_EQ(WriteDib(sink, first.blocks.header, first.blocks.bits), Status::Ok);
        const Bytes& f = sink.bytes;
        // Only the stream is written: padding after it in the file read is dropped, and bfSize is
        // offBits + stream.
        ASSERT_EQ(f.size(), c.offBits + c.streamBytes);
        EXPECT_EQ(LoadLE32(&f[kAtSize]), c.offBits + c.streamBytes);
        EXPECT_EQ(LoadLE32(&f[kAtOffBits]), c.offBits);
        EXPECT_EQ(LoadLE32(&f[kAtCompression]), LoadLE32(&c.file[kAtCompression]));
        EXPECT_EQ(LoadLE32(&f[kAtSizeImage]), c.streamBytes);
        EXPECT_EQ(LoadLE32(first.blocks.header + kInfoOffsetSizeImage), c.streamBytes);
        EXPECT_TRUE(
            std::equal(f.begin() + c.offBits, f.end(), c.file.begin() + LoadLE32(&c.file[kAtOffBits])));

        ReadResult second;
        ReadFrom(f, second);
        ASSERT_EQ(second.status, Status::Ok);
        ASSERT_EQ(second.blocks.bitsBytes, c.streamBytes);
        EXPECT_EQ(0, std::memcmp(second.blocks.bits, first.blocks.bits, c.streamBytes));
    }
}

TEST(BmpRunLength, HeldHeadersThatDescribeNoStreamAreNotWritten) {
    struct Case {
        const char* name;
        uint16_t bitCount;
        uint32_t compression, sizeImage;
        Status expected;
    };
    // A held biSizeImage of 0 gives no stream length to write, and 0xFFFFFFFF plus 1078 header
    // bytes does not fit a 32-bit bfSize.
    const Case cases[] = {
        {"stream of unknown length", 8, kCompressionRle8, 0, Status::PixelsShort},
        {"RLE4 on 8 bits", 8, kCompressionRle4, 20, Status::BadCompression},
        {"RLE8 on 1 bit", 1, kCompressionRle8, 20, Status::BadCompression},
        {"stream that no 32-bit file size holds", 8, kCompressionRle8, 0xFFFFFFFF, Status::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes block = MakeHeaderBlock(5, 3, c.bitCount);
        // Offset 16 of the info header is biCompression.
        StoreLE32(block.data() + 16, c.compression);
        StoreLE32(block.data() + kInfoOffsetSizeImage, c.sizeImage);
        WriteLayout layout;
        EXPECT_EQ(PlanWrite(ParseInfoHeader(block.data()), layout), c.expected);
        MemorySink sink;
        const uint8_t stream[2] = {0, 1};
        EXPECT_EQ(WriteDib(sink, block.data(), stream), c.expected);
        EXPECT_TRUE(sink.bytes.empty());
    }
}

// INT32_MIN has magnitude 0x80000000, which fits the unsigned result though negating it as an
// int32 would overflow.
TEST(BmpRows, RowCountIsTheHeightsMagnitude) {
    const struct {
        int32_t height;
        uint32_t rows;
    } cases[] = {{3, 3},
                 {-3, 3},
                 {1, 1},
                 {-1, 1},
                 {0, 0},
                 {0x7FFFFFFF, 0x7FFFFFFFu},
                 {-0x7FFFFFFF, 0x7FFFFFFFu},
                 {INT32_MIN, 0x80000000u}};
    for (const auto& c : cases)
        EXPECT_EQ(RowCount(c.height), c.rows) << c.height;
}

// What follows the info header depends on the bit count and the compression together: the masks of
// BI_BITFIELDS, then the colour table (E up to 8 bits, the optional biClrUsed entries above).
TEST(BmpExtras, MasksAndTableAreCountedInTheOffsetAndTheSize) {
    // Width 3 throughout. For 16-bit masks at height 2: 54 + 12 = 66, then 2 rows of 8 bytes give
    // 82. Adding 3 optional entries gives 78 and 94. With 8 bits and 16 colours in use the table
    // is still 256 entries: 1078 + 2 rows of 4 = 1086.
    struct Case {
        const char* name;
        uint16_t bitCount;
        uint32_t compression, clrUsed;
        int32_t height;
        uint32_t maskBytes, entries, offBits, fileSize;
    };
    // Width 3 throughout: 16-bit rows of 8 bytes, 24-bit rows of 12, 32-bit rows of 12.
    const Case cases[] = {
        {"16-bit masks", 16, kCompressionBitfields, 0, 2, 12, 0, 66, 82},
        {"32-bit masks", 32, kCompressionBitfields, 0, 2, 12, 0, 66, 90},
        {"32-bit masks, top-down", 32, kCompressionBitfields, 0, -2, 12, 0, 66, 90},
        {"16-bit masks and an optional table", 16, kCompressionBitfields, 3, 2, 12, 3, 78, 94},
        {"16 bits without masks", 16, kCompressionRgb, 0, 2, 0, 0, 54, 70},
        {"24 bits with an optional table", 24, kCompressionRgb, 2, 2, 0, 2, 62, 86},
        {"32 bits, a full optional table", 32, kCompressionRgb, 256, 1, 0, 256, 1078, 1090},
        {"16-bit masks and a full optional table", 16, kCompressionBitfields, 256, 2, 12, 256, 1090, 1106},
        {"32-bit masks and a full optional table, top-down", 32, kCompressionBitfields, 256, -1, 12, 256,
         1090, 1102},
        {"8 bits, 16 colours in use: still 256 entries", 8, kCompressionRgb, 16, 2, 0, 256, 1078, 1086},
        {"8 bits, top-down", 8, kCompressionRgb, 0, -2, 0, 256, 1078, 1086},
        {"1 bit, top-down", 1, kCompressionRgb, 0, -2, 0, 2, 62, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InfoHeader ih = MakeInfo(3, c.height, c.bitCount);
        ih.biCompression = c.compression;
        ih.biClrUsed = c.clrUsed;
        // ExtrasOf and PlanWrite must count the masks and table alike.
        const HeaderExtras extras = ExtrasOf(ih);
        EXPECT_EQ(extras.maskBytes, c.maskBytes);
        EXPECT_EQ(extras.tableEntries, c.entries);
        WriteLayout layout;
        ASSERT_EQ(PlanWrite(ih, layout), Status::Ok);
        EXPECT_EQ(layout.maskBytes, c.maskBytes);
        EXPECT_EQ(layout.colorEntries, c.entries);
        EXPECT_EQ(layout.offBits, c.offBits);
        EXPECT_EQ(layout.fileSize, c.fileSize);
    }
}

// Every accepted form is written back as it was read: the same headers (biSizeImage aside, written 0),
// the same masks and table, the same rows in the same order, at the same offsets.
TEST(BmpRoundTrip, MaskedTopDownAndTabledFilesWriteBackByteForByte) {
    struct Case {
        const char* name;
        int32_t width, height;
        uint16_t bitCount;
        uint32_t compression, clrUsed;
        Bytes extras;
    };
    // Each Masks call gives 12 bytes; 565 and 555 differ only in the mask values, and bgrx puts
    // the channels in another order.
    const Bytes rgb565 = Masks(0xF800, 0x07E0, 0x001F), rgb555 = Masks(0x7C00, 0x03E0, 0x001F);
    const Bytes xrgb = Masks(0xFF0000, 0xFF00, 0xFF), bgrx = Masks(0xFF00, 0xFF0000, 0xFF000000);
    const Case cases[] = {
        {"16-bit 565", 5, 3, 16, kCompressionBitfields, 0, rgb565},
        {"16-bit 555 by masks", 5, 3, 16, kCompressionBitfields, 0, rgb555},
        {"16-bit 565, top-down", 5, -3, 16, kCompressionBitfields, 0, rgb565},
        {"16-bit 565 with an optional table", 5, 3, 16, kCompressionBitfields, 2,
         Concat(rgb565, ColourTable(2))},
        {"16-bit 565 with a full optional table", 5, 3, 16, kCompressionBitfields, 256,
         Concat(rgb565, ColourTable(256))},
        {"16-bit 565 with a full optional table, top-down", 5, -3, 16, kCompressionBitfields, 256,
         Concat(rgb565, ColourTable(256))},
        {"32-bit masks", 3, 2, 32, kCompressionBitfields, 0, xrgb},
        {"32-bit masks, other channel order", 3, 2, 32, kCompressionBitfields, 0, bgrx},
        {"32-bit masks, top-down", 3, -2, 32, kCompressionBitfields, 0, xrgb},
        {"16 bits without masks", 5, 3, 16, kCompressionRgb, 0, {}},
        {"24 bits with an optional table", 3, 2, 24, kCompressionRgb, 2, ColourTable(2)},
        {"1 bit, top-down", 33, -3, 1, kCompressionRgb, 0, ColourTable(2)},
        {"4 bits, top-down", 3, -5, 4, kCompressionRgb, 0, ColourTable(16)},
        {"8 bits, top-down", 5, -3, 8, kCompressionRgb, 0, ColourTable(256)},
        {"24 bits, top-down", 3, -2, 24, kCompressionRgb, 0, {}},
        {"32 bits, top-down", 3, -2, 32, kCompressionRgb, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InfoHeader ih = MakeInfo(c.width, c.height, c.bitCount);
        ih.biCompression = c.compression;
        ih.biClrUsed = c.clrUsed;
        const Bytes original = MakeFileWithExtras(ih, c.extras);
        ReadResult first;
        ReadFrom(original, first);
        ASSERT_EQ(first.status, Status::Ok);
        // The masks and table must sit in the block directly after the 40-byte info header, in
        // file order.
        EXPECT_TRUE(std::equal(c.extras.begin(), c.extras.end(), first.blocks.header + 40));

        MemorySink sink;
        ASSERT_EQ(WriteDib(sink, first.blocks.header, first.blocks.bits), Status::Ok);
        Bytes expected = original;
        // The one expected difference from the original is biSizeImage, written as 0.
        Put32(expected, kAtSizeImage, 0);
        EXPECT_EQ(sink.bytes, expected);

        ReadResult second;
        ReadFrom(sink.bytes, second);
        ASSERT_EQ(second.status, Status::Ok);
        ASSERT_EQ(second.blocks.bitsBytes, first.blocks.bitsBytes);
        EXPECT_EQ(0, std::memcmp(second.blocks.bits, first.blocks.bits, first.blocks.bitsBytes));
    }
}

// What GDI cannot draw is refused with its own error instead of loading as a picture that draws as
// nothing; a held header of the same kind is not written either.
TEST(BmpRead, WhatThePlatformCannotDrawIsRefused) {
    // RefusedForms supplies each form with its file and expected status.
    for (const RefusedForm& c : RefusedForms()) {
        SCOPED_TRACE(c.name);
        const Bytes file = c.File();
        EXPECT_EQ(
            ValidateHeaders(ParseFileHeader(file.data()), ParseInfoHeader(file.data() + 14), 0, file.size()),
            c.expected);
        ReadResult r;
        ReadFrom(file, r);
        EXPECT_EQ(r.status, c.expected);
        EXPECT_EQ(r.blocks.header, nullptr);
        EXPECT_EQ(r.blocks.bits, nullptr);
        ASSERT_NE(StatusText(r.status), nullptr);

        // A header block holding such a header is not written either, so nothing is read past its
        // 1,036 bytes.
        if (c.MasksMissing())
            continue;
        // Only the 40 header bytes are copied in; the rest of the block stays zero.
        Bytes block(kReadHeaderBlockBytes);
        std::copy(file.begin() + 14, file.begin() + 54, block.begin());
        WriteLayout layout;
        EXPECT_EQ(PlanWrite(ParseInfoHeader(block.data()), layout), c.expected);
        MemorySink sink;
        EXPECT_EQ(WriteDib(sink, block.data(), file.data()), c.expected);
        EXPECT_TRUE(sink.bytes.empty());
    }
    // Each kind of refusal has its own text.
    const Status kinds[] = {Status::UnsupportedBitCount, Status::UnsupportedCompression,
                            Status::BadCompression,      Status::TopDownCompressed,
                            Status::BadColorTable,       Status::BadDimensions};
    // Each pair of kinds is compared both ways: texts are equal exactly when the statuses are.
    for (Status a : kinds)
        for (Status b : kinds)
            EXPECT_EQ(a == b, std::string(StatusText(a)) == StatusText(b));
}

} // namespace
