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

inline void Put32(Bytes& b, size_t at, uint32_t v) {
    bmp::StoreLE32(b.data() + at, v);
}
inline void Put16(Bytes& b, size_t at, uint16_t v) {
    bmp::StoreLE16(b.data() + at, v);
}

} // namespace bmptest
