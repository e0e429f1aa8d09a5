// Pure rules of the launcher's screens, shared by the program and the native tests.
#pragma once
#include <string>
#include <string_view>

// Tells whether a byte starts a double-byte character in the system's ANSI code page.
using LeadByteTest = bool (*)(unsigned char c);

// The command line that opens a file with the command a file type is associated with: the command is
// cut where its placeholder stands (first "%1" in double quotes, found character by character so that
// the second byte of a double-byte character never starts a match; else a bare %1, found byte by byte),
// and a blank and the file name are appended. Without a placeholder the whole command stays.
// "notepad.exe \"%1\" /p" -> "notepad.exe readme.txt"; "viewer" -> "viewer readme.txt".
std::string AssociationCommandLine(std::string_view command, std::string_view file, LeadByteTest isLeadByte);
