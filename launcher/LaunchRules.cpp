#include "launcher/LaunchRules.h"

namespace {
constexpr std::string_view kQuotedPlaceholder = "\"%1\"";
constexpr std::string_view kPlaceholder = "%1";

// The first place where what starts at a character boundary; npos when there is none.
size_t FindAtCharacterBoundary(std::string_view text, std::string_view what, LeadByteTest isLeadByte) {
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, what.size(), what) == 0)
            return i;
        // A lead byte and its trail byte are one character; a lead byte at the very end stands alone.
        i += (isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
    }
    return std::string_view::npos;
}
} // namespace

std::string AssociationCommandLine(std::string_view command, std::string_view file, LeadByteTest isLeadByte) {
    size_t cut = FindAtCharacterBoundary(command, kQuotedPlaceholder, isLeadByte);
    if (cut == std::string_view::npos)
        cut = command.find(kPlaceholder);
    std::string line(command.substr(0, cut));
    line += ' ';
    line += file;
    return line;
}

namespace {
constexpr std::string_view kOldFolderPrefix = "1.0 ";
constexpr std::string_view kExeSuffix = ".exe";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool EndsWithExe(std::string_view text) {
    if (text.size() < kExeSuffix.size())
        return false;
    const std::string_view tail = text.substr(text.size() - kExeSuffix.size());
    for (size_t i = 0; i < tail.size(); ++i) {
        const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? char(tail[i] - 'A' + 'a') : tail[i];
        if (c != kExeSuffix[i])
            return false;
    }
    return true;
}

bool IsAbsolute(std::string_view path) {
    const bool drive = path.size() >= 3 &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && IsSeparator(path[2]);
    const bool unc =
        path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
    return drive || unc;
}

// The full path a program token stands for, or "" when it is relative or names no file.
std::string ResolveProgram(std::string_view token, std::string_view systemFolder, FileExistsTest fileExists) {
    std::string path;
    if (token.empty())
        return path;
    if (token.find_first_of("\\/:") == std::string_view::npos) {
        if (systemFolder.empty())
            return path;
        path = systemFolder;
        if (!IsSeparator(path.back()))
            path += '\\';
        path += token;
    } else if (IsAbsolute(token)) {
        path = token;
    } else {
        return path;
    }
    if (!fileExists(path))
        path.clear();
    return path;
}
} // namespace

std::string MakeOldFolderPath(std::string_view path) {
    const size_t slash = path.rfind('\\');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    std::string result(path.substr(0, nameStart));
    result += kOldFolderPrefix;
    result += path.substr(nameStart);
    return result;
}

std::string UninstallProgramPath(std::string_view command, std::string_view systemFolder,
                                 FileExistsTest fileExists) {
    size_t start = 0;
    while (start < command.size() && IsBlank(command[start]))
        ++start;
    command.remove_prefix(start);
    if (!command.empty() && command.front() == '"') {
        const size_t close = command.find('"', 1);
        if (close == std::string_view::npos)
            return {};
        return ResolveProgram(command.substr(1, close - 1), systemFolder, fileExists);
    }
    for (size_t end = 0; end <= command.size(); ++end) {
        if (end < command.size() && !IsBlank(command[end]))
            continue;
        const std::string_view prefix = command.substr(0, end);
        if (!EndsWithExe(prefix))
            continue;
        std::string path = ResolveProgram(prefix, systemFolder, fileExists);
        if (!path.empty())
            return path;
    }
    return {};
}
