// CString::Format lives apart from the rest of CString: it brings in the C library's formatted
// printing, which a program that never formats text should not carry.
#include "framework/String.h"
#include <cstdarg>
#include <cstdio>

void CString::Format(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    CString result;
    if (n > 0) {
        // Into a block of its own: an argument may be this very text.
        std::vsnprintf(result.GetBuffer(n), size_t(n) + 1, pszFormat, args);
        result.ReleaseBuffer(n);
    }
    *this = static_cast<CString&&>(result);
    va_end(args);
}
