/*
 * Looks up the per-monitor density functions in user32 by name and falls back to the older
 * system-wide calls where they are absent. Each function keeps its pointer in a function-local
 * static, so the lookup happens on the first call only. ScreenDpi reads LOGPIXELSX from the screen
 * DC and falls back to 96.
 */
#include "framework/Dpi.h"

namespace fw {
namespace {
// A user32 function that older Windows lack, looked up once. user32 is loaded with the program (it is
// imported), so nothing is looked for on the disc.
template <typename Function> Function LateUser32(const char* pszName) {
    const HMODULE hUser32 = ::GetModuleHandleA("user32.dll");
    return hUser32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(hUser32, pszName)))
                   : nullptr;
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
using SetDialogDpiChangeBehaviorFn = BOOL(WINAPI*)(HWND, int, int);
constexpr int kDialogDpiChangeDisableAll = 1; // DDC_DISABLE_ALL

UINT ScreenDpi() {
    const HDC hdc = ::GetDC(nullptr);
    const int dpi = hdc ? ::GetDeviceCaps(hdc, LOGPIXELSX) : 0;
    if (hdc)
        ::ReleaseDC(nullptr, hdc);
    // Neither a missing screen DC nor a reading of 0 gives a density of 0.
    return dpi > 0 ? UINT(dpi) : kDefaultDpi;
}
} // namespace

UINT GetWindowDpi(HWND hWnd) {
    // A function that is not found leaves a null pointer here for every later call.
    static const auto pGetDpiForWindow = LateUser32<GetDpiForWindowFn>("GetDpiForWindow");
    if (pGetDpiForWindow && hWnd)
        if (const UINT dpi = pGetDpiForWindow(hWnd))
            return dpi;
    // A result of 0 from GetDpiForWindow also falls through to the screen density.
    return ScreenDpi();
}

int ScaleForWindow(HWND hWnd, int length) {
    // For example, 10 at 120 dpi gives 13, because 12.5 is rounded away from zero.
    return ScaleForDpi(length, GetWindowDpi(hWnd));
}

BOOL AdjustWindowRectForDpi(RECT* pRect, DWORD dwStyle, DWORD dwExStyle, UINT dpi) {
    static const auto pAdjust = LateUser32<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
    // bMenu is always FALSE, so the frame is computed without a menu bar.
    return pAdjust ? pAdjust(pRect, dwStyle, FALSE, dwExStyle, dpi)
                   : ::AdjustWindowRectEx(pRect, dwStyle, FALSE, dwExStyle);
}

int GetSystemMetricForDpi(int nIndex, UINT dpi) {
    static const auto pMetrics = LateUser32<GetSystemMetricsForDpiFn>("GetSystemMetricsForDpi");
    return pMetrics ? pMetrics(nIndex, dpi) : ::GetSystemMetrics(nIndex);
}

void KeepDialogLayoutOnDpiChange(HWND hDlg) {
    static const auto pSet = LateUser32<SetDialogDpiChangeBehaviorFn>("SetDialogDpiChangeBehavior");
    // The mask and the value are both DDC_DISABLE_ALL, which turns off every automatic adjustment.
    if (pSet && hDlg)
        pSet(hDlg, kDialogDpiChangeDisableAll, kDialogDpiChangeDisableAll);
}

void EnableNonClientScaling(HWND hWnd) {
    static const auto pEnable = LateUser32<EnableNonClientDpiScalingFn>("EnableNonClientDpiScaling");
    if (pEnable)
        pEnable(hWnd);
}
} // namespace fw
