/*
 * Holds the instance and resource handles as process globals. With neither set, both resolve to
 * the running executable's module; AfxSetResourceHandle(nullptr) restores that fallback.
 */
#include "framework/Module.h"
#include "framework/Programs.h"

namespace {
HINSTANCE g_hInstance = nullptr;
HINSTANCE g_hResource = nullptr;
} // namespace

HINSTANCE AfxGetInstanceHandle() {
    return g_hInstance ? g_hInstance : ::GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle() {
    return g_hResource ? g_hResource : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE hInstResource) {
    g_hResource = hInstResource;
}

HMODULE AfxLoadSystemLibrary(LPCSTR pszFileName) {
    const CString folder = AfxGetSystemFolder();
    // Without a system folder no path is built, so the DLL is never looked up by bare name.
    if (folder.IsEmpty())
        return nullptr;
    const CString path = folder + "\\" + pszFileName;
    // The second form is for systems that lack the search flags.
    HMODULE hModule = ::LoadLibraryExA(path, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // The retry happens only for ERROR_INVALID_PARAMETER; any other failure returns null right
    // away.
    if (!hModule && ::GetLastError() == ERROR_INVALID_PARAMETER)
        hModule = ::LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return hModule;
}

namespace fw {
void SetInstanceHandle(HINSTANCE hInstance) {
    g_hInstance = hInstance;
}
} // namespace fw
