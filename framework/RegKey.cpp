/*
 * Wraps one registry key handle, with null meaning none is held. Open and Create close the current
 * key first, so after a failure the object holds no key. String reads are checked against the
 * buffer size and the terminating zero before they count as success.
 */
#include "framework/RegKey.h"

LONG CRegKey::Open(HKEY hKeyParent, LPCSTR lpszKeyName, REGSAM samDesired) {
    Close();
    HKEY hKey = nullptr;
    const LONG result = ::RegOpenKeyExA(hKeyParent, lpszKeyName, 0, samDesired, &hKey);
    if (result == ERROR_SUCCESS)
        m_hKey = hKey;
    return result;
}

LONG CRegKey::Create(HKEY hKeyParent, LPCSTR lpszKeyName, REGSAM samDesired) {
    Close();
    HKEY hKey = nullptr;
    const LONG result = ::RegCreateKeyExA(hKeyParent, lpszKeyName, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          samDesired, nullptr, &hKey, nullptr);
    if (result == ERROR_SUCCESS)
        m_hKey = hKey;
    return result;
}

LONG CRegKey::Close() noexcept {
    if (!m_hKey)
        return ERROR_SUCCESS;
    const LONG result = ::RegCloseKey(m_hKey);
    m_hKey = nullptr;
    return result;
}

LONG CRegKey::QueryValueSize(LPCSTR lpszValueName, DWORD* pnBytes) const {
    DWORD nBytes = 0;
    // Passing no data buffer asks only for the stored size; *pnBytes is written on success alone.
    const LONG result = ::RegQueryValueExA(m_hKey, lpszValueName, nullptr, nullptr, nullptr, &nBytes);
    if (result == ERROR_SUCCESS && pnBytes)
        *pnBytes = nBytes;
    return result;
}

LONG CRegKey::QueryStringValue(LPCSTR lpszValueName, LPSTR pszValue, DWORD nBufferBytes) const {
    // An empty or missing buffer is rejected before the registry is queried, because a failure
    // writes a zero into its first byte.
    if (!pszValue || nBufferBytes == 0)
        return ERROR_INVALID_PARAMETER;
    DWORD type = REG_NONE;
    // Holds the buffer size on entry and the stored size on return. With an 8-byte buffer, "abc"
    // stored with its zero returns 4, and pszValue[3] is zero, so the call succeeds.
    DWORD nBytes = nBufferBytes;
    LONG result =
        ::RegQueryValueExA(m_hKey, lpszValueName, nullptr, &type, reinterpret_cast<BYTE*>(pszValue), &nBytes);
    // A value of any other type, such as a REG_DWORD, fails with ERROR_UNSUPPORTED_TYPE even
    // though its bytes were copied.
    if (result == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ)
        result = ERROR_UNSUPPORTED_TYPE;
    // The registry reports the stored size, which may exceed what it was allowed to write: trust no
    // count beyond the buffer, and take only text whose terminating zero lies inside what was read.
    else if (result == ERROR_SUCCESS && nBytes > nBufferBytes)
        result = ERROR_MORE_DATA;
    else if (result == ERROR_SUCCESS && nBytes > 0 && pszValue[nBytes - 1] != '\0')
        result = ERROR_INVALID_DATA;
    else if (result == ERROR_SUCCESS && nBytes == 0) // stored with no bytes at all: an empty text
        pszValue[0] = '\0';
    // Every failure leaves the buffer holding empty text, so callers that ignore the result still
    // read a terminated string.
    if (result != ERROR_SUCCESS)
        pszValue[0] = '\0';
    return result;
}

LONG CRegKey::SetStringValue(LPCSTR lpszValueName, LPCSTR pszValue) {
    // The size includes the terminating zero: "abc" is stored as 4 bytes.
    const DWORD nBytes = DWORD(::lstrlenA(pszValue)) + 1;
    return ::RegSetValueExA(m_hKey, lpszValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszValue),
                            nBytes);
}
