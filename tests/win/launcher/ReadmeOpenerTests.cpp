// The readme opener: the shell first, then the ".txt" association from the registry of the test
// prefix (HKEY_CLASSES_ROOT is HKLM\Software\Classes there).
#include "launcher/ReadmeOpener.h"
#include "ProgramRecorder.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <shellapi.h>
#include <string>

namespace {

// kClasses joined with kFileType gives the file type's own key, which the TxtAssociation
// destructor deletes along with the command key beneath it.
const char kClasses[] = "Software\\Classes";
const char kTxtKey[] = "Software\\Classes\\.txt";
// Holds a copy of the prefix's original ".txt" tree while a test replaces it. It is kept outside
// the Classes tree, so it plays no part in the association being looked up.
const char kBackupKey[] = "Software\\MarloLauncherTests\\txt-backup";
const char kFileType[] = "MarloTestTextFile";
const char kCommandKey[] = "Software\\Classes\\MarloTestTextFile\\shell\\open\\command";
// The value is at most 32, so the shell call counts as failed and the opener goes on to the
// registry.
const INT_PTR kShellCannotOpen = SE_ERR_NOASSOC;

// Copies every value and subkey of one key into another.
void CopyTree(HKEY from, HKEY to) {
    // RegEnumValueA is asked for index 0, 1, 2… until it stops succeeding, which is how it reports
    // the end of the values. A value whose name or data does not fit these buffers also ends the
    // loop.
    for (DWORD i = 0;; ++i) {
        char name[256];
        BYTE data[4096];
        // The sizes are reset on each pass because RegEnumValueA overwrites them with the lengths
        // it actually wrote.
        DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
        if (::RegEnumValueA(from, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        // dataSize is the stored length, so the bytes are copied exactly: a text stored without
        // its terminating zero stays without it.
        EXPECT_EQ(::RegSetValueExA(to, name, 0, type, data, dataSize), ERROR_SUCCESS) << name;
    }
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameSize = sizeof name;
        if (::RegEnumKeyExA(from, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        CRegKey sub, copy;
        EXPECT_EQ(sub.Open(from, name, KEY_READ), ERROR_SUCCESS) << name;
        EXPECT_EQ(copy.Create(to, name), ERROR_SUCCESS) << name;
        // Recursion follows the key tree, so subkeys at any depth are copied.
        CopyTree(sub.m_hKey, copy.m_hKey);
    }
}

// Replaces the prefix's ".txt" association for one test and puts the original back afterwards.
class TxtAssociation {
public:
    // Any leftover backup is removed first, so nothing from an earlier run mixes into this one.
    // The original is backed up only if it exists, and then the ".txt" key is deleted, so every
    // test starts with no association.
    TxtAssociation() {
        ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, kBackupKey);
        CRegKey txt;
        if (txt.Open(HKEY_LOCAL_MACHINE, kTxtKey, KEY_READ) == ERROR_SUCCESS) {
            CRegKey backup;
            EXPECT_EQ(backup.Create(HKEY_LOCAL_MACHINE, kBackupKey), ERROR_SUCCESS);
            CopyTree(txt.m_hKey, backup.m_hKey);
            m_bHadTxt = true;
        }
        txt.Close();
        ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTxtKey);
        ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kTxtKey);
    }
    // The test's keys are deleted before the backup is copied back, so restored values never merge
    // with values the test wrote.
    ~TxtAssociation() {
        ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTxtKey);
        ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kTxtKey);
        ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(kClasses) + "\\" + kFileType).c_str());
        ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kClasses) + "\\" + kFileType).c_str());
        // When the prefix had no ".txt" key, none is recreated, so it ends as it began.
        if (m_bHadTxt) {
            CRegKey txt, backup;
            txt.Create(HKEY_LOCAL_MACHINE, kTxtKey);
            if (backup.Open(HKEY_LOCAL_MACHINE, kBackupKey, KEY_READ) == ERROR_SUCCESS)
                CopyTree(backup.m_hKey, txt.m_hKey);
        }
        ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, kBackupKey);
        ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kBackupKey);
    }

    // Writes the key's unnamed default value with exactly the given bytes, creating the key if
    // needed. The caller decides whether a terminating zero is stored. A failing ASSERT leaves
    // only this function, not the test.
    static void SetDefault(const char* keyPath, DWORD type, const std::string& bytes) {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, keyPath), ERROR_SUCCESS) << keyPath;
        ASSERT_EQ(::RegSetValueExA(key.m_hKey, nullptr, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                   DWORD(bytes.size())),
                  ERROR_SUCCESS);
    }

private:
    bool m_bHadTxt = false;
};

// Returns the text with its terminating zero as data, e.g. "other" becomes 6 bytes, the form a
// REG_SZ value normally has.
std::string Sz(const std::string& text) {
    return std::string(text.c_str(), text.size() + 1);
}

// Missing writes no ".txt" key; Points makes ".txt" name kFileType; OverLong names kFileType
// followed by 300 'x'.
enum class TxtKey { Missing, Points, OverLong };

struct Case {
    const char* name;
    TxtKey txt;
    const char* command; // the command key's default value; null: no command key
    DWORD type;
    // False stores the command without its terminating zero.
    bool terminated;
    const char* expected; // the command line run by kViewer; null: nothing runs
};

// The viewer the table's commands name, as a file in the test prefix while the object lives.
const char kViewer[] = "C:\\Tools\\viewer.exe";
// Creates an empty file so the opener finds a program at that path; the destructor removes it.
class ViewerFile {
public:
    explicit ViewerFile(const char* path) : m_path(path) {
        if (!Folder().empty())
            ::CreateDirectoryA(Folder().c_str(), nullptr);
        // The CFile is closed when the constructor ends, so the file is not held open during the
        // test.
        CFile f(m_path.c_str(), CFile::modeCreate | CFile::modeWrite);
    }
    ~ViewerFile() {
        ::DeleteFileA(m_path.c_str());
        if (!Folder().empty())
            ::RemoveDirectoryA(Folder().c_str()); // only an empty folder of its own goes
    }
    ViewerFile(const ViewerFile&) = delete;
    ViewerFile& operator=(const ViewerFile&) = delete;

private:
    // Gives the part before the last backslash, or "" when there is none or the file sits right
    // under a drive root. For example, "C:\Tools\viewer.exe" gives "C:\Tools", while
    // "C:\Program.exe" gives "" because the character before its backslash is ':'. With npos the
    // || stops before slash - 1 is used.
    std::string Folder() const {
        const size_t slash = m_path.rfind('\\');
        return slash == std::string::npos || m_path.compare(slash - 1, 1, ":") == 0 ? ""
                                                                                    : m_path.substr(0, slash);
    }
    std::string m_path;
};

// "C:\Tools\viewer.exe " is 20 characters, plus 238 'v' makes 258 characters, or 259 bytes with
// the terminating zero.
const std::string kLong259 = "C:\\Tools\\viewer.exe " + std::string(259 - 21, 'v');
// With no placeholder, the file is appended after one blank.
const std::string kLong259Line = kLong259 + " readme.txt";
const std::string kExactly260(260, 'v');
const std::string kLong300(300, 'v');

// Compares both the result code and the text, so a prefix that had no ".txt" at all is covered
// too: then both reads fail alike and both buffers stay "".
TEST(ReadmeOpener, FixtureRestoresTheAssociation) {
    char before[kKeyValueBytes] = "";
    const LONG had = ReadKeyDefaultValue(HKEY_CLASSES_ROOT, ".txt", before);
    {
        TxtAssociation association;
        TxtAssociation::SetDefault(kTxtKey, REG_SZ, Sz("other"));
    }
    char after[kKeyValueBytes] = "";
    EXPECT_EQ(ReadKeyDefaultValue(HKEY_CLASSES_ROOT, ".txt", after), had);
    EXPECT_STREQ(after, before);
}

TEST(ReadmeOpener, ShellFirstThenTheAssociatedCommand) {
    // A placeholder, its quotes and anything after it are dropped, and the file follows a blank.
    // For example, "C:\Tools\viewer.exe %1" becomes "C:\Tools\viewer.exe" plus two blanks and
    // "readme.txt".
    const Case cases[] = {
        {"quoted placeholder", TxtKey::Points, "\"C:\\Tools\\viewer.exe\" \"%1\"", REG_SZ, true,
         "\"C:\\Tools\\viewer.exe\"  readme.txt"},
        {"blank before a bare placeholder", TxtKey::Points, "C:\\Tools\\viewer.exe %1", REG_SZ, true,
         "C:\\Tools\\viewer.exe  readme.txt"},
        {"switches after the placeholder", TxtKey::Points, "C:\\Tools\\viewer.exe \"%1\" /p /s", REG_SZ, true,
         "C:\\Tools\\viewer.exe  readme.txt"},
        {"no placeholder", TxtKey::Points, "C:\\Tools\\viewer.exe /r", REG_SZ, true,
         "C:\\Tools\\viewer.exe /r readme.txt"},
        {"259 characters fit", TxtKey::Points, kLong259.c_str(), REG_SZ, true, kLong259Line.c_str()},
        {"over-long command", TxtKey::Points, kLong300.c_str(), REG_SZ, true, nullptr},
        {"command of the wrong type", TxtKey::Points, "C:\\Tools\\viewer.exe %1", REG_BINARY, true, nullptr},
        // Stored without a zero, a text is terminated by the system where the buffer has room for it;
        // one that fills the buffer exactly has no terminating zero and is refused.
        {"short command stored without its zero", TxtKey::Points, "C:\\Tools\\viewer.exe %1", REG_SZ, false,
         "C:\\Tools\\viewer.exe  readme.txt"},
        {"260 characters without a zero", TxtKey::Points, kExactly260.c_str(), REG_SZ, false, nullptr},
        {"260 characters and the zero", TxtKey::Points, kExactly260.c_str(), REG_SZ, true, nullptr},
        {"no command key", TxtKey::Points, nullptr, REG_SZ, true, nullptr},
        {"no .txt key", TxtKey::Missing, "C:\\Tools\\viewer.exe %1", REG_SZ, true, nullptr},
        {"over-long file type name", TxtKey::OverLong, "C:\\Tools\\viewer.exe %1", REG_SZ, true, nullptr},
    };
    ViewerFile viewer(kViewer);
    for (const Case& c : cases) {
        // Built inside the loop, so each case starts with no ".txt" key and is restored when the
        // pass ends.
        TxtAssociation association;
        if (c.txt == TxtKey::Points)
            TxtAssociation::SetDefault(kTxtKey, REG_SZ, Sz(kFileType));
        else if (c.txt == TxtKey::OverLong)
            TxtAssociation::SetDefault(kTxtKey, REG_SZ, Sz(std::string(kFileType) + std::string(300, 'x')));
        if (c.command)
            TxtAssociation::SetDefault(kCommandKey, c.type,
                                       c.terminated ? Sz(c.command) : std::string(c.command));

        // Installed after the registry is set up, so only OpenReadme's calls are recorded.
        test::ProgramRecorder recorder(kShellCannotOpen);
        OpenReadme();

        // The shell attempt comes first in every case, with no window, the "open" verb and show
        // value 5.
        std::vector<std::string> expected = {"shell hwnd=0 open readme.txt params=- dir=- show=5"};
        // The recorder's startProcesses is false, so the recorded creation fails and nothing
        // really starts.
        if (c.expected)
            expected.push_back(std::string("process ") + kViewer + " " + c.expected);
        EXPECT_EQ(recorder.calls, expected) << c.name;
    }
}

std::string Expanded(const char* text) {
    char out[MAX_PATH] = "";
    ::ExpandEnvironmentStringsA(text, out, MAX_PATH);
    return out;
}

// The associations Windows really has: commands stored with environment references, programs under
// "Program Files" quoted or not, bare names. Only the program a command plainly names runs, by its full
// path; a "C:\Program.exe" planted beside "C:\Program Files" never does.
TEST(ReadmeOpener, RealAssociationsRunOnlyThePlainlyNamedProgram) {
    // The full path the opener is expected to give once %SystemRoot% is expanded.
    const std::string notepad = Expanded("%SystemRoot%\\system32\\NOTEPAD.EXE");
    char system[MAX_PATH] = "";
    ::GetSystemDirectoryA(system, MAX_PATH);
    struct RealCase {
        const char* name;
        const char* command;
        DWORD type;
        std::string program; // "": nothing runs
        std::string line;
    };
    const RealCase cases[] = {
        {"Windows' own .txt command", "%SystemRoot%\\system32\\NOTEPAD.EXE %1", REG_EXPAND_SZ, notepad,
         notepad + "  readme.txt"},
        {"environment references in REG_SZ stay as stored", "%SystemRoot%\\system32\\NOTEPAD.EXE %1", REG_SZ,
         "", ""},
        {"quoted Program Files path", "\"C:\\Program Files\\Editor\\edit.exe\" \"%1\"", REG_SZ,
         "C:\\Program Files\\Editor\\edit.exe", "\"C:\\Program Files\\Editor\\edit.exe\"  readme.txt"},
        {"unquoted Program Files path", "C:\\Program Files\\Editor\\edit.exe %1", REG_SZ,
         "C:\\Program Files\\Editor\\edit.exe", "C:\\Program Files\\Editor\\edit.exe  readme.txt"},
        {"unquoted path to no program", "C:\\Program Files\\Gone\\edit.exe %1", REG_SZ, "", ""},
        {"bare name from the system folder", "notepad.exe %1", REG_SZ, std::string(system) + "\\notepad.exe",
         "notepad.exe  readme.txt"},
        {"bare name not in the system folder", "viewer.exe %1", REG_SZ, "", ""},
        {"relative path", "Tools\\viewer.exe %1", REG_SZ, "", ""},
        // Without a placeholder the file goes right after the expanded text: nothing of the expansion
        // may stay between them, not even its terminating zero (unquoted, no program would be found;
        // quoted, the viewer would open without the file).
        {"expanded, no placeholder, unquoted: the file follows the expanded text",
         "%SystemDrive%\\Program Files\\Editor\\edit.exe", REG_EXPAND_SZ,
         "C:\\Program Files\\Editor\\edit.exe", "C:\\Program Files\\Editor\\edit.exe readme.txt"},
        {"expanded, no placeholder, quoted: the file follows the expanded text",
         "\"%SystemDrive%\\Program Files\\Editor\\edit.exe\"", REG_EXPAND_SZ,
         "C:\\Program Files\\Editor\\edit.exe", "\"C:\\Program Files\\Editor\\edit.exe\" readme.txt"},
    };
    // Its folder is created only if "C:\Program Files" exists, since CreateDirectoryA makes just
    // the last level.
    ViewerFile editor("C:\\Program Files\\Editor\\edit.exe");
    ViewerFile planted("C:\\Program.exe");
    // Although this file exists in the current folder, the bare and relative cases still expect
    // nothing to run.
    ViewerFile onTheDisc("viewer.exe"); // in the current folder, as on the disc
    for (const RealCase& c : cases) {
        TxtAssociation association;
        TxtAssociation::SetDefault(kTxtKey, REG_SZ, Sz(kFileType));
        // Every command here is stored with its terminating zero, so only the type and the text
        // vary.
        TxtAssociation::SetDefault(kCommandKey, c.type, Sz(c.command));
        test::ProgramRecorder recorder(kShellCannotOpen);
        OpenReadme();
        std::vector<std::string> expected = {"shell hwnd=0 open readme.txt params=- dir=- show=5"};
        if (!c.program.empty())
            expected.push_back("process " + c.program + " " + c.line);
        EXPECT_EQ(recorder.calls, expected) << c.name;
    }
}

int g_registryOpens = 0;
// Counts the opens and answers every one with ERROR_FILE_NOT_FOUND, so each lookup looks like a
// missing key.
LSTATUS WINAPI CountingRegOpenKeyExA(HKEY, LPCSTR, DWORD, REGSAM, PHKEY) {
    ++g_registryOpens;
    return ERROR_FILE_NOT_FOUND;
}

TEST(ReadmeOpener, ShellThatOpensTheFileLeavesTheRegistryAlone) {
    // 33 is the smallest result above 32, which counts as opened; 42 is the recorder's default.
    for (INT_PTR shellResult : {INT_PTR(33), INT_PTR(42)}) {
        TxtAssociation association;
        TxtAssociation::SetDefault(kTxtKey, REG_SZ, Sz(kFileType));
        TxtAssociation::SetDefault(kCommandKey, REG_SZ, Sz("viewer.exe %1"));
        // Reset on each pass, so the count belongs to this shell result alone.
        g_registryOpens = 0;
        test::ProgramRecorder recorder(shellResult);
        {
            test::ImportPatch patch("advapi32.dll", "RegOpenKeyExA",
                                    reinterpret_cast<void*>(&CountingRegOpenKeyExA));
            // The patch is scoped to this call alone.
            OpenReadme();
        }
        EXPECT_EQ(g_registryOpens, 0) << shellResult;
        EXPECT_EQ(recorder.calls,
                  std::vector<std::string>{"shell hwnd=0 open readme.txt params=- dir=- show=5"});
    }
    // 32 is an error code: the association is looked up.
    TxtAssociation association;
    // 32 is not above 32, so this result counts as a failure.
    test::ProgramRecorder recorder(32);
    test::ImportPatch patch("advapi32.dll", "RegOpenKeyExA", reinterpret_cast<void*>(&CountingRegOpenKeyExA));
    g_registryOpens = 0;
    OpenReadme();
    // The first lookup fails under the stub, so exactly one open is all the fallback makes.
    EXPECT_EQ(g_registryOpens, 1);
}

TEST(ReadmeOpener, ReadKeyDefaultValueReadsIntoThePathBufferAndKeepsItOnFailure) {
    TxtAssociation association;
    TxtAssociation::SetDefault(kTxtKey, REG_SZ, Sz(kFileType));
    char buffer[kKeyValueBytes] = ".txt";
    // The same buffer is both the key path and the output, so reading must finish with the path
    // before the value overwrites it: ".txt" is replaced by kFileType.
    EXPECT_EQ(ReadKeyDefaultValue(HKEY_CLASSES_ROOT, buffer, buffer), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, kFileType);

    char untouched[kKeyValueBytes] = "MarloNoSuchKey\\shell";
    // On failure the buffer still holds the path it was given.
    EXPECT_NE(ReadKeyDefaultValue(HKEY_CLASSES_ROOT, untouched, untouched), ERROR_SUCCESS);
    EXPECT_STREQ(untouched, "MarloNoSuchKey\\shell");
}

} // namespace
