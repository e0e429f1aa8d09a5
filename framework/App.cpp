#include "framework/App.h"
#include "framework/PathRules.h"

namespace {
CWinApp* g_pApp = nullptr;

// A program started from a disc or a download folder must never load a DLL planted beside it or in
// the current folder: DLLs loaded at run time come from the system folder only.
void RestrictDllSearch() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    HMODULE hKernel = ::GetModuleHandleA("kernel32.dll");
    auto pfn = hKernel ? reinterpret_cast<SetDefaultDllDirectoriesFn>(
                             reinterpret_cast<void*>(::GetProcAddress(hKernel, "SetDefaultDllDirectories")))
                       : nullptr;
    if (pfn)
        pfn(LOAD_LIBRARY_SEARCH_SYSTEM32);
    ::SetDllDirectoryA("");
}
} // namespace

CString AfxGetModulePath() {
    CString path;
    for (int nSize = MAX_PATH;; nSize *= 2) {
        const DWORD n = ::GetModuleFileNameA(nullptr, path.GetBuffer(nSize), DWORD(nSize));
        // A path that fills the buffer may have been cut; at the longest path Windows knows, it stays so.
        if (n < DWORD(nSize) || nSize >= 32768) {
            path.ReleaseBuffer(n < DWORD(nSize) ? int(n) : nSize);
            return path;
        }
    }
}

BOOL CWinThread::InitInstance() {
    return FALSE;
}

int CWinThread::Run() {
    MSG msg;
    BOOL got;
    while ((got = ::GetMessageA(&msg, nullptr, 0, 0)) != 0 && got != -1) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return ExitInstance();
}

int CWinThread::ExitInstance() {
    return 0;
}

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR lpszAppName) {
    g_pApp = this;
    if (lpszAppName) {
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName;
    }
}

CWinApp::~CWinApp() {
    if (g_pApp == this)
        g_pApp = nullptr;
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
}

CWinApp* AfxGetApp() {
    return g_pApp;
}

void AfxEnableControlContainer() {}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int) {
    RestrictDllSearch();
    fw::SetInstanceHandle(hInstance);
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return -1;
    pApp->m_hInstance = hInstance;
    pApp->m_lpCmdLine = lpCmdLine ? lpCmdLine : "";
    pApp->m_strExeName = fw::InstanceNameFromPath(AfxGetModulePath());
    pApp->m_pszExeName = pApp->m_strExeName;
    if (!pApp->m_pszAppName) {
        pApp->m_strAppName = pApp->m_strExeName;
        pApp->m_pszAppName = pApp->m_strAppName;
    }
    if (!pApp->InitInstance())
        return pApp->ExitInstance();
    return pApp->Run();
}
