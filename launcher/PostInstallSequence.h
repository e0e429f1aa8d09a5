// The post-install sequence: four one-shot timer steps on the component chooser's window that wait
// for the suite's installer to go, run the database converter, carry the older suite's settings
// across its uninstaller, rename its program folder, run the PDA updater and offer a restart. The
// steps themselves are members of CComponentDialog; what they share lives here.
#pragma once
#include "framework/Afx.h"

// The older suite's application folder, as step 1 last read it (empty when it was missing).
extern CString g_strPreviousAppPath;

// Returns once no top-level window with the title exists, looking at once and then after each sleep
// of nPollMs. Blocks the calling thread meanwhile, without spinning; a window that never goes away
// keeps it waiting.
void WaitWhileWindowExists(LPCSTR pszTitle, DWORD nPollMs);

// Where the sequence keeps and finds the suites' settings.
extern const char kPreviousAppKey[];   // HKEY_CURRENT_USER: "AppPath", the older suite's folder
extern const char kSuiteSettingsKey[]; // HKEY_CURRENT_USER: the six settings and "OldPath"
extern const char kUninstallKey[];     // HKEY_LOCAL_MACHINE: the older suite's "UninstallString"
