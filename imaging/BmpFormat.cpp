/*
 * Parses, checks and writes BMP files held as two malloc'd blocks. ReadDib reads the 14-byte file
 * header and the 40-byte info header from a ByteSource and runs ValidateHeaders against the
 * source's length before allocating anything; ValidateHeaders leans on CheckDrawable, ExtrasOf and
 * the row-size helpers. ReadDib then fills a fixed-size header block and a pixel block. PlanWrite
 * derives a file's offsets and sizes from an info header alone, and WriteDib writes a fresh file
 * header, the held header block and the pixel bytes in that layout. WriteDib calls PlanWrite
 * before any write, so a failing plan leaves the sink untouched.
 */
#include "imaging/BmpFormat.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace bmp {

uint16_t LoadLE16(const uint8_t* p) noexcept {
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t LoadLE32(const uint8_t* p) noexcept {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void StoreLE16(uint8_t* p, uint16_t value) noexcept {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

void StoreLE32(uint8_t* p, uint32_t value) noexcept {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

FileHeader ParseFileHeader(const uint8_t* p) noexcept {
    FileHeader h;
    h.bfType = LoadLE16(p);
    h.bfSize = LoadLE32(p + 2);
    h.bfReserved1 = LoadLE16(p + 6);
    h.bfReserved2 = LoadLE16(p + 8);
    h.bfOffBits = LoadLE32(p + 10);
    return h;
}

void SerializeFileHeader(const FileHeader& h, uint8_t* p) noexcept {
    StoreLE16(p, h.bfType);
    StoreLE32(p + 2, h.bfSize);
    StoreLE16(p + 6, h.bfReserved1);
    StoreLE16(p + 8, h.bfReserved2);
    StoreLE32(p + 10, h.bfOffBits);
}

InfoHeader ParseInfoHeader(const uint8_t* p) noexcept {
    InfoHeader h;
    h.biSize = LoadLE32(p);
    h.biWidth = int32_t(LoadLE32(p + 4));
    h.biHeight = int32_t(LoadLE32(p + 8));
    h.biPlanes = LoadLE16(p + 12);
    h.biBitCount = LoadLE16(p + 14);
    h.biCompression = LoadLE32(p + 16);
    h.biSizeImage = LoadLE32(p + kInfoOffsetSizeImage);
    h.biXPelsPerMeter = int32_t(LoadLE32(p + 24));
    h.biYPelsPerMeter = int32_t(LoadLE32(p + 28));
    h.biClrUsed = LoadLE32(p + 32);
    h.biClrImportant = LoadLE32(p + 36);
    return h;
}

void SerializeInfoHeader(const InfoHeader& h, uint8_t* p) noexcept {
    StoreLE32(p, h.biSize);
    StoreLE32(p + 4, uint32_t(h.biWidth));
    StoreLE32(p + 8, uint32_t(h.biHeight));
    StoreLE16(p + 12, h.biPlanes);
    StoreLE16(p + 14, h.biBitCount);
    StoreLE32(p + 16, h.biCompression);
    StoreLE32(p + kInfoOffsetSizeImage, h.biSizeImage);
    StoreLE32(p + 24, uint32_t(h.biXPelsPerMeter));
    StoreLE32(p + 28, uint32_t(h.biYPelsPerMeter));
    StoreLE32(p + 32, h.biClrUsed);
    StoreLE32(p + 36, h.biClrImportant);
}

uint64_t PackedRowBytes(uint32_t bitCount, uint32_t width) noexcept {
    // Rounds the bit length up to whole bytes: 3 pixels at 24 bits is 72 bits, and (72 + 7) / 8
    // gives 9 bytes.
    return (uint64_t(bitCount) * width + 7) / 8;
}

uint64_t AlignedRowBytes(uint32_t bitCount, uint32_t width) noexcept {
    // Adds 31 and clears the low five bits to reach the next 32-bit boundary. For 3 pixels at 24
    // bits, 72 + 31 = 103 masks to 96 bits, or 12 bytes. For 10 pixels at 1 bit, 41 masks to 32
    // bits, or 4 bytes.
    return ((uint64_t(bitCount) * width + 31) & ~uint64_t(31)) / 8;
}

uint16_t ColorTableEntries(uint16_t bitCount) noexcept {
    switch (bitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

uint32_t NumColors(uint16_t bitCount, uint32_t clrUsed) noexcept {
    if (clrUsed != 0)
        return clrUsed;
    // At 8 bits with no biClrUsed this gives 256, and at 24 bits it gives 16,777,216.
    // PaletteEntries is what caps such counts at the table's capacity.
    return bitCount < 32 ? uint32_t(1) << bitCount : 0;
}

uint32_t PaletteEntries(uint32_t numColors, uint32_t tableCapacity) noexcept {
    return std::min(numColors, tableCapacity);
}

uint32_t RowCount(int32_t height) noexcept {
    // Negating in unsigned arithmetic gives the magnitude without signed overflow: -5 becomes 0 -
    // 0xFFFFFFFB = 5.
    return height < 0 ? uint32_t(0) - uint32_t(height) : uint32_t(height);
}

HeaderExtras ExtrasOf(const InfoHeader& info) noexcept {
    HeaderExtras extras;
    // BI_BITFIELDS is the only compression that puts masks ahead of the table; every other
    // compression leaves maskBytes 0.
    if (info.biCompression == kCompressionBitfields)
        extras.maskBytes = kBitfieldsMaskBytes;
    // Up to 8 bits the table the bit count implies, whatever biClrUsed says; deeper pictures may carry
    // an optional table of biClrUsed entries for palette devices.
    extras.tableEntries = info.biBitCount <= 8 ? ColorTableEntries(info.biBitCount) : info.biClrUsed;
    return extras;
}

const char* StatusText(Status status) noexcept {
    switch (status) {
    case Status::Ok:
        // Ok maps to null, which callers that throw this text never reach because they throw only
        // on failure.
        return nullptr;
    case Status::NotBmp:
        return "Error:Unexpected file type, not a DIB\n";
    case Status::UnsupportedHeader:
        return "Error:OS2 PM BMP Format not supported\n";
    case Status::Truncated:
        return "Error:File shorter than its headers say\n";
    case Status::BadOffsets:
        return "Error:Pixel array starts beyond the end of the file\n";
    case Status::BadDimensions:
        return "Error:Picture width or height not positive\n";
    case Status::TooLarge:
        return "Error:Picture too large\n";
    case Status::PixelsShort:
        return "Error:Pixel array shorter than the picture's rows\n";
    case Status::BadCompression:
        return "Error:Compression does not fit the bit count\n";
    case Status::UnsupportedBitCount:
        return "Error:Bits per pixel other than 1, 4, 8, 16, 24 or 32\n";
    case Status::UnsupportedCompression:
        return "Error:Compression not drawn on this platform\n";
    case Status::TopDownCompressed:
        return "Error:Compressed picture stored top-down\n";
    case Status::BadColorTable:
        return "Error:Colour masks or table do not fit before the pixel array\n";
    case Status::OutOfMemory:
        return "Error:could not allocate picture storage\n";
    case Status::NoPicture:
        return "Error:No picture to write\n";
    }
    // Reached only for a value outside the enumerators, since every named one returns above.
    return "Error:Unknown\n";
}

namespace {

// Deleter that matches the std::malloc used for both blocks, so an early return from ReadDib frees
// whatever was already allocated.
struct FreeBlock {
    void operator()(uint8_t* p) const noexcept { std::free(p); }
};
using BlockPtr = std::unique_ptr<uint8_t, FreeBlock>;

// The only bit count each run-length encoding encodes.
uint16_t RunLengthBitCount(uint32_t compression) {
    // Called only for RLE8 or RLE4, so any value other than RLE8 is taken as RLE4.
    return compression == kCompressionRle8 ? 8 : 4;
}

} // namespace

bool IsRunLength(uint32_t compression) noexcept {
    return compression == kCompressionRle8 || compression == kCompressionRle4;
}

uint32_t PixelDataBytes(const FileHeader& file, const InfoHeader& info) noexcept {
    // This unsigned subtraction is meaningful only when bfSize is at least bfOffBits, which
    // ValidateHeaders checks before ReadDib calls this.
    const uint32_t pixelArray = file.bfSize - file.bfOffBits;
    if (IsRunLength(info.biCompression) && info.biSizeImage != 0)
        return info.biSizeImage;
    return pixelArray;
}

Status CheckDrawable(const InfoHeader& info) noexcept {
    switch (info.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return Status::UnsupportedBitCount;
    }
    switch (info.biCompression) {
    case kCompressionRgb:
        break;
    case kCompressionRle8:
    case kCompressionRle4:
        // For example, RLE8 declared on a 4-bit picture is refused here.
        if (info.biBitCount != RunLengthBitCount(info.biCompression))
            return Status::BadCompression;
        if (info.biHeight < 0)
            return Status::TopDownCompressed;
        break;
    case kCompressionBitfields:
        if (info.biBitCount != 16 && info.biBitCount != 32)
            return Status::BadCompression;
        break;
    default:
        return Status::UnsupportedCompression;
    }
    // A table holds at most 256 entries, whatever the bit count; with the masks it fits the header
    // block, from which it is written.
    if (ExtrasOf(info).tableEntries > kMaxColorEntries)
        return Status::BadColorTable;
    return Status::Ok;
}

Status ValidateHeaders(const FileHeader& file, const InfoHeader& info, uint64_t start,
                       uint64_t length) noexcept {
    // The checks run in this order, so the first one broken decides the Status returned. The
    // file-length test comes last, so a header that is both malformed and truncated reports the
    // malformation.
    if (file.bfType != kFileType)
        return Status::NotBmp;
    if (info.biSize != kInfoHeaderBytes)
        return Status::UnsupportedHeader;
    if (file.bfSize < file.bfOffBits)
        return Status::BadOffsets;
    if (info.biWidth <= 0 || info.biHeight == 0)
        return Status::BadDimensions;
    const Status drawable = CheckDrawable(info);
    if (drawable != Status::Ok)
        return drawable;
    // Masks read from the pixel array would colour the picture with its own first pixels.
    if (file.bfOffBits < kFileHeaderBytes + kInfoHeaderBytes + ExtrasOf(info).maskBytes)
        return Status::BadColorTable;
    // Both factors are at most 2^31, so neither product below can wrap.
    const uint64_t width = uint64_t(info.biWidth);
    const uint64_t height = RowCount(info.biHeight);
    // At 64 Mi pixels, a picture of 8192 by 8193 is already refused.
    if (width * height > kMaxPixels)
        return Status::TooLarge;
    const uint64_t pixelBytes = uint64_t(file.bfSize) - file.bfOffBits;
    if (IsRunLength(info.biCompression)) {
        // The platform decodes the stream into rows itself; what must lie in the file is the stream,
        // which for a simple picture is far shorter than its rows.
        if (info.biSizeImage > pixelBytes || PixelDataBytes(file, info) == 0)
            return Status::PixelsShort;
    } else {
        // The cast to 32 bits keeps the value, since the width was checked positive above.
        const uint64_t rowsBytes = AlignedRowBytes(info.biBitCount, uint32_t(width)) * height;
        if (rowsBytes > pixelBytes)
            return Status::PixelsShort;
    }
    // The pixel array ends bfSize bytes after the file header's first byte.
    if (start > length || file.bfSize > length - start)
        return Status::Truncated;
    return Status::Ok;
}

uint32_t MemorySource::Read(void* buffer, uint32_t count) {
    // Seek may move the position past the end; a read there returns nothing instead of
    // underflowing m_size - m_pos.
    if (m_pos >= m_size)
        return 0;
    const uint64_t n = std::min<uint64_t>(count, m_size - m_pos);
    std::memcpy(buffer, m_data + m_pos, size_t(n));
    m_pos += n;
    return uint32_t(n);
}

Status ReadDib(ByteSource& source, ReadBlocks& out) {
    // Resetting the blocks first means every failure path returns with null pointers and a zero
    // length.
    out = ReadBlocks{};
    const uint64_t start = source.Position();

    uint8_t fileBytes[kFileHeaderBytes] = {};
    const uint32_t fileGot = source.Read(fileBytes, kFileHeaderBytes);
    // Two bytes are enough to judge the magic, so a short file that is not a BMP reports NotBmp
    // rather than Truncated; the info header size below is handled the same way.
    if (fileGot >= 2 && LoadLE16(fileBytes) != kFileType)
        return Status::NotBmp;
    if (fileGot < kFileHeaderBytes)
        return Status::Truncated;
    const FileHeader file = ParseFileHeader(fileBytes);

    uint8_t infoBytes[kInfoHeaderBytes] = {};
    const uint32_t infoGot = source.Read(infoBytes, kInfoHeaderBytes);
    if (infoGot >= 4 && LoadLE32(infoBytes) != kInfoHeaderBytes)
        return Status::UnsupportedHeader;
    if (infoGot < kInfoHeaderBytes)
        return Status::Truncated;
    const InfoHeader info = ParseInfoHeader(infoBytes);

    // Validation happens while the headers are still on the stack, before either block is
    // allocated.
    const Status status = ValidateHeaders(file, info, start, source.Length());
    if (status != Status::Ok)
        return status;

    // Held until the end: a source that throws (a file error) leaves nothing allocated.
    BlockPtr header(static_cast<uint8_t*>(std::malloc(kReadHeaderBlockBytes)));
    if (!header)
        return Status::OutOfMemory;
    std::memcpy(header.get(), infoBytes, kInfoHeaderBytes);
    // For pictures with a shorter colour table these bytes come from the pixel array; a file that
    // ends first leaves the rest zero.
    const uint32_t extrasGot =
        std::min(source.Read(header.get() + kInfoHeaderBytes, kExtrasReadBytes), kExtrasReadBytes);
    // Whatever the source could not supply is zeroed, so the block's full 1,036 bytes after the
    // info header are always defined.
    std::memset(header.get() + kInfoHeaderBytes + extrasGot, 0, kExtrasReadBytes - extrasGot);

    const uint32_t pixelBytes = PixelDataBytes(file, info);
    // A run-length stream whose header left its length 0 gets it: the platform decodes by it.
    if (IsRunLength(info.biCompression))
        StoreLE32(header.get() + kInfoOffsetSizeImage, pixelBytes);
    // Requesting at least one byte keeps a zero-length pixel array from turning into a null result
    // that would be misread as OutOfMemory.
    BlockPtr bits(static_cast<uint8_t*>(std::malloc(std::max<uint32_t>(pixelBytes, 1))));
    if (!bits)
        return Status::OutOfMemory;
    // The extras read above moved the position by up to 1,036 bytes, which can run past bfOffBits,
    // so the pixel array is found again from the start.
    source.Seek(start + file.bfOffBits);
    // The length was checked above; a source that still delivers less is treated as truncated.
    if (source.Read(bits.get(), pixelBytes) != pixelBytes)
        return Status::Truncated;
    // Ownership passes to out only after every step has succeeded; each earlier return lets the
    // BlockPtrs free both blocks.
    out.header = header.release();
    out.bits = bits.release();
    out.bitsBytes = pixelBytes;
    return Status::Ok;
}

Status PlanWrite(const InfoHeader& info, WriteLayout& layout) noexcept {
    // Cleared first, so a failure leaves an all-zero layout.
    layout = WriteLayout{};
    if (info.biSize != kInfoHeaderBytes)
        return Status::UnsupportedHeader;
    if (info.biWidth <= 0 || info.biHeight == 0)
        return Status::BadDimensions;
    const Status drawable = CheckDrawable(info);
    if (drawable != Status::Ok)
        return drawable;
    const HeaderExtras extras = ExtrasOf(info);
    // At most 1,036 bytes (CheckDrawable), so the sum cannot wrap.
    const uint32_t offBits = kFileHeaderBytes + info.biSize + uint32_t(extras.Bytes());
    const uint64_t rowBytes = AlignedRowBytes(info.biBitCount, uint32_t(info.biWidth));
    const uint64_t height = RowCount(info.biHeight);
    // bfSize is a 32-bit field: the whole file must fit it.
    const uint64_t maxPixelBytes = std::numeric_limits<uint32_t>::max() - offBits;
    uint64_t pixelBytes = 0;
    if (IsRunLength(info.biCompression)) {
        // A held run-length picture knows its stream only by biSizeImage.
        if (info.biSizeImage == 0)
            return Status::PixelsShort;
        pixelBytes = info.biSizeImage;
    } else {
        // Dividing instead of multiplying tests the product against the cap without forming it.
        // The height is at least 1 here, because a zero height was refused above.
        if (rowBytes > maxPixelBytes / height)
            return Status::TooLarge;
        pixelBytes = rowBytes * height;
    }
    if (pixelBytes > maxPixelBytes)
        return Status::TooLarge;
    layout.maskBytes = extras.maskBytes;
    layout.colorEntries = extras.tableEntries;
    layout.rowBytes = rowBytes;
    // The narrowing keeps the value, because pixelBytes was just checked to be no more than
    // maxPixelBytes.
    layout.pixelBytes = uint32_t(pixelBytes);
    layout.offBits = offBits;
    layout.fileSize = offBits + layout.pixelBytes;
    return Status::Ok;
}

Status WriteDib(ByteSink& sink, uint8_t* headerBlock, const uint8_t* bits) {
    // Both blocks are needed, since the header block supplies the info header and extras, and bits
    // supplies the pixels.
    if (!headerBlock || !bits)
        return Status::NoPicture;
    const InfoHeader info = ParseInfoHeader(headerBlock);
    WriteLayout layout;
    const Status status = PlanWrite(info, layout);
    if (status != Status::Ok)
        return status;

    // Rows need no biSizeImage; a stream cannot be read back without it.
    if (!IsRunLength(info.biCompression))
        StoreLE32(headerBlock + kInfoOffsetSizeImage, 0);

    FileHeader file;
    file.bfType = kFileType;
    file.bfSize = layout.fileSize;
    file.bfOffBits = layout.offBits;
    uint8_t fileBytes[kFileHeaderBytes];
    SerializeFileHeader(file, fileBytes);
    sink.Write(fileBytes, kFileHeaderBytes);
    // One write sends the info header and the masks and table straight from the held block.
    // offBits - 14 is 40 plus extras.Bytes(), so the block must hold at least that many bytes.
    sink.Write(headerBlock, layout.offBits - kFileHeaderBytes);
    sink.Write(bits, layout.pixelBytes);
    return Status::Ok;
}

} // namespace bmp
