// Opens the CD's "readme.txt": through the shell, or else through the command that Windows associates
// with ".txt" files (expanded when stored with environment references), started by the full path of the
// program it names. Whatever fails, nothing is shown: the read-me button simply does nothing then.
#pragma once
#include <windows.h>

// Size of the buffer a key's default value is read into: at most 259 characters and the zero.
constexpr DWORD kKeyValueBytes = 260;

void OpenReadme();

// Reads the default value of the key below hRoot into pszOut, which must hold kKeyValueBytes bytes and
// may be the very buffer that holds lpszPath. Returns the registry's error code, zero on success. A
// key that cannot be opened leaves pszOut untouched; a default value that is missing, not text, longer
// than the buffer or without its terminating zero is a failed read too. pnType, when given, receives
// the value's type (REG_SZ or REG_EXPAND_SZ).
LONG ReadKeyDefaultValue(HKEY hRoot, LPCSTR lpszPath, LPSTR pszOut, DWORD* pnType = nullptr);
