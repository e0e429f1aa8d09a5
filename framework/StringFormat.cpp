// CString::Format lives apart from the rest of CString: it brings in the C library's formatted
// printing, which a program that never formats text should not carry.
#include "framework/String.h"
#include <cstdarg>
#include <cstdio>

void CString::Format(LPCSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    if (n < 0) {
        m_str.clear();
    } else {
        m_str.resize(size_t(n) + 1);
        std::vsnprintf(&m_str[0], m_str.size(), pszFormat, args);
        m_str.resize(size_t(n));
    }
    va_end(args);
}
