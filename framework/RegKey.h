// A registry key owned by an object: the key is closed when the object dies, whatever way the code
// leaves the scope. String reads are bounded by the caller's buffer, whatever size the registry
// reports, and give only terminated text.
#pragma once
#include <windows.h>

class CRegKey {
public:
    CRegKey() noexcept = default;
    ~CRegKey() { Close(); }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;

    // Opens an existing key. Returns the registry's error code, ERROR_SUCCESS on success.
    LONG Open(HKEY hKeyParent, LPCSTR lpszKeyName, REGSAM samDesired = KEY_READ);
    // Creates the key, or opens it if it exists: non-volatile, no class, default security.
    LONG Create(HKEY hKeyParent, LPCSTR lpszKeyName, REGSAM samDesired = KEY_ALL_ACCESS);
    LONG Close() noexcept;

    // The size in bytes that the registry reports for a value (for a string, the terminating zero
    // included). Fails as the registry does when the value is missing.
    LONG QueryValueSize(LPCSTR lpszValueName, DWORD* pnBytes) const;

    // Reads a string value (REG_SZ, or REG_EXPAND_SZ left unexpanded) into a buffer of nBufferBytes.
    // A null or empty name reads the key's default value. Fails, leaving an empty text in the buffer,
    // with ERROR_MORE_DATA when the text and its terminating zero do not fit, ERROR_UNSUPPORTED_TYPE
    // for a value of another type and ERROR_INVALID_DATA for text without its terminating zero.
    LONG QueryStringValue(LPCSTR lpszValueName, LPSTR pszValue, DWORD nBufferBytes) const;

    // Writes a REG_SZ value whose stored size is the text's length plus its terminating zero.
    LONG SetStringValue(LPCSTR lpszValueName, LPCSTR pszValue);

    HKEY m_hKey = nullptr;
};
