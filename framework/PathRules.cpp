#include "framework/PathRules.h"

namespace fw {
namespace {
// Where the file name starts: just after the last separator, either slash.
int FileNameStart(const CString& path) {
    const int backslash = path.ReverseFind('\\');
    const int slash = path.ReverseFind('/');
    return (backslash > slash ? backslash : slash) + 1;
}
} // namespace

CString InstanceNameFromPath(const CString& path) {
    const CString name = path.Mid(FileNameStart(path));
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

CString FolderFromPath(const CString& path) {
    return path.Left(FileNameStart(path));
}
} // namespace fw
