// A dialog template with another font face: the face replaced, everything else kept, the items again on
// 4-byte boundaries; bytes that are not a whole template give nothing, whatever their length.
#include "framework/DialogTemplate.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<unsigned char>;

// The copy through both calls, as a caller makes it: the size, then the copy into a buffer of exactly
// that size on the heap (so that the address sanitizer sees a write past it). Empty for 0.
Bytes WithFace(const unsigned char* p, size_t size, const char16_t* face) {
    const size_t n = fw::DialogTemplateWithFace(p, size, face, nullptr, 0);
    if (n == 0)
        return {};
    Bytes shortBuffer(n - 1, 0xAB);
    EXPECT_EQ(fw::DialogTemplateWithFace(p, size, face, shortBuffer.data(), shortBuffer.size()), n);
    EXPECT_EQ(shortBuffer, Bytes(n - 1, 0xAB)) << "a buffer one byte short is left as it is";
    auto* heap = new unsigned char[n];
    const size_t written = fw::DialogTemplateWithFace(p, size, face, heap, n);
    Bytes copy(heap, heap + n);
    delete[] heap;
    EXPECT_EQ(written, n);
    return copy;
}

struct Builder {
    Bytes bytes;
    void Word(unsigned v) {
        bytes.push_back(static_cast<unsigned char>(v & 0xFF));
        bytes.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    }
    void Dword(unsigned long v) {
        Word(unsigned(v & 0xFFFF));
        Word(unsigned(v >> 16));
    }
    void Text(const std::u16string& s) {
        for (char16_t c : s)
            Word(c);
        Word(0);
    }
    void Align() { bytes.resize((bytes.size() + 3) & ~size_t(3), 0); }
};

constexpr unsigned long kSetFont = 0x40;
constexpr unsigned long kStyle = kSetFont | 0x80000000UL | 0x00C00000UL; // DS_SETFONT | WS_POPUP | WS_CAPTION

// One item of the plain form: a button with a caption, and one of the extended form; both end aligned.
Bytes PlainItem(unsigned id, const std::u16string& caption) {
    Builder b;
    b.Dword(0x50010000UL); // style
    b.Dword(0);            // extended style
    for (unsigned v : {7u, 7u, 50u, 14u, id})
        b.Word(v);
    b.Word(0xFFFF);
    b.Word(0x0080); // the button class by ordinal
    b.Text(caption);
    b.Word(0); // no creation data
    b.Align();
    return b.bytes;
}

struct Template {
    Bytes bytes;
    size_t faceAt;  // where the face name starts
    size_t itemsAt; // where the items start
};

Template Make(bool bExtended, const std::u16string& menu, const std::u16string& title,
              const std::u16string& face, unsigned long style = kStyle) {
    Builder b;
    if (bExtended) {
        b.Word(1);
        b.Word(0xFFFF);
        b.Dword(0); // help id
        b.Dword(0); // extended style
        b.Dword(style);
    } else {
        b.Dword(style);
        b.Dword(0); // extended style
    }
    b.Word(2); // items
    for (unsigned v : {0u, 0u, 232u, 142u})
        b.Word(v);
    if (menu.empty())
        b.Word(0);
    else
        b.Text(menu);
    b.Word(0xFFFF); // class by ordinal
    b.Word(0x0042);
    b.Text(title);
    if (style & kSetFont) {
        b.Word(8); // points
        if (bExtended) {
            b.Word(700);          // weight
            b.bytes.push_back(1); // italic
            b.bytes.push_back(0); // character set
        }
    }
    const size_t faceAt = b.bytes.size();
    if (style & kSetFont)
        b.Text(face);
    b.Align();
    const size_t itemsAt = b.bytes.size();
    for (const Bytes& item : {PlainItem(1001, u"Een"), PlainItem(1002, u"Twee")})
        b.bytes.insert(b.bytes.end(), item.begin(), item.end());
    return {b.bytes, faceAt, itemsAt};
}

TEST(DialogTemplateWithFace, ReplacesTheFaceAndKeepsEverythingElse) {
    struct Case {
        const char* what;
        bool bExtended;
        std::u16string menu, title, from, to;
    } cases[] = {
        {"plain, a longer face", false, u"", u"Kies een optie", u"MS Sans Serif", u"MS Shell Dlg 2"},
        {"plain, a shorter face crossing a boundary", false, u"", u"Kies", u"MS Sans Serif", u"Tahoma"},
        {"plain, a menu by name, an empty title", false, u"MENU", u"", u"MS Sans Serif", u"MS Shell Dlg"},
        {"extended, weight and italic kept", true, u"", u"Setup", u"MS Sans Serif", u"MS Shell Dlg"},
        {"extended, the same face", true, u"", u"Setup", u"Tahoma", u"Tahoma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Template from = Make(c.bExtended, c.menu, c.title, c.from);
        const Template want = Make(c.bExtended, c.menu, c.title, c.to);
        const Bytes got = WithFace(from.bytes.data(), from.bytes.size(), c.to.c_str());
        EXPECT_EQ(got, want.bytes);
        EXPECT_EQ(want.itemsAt % 4, 0u);
    }
}

TEST(DialogTemplateWithFace, GivesNothingForATemplateWithoutAFontOrForPartOfOne) {
    const Template noFont = Make(false, u"", u"Kies", u"", kStyle & ~kSetFont);
    EXPECT_TRUE(WithFace(noFont.bytes.data(), noFont.bytes.size(), u"Tahoma").empty());
    EXPECT_TRUE(WithFace(nullptr, 100, u"Tahoma").empty());

    // Cut anywhere before the items' first byte: nothing, and never a read past the end (the copy is
    // made on the heap so that the address sanitizer sees such a read).
    for (bool bExtended : {false, true}) {
        const Template whole = Make(bExtended, u"MENU", u"Kies een optie", u"MS Sans Serif");
        for (size_t n = 0; n < whole.itemsAt; ++n) {
            SCOPED_TRACE(n);
            const Bytes cut(whole.bytes.begin(), whole.bytes.begin() + long(n));
            auto* heap = new unsigned char[n ? n : 1];
            std::copy(cut.begin(), cut.end(), heap);
            EXPECT_TRUE(WithFace(heap, n, u"Tahoma").empty());
            delete[] heap;
        }
    }
}
} // namespace
