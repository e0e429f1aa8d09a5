// Well-formed BMP files built in memory, for the native and the Windows tests alike.
#pragma once
#include "imaging/BmpFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bmptest {

using Bytes = std::vector<uint8_t>;

// Byte offsets of fields in a whole file (file header, then info header at 14).
constexpr size_t kAtType = 0, kAtSize = 2, kAtReserved1 = 6, kAtOffBits = 10;
constexpr size_t kAtInfoSize = 14, kAtWidth = 18, kAtHeight = 22, kAtPlanes = 26, kAtBitCount = 28,
                 kAtCompression = 30, kAtSizeImage = 34, kAtClrUsed = 46;
constexpr size_t kAtColorTable = 54;

struct Picture {
    int32_t width = 5;
    int32_t height = 3;
    uint16_t bitCount = 8;
    int tableEntries = -1; // -1: the entries the bit count implies
    uint32_t clrUsed = 0;
};

inline uint8_t PixelByte(size_t i) {
    return uint8_t(i * 7 + 1);
}

// Colour-table entry i of the files below: blue i, green i + 1, red i + 2.
inline void TableEntry(uint32_t i, uint8_t* e) {
    e[0] = uint8_t(i);
    e[1] = uint8_t(i + 1);
    e[2] = uint8_t(i + 2);
    e[3] = 0;
}

// The info header of a picture with a full set of planes; the rest is zero.
inline bmp::InfoHeader MakeInfo(int32_t width, int32_t height, uint16_t bitCount) {
    bmp::InfoHeader ih;
    ih.biSize = 40;
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = bitCount;
    return ih;
}

// A file of both headers, `entries` colour-table entries and `pixelBytes` zero bytes of pixel data.
inline Bytes MakeHeadersAndTable(const bmp::InfoHeader& ih, uint32_t entries, uint64_t pixelBytes) {
    const uint32_t offBits = 54 + 4 * entries;
    Bytes file(size_t(offBits + pixelBytes));
    bmp::FileHeader fh;
    fh.bfType = bmp::kFileType;
    fh.bfSize = uint32_t(file.size());
    fh.bfOffBits = offBits;
    bmp::SerializeFileHeader(fh, file.data());
    bmp::SerializeInfoHeader(ih, file.data() + 14);
    for (uint32_t i = 0; i < entries; ++i)
        TableEntry(i, file.data() + kAtColorTable + 4 * i);
    return file;
}

// Headers, colour table, then the rows filled with PixelByte(offset in the pixel array).
inline Bytes MakeBmpFile(const Picture& p) {
    const uint32_t entries =
        p.tableEntries < 0 ? bmp::ColorTableEntries(p.bitCount) : uint32_t(p.tableEntries);
    const uint64_t rows = bmp::AlignedRowBytes(p.bitCount, uint32_t(p.width)) * uint32_t(p.height);
    bmp::InfoHeader ih = MakeInfo(p.width, p.height, p.bitCount);
    ih.biSizeImage = uint32_t(rows);
    ih.biClrUsed = p.clrUsed;
    Bytes file = MakeHeadersAndTable(ih, entries, rows);
    const size_t offBits = file.size() - size_t(rows);
    for (size_t i = 0; i < rows; ++i)
        file[offBits + i] = PixelByte(i);
    return file;
}

// A run-length encoded file (BI_RLE8 for 8 bits, BI_RLE4 for 4): headers, the full colour table, then
// the stream, whose length biSizeImage gives.
inline Bytes MakeRleFile(int32_t width, int32_t height, uint16_t bitCount, const Bytes& stream) {
    bmp::InfoHeader ih = MakeInfo(width, height, bitCount);
    ih.biCompression = bitCount == 4 ? bmp::kCompressionRle4 : bmp::kCompressionRle8;
    ih.biSizeImage = uint32_t(stream.size());
    Bytes file = MakeHeadersAndTable(ih, bmp::ColorTableEntries(bitCount), stream.size());
    std::copy(stream.begin(), stream.end(), file.end() - std::ptrdiff_t(stream.size()));
    return file;
}

// An RLE8 stream of a 5 x 3 picture, 20 bytes where its rows take 24: an encoded run and a run of two,
// an absolute run of five padded to a whole word, a run of five ending the picture.
inline Bytes Rle8Stream5x3() {
    return {3, 1, 2, 2, 0, 0,             //
            0, 5, 1, 2, 3, 4, 5, 0, 0, 0, //
            5, 3, 0, 1};
}

// An RLE4 stream of a 20 x 2 picture, 8 bytes where its rows take 24: runs of two alternating colours.
inline Bytes Rle4Stream20x2() {
    return {20, 0x56, 0, 0, 20, 0x78, 0, 1};
}

// The three BI_BITFIELDS masks as they follow the info header.
inline Bytes Masks(uint32_t red, uint32_t green, uint32_t blue) {
    Bytes b(12);
    bmp::StoreLE32(b.data(), red);
    bmp::StoreLE32(b.data() + 4, green);
    bmp::StoreLE32(b.data() + 8, blue);
    return b;
}

// A file of the info header `ih` (biSizeImage set to the rows' length), then `extras` (the masks and
// colour table that its bit count and compression call for), then rows of PixelByte(offset in the pixel
// array), as many as the height's magnitude.
inline Bytes MakeFileWithExtras(bmp::InfoHeader ih, const Bytes& extras) {
    const uint64_t rows =
        bmp::AlignedRowBytes(ih.biBitCount, uint32_t(ih.biWidth)) * bmp::RowCount(ih.biHeight);
    ih.biSizeImage = uint32_t(rows);
    const size_t offBits = 54 + extras.size();
    Bytes file(size_t(offBits + rows));
    bmp::FileHeader fh;
    fh.bfType = bmp::kFileType;
    fh.bfSize = uint32_t(file.size());
    fh.bfOffBits = uint32_t(offBits);
    bmp::SerializeFileHeader(fh, file.data());
    bmp::SerializeInfoHeader(ih, file.data() + 14);
    std::copy(extras.begin(), extras.end(), file.begin() + 54);
    for (size_t i = 0; i < rows; ++i)
        file[offBits + i] = PixelByte(i);
    return file;
}

// `entries` colour-table entries, TableEntry(i) each.
inline Bytes ColourTable(uint32_t entries) {
    Bytes b(4 * size_t(entries));
    for (uint32_t i = 0; i < entries; ++i)
        TableEntry(i, b.data() + 4 * i);
    return b;
}

inline Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A form the platform cannot draw, or a file that contradicts itself, and the refusal it meets.
struct RefusedForm {
    const char* name;
    uint16_t bitCount;
    uint32_t compression;
    int32_t height;
    uint32_t clrUsed;
    Bytes extras; // what stands between the info header and the pixel array
    bmp::Status expected;

    Bytes File() const {
        bmp::InfoHeader ih = MakeInfo(5, height, bitCount);
        ih.biCompression = compression;
        ih.biClrUsed = clrUsed;
        return MakeFileWithExtras(ih, extras);
    }
    // Masks missing from a file are a fault of the file alone: a held header has its masks after it.
    bool MasksMissing() const { return compression == bmp::kCompressionBitfields && extras.size() < 12; }
};

inline std::vector<RefusedForm> RefusedForms() {
    using bmp::Status;
    const Bytes masks = Masks(0xF800, 0x07E0, 0x001F);
    const uint32_t kRgb = bmp::kCompressionRgb, kMasks = bmp::kCompressionBitfields;
    return {
        {"2 bits", 2, kRgb, 3, 0, ColourTable(4), Status::UnsupportedBitCount},
        {"64 bits", 64, kRgb, 3, 0, {}, Status::UnsupportedBitCount},
        {"0 bits", 0, kRgb, 3, 0, {}, Status::UnsupportedBitCount},
        {"3 bits", 3, kRgb, 3, 0, ColourTable(8), Status::UnsupportedBitCount},
        {"JPEG", 24, 4, 3, 0, {}, Status::UnsupportedCompression},
        {"PNG", 32, 5, 3, 0, {}, Status::UnsupportedCompression},
        {"alpha masks", 32, bmp::kCompressionAlphaBitfields, 3, 0, Concat(masks, Bytes(4)),
         Status::UnsupportedCompression},
        {"CMYK", 32, 11, 3, 0, {}, Status::UnsupportedCompression},
        {"compression 0xFFFFFFFF", 24, 0xFFFFFFFF, 3, 0, {}, Status::UnsupportedCompression},
        {"masks on 24 bits", 24, kMasks, 3, 0, masks, Status::BadCompression},
        {"masks on 8 bits", 8, kMasks, 3, 0, Concat(masks, ColourTable(256)), Status::BadCompression},
        {"RLE8, top-down", 8, bmp::kCompressionRle8, -3, 0, ColourTable(256), Status::TopDownCompressed},
        {"RLE4, top-down", 4, bmp::kCompressionRle4, -3, 0, ColourTable(16), Status::TopDownCompressed},
        {"masks missing: pixel array right after the header", 16, kMasks, 3, 0, {}, Status::BadColorTable},
        {"masks cut short by the pixel array", 32, kMasks, 3, 0, Bytes(8), Status::BadColorTable},
        {"optional table of 257 entries", 24, kRgb, 3, 257, ColourTable(257), Status::BadColorTable},
        {"masks and 257 entries", 16, kMasks, 3, 257, Concat(masks, ColourTable(257)), Status::BadColorTable},
        {"optional table of 0xFFFFFFFF entries", 32, kRgb, 3, 0xFFFFFFFF, {}, Status::BadColorTable},
    };
}

inline void Put32(Bytes& b, size_t at, uint32_t v) {
    bmp::StoreLE32(b.data() + at, v);
}
inline void Put16(Bytes& b, size_t at, uint16_t v) {
    bmp::StoreLE16(b.data() + at, v);
}

} // namespace bmptest
