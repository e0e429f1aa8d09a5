/*
 * Builds DIB sections of 1, 4, 8, 16, 24 or 32 bits per pixel filled with a fixed pattern, and
 * computes the colour each pixel should show, so tests can check what a CDib holds or draws.
 * DibPixel decodes the rows of an uncompressed CDib through its colour table. DrawnAtItsOwnSize
 * draws a CDib into a screen-compatible bitmap and reads it back as top-down 32-bit pixels.
 * CPixelTarget keeps a 32-bit DIB section selected into a memory DC so drawn pixels can be read
 * exactly. CTempFolder creates and removes a per-process folder, and the byte helpers read and
 * write files and little-endian numbers.
 */
#include "tests/win/imaging/DibTestSupport.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

std::string g_strMagickDir;

namespace dibtest {

std::string ToString(const Rgb& c) {
    char text[32];
    std::snprintf(text, sizeof(text), "rgb(%u,%u,%u)", c.r, c.g, c.b);
    return text;
}

Rgb TableColour(int i) {
    // BYTE keeps each channel modulo 256: i = 1 gives rgb(48,94,253), and i = 2 gives
    // rgb(85,185,50) because 306 wraps to 50.
    return Rgb{BYTE(i * 37 + 11), BYTE(i * 91 + 3), BYTE(i * 53 + 200)};
}

namespace {

int PatternIndex(int x, int y, int nEntries) {
    // Gives the colour-table index for the palettized depths; for example, x = 1, y = 1 with 16
    // entries gives 20 % 16 = 4.
    return (x * 7 + y * 13) % nEntries;
}

// 5-bit channels of the 16-bit pattern.
void Pattern555(int x, int y, int& r, int& g, int& b) {
    // Each channel lies in 0..31; for example, x = 2, y = 1 gives r = 7, g = 7, b = 17.
    r = (x * 3 + y) % 32;
    g = (x + y * 5) % 32;
    b = (x * 7 + y * 3) % 32;
}

Rgb Pattern888(int x, int y, int nSeed) {
    return Rgb{BYTE(x * 5 + y * 11 + nSeed), BYTE(x * 17 + y * 3), BYTE(x + y * 29 + nSeed * 3)};
}

int Entries(int nBits) {
    // Depths above 8 get 0 entries, so no colour table is written or used for them.
    return nBits <= 8 ? 1 << nBits : 0;
}

} // namespace

Rgb PatternColour(int nBits, int x, int y) {
    switch (nBits) {
    case 1:
    case 4:
    case 8:
        // Uses the same PatternIndex and entry count (2, 16 or 256) that MakePatternBitmap writes
        // into the rows.
        return TableColour(PatternIndex(x, y, Entries(nBits)));
    case 16: {
        // GDI widens a 5-bit channel v to 8 bits as (v << 3) | (v >> 2).
        int r, g, b;
        Pattern555(x, y, r, g, b);
        // For example, r = 7 widens to 56 | 1 = 57.
        return Rgb{BYTE(r << 3 | r >> 2), BYTE(g << 3 | g >> 2), BYTE(b << 3 | b >> 2)};
    }
    case 24:
        return Pattern888(x, y, 0);
    default:
        // Covers 32 bits; seed 40 keeps the 32-bit pattern distinct from the 24-bit one.
        return Pattern888(x, y, 40);
    }
}

HBITMAP MakePatternBitmap(int nBits, int nWidth, int nHeight) {
    const int nEntries = Entries(nBits);
    // Sized for the largest colour table, 256 entries, whatever the depth, so the header plus
    // table always fits.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* pbmi = reinterpret_cast<BITMAPINFO*>(info.data());
    pbmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    pbmi->bmiHeader.biWidth = nWidth;
    // A positive height makes the DIB bottom-up, so pattern row y is stored at nHeight - 1 - y
    // below.
    pbmi->bmiHeader.biHeight = nHeight;
    pbmi->bmiHeader.biPlanes = 1;
    pbmi->bmiHeader.biBitCount = WORD(nBits);
    pbmi->bmiHeader.biCompression = BI_RGB;
    for (int i = 0; i < nEntries; ++i) {
        const Rgb c = TableColour(i);
        // RGBQUAD holds blue, green, red, reserved in that order.
        pbmi->bmiColors[i] = RGBQUAD{c.b, c.g, c.r, 0};
    }
    void* pvBits = nullptr;
    HBITMAP hBitmap = ::CreateDIBSection(nullptr, pbmi, DIB_RGB_COLORS, &pvBits, nullptr, 0);
    if (!hBitmap)
        throw std::runtime_error("CreateDIBSection failed");
    const size_t nStride = size_t(CDib::AlignedRowBytes(UINT(nBits), UINT(nWidth)));
    auto* pBits = static_cast<BYTE*>(pvBits);
    // Zeroing is needed because the 1- and 4-bit cases OR bits into bytes. It also clears the row
    // padding and the fourth byte of 32-bit pixels.
    std::memset(pBits, 0, nStride * size_t(nHeight));
    for (int y = 0; y < nHeight; ++y) {
        BYTE* row = pBits + size_t(nHeight - 1 - y) * nStride;
        for (int x = 0; x < nWidth; ++x) {
            switch (nBits) {
            case 1:
                // The leftmost pixel takes the high bit: x = 0 shifts by 7, x = 7 by 0.
                row[x / 8] |= BYTE(PatternIndex(x, y, 2) << (7 - x % 8));
                break;
            case 4:
                // An even x takes the high nibble, an odd x the low one.
                row[x / 2] |= BYTE(PatternIndex(x, y, 16) << (x % 2 ? 0 : 4));
                break;
            case 8:
                row[x] = BYTE(PatternIndex(x, y, 256));
                break;
            case 16: {
                int r, g, b;
                Pattern555(x, y, r, g, b);
                // Packs 5-5-5 with red in bits 10-14 and stores it low byte first.
                const WORD w = WORD(r << 10 | g << 5 | b);
                row[2 * x] = BYTE(w);
                row[2 * x + 1] = BYTE(w >> 8);
                break;
            }
            default: {
                const Rgb c = PatternColour(nBits, x, y);
                // Used for 24 and 32 bits: writes blue, green, red. For 32 bits the fourth byte
                // stays 0 from the memset.
                BYTE* p = row + size_t(x) * (nBits / 8);
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
                break;
            }
            }
        }
    }
    ::GdiFlush();
    return hBitmap;
}

Rgb DibPixel(const CDib& dib, int x, int y) {
    const BITMAPINFOHEADER& bih = dib.GetBitmapInfo()->bmiHeader;
    // A compressed stream is no rows: such a picture's pixels are read by drawing it.
    if (bih.biCompression != BI_RGB)
        throw std::runtime_error("no rows in a compressed picture");
    const size_t nStride = size_t(CDib::AlignedRowBytes(bih.biBitCount, UINT(bih.biWidth)));
    // A top-down DIB stores row y y-th; a bottom-up one stores it counted from the end.
    const size_t nRow = size_t(dib.IsTopDown() ? y : dib.GetHeight() - 1 - y);
    const BYTE* row = dib.GetBits() + nRow * nStride;
    int index;
    switch (bih.biBitCount) {
    case 1:
        index = (row[x / 8] >> (7 - x % 8)) & 1;
        break;
    case 4:
        index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
        break;
    case 8:
        index = row[x];
        break;
    case 24:
        // 16 bits per pixel has no case here and falls to the throwing default.
        return Rgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    case 32:
        return Rgb{row[4 * x + 2], row[4 * x + 1], row[4 * x]};
    default:
        throw std::runtime_error("no decoder for this bit count");
    }
    const RGBQUAD& q = dib.GetColorTable()[index];
    return Rgb{q.rgbRed, q.rgbGreen, q.rgbBlue};
}

std::vector<Rgb> DrawnAtItsOwnSize(CDib& dib) {
    const int nWidth = dib.GetWidth(), nHeight = dib.GetHeight();
    const std::string size = std::to_string(nWidth) + " x " + std::to_string(nHeight) + " pixels";
    // Wine makes a compatible bitmap of a negative height as one of its magnitude; a caller's own buffer
    // or loop of that size holds nothing.
    if (nWidth <= 0 || nHeight <= 0)
        throw std::runtime_error("no surface holds a picture of " + size);
    CClientDC screen(DesktopWindow());
    // Made compatible with the screen DC rather than the memory DC, so it has the screen's depth
    // instead of being monochrome.
    HBITMAP hBitmap = ::CreateCompatibleBitmap(screen.GetSafeHdc(), nWidth, nHeight);
    CDC dc;
    if (!hBitmap || !dc.CreateCompatibleDC(&screen)) {
        ::DeleteObject(hBitmap);
        throw std::runtime_error("no surface of " + size);
    }
    // Black first, so that a picture drawn nowhere shows.
    HGDIOBJ hOld = ::SelectObject(dc.GetSafeHdc(), hBitmap);
    ::PatBlt(dc.GetSafeHdc(), 0, 0, nWidth, nHeight, BLACKNESS);
    // The old object is put back before GetDIBits, because GetDIBits needs the bitmap not to be
    // selected into a DC.
    dib.Draw(&dc, 0, 0);
    ::SelectObject(dc.GetSafeHdc(), hOld);

    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = nWidth;
    // A negative height asks for top-down rows, so pixels[y * width + x] is row y counted from the
    // top.
    bmi.bmiHeader.biHeight = -nHeight;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(size_t(nWidth) * size_t(nHeight));
    const int nLines =
        ::GetDIBits(screen.GetSafeHdc(), hBitmap, 0, UINT(nHeight), pixels.data(), &bmi, DIB_RGB_COLORS);
    ::DeleteObject(hBitmap);
    if (nLines != nHeight)
        throw std::runtime_error("the surface's pixels cannot be read back");
    std::vector<Rgb> rgb;
    for (const uint32_t v : pixels)
        rgb.push_back(Rgb{BYTE(v >> 16), BYTE(v >> 8), BYTE(v)});
    return rgb;
}

CPixelTarget::CPixelTarget(int nWidth, int nHeight, Rgb fill)
    : m_nWidth(nWidth), m_nHeight(nHeight), m_fill(fill) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = nWidth;
    bmi.bmiHeader.biHeight = -nHeight; // top-down: row y at y * width
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pvBits = nullptr;
    m_hBitmap = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &pvBits, nullptr, 0);
    // A null argument makes the memory DC compatible with the screen.
    if (!m_hBitmap || !m_dc.CreateCompatibleDC(nullptr))
        throw std::runtime_error("cannot make the drawing target");
    m_pPixels = static_cast<uint32_t*>(pvBits);
    // The fill is stored as 0x00RRGGBB, the same layout At decodes.
    for (int i = 0; i < nWidth * nHeight; ++i)
        m_pPixels[i] = uint32_t(fill.r) << 16 | uint32_t(fill.g) << 8 | fill.b;
    // m_hOld is kept so the destructor can deselect the bitmap before deleting it.
    m_hOld = ::SelectObject(m_dc.GetSafeHdc(), m_hBitmap);
}

CPixelTarget::~CPixelTarget() {
    ::SelectObject(m_dc.GetSafeHdc(), m_hOld);
    ::DeleteObject(m_hBitmap);
}

Rgb CPixelTarget::At(int x, int y) const {
    ::GdiFlush();
    // The GdiFlush above makes pending drawing land in the DIB memory before it is read.
    const uint32_t v = m_pPixels[size_t(y) * size_t(m_nWidth) + size_t(x)];
    return Rgb{BYTE(v >> 16), BYTE(v >> 8), BYTE(v)};
}

CTempFolder::CTempFolder() {
    char base[MAX_PATH];
    ::GetTempPathA(MAX_PATH, base);
    // The counter is shared by every instance, so each folder made in one process gets a new name.
    // On ERROR_ALREADY_EXISTS the loop tries the next number.
    static int s_nCounter = 0;
    for (;;) {
        char name[MAX_PATH + 64];
        std::snprintf(name, sizeof(name), "%sdibtest-%lu-%d", base, ::GetCurrentProcessId(), ++s_nCounter);
        if (::CreateDirectoryA(name, nullptr)) {
            m_path = name;
            return;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot make a temporary folder");
    }
}

CTempFolder::~CTempFolder() {
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA((m_path + "\\*").c_str(), &fd);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            // Only files are deleted, so RemoveDirectoryA succeeds only if the folder holds no
            // subfolders.
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ::DeleteFileA(Path(fd.cFileName).c_str());
        } while (::FindNextFileA(hFind, &fd));
        ::FindClose(hFind);
    }
    ::RemoveDirectoryA(m_path.c_str());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Checked after the write, so a failed open and a failed write both throw.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // istreambuf_iterator copies every byte as it is, with no whitespace skipping.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t LE32(const Bytes& b, size_t at) {
    // at() throws std::out_of_range when fewer than four bytes remain. For example, bytes 01 02 00
    // 00 give 0x0201 = 513.
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
           uint32_t(b.at(at + 3)) << 24;
}

uint16_t LE16(const Bytes& b, size_t at) {
    // The bytes are promoted to int before the shift, so the high byte is not lost before the
    // cast.
    return uint16_t(b.at(at) | b.at(at + 1) << 8);
}

} // namespace dibtest
