#include "launcher/LaunchRules.h"
#include <cstring>

namespace {
const char kQuotedPlaceholder[] = "\"%1\"";
const char kPlaceholder[] = "%1";

// The first place where what starts at a character boundary; -1 when there is none.
int FindAtCharacterBoundary(const CString& text, const char* what, LeadByteTest isLeadByte) {
    const int nText = text.GetLength();
    const int nWhat = int(std::strlen(what));
    for (int i = 0; i < nText;) {
        if (nWhat <= nText - i && std::memcmp(text.GetString() + i, what, size_t(nWhat)) == 0)
            return i;
        // A lead byte and its trail byte are one character; a lead byte at the very end stands alone.
        i += (isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < nText) ? 2 : 1;
    }
    return -1;
}
} // namespace

CString AssociationCommandLine(const CString& command, const char* file, LeadByteTest isLeadByte) {
    int cut = FindAtCharacterBoundary(command, kQuotedPlaceholder, isLeadByte);
    if (cut < 0)
        cut = command.Find(kPlaceholder);
    CString line = cut < 0 ? command : command.Left(cut);
    line += ' ';
    line += file;
    return line;
}

namespace {
const char kOldFolderPrefix[] = "1.0 ";
const char kExeSuffix[] = ".exe";
const int kExeSuffixLength = sizeof kExeSuffix - 1;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool EndsWithExe(const CString& text) {
    if (text.GetLength() < kExeSuffixLength)
        return false;
    const char* tail = text.GetString() + text.GetLength() - kExeSuffixLength;
    for (int i = 0; i < kExeSuffixLength; ++i) {
        const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? char(tail[i] - 'A' + 'a') : tail[i];
        if (c != kExeSuffix[i])
            return false;
    }
    return true;
}

bool IsAbsolute(const CString& path) {
    const bool drive = path.GetLength() >= 3 &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && IsSeparator(path[2]);
    const bool unc =
        path.GetLength() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
    return drive || unc;
}

// A file name with no folder or drive in it.
bool IsBareName(const CString& token) {
    return token.Find('\\') < 0 && token.Find('/') < 0 && token.Find(':') < 0;
}

// The full path a program token stands for, or "" when it is relative or names no file.
CString ResolveProgram(const CString& token, const CString& systemFolder, FileExistsTest fileExists) {
    if (token.IsEmpty())
        return CString();
    CString path;
    if (IsBareName(token)) {
        if (systemFolder.IsEmpty())
            return CString();
        path = systemFolder;
        if (!IsSeparator(path[path.GetLength() - 1]))
            path += '\\';
        path += token;
    } else if (IsAbsolute(token)) {
        path = token;
    } else {
        return CString();
    }
    return fileExists(path) ? path : CString();
}
} // namespace

CString MakeOldFolderPath(const CString& path) {
    const int nameStart = path.ReverseFind('\\') + 1;
    return path.Left(nameStart) + kOldFolderPrefix + path.Mid(nameStart);
}

CString ProgramOfCommandLine(const CString& command, const CString& systemFolder, FileExistsTest fileExists,
                             CString* pArguments) {
    if (pArguments)
        pArguments->Empty();
    int start = 0;
    while (start < command.GetLength() && IsBlank(command[start]))
        ++start;
    const CString rest = command.Mid(start);
    CString path;
    int end = 0; // where the program's token ends in rest
    if (!rest.IsEmpty() && rest[0] == '"') {
        const int close = rest.Find('"', 1);
        if (close < 0)
            return CString();
        path = ResolveProgram(rest.Mid(1, close - 1), systemFolder, fileExists);
        end = close + 1;
    } else {
        for (; end <= rest.GetLength() && path.IsEmpty(); ++end) {
            if (end < rest.GetLength() && !IsBlank(rest[end]))
                continue;
            const CString prefix = rest.Left(end);
            if (EndsWithExe(prefix))
                path = ResolveProgram(prefix, systemFolder, fileExists);
            else if (IsBareName(prefix) && prefix.Find('.') < 0) // "RunDll32 ...", as the system takes it
                path = ResolveProgram(prefix + kExeSuffix, systemFolder, fileExists);
        }
        --end; // the loop stepped past the blank (or the end) where the program ended
    }
    if (path.IsEmpty() || !pArguments)
        return path;
    while (end < rest.GetLength() && IsBlank(rest[end]))
        ++end;
    *pArguments = rest.Mid(end);
    return path;
}

const char kElevatedInstallArgument[] = "/elevated-marker-and-installer";

bool IsElevatedInstallRequest(const char* pszCommandLine) {
    if (!pszCommandLine)
        return false;
    // Blanks around the argument are how a command line may come through Windows' elevation (or the
    // way it was typed); they are no part of it.
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    const char* pBegin = pszCommandLine;
    while (isBlank(*pBegin))
        ++pBegin;
    const char* pEnd = pBegin + std::strlen(pBegin);
    while (pEnd > pBegin && isBlank(pEnd[-1]))
        --pEnd;
    const size_t nLength = std::strlen(kElevatedInstallArgument);
    return size_t(pEnd - pBegin) == nLength && std::strncmp(pBegin, kElevatedInstallArgument, nLength) == 0;
}
