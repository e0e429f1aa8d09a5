// The command line built from a file type's associated command.
#include "launcher/LaunchRules.h"
#include <gtest/gtest.h>

namespace {

bool NoLeadBytes(unsigned char) {
    return false;
}
// Shift-JIS: 0x81-0x9F and 0xE0-0xFC start a double-byte character.
bool ShiftJisLead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

struct Case {
    const char* name;
    const char* command;
    LeadByteTest isLeadByte;
    const char* expected;
};

const Case kCases[] = {
    {"quoted placeholder loses its quotes", "\"C:\\windows\\notepad.exe\" \"%1\"", NoLeadBytes,
     "\"C:\\windows\\notepad.exe\"  readme.txt"},
    {"blank before the placeholder is kept", "notepad.exe %1", NoLeadBytes, "notepad.exe  readme.txt"},
    {"switches after the placeholder are dropped", "viewer.exe /a \"%1\" /p /q", NoLeadBytes,
     "viewer.exe /a  readme.txt"},
    {"no placeholder: the file is appended", "viewer.exe /r", NoLeadBytes, "viewer.exe /r readme.txt"},
    {"environment references stay as they are", "%SystemRoot%\\system32\\NOTEPAD.EXE %1", NoLeadBytes,
     "%SystemRoot%\\system32\\NOTEPAD.EXE  readme.txt"},
    {"the quoted form wins over an earlier bare one", "v.exe %1x \"%1\"", NoLeadBytes,
     "v.exe %1x  readme.txt"},
    {"placeholder glued to the program", "v.exe\"%1\"", NoLeadBytes, "v.exe readme.txt"},
    {"empty command", "", NoLeadBytes, " readme.txt"},
    {"bare %1 at the very start", "%1", NoLeadBytes, " readme.txt"},
    {"%2 is no placeholder", "v.exe \"%2\"", NoLeadBytes, "v.exe \"%2\" readme.txt"},
    // 0x81 0x22 is one double-byte character whose trail byte is a double quote: the quoted search
    // must not start inside it, so the bare %1 after it is what is found.
    {"trail byte that looks like a quote", "v\x81\"%1\"", ShiftJisLead, "v\x81\" readme.txt"},
    {"same bytes in a single-byte code page", "v\x81\"%1\"", NoLeadBytes, "v\x81 readme.txt"},
    {"quoted placeholder after a double-byte character", "\x82\xA0 \"%1\"", ShiftJisLead,
     "\x82\xA0  readme.txt"},
    {"lead byte at the very end", "v \x81", ShiftJisLead, "v \x81 readme.txt"},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class AssociationCommand : public testing::TestWithParam<Case> {};

TEST_P(AssociationCommand, IsCutAtThePlaceholderAndGetsTheFile) {
    const Case& c = GetParam();
    EXPECT_EQ(AssociationCommandLine(c.command, "readme.txt", c.isLeadByte), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, AssociationCommand, testing::ValuesIn(kCases));

} // namespace
