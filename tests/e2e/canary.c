/* A DLL planted on the disc under the name of a system DLL. If a process ever loads it, it leaves a
 * file named "<this DLL's file name> in <the process's file name>" in the folder %CANARY_DIR%. It
 * exports nothing of what the real DLL offers but PlaySoundA (so a program that asks for that by name
 * keeps running): a program that loaded it in place of the real one would usually fail as well. */
#include <string.h>
#include <windows.h>

static const char* file_part(const char* path) {
    const char* slash = strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

BOOL WINAPI DllMain(HINSTANCE hInst, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    char dir[MAX_PATH], dll[MAX_PATH], exe[MAX_PATH], marker[3 * MAX_PATH];
    DWORD n = GetEnvironmentVariableA("CANARY_DIR", dir, sizeof dir);
    if (n == 0 || n >= sizeof dir || !GetModuleFileNameA(hInst, dll, sizeof dll) ||
        !GetModuleFileNameA(NULL, exe, sizeof exe))
        return TRUE;
    lstrcpyA(marker, dir);
    lstrcatA(marker, "\\");
    lstrcatA(marker, file_part(dll));
    lstrcatA(marker, " in ");
    lstrcatA(marker, file_part(exe));
    HANDLE h = CreateFileA(marker, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return TRUE;
}

__declspec(dllexport) BOOL WINAPI PlaySoundA(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound) {
    (void)pszSound;
    (void)hmod;
    (void)fdwSound;
    return TRUE;
}
