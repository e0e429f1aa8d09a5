// The module this program's code and resources come from. It sits at the bottom of the class library:
// anything that loads a resource or registers a window class asks here, without knowing about the
// application object.
#pragma once
#include <windows.h>

// The executable's instance: the one the entry point was given, or the running module before that.
HINSTANCE AfxGetInstanceHandle();
// Where resources are loaded from: the instance unless another module was set.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
// Loads a DLL of the Windows system folder by its full path (its own dependencies from there too),
// never from the program's folder or the current folder; null when it cannot.
HMODULE AfxLoadSystemLibrary(LPCSTR pszFileName);

namespace fw {
// Called once by the entry point with the instance it was given.
void SetInstanceHandle(HINSTANCE hInstance);
} // namespace fw
