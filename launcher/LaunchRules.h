// Pure rules of the launcher's screens, shared by the program and the native tests.
#pragma once
#include "framework/String.h"

// Tells whether a byte starts a double-byte character in the system's ANSI code page.
using LeadByteTest = bool (*)(unsigned char c);

// The command line that opens a file with the command a file type is associated with: the command is
// cut where its placeholder stands (first "%1" in double quotes, found character by character so that
// the second byte of a double-byte character never starts a match; else a bare %1, found byte by byte),
// and a blank and the file name are appended. Without a placeholder the whole command stays.
// "notepad.exe \"%1\" /p" -> "notepad.exe readme.txt"; "viewer" -> "viewer readme.txt".
CString AssociationCommandLine(const CString& command, const char* file, LeadByteTest isLeadByte);

// The path a folder is renamed to once the older suite has been removed: "1.0 " goes in front of its
// last component (what follows the last backslash), and the parent part stays as it is. Any length.
// "C:\Apps\Suite" -> "C:\Apps\1.0 Suite"; "Suite" -> "1.0 Suite"; "C:\Apps\Suite\" -> "C:\Apps\Suite\1.0 ".
CString MakeOldFolderPath(const CString& path);

// Tells whether a path names an existing file (not a folder).
using FileExistsTest = bool (*)(const CString& path);

// The program a command line from the registry (an uninstall command, the ".txt" association's
// command) means, as a full path, or "" when no program qualifies. The command is never handed to the
// system's own search, which would try "C:\Program.exe" for an unquoted "C:\Program Files\...", or
// look for a bare name beside the launcher, on the disc:
// - a first token in double quotes is the program, as it stands;
// - otherwise the program is the shortest prefix that ends at a blank (or at the end), ends in ".exe"
//   and names an existing file; a bare name without an extension ("RunDll32") stands for that name
//   plus ".exe", as the system's own start takes it;
// - a bare file name (no folder in it) is looked up in systemFolder only; any other path must be
//   absolute ("X:\..." or "\\server\..."): a relative one would resolve against the disc.
// Leading blanks are skipped. The program must name an existing file in every case. pArguments, when
// given, receives what follows the program in the command, without the blanks in between ("" when no
// program qualifies).
CString ProgramOfCommandLine(const CString& command, const CString& systemFolder, FileExistsTest fileExists,
                             CString* pArguments = nullptr);

// The one argument with which the launcher starts an elevated copy of itself to make the marker and
// start the suite's installer. Only a command line that is exactly this argument, with or without
// blanks (spaces, tabs) around it, asks for that copy.
extern const char kElevatedInstallArgument[];
bool IsElevatedInstallRequest(const char* pszCommandLine);
