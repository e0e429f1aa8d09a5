#include "launcher/ReadmeOpener.h"
#include "framework/Afx.h"
#include "launcher/LaunchRules.h"
#include <cstring>

namespace {
const char kReadmeFile[] = "readme.txt";
const char kCommandKeySuffix[] = "\\shell\\open\\command";
// The file type's name, then that name and the command key's path, then the command line: a value
// of at most 259 characters plus either suffix stays well inside.
constexpr DWORD kCommandBytes = 520;

bool IsAnsiLeadByte(unsigned char c) {
    return ::IsDBCSLeadByte(c) != FALSE;
}
} // namespace

LONG ReadKeyDefaultValue(HKEY hRoot, LPCSTR lpszPath, LPSTR pszOut) {
    CRegKey key;
    LONG result = key.Open(hRoot, lpszPath, KEY_QUERY_VALUE);
    if (result != ERROR_SUCCESS)
        return result;
    char value[kKeyValueBytes];
    result = key.QueryStringValue(nullptr, value, sizeof value);
    if (result != ERROR_SUCCESS)
        return result;
    std::memcpy(pszOut, value, std::strlen(value) + 1);
    return ERROR_SUCCESS;
}

void OpenReadme() {
    // Greater than 32: the shell has opened the file.
    if (INT_PTR(AfxShellExecute(nullptr, "open", kReadmeFile, nullptr, nullptr, SW_SHOW)) > 32)
        return;

    char command[kCommandBytes];
    if (ReadKeyDefaultValue(HKEY_CLASSES_ROOT, ".txt", command) != ERROR_SUCCESS)
        return;
    std::strcat(command, kCommandKeySuffix);
    if (ReadKeyDefaultValue(HKEY_CLASSES_ROOT, command, command) != ERROR_SUCCESS)
        return;

    AfxWinExec(AssociationCommandLine(command, kReadmeFile, &IsAnsiLeadByte), SW_SHOW);
}
