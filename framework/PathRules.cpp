#include "framework/PathRules.h"

namespace fw {
CString InstanceNameFromPath(const CString& path) {
    const int backslash = path.ReverseFind('\\');
    const int slash = path.ReverseFind('/');
    const CString name = path.Mid((backslash > slash ? backslash : slash) + 1);
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}
} // namespace fw
