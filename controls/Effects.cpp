#include "controls/Effects.h"
#include <mmsystem.h>

namespace {
using PlaySoundAFn = BOOL(WINAPI*)(LPCSTR, HMODULE, DWORD);

// The sound library is loaded from the system folder by its full path, never by a bare name: a
// winmm.dll on the disc beside the program or in the current folder must never be loaded.
PlaySoundAFn LoadPlaySound() {
    HMODULE hWinmm = AfxLoadSystemLibrary("winmm.dll");
    if (!hWinmm)
        return nullptr;
    return reinterpret_cast<PlaySoundAFn>(reinterpret_cast<void*>(::GetProcAddress(hWinmm, "PlaySoundA")));
}

// Loaded on first use, once; the library stays loaded for the life of the process. Sounds are
// played from the window thread alone, so a plain flag guards the load.
bool g_bPlaySoundLoaded = false;
PlaySoundAFn g_pfnPlaySound = nullptr;

BOOL PlayWithWinmm(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound) {
    if (!g_bPlaySoundLoaded) {
        g_pfnPlaySound = LoadPlaySound();
        g_bPlaySoundLoaded = true;
    }
    return g_pfnPlaySound ? g_pfnPlaySound(pszSound, hmod, fdwSound) : FALSE;
}

SoundPlayerFn g_pfnSoundPlayer = &PlayWithWinmm;
HoverActionFn g_pfnShowChooser = nullptr;
HoverActionFn g_pfnOpenReadme = nullptr;
} // namespace

void PlaySoundFile(CString strFileName) {
    // Synchronous (no SND_ASYNC): the call returns when the sound has ended.
    g_pfnSoundPlayer(strFileName, nullptr, SND_FILENAME);
}

SoundPlayerFn SetSoundPlayer(SoundPlayerFn pfnPlayer) {
    const SoundPlayerFn previous = g_pfnSoundPlayer;
    g_pfnSoundPlayer = pfnPlayer ? pfnPlayer : &PlayWithWinmm;
    return previous;
}

void SetHoverActionHandlers(HoverActionFn pfnShowChooser, HoverActionFn pfnOpenReadme) {
    g_pfnShowChooser = pfnShowChooser;
    g_pfnOpenReadme = pfnOpenReadme;
}

void RunShowChooserAction() {
    if (g_pfnShowChooser)
        g_pfnShowChooser();
}

void RunOpenReadmeAction() {
    if (g_pfnOpenReadme)
        g_pfnOpenReadme();
}
