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

// The longest text the environment expands to that Windows could start as a command line.
constexpr DWORD kMaxExpandedBytes = 32768;

bool IsAnsiLeadByte(unsigned char c) {
    return ::IsDBCSLeadByte(c) != FALSE;
}

// The text with its environment references replaced; "" when it cannot be expanded.
CString ExpandEnvironment(LPCSTR pszText) {
    const DWORD nBytes = ::ExpandEnvironmentStringsA(pszText, nullptr, 0);
    if (nBytes == 0 || nBytes > kMaxExpandedBytes)
        return CString();
    CString expanded;
    const DWORD nWritten = ::ExpandEnvironmentStringsA(pszText, expanded.GetBuffer(int(nBytes)), nBytes);
    expanded.ReleaseBuffer(nWritten > 0 && nWritten <= nBytes ? -1 : 0);
    return expanded;
}
} // namespace

LONG ReadKeyDefaultValue(HKEY hRoot, LPCSTR lpszPath, LPSTR pszOut, DWORD* pnType) {
    CRegKey key;
    LONG result = key.Open(hRoot, lpszPath, KEY_QUERY_VALUE);
    if (result != ERROR_SUCCESS)
        return result;
    char value[kKeyValueBytes];
    result = key.QueryStringValue(nullptr, value, sizeof value);
    if (result != ERROR_SUCCESS)
        return result;
    if (pnType && ::RegQueryValueExA(key.m_hKey, nullptr, nullptr, pnType, nullptr, nullptr) != ERROR_SUCCESS)
        return ERROR_INVALID_DATA;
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
    DWORD nType = REG_SZ;
    if (ReadKeyDefaultValue(HKEY_CLASSES_ROOT, command, command, &nType) != ERROR_SUCCESS)
        return;
    // Windows' own commands are stored with environment references ("%SystemRoot%\...").
    const CString expanded = nType == REG_EXPAND_SZ ? ExpandEnvironment(command) : CString(command);
    if (expanded.IsEmpty())
        return;

    // The viewer is the program the command plainly names, started by its full path, as the older
    // suite's uninstaller is: an unquoted "C:\Program Files\..." must not start "C:\Program.exe", nor a
    // bare name a program of that name on the disc. A command that names no such program runs nothing.
    const CString viewer = ProgramOfCommandLine(expanded, AfxGetSystemFolder(), &AfxIsExistingFile);
    if (viewer.IsEmpty())
        return;
    CString line = AssociationCommandLine(expanded, kReadmeFile, &IsAnsiLeadByte);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    if (AfxCreateProcess(viewer, line.GetBuffer(0), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                         &process)) {
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
}
