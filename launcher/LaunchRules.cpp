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
