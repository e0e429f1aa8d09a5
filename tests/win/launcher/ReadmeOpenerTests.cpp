// The readme opener: the shell first, then the ".txt" association from the registry of the test
// prefix (HKEY_CLASSES_ROOT is HKLM\Software\Classes there).
#include "launcher/ReadmeOpener.h"
#include "ProgramRecorder.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <shellapi.h>
#include <string>

namespace {

const char kClasses[] = "Software\\Classes";
const char kTxtKey[] = "Software\\Classes\\.txt";
const char kBackupKey[] = "Software\\MarloLauncherTests\\txt-backup";
const char kFileType[] = "MarloTestTextFile";
const char kCommandKey[] = "Software\\Classes\\MarloTestTextFile\\shell\\open\\command";
const INT_PTR kShellCannotOpen = SE_ERR_NOASSOC;

// Copies every value and subkey of one key into another.
void CopyTree(HKEY from, HKEY to) {
    for (DWORD i = 0;; ++i) {
        char name[256];
        BYTE data[4096];
        DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
        if (::RegEnumValueA(from, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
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
        CopyTree(sub.m_hKey, copy.m_hKey);
    }
}

// Replaces the prefix's ".txt" association for one test and puts the original back afterwards.
class TxtAssociation {
public:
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
    ~TxtAssociation() {
        ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTxtKey);
        ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kTxtKey);
        ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(kClasses) + "\\" + kFileType).c_str());
        ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kClasses) + "\\" + kFileType).c_str());
        if (m_bHadTxt) {
            CRegKey txt, backup;
            txt.Create(HKEY_LOCAL_MACHINE, kTxtKey);
            if (backup.Open(HKEY_LOCAL_MACHINE, kBackupKey, KEY_READ) == ERROR_SUCCESS)
                CopyTree(backup.m_hKey, txt.m_hKey);
        }
        ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, kBackupKey);
        ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kBackupKey);
    }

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

std::string Sz(const std::string& text) {
    return std::string(text.c_str(), text.size() + 1);
}

enum class TxtKey { Missing, Points, OverLong };

struct Case {
    const char* name;
    TxtKey txt;
    const char* command; // the command key's default value; null: no command key
    DWORD type;
    bool terminated;
    const char* expected; // the command line run; null: nothing runs
};

const std::string kLong259(259, 'v');
const std::string kLong259Line = kLong259 + " readme.txt";
const std::string kExactly260(260, 'v');
const std::string kLong300(300, 'v');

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
    const Case cases[] = {
        {"quoted placeholder", TxtKey::Points, "\"C:\\Tools\\viewer.exe\" \"%1\"", REG_SZ, true,
         "\"C:\\Tools\\viewer.exe\"  readme.txt"},
        {"blank before a bare placeholder", TxtKey::Points, "viewer.exe %1", REG_SZ, true,
         "viewer.exe  readme.txt"},
        {"switches after the placeholder", TxtKey::Points, "viewer.exe \"%1\" /p /s", REG_SZ, true,
         "viewer.exe  readme.txt"},
        {"no placeholder", TxtKey::Points, "viewer.exe /r", REG_SZ, true, "viewer.exe /r readme.txt"},
        {"environment references kept", TxtKey::Points, "%SystemRoot%\\system32\\NOTEPAD.EXE %1",
         REG_EXPAND_SZ, true, "%SystemRoot%\\system32\\NOTEPAD.EXE  readme.txt"},
        {"259 characters fit", TxtKey::Points, kLong259.c_str(), REG_SZ, true, kLong259Line.c_str()},
        {"over-long command", TxtKey::Points, kLong300.c_str(), REG_SZ, true, nullptr},
        {"command of the wrong type", TxtKey::Points, "viewer.exe %1", REG_BINARY, true, nullptr},
        // Stored without a zero, a text is terminated by the system where the buffer has room for it;
        // one that fills the buffer exactly has no terminating zero and is refused.
        {"short command stored without its zero", TxtKey::Points, "viewer.exe %1", REG_SZ, false,
         "viewer.exe  readme.txt"},
        {"260 characters without a zero", TxtKey::Points, kExactly260.c_str(), REG_SZ, false, nullptr},
        {"260 characters and the zero", TxtKey::Points, kExactly260.c_str(), REG_SZ, true, nullptr},
        {"no command key", TxtKey::Points, nullptr, REG_SZ, true, nullptr},
        {"no .txt key", TxtKey::Missing, "viewer.exe %1", REG_SZ, true, nullptr},
        {"over-long file type name", TxtKey::OverLong, "viewer.exe %1", REG_SZ, true, nullptr},
    };
    for (const Case& c : cases) {
        TxtAssociation association;
        if (c.txt == TxtKey::Points)
            TxtAssociation::SetDefault(kTxtKey, REG_SZ, Sz(kFileType));
        else if (c.txt == TxtKey::OverLong)
            TxtAssociation::SetDefault(kTxtKey, REG_SZ, Sz(std::string(kFileType) + std::string(300, 'x')));
        if (c.command)
            TxtAssociation::SetDefault(kCommandKey, c.type,
                                       c.terminated ? Sz(c.command) : std::string(c.command));

        test::ProgramRecorder recorder(kShellCannotOpen);
        OpenReadme();

        std::vector<std::string> expected = {"shell hwnd=0 open readme.txt params=- dir=- show=5"};
        if (c.expected)
            expected.push_back(std::string("winexec ") + c.expected + " show=5");
        EXPECT_EQ(recorder.calls, expected) << c.name;
    }
}

int g_registryOpens = 0;
LSTATUS WINAPI CountingRegOpenKeyExA(HKEY, LPCSTR, DWORD, REGSAM, PHKEY) {
    ++g_registryOpens;
    return ERROR_FILE_NOT_FOUND;
}

TEST(ReadmeOpener, ShellThatOpensTheFileLeavesTheRegistryAlone) {
    for (INT_PTR shellResult : {INT_PTR(33), INT_PTR(42)}) {
        TxtAssociation association;
        TxtAssociation::SetDefault(kTxtKey, REG_SZ, Sz(kFileType));
        TxtAssociation::SetDefault(kCommandKey, REG_SZ, Sz("viewer.exe %1"));
        g_registryOpens = 0;
        test::ProgramRecorder recorder(shellResult);
        {
            test::ImportPatch patch("advapi32.dll", "RegOpenKeyExA",
                                    reinterpret_cast<void*>(&CountingRegOpenKeyExA));
            OpenReadme();
        }
        EXPECT_EQ(g_registryOpens, 0) << shellResult;
        EXPECT_EQ(recorder.calls,
                  std::vector<std::string>{"shell hwnd=0 open readme.txt params=- dir=- show=5"});
    }
    // 32 is an error code: the association is looked up.
    TxtAssociation association;
    test::ProgramRecorder recorder(32);
    test::ImportPatch patch("advapi32.dll", "RegOpenKeyExA", reinterpret_cast<void*>(&CountingRegOpenKeyExA));
    g_registryOpens = 0;
    OpenReadme();
    EXPECT_EQ(g_registryOpens, 1);
}

TEST(ReadmeOpener, ReadKeyDefaultValueReadsIntoThePathBufferAndKeepsItOnFailure) {
    TxtAssociation association;
    TxtAssociation::SetDefault(kTxtKey, REG_SZ, Sz(kFileType));
    char buffer[kKeyValueBytes] = ".txt";
    EXPECT_EQ(ReadKeyDefaultValue(HKEY_CLASSES_ROOT, buffer, buffer), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, kFileType);

    char untouched[kKeyValueBytes] = "MarloNoSuchKey\\shell";
    EXPECT_NE(ReadKeyDefaultValue(HKEY_CLASSES_ROOT, untouched, untouched), ERROR_SUCCESS);
    EXPECT_STREQ(untouched, "MarloNoSuchKey\\shell");
}

} // namespace
