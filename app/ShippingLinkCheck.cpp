// Checks that a program linked as Setup.exe is linked (whole-program optimisation, the Win32-thread C++
// runtime, the terse terminate handler) still throws and catches as its code expects:
//   - the class library's exceptions reach a handler of their type, with their data;
//   - CDib turns a failing step (its own character-string exception) into FALSE, and loads a picture;
//   - the C++ runtime's own exceptions (std::bad_alloc) are caught by type;
//   - an exception that nothing catches ends the process through abort() (exit status 3), at once.
// The last one runs in a second copy of this program, started with --uncaught.
// Prints one line per failed check; exit status 0 when all pass.
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/Afx.h"
#include "imaging/Dib.h"
#include "res/resource.h"

namespace {
constexpr DWORD kAbortExitCode = 3;
constexpr DWORD kChildTimeoutMs = 30000;

int g_nFailures = 0;
char* volatile g_pAllocated; // keeps an allocation from being optimised away

void Check(bool bOk, const char* pszWhat) {
    if (!bOk) {
        std::printf("FAILED: %s\n", pszWhat);
        g_nFailures++;
    }
}

void CheckClassLibraryException() {
    bool bCaught = false;
    try {
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL);
    } catch (const CResourceException&) {
        Check(false, "a file exception is caught as a resource exception");
    } catch (const CFileException& e) {
        bCaught = e.m_cause == CFileException::diskFull && e.m_lOsError == ERROR_DISK_FULL;
    }
    Check(bCaught, "a file exception reaches its handler with its cause and error");
}

void CheckDib() {
    CDib dib;
    Check(dib.LoadFromResource(MAKEINTRESOURCEA(IDB_BACKGROUND)) != FALSE, "CDib loads the background");

    char szDir[MAX_PATH], szPath[MAX_PATH];
    ::GetTempPathA(MAX_PATH, szDir);
    ::GetTempFileNameA(szDir, "dib", 0, szPath);
    // A file header and the start of an info header that claims more than the file holds.
    static const unsigned char kTruncated[] = {'B', 'M', 0x40, 0, 0, 0,  0, 0, 0, 0,  0x36, 0, 0,
                                               0,   40,  0,    0, 0, 16, 0, 0, 0, 16, 0,    0, 0};
    if (FILE* f = std::fopen(szPath, "wb")) {
        std::fwrite(kTruncated, 1, sizeof kTruncated, f);
        std::fclose(f);
    }
    Check(dib.Load(szPath) == FALSE, "CDib refuses a truncated file");
    ::DeleteFileA(szPath);
}

void CheckRuntimeException() {
    bool bCaught = false;
    try {
        volatile size_t nHuge = size_t(-1) / 2;
        g_pAllocated = new char[nHuge];
        delete[] g_pAllocated;
    } catch (const std::bad_alloc&) {
        bCaught = true;
    }
    Check(bCaught, "std::bad_alloc from operator new[] is caught");
}

void CheckUncaughtEndsProcess(const char* pszSelf) {
    char szCommand[MAX_PATH + 32];
    std::snprintf(szCommand, sizeof szCommand, "\"%s\" --uncaught", pszSelf);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessA(nullptr, szCommand, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        Check(false, "the second copy starts");
        return;
    }
    const bool bEnded = ::WaitForSingleObject(pi.hProcess, kChildTimeoutMs) == WAIT_OBJECT_0;
    DWORD dwExit = 0;
    ::GetExitCodeProcess(pi.hProcess, &dwExit);
    if (!bEnded)
        ::TerminateProcess(pi.hProcess, 1);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    Check(bEnded, "an uncaught exception ends the process");
    if (bEnded && dwExit != kAbortExitCode)
        std::printf("uncaught exception: exit status %lu\n", dwExit);
    Check(!bEnded || dwExit == kAbortExitCode, "an uncaught exception ends the process through abort()");
}
} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--uncaught") == 0) {
        AfxThrowResourceException();
    }
    CheckClassLibraryException();
    CheckDib();
    CheckRuntimeException();
    CheckUncaughtEndsProcess(argv[0]);
    if (!g_nFailures)
        std::printf("all checks passed\n");
    return g_nFailures ? 1 : 0;
}
