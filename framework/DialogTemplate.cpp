#include "framework/DialogTemplate.h"
#include <cstdint>
#include <cstring>

namespace fw {
namespace {
constexpr uint32_t kSetFont = 0x40; // DS_SETFONT
// The fixed part before the menu: plain 18 bytes; extended 26 (version, signature, help id first).
constexpr size_t kPlainHeader = 18;
constexpr size_t kExtendedHeader = 26;
// Before the face name: the point size; extended also weight, italic and character set.
constexpr size_t kPlainFontPrefix = 2;
constexpr size_t kExtendedFontPrefix = 6;

class Reader {
public:
    Reader(const unsigned char* p, size_t size) : m_p(p), m_size(size) {}

    bool Word(size_t at, uint16_t& value) const {
        if (at > m_size || m_size - at < 2)
            return false;
        value = uint16_t(m_p[at] | (m_p[at + 1] << 8));
        return true;
    }
    bool Dword(size_t at, uint32_t& value) const {
        uint16_t low, high;
        if (!Word(at, low) || !Word(at + 2, high))
            return false;
        value = uint32_t(low) | (uint32_t(high) << 16);
        return true;
    }
    // Past a terminated UTF-16 string that starts at `at`.
    bool SkipString(size_t& at) const {
        for (uint16_t c = 1; c != 0; at += 2)
            if (!Word(at, c))
                return false;
        return true;
    }
    // Past a menu or class field: 0 (none), 0xFFFF and an ordinal, or a terminated string.
    bool SkipNameOrOrdinal(size_t& at) const {
        uint16_t first;
        if (!Word(at, first))
            return false;
        if (first == 0) {
            at += 2;
            return true;
        }
        if (first == 0xFFFF) {
            uint16_t ordinal;
            if (!Word(at + 2, ordinal))
                return false;
            at += 4;
            return true;
        }
        return SkipString(at);
    }

private:
    const unsigned char* m_p;
    size_t m_size;
};

size_t AlignedToDword(size_t at) {
    return (at + 3) & ~size_t(3);
}
} // namespace

size_t DialogTemplateWithFace(const unsigned char* pTemplate, size_t size, const char16_t* face,
                              unsigned char* pOut, size_t nOutSize) {
    if (!pTemplate || !face)
        return 0;
    const Reader read(pTemplate, size);
    uint16_t version, signature;
    if (!read.Word(0, version) || !read.Word(2, signature))
        return 0;
    const bool bExtended = version == 1 && signature == 0xFFFF;
    uint32_t style;
    if (!read.Dword(bExtended ? 12 : 0, style) || !(style & kSetFont))
        return 0;

    size_t at = bExtended ? kExtendedHeader : kPlainHeader;
    if (!read.SkipNameOrOrdinal(at) || !read.SkipNameOrOrdinal(at) || !read.SkipString(at))
        return 0;
    const size_t faceStart = at + (bExtended ? kExtendedFontPrefix : kPlainFontPrefix);
    at = faceStart;
    if (!read.SkipString(at))
        return 0;
    // The items start on the next 4-byte boundary (the template itself starts on one).
    const size_t itemsStart = AlignedToDword(at);
    if (itemsStart > size)
        return 0;

    size_t nFace = 0;
    while (face[nFace] != 0)
        ++nFace;
    const size_t newItemsStart = AlignedToDword(faceStart + 2 * (nFace + 1));
    const size_t total = newItemsStart + (size - itemsStart);
    if (!pOut || nOutSize < total)
        return total;

    std::memcpy(pOut, pTemplate, faceStart);
    size_t out = faceStart;
    for (size_t i = 0; i <= nFace; ++i) { // with the terminating zero
        pOut[out++] = static_cast<unsigned char>(face[i] & 0xFF);
        pOut[out++] = static_cast<unsigned char>(face[i] >> 8);
    }
    while (out < newItemsStart)
        pOut[out++] = 0;
    std::memcpy(pOut + newItemsStart, pTemplate + itemsStart, size - itemsStart);
    return total;
}
} // namespace fw
