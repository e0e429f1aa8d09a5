// The command line built from a file type's associated command.
#include "launcher/LaunchRules.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Lead-byte test for a single-byte code page: no byte opens a double-byte character, so every
// double quote in the command counts as a real quote.
bool NoLeadBytes(unsigned char) {
    return false;
}
// Shift-JIS: 0x81-0x9F and 0xE0-0xFC start a double-byte character.
bool ShiftJisLead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// One row of the table: the registered command, the lead-byte test it is scanned with, and the
// line expected when the file is "readme.txt".
struct Case {
    const char* name;
    const char* command;
    LeadByteTest isLeadByte;
    const char* expected;
};

// The expected lines show the rule: the command is cut where the placeholder starts, then a blank
// and the file are appended. For example, "notepad.exe %1" is cut to "notepad.exe " and becomes
// "notepad.exe  readme.txt", with two blanks. A quoted placeholder is cut at its opening quote. A
// command with no placeholder keeps all its text, so "" gives " readme.txt".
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

// gtest finds this overload by argument lookup. Failure output then names the case instead of
// printing the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// An empty fixture whose only job is to carry a Case as the test parameter.
class AssociationCommand : public testing::TestWithParam<Case> {};

// Every case uses the same file name, so only the command and the lead-byte test vary from row to
// row.
TEST_P(AssociationCommand, IsCutAtThePlaceholderAndGetsTheFile) {
    const Case& c = GetParam();
    EXPECT_EQ(AssociationCommandLine(c.command, "readme.txt", c.isLeadByte), c.expected) << c.name;
}

// ValuesIn makes one test instance per row of kCases, under the prefix "Table".
INSTANTIATE_TEST_SUITE_P(Table, AssociationCommand, testing::ValuesIn(kCases));

} // namespace

namespace {

struct FolderCase {
    const char* path;
    const char* expected;
};

// "1.0 " goes in front of whatever follows the last backslash. A trailing backslash leaves that
// part empty, so the version ends the path. A path with no backslash at all, even "C:/Apps/Suite",
// is one component and gets the version at its front.
const FolderCase kFolderCases[] = {
    {"C:\\Apps\\Suite", "C:\\Apps\\1.0 Suite"},
    {"Suite", "1.0 Suite"},
    {"C:\\Apps\\Suite\\", "C:\\Apps\\Suite\\1.0 "},
    {"", "1.0 "},
    {"C:\\", "C:\\1.0 "},
    {"\\\\server\\share\\Zelto Desktop", "\\\\server\\share\\1.0 Zelto Desktop"},
    {"C:/Apps/Suite", "1.0 C:/Apps/Suite"}, // only a backslash separates components
};

TEST(MakeOldFolderPath, PutsTheVersionBeforeTheLastComponent) {
    for (const FolderCase& c : kFolderCases)
        EXPECT_EQ(MakeOldFolderPath(c.path), c.expected) << c.path;
}

// Paths of 95 and 96 characters, and parents and names of hundreds of characters, must all come
// out whole, with nothing cut off.
TEST(MakeOldFolderPath, HasNoLengthLimit) {
    const std::string longName(300, 'n');
    const std::string longParent = "C:\\" + std::string(400, 'p') + "\\";
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {std::string(95, 'a'), "1.0 " + std::string(95, 'a')},
        {std::string(96, 'a'), "1.0 " + std::string(96, 'a')},
        {"C:\\Apps\\" + longName, "C:\\Apps\\1.0 " + longName},
        {longParent + "Suite", longParent + "1.0 Suite"},
        {longParent + longName, longParent + "1.0 " + longName},
    };
    // The result is turned into std::string before comparing. The message gives only the length,
    // because the paths are too long to read usefully.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(MakeOldFolderPath(c.path.c_str())), c.expected)
            << c.path.size() << " characters";
}

// Used both in the test machine's file list and in the expected results, so the planted file and
// the expectation cannot drift apart.
const char kInstallShieldSetup[] =
    "C:\\Program Files\\InstallShield Installation Information\\{8E3A1C52-6F0B-4D7E-A1C9-3B5D7F2E4A60}"
    "\\setup.exe";

bool SameLetters(const char* a, const char* b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b))
            return false;
    return *a == *b;
}

// The files of a small Windows machine whose disc holds planted programs. Names are compared as
// Windows compares them, without regard to case.
bool ExistsOnTestMachine(const CString& path) {
    // Decoys are planted on purpose. "C:\Program.exe" would win if a path with blanks were cut at
    // its first word. The three-backslash name and the slash name exist, so when those cases come
    // back empty, it is the parser that refuses them and not the missing file.
    static const char* const kFiles[] = {
        "C:\\Program Files\\Zelto\\uninst.exe",
        "C:\\Program.exe",
        "C:\\WINDOWS\\system32\\MsiExec.exe",
        "C:\\WINDOWS\\system32\\rundll32.exe",
        "C:\\WINDOWS\\IsUninst.exe",
        "C:\\My.exe Tools\\remove.exe",
        "C:\\Zelto\\uninst",
        "C:\\Zelto\\UNINST.EXE",
        "\\\\server\\share\\uninst.exe",
        "\\\\\\server\\share\\uninst.exe",
        "\\\\/server\\share\\uninst.exe",
        kInstallShieldSetup,
        "C:\\WINDOWS\\system32\\readme.txt.exe",
        "RemoveZelto.exe", // on the disc, the current folder: only a search that looks there finds it
        "uninst.exe",
    };
    // A plain linear search. Any entry that SameLetters accepts counts as an existing file.
    for (const char* file : kFiles)
        if (SameLetters(path.GetString(), file))
            return true;
    return false;
}

// The command InstallShield 6 and 7 register: their engine's DLL, run through RunDll32, given the
// product's own setup.exe.
const char kRunDll32Arguments[] =
    "C:\\PROGRA~1\\COMMON~1\\INSTAL~1\\engine\\6\\INTEL3~1\\Ctor.dll,LaunchSetup "
    "\"C:\\Program Files\\InstallShield Installation Information\\{8E3A1C52-6F0B-4D7E-A1C9-3B5D7F2E4A60}"
    "\\setup.exe\" -l0x13";
// Defined before kUninstallCases in the same translation unit, so it is built first. The c_str()
// pointers stored in the tables below stay valid for the whole run.
const std::string kRunDll32Command = std::string("RunDll32 ") + kRunDll32Arguments;
// The command later InstallShield versions register: the product's setup.exe, quoted.
const std::string kModernSetupCommand =
    std::string("\"") + kInstallShieldSetup + "\" -runfromtemp -l0x0413 -removeonly";

// An empty expected program means no program may be returned for the command.
struct UninstallCase {
    const char* name;
    const char* command;
    const char* expected; // "" : nothing is started
};

// The rows show the rules. A quoted program is taken as written. An unquoted one is tried at each
// prefix that ends in ".exe", and the shortest prefix that exists wins. A bare name is looked up
// only in the system folder, never in the current folder. A first word with no extension gets
// ".exe" added, and again only from the system folder.
const UninstallCase kUninstallCases[] = {
    {"unquoted path with blanks skips C:\\Program.exe", "C:\\Program Files\\Zelto\\uninst.exe /x",
     "C:\\Program Files\\Zelto\\uninst.exe"},
    {"quoted path", "\"C:\\Program Files\\Zelto\\uninst.exe\" /x", "C:\\Program Files\\Zelto\\uninst.exe"},
    {"quoted path without arguments", "\"C:\\Program Files\\Zelto\\uninst.exe\"",
     "C:\\Program Files\\Zelto\\uninst.exe"},
    {"bare name from the system folder", "MsiExec.exe /X{6B1C4D2E-0000-4C3A-9F00-000000000001}",
     "C:\\WINDOWS\\system32\\MsiExec.exe"},
    {"quoted bare name from the system folder", "\"MsiExec.exe\" /X{1}",
     "C:\\WINDOWS\\system32\\MsiExec.exe"},
    {"upper-case extension", "C:\\Zelto\\UNINST.EXE /x", "C:\\Zelto\\UNINST.EXE"},
    {"classic uninstaller with a quoted log",
     "C:\\WINDOWS\\IsUninst.exe -f\"C:\\Program Files\\Zelto\\DeIsL1.isu\"", "C:\\WINDOWS\\IsUninst.exe"},
    {"a folder name ending in .exe that is no file", "C:\\My.exe Tools\\remove.exe /s",
     "C:\\My.exe Tools\\remove.exe"},
    {"the shortest existing .exe prefix wins", "C:\\Program.exe Files\\Zelto\\uninst.exe", "C:\\Program.exe"},
    {"leading blanks", "   C:\\Program Files\\Zelto\\uninst.exe", "C:\\Program Files\\Zelto\\uninst.exe"},
    {"tab as a blank", "C:\\WINDOWS\\IsUninst.exe\t/s", "C:\\WINDOWS\\IsUninst.exe"},
    {"bare name not in the system folder", "uninst.exe /x", ""},
    {"relative path would resolve on the disc", "Zelto\\uninst.exe", ""},
    {"drive-relative path", "C:uninst.exe", ""},
    {"unquoted path that does not exist", "C:\\Program Files\\Gone\\uninst.exe /x", ""},
    {"no .exe anywhere", "C:\\Zelto\\uninst /x", ""},
    {"quoted program without .exe", "\"C:\\Zelto\\uninst\" /x", "C:\\Zelto\\uninst"},
    {"quote never closed", "\"C:\\Program Files\\Zelto\\uninst.exe /x", ""},
    {"empty quotes", "\"\" C:\\Program Files\\Zelto\\uninst.exe", ""},
    {"network path", "\\\\server\\share\\uninst.exe /q", "\\\\server\\share\\uninst.exe"},
    {"three backslashes are no network path", "\\\\\\server\\share\\uninst.exe /q", ""},
    {"a slash after two backslashes is no network path", "\\\\/server\\share\\uninst.exe /q", ""},
    {"empty command", "", ""},
    {"blanks only", "   ", ""},
    // A first word without an extension is that name plus ".exe", from the system folder only.
    {"InstallShield 6/7 through RunDll32", kRunDll32Command.c_str(), "C:\\WINDOWS\\system32\\RunDll32.exe"},
    {"modern InstallShield setup, quoted", kModernSetupCommand.c_str(), kInstallShieldSetup},
    {"bare word without an extension not in the system folder", "RemoveZelto /x", ""},
    {"bare word with another extension gets no .exe", "readme.txt /x", ""},
    {"unquoted path without .exe never becomes C:\\Program.exe", "C:\\Program Files\\Zelto\\uninst /x", ""},
};

// Failure output names the row instead of dumping its pointers.
void PrintTo(const UninstallCase& c, std::ostream* os) {
    *os << c.name;
}

class UninstallProgram : public testing::TestWithParam<UninstallCase> {};

// The system folder is fixed and the file check is ExistsOnTestMachine, so the outcome never
// depends on the real disc.
TEST_P(UninstallProgram, IsTheProgramMeantOrNone) {
    const UninstallCase& c = GetParam();
    EXPECT_EQ(std::string(ProgramOfCommandLine(c.command, "C:\\WINDOWS\\system32", &ExistsOnTestMachine)),
              c.expected)
        << c.command;
}

INSTANTIATE_TEST_SUITE_P(Table, UninstallProgram, testing::ValuesIn(kUninstallCases));

// A trailing backslash on the system folder must not double the separator. With an empty folder, a
// bare name has nowhere to be found, so the result is "".
TEST(ProgramOfCommandLine, SystemFolderWithOrWithoutItsBackslash) {
    for (const char* folder : {"C:\\WINDOWS\\system32", "C:\\WINDOWS\\system32\\"})
        EXPECT_EQ(ProgramOfCommandLine("MsiExec.exe /X{1}", folder, &ExistsOnTestMachine),
                  "C:\\WINDOWS\\system32\\MsiExec.exe")
            << folder;
    EXPECT_EQ(ProgramOfCommandLine("MsiExec.exe /X{1}", "", &ExistsOnTestMachine), "") << "no system folder";
}

// What follows the program, as handed to a start that takes the program and its arguments apart
// (the consent prompt's): the arguments as stored, without the blanks before them.
TEST(ProgramOfCommandLine, ArgumentsAreWhatFollowsTheProgram) {
    // Each row gives the program expected and the argument text that follows it. Blanks between
    // the two are dropped, but the arguments keep their own quotes and inner blanks.
    struct Case {
        const char* command;
        const char* program;
        const char* arguments;
    };
    const Case cases[] = {
        {"\"C:\\Program Files\\Zelto\\uninst.exe\" /x", "C:\\Program Files\\Zelto\\uninst.exe", "/x"},
        {"\"C:\\Program Files\\Zelto\\uninst.exe\"", "C:\\Program Files\\Zelto\\uninst.exe", ""},
        {"C:\\Program Files\\Zelto\\uninst.exe   /x /y", "C:\\Program Files\\Zelto\\uninst.exe", "/x /y"},
        {"C:\\Program Files\\Zelto\\uninst.exe", "C:\\Program Files\\Zelto\\uninst.exe", ""},
        {"C:\\WINDOWS\\IsUninst.exe\t-f\"C:\\a b\\x.isu\"", "C:\\WINDOWS\\IsUninst.exe",
         "-f\"C:\\a b\\x.isu\""},
        {"MsiExec.exe /X{1}", "C:\\WINDOWS\\system32\\MsiExec.exe", "/X{1}"},
        {kRunDll32Command.c_str(), "C:\\WINDOWS\\system32\\RunDll32.exe", kRunDll32Arguments},
        {kModernSetupCommand.c_str(), kInstallShieldSetup, "-runfromtemp -l0x0413 -removeonly"},
        {"C:\\My.exe Tools\\remove.exe /s", "C:\\My.exe Tools\\remove.exe", "/s"},
        {"uninst.exe /x", "", ""},
    };
    for (const Case& c : cases) {
        // Starting with leftover text shows that the function always overwrites the arguments.
        // That includes the last row, where no program is found and the arguments must end up
        // empty.
        CString arguments = "left from before";
        EXPECT_EQ(std::string(ProgramOfCommandLine(c.command, "C:\\WINDOWS\\system32", &ExistsOnTestMachine,
                                                   &arguments)),
                  c.program)
            << c.command;
        EXPECT_EQ(std::string(arguments), c.arguments) << c.command;
    }
}

// The elevated copy is asked for by exactly one argument, blanks around it allowed; anything else (a
// near miss typed by hand) runs the launcher as usual.
TEST(ElevatedInstallRequest, OnlyTheExactArgumentBlanksAround) {
    struct Case {
        const char* commandLine;
        bool expected;
    };
    // A null command line counts as no request. The match is case-sensitive and leaves quotes in
    // place. Blanks and tabs are allowed only around the argument, never inside it or between it
    // and anything else.
    const Case cases[] = {
        {"/elevated-marker-and-installer", true},
        {"", false},
        {nullptr, false},
        {"/ELEVATED-MARKER-AND-INSTALLER", false},
        {"/elevated-marker-and-installer ", true},
        {" /elevated-marker-and-installer", true},
        {"\t /elevated-marker-and-installer \t ", true},
        {"   ", false},
        {"/elevated-marker-and-installer/", false},
        {"/elevated-marker-and-installe", false},
        {"/elevated - marker-and-installer", false},
        {"\"/elevated-marker-and-installer\"", false},
        {"/elevated-marker-and-installer x", false},
        {"/elevated-marker", false},
        {"-elevated-marker-and-installer", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsElevatedInstallRequest(c.commandLine), c.expected)
            << (c.commandLine ? c.commandLine : "(null)");
}

} // namespace
