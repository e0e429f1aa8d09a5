// Pure rules on paths, shared by the program and the native tests.
#pragma once
#include "framework/String.h"

namespace fw {
// The instance name of a program: its file name without the folder (either slash) and without the
// extension, that is everything from the last full stop of the file name on.
// "D:\\Setup.exe" -> "Setup"; "setup.v2.exe" -> "setup.v2"; "Setup" -> "Setup".
CString InstanceNameFromPath(const CString& path);

// The folder of a file's full path, with its trailing separator (either slash); "" when the path names
// no folder. The separator stays: "D:" alone means the current folder of drive D, not its root, so the
// folder of "D:\\Setup.exe" is "D:\\".
CString FolderFromPath(const CString& path);
} // namespace fw
