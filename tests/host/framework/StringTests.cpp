// CString's own storage, checked natively under the address and undefined-behaviour sanitizers.
#include "framework/Exception.h"
#include "framework/String.h"
#include <climits>
#include <gtest/gtest.h>
#include <string>

namespace {

// The text is 13 characters, with backslashes at 2 and 7, 'A' at 3 and "Suite" at 8. Counts and
// starts outside it are expected to be clamped to the text, and the INT_MAX cases check that
// adding start and count cannot overflow.
TEST(String, SearchesAndSlicesStayInsideTheText) {
    const CString s("C:\\Apps\\Suite");
    const struct {
        const char* what;
        CString got;
        const char* expected;
    } slices[] = {
        {"Left(2)", s.Left(2), "C:"},
        {"Left(-1)", s.Left(-1), ""},
        {"Left(INT_MAX)", s.Left(INT_MAX), "C:\\Apps\\Suite"},
        {"Mid(8)", s.Mid(8), "Suite"},
        {"Mid(50)", s.Mid(50), ""},
        {"Mid(-3)", s.Mid(-3), "C:\\Apps\\Suite"}, // a start before the text counts from its first character
        {"Mid(-3, 2)", s.Mid(-3, 2), "C:"},
        {"Mid(8, 99)", s.Mid(8, 99), "Suite"},
        {"Mid(2, INT_MAX)", s.Mid(2, INT_MAX), "\\Apps\\Suite"},
        {"Mid(2, 0)", s.Mid(2, 0), ""},
        {"Mid(INT_MAX, INT_MAX)", s.Mid(INT_MAX, INT_MAX), ""},
        {"Right(5)", s.Right(5), "Suite"},
        {"Right(99)", s.Right(99), "C:\\Apps\\Suite"},
        {"Right(-1)", s.Right(-1), ""},
    };
    // Mid(-3, 2) gives "C:", so a negative start is moved to 0 and the count of 2 is kept rather
    // than shortened by the three characters before the text.
    for (const auto& c : slices)
        EXPECT_EQ(c.got, c.expected) << c.what;

    // Searches differ from slices on a negative start: Find('C', -1) gives -1 rather than clamping
    // to 0. An empty needle is found at 13, the length itself, but not one past it.
    const struct {
        const char* what;
        int got;
        int expected;
    } finds[] = {
        {"ReverseFind('\\\\')", s.ReverseFind('\\'), 7},
        {"ReverseFind('x')", s.ReverseFind('x'), -1},
        {"Find('x')", s.Find('x'), -1},
        {"Find('A', 3)", s.Find('A', 3), 3},
        {"Find('A', 4)", s.Find('A', 4), -1},
        {"Find('C', -1)", s.Find('C', -1), -1},
        {"Find('e', INT_MAX)", s.Find('e', INT_MAX), -1},
        {"Find(\"Apps\")", s.Find("Apps"), 3},
        {"Find(\"Suite\", 8)", s.Find("Suite", 8), 8},
        {"Find(\"Suite\", 9)", s.Find("Suite", 9), -1},
        {"Find(\"Suitex\")", s.Find("Suitex"), -1}, // a match may not run past the end
        {"Find(\"\", 13)", s.Find("", 13), 13},
        {"Find(\"\", 14)", s.Find("", 14), -1},
        {"Find(nullptr)", s.Find(static_cast<const char*>(nullptr)), -1},
    };
    for (const auto& c : finds)
        EXPECT_EQ(c.got, c.expected) << c.what;
    // A default-constructed string has no characters, and both searches give -1 on it.
    EXPECT_EQ(CString().Find('x'), -1);
    EXPECT_EQ(CString().ReverseFind('x'), -1);
}

// Five thousand one-character appends make the storage grow many times; the std::string built
// alongside is the reference.
TEST(String, AppendsGrowTheTextWhateverTheSource) {
    CString built;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        built += char('a' + i % 26);
        expected += char('a' + i % 26);
    }
    EXPECT_EQ(std::string(built), expected);
    EXPECT_EQ(built.GetLength(), 5000);

    // A source inside the text itself, while the text grows and its block moves.
    CString s("0123456789abcdef");
    // The source is the text itself, so its 16 characters must be read before the block is
    // replaced to hold 32.
    s += s;
    EXPECT_EQ(s, "0123456789abcdef0123456789abcdef");
    // GetString() + 30 points at "ef", the last two of the 32 characters, inside the block that
    // the append replaces.
    s += s.GetString() + 30;
    EXPECT_EQ(s, "0123456789abcdef0123456789abcdefef");
    // Appends the 3 characters from offset 2, "234", taken from the text's own block; the text
    // then ends "ef234".
    s.Append(s.GetString() + 2, 3);
    EXPECT_EQ(s.Right(5), "ef234");

    CString nothing;
    // A null pointer, a count of 0 and a negative count all append nothing and leave the text
    // empty.
    nothing += static_cast<const char*>(nullptr);
    nothing.Append("abc", 0);
    nothing.Append("abc", -5);
    EXPECT_TRUE(nothing.IsEmpty());
    EXPECT_EQ(CString("ab") + "cd" + CString("ef"), "abcdef");
    EXPECT_EQ("x" + CString("y"), "xy");
}

TEST(String, AssignmentsCopyBeforeTheyOverwrite) {
    CString s("a text long enough to have a block of its own");
    // The new value is a tail of the current block, so it must be copied before that block is
    // freed or written over.
    s = s.GetString() + 2; // a tail of the text itself
    EXPECT_EQ(s, "text long enough to have a block of its own");
    const CString& same = s;
    s = same;
    EXPECT_EQ(s, "text long enough to have a block of its own");
    // Assigning null empties the text, yet the const char* conversion still yields a valid empty
    // string.
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(s, "");

    CString from("moved text");
    // The moved-from string is left empty and still takes later appends and assignments.
    CString to(static_cast<CString&&>(from));
    EXPECT_EQ(to, "moved text");
    EXPECT_TRUE(from.IsEmpty());
    from += "still usable";
    EXPECT_EQ(from, "still usable");
    to = static_cast<CString&&>(from);
    EXPECT_EQ(to, "still usable");

    EXPECT_EQ(CString('-', 3), "---");
    // A negative repeat count gives an empty text, and a null source with a length gives an empty
    // text too.
    EXPECT_EQ(CString('-', -3), "");
    EXPECT_EQ(CString("abcdef", 3), "abc");
    EXPECT_EQ(CString(nullptr, 3), "");
    EXPECT_TRUE(CString("a") != CString("b"));
    EXPECT_TRUE(CString("") == static_cast<const char*>(nullptr));
}

TEST(String, BuffersAreWritableAndTakenBackWithinTheirLength) {
    CString empty;
    // Even the empty text hands out at least one writable byte for its terminator.
    empty.GetBuffer(0)[0] = '\0'; // even an empty text gives a block that may be written
    empty.ReleaseBuffer();
    EXPECT_TRUE(empty.IsEmpty());

    const struct {
        const char* what;
        int nNewLength;
        int expectedLength;
        const char* expectedStart;
    } cases[] = {
        {"up to the first zero", -1, 3, "abc"},
        {"an explicit length", 2, 2, "ab"},
        {"a length past the buffer is cut to it", 50, 10, "abc"},
    };
    for (const auto& c : cases) {
        CString s;
        char* p = s.GetBuffer(10);
        // GetBuffer(10) gives 11 zeroed bytes: 10 characters and the terminator.
        for (int i = 0; i <= 10; ++i)
            EXPECT_EQ(p[i], '\0') << "fresh buffer byte " << i;
        p[0] = 'a';
        p[1] = 'b';
        p[2] = 'c';
        // -1 measures up to the first zero (3). 2 cuts the text to "ab". 50 is clamped to the 10
        // requested; bytes 3 to 9 are zeros, so the length is 10 while STREQ still sees "abc".
        s.ReleaseBuffer(c.nNewLength);
        EXPECT_EQ(s.GetLength(), c.expectedLength) << c.what;
        EXPECT_STREQ(s, c.expectedStart) << c.what;
    }

    CString kept("keep");
    // Asking for less room than the text already has keeps its four characters.
    kept.GetBuffer(2); // a smaller request keeps the text
    kept.ReleaseBuffer();
    EXPECT_EQ(kept, "keep");
}

TEST(String, FormatMakesTextOfAnyLength) {
    CString f;
    f.Format("%s %d", "x", 42);
    EXPECT_EQ(f, "x 42");
    // 500 zero-padded digits, then "|end": 504 characters, past any small fixed buffer.
    f.Format("%0500d|%s", 7, "end");
    EXPECT_EQ(f.GetLength(), 504);
    EXPECT_EQ(f.Right(5), "7|end");
    CString self("abc");
    // The arguments point into the text that Format replaces, so they must be read before it is
    // overwritten.
    self.Format("%s%s", self.GetString(), self.GetString()); // the text itself as an argument
    EXPECT_EQ(self, "abcabc");
    f.Format("%s", "");
    EXPECT_TRUE(f.IsEmpty());
}

TEST(String, LengthsBeyondTheLimitRaiseTheMemoryException) {
    CString s("abc");
    // 3 + INT_MAX exceeds an int length, so the append throws CMemoryException before it changes
    // anything.
    EXPECT_THROW(s.Append("x", INT_MAX), CMemoryException);
    EXPECT_EQ(s, "abc"); // unchanged
    EXPECT_THROW(CString('x', INT_MAX), CMemoryException);
}

} // namespace
