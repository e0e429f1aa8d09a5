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

namespace fw {
// Called once by the entry point with the instance it was given.
void SetInstanceHandle(HINSTANCE hInstance);
} // namespace fw
