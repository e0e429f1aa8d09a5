// The pixel density of a window's display, and the calls that go with it on Windows that know about
// densities per monitor. The newer calls (Windows 8.1 and 10) are looked up in user32 at run time, so
// the program still starts on older Windows, where each function here falls back to the system-wide
// density and to the older call.
#pragma once
#include "framework/DpiScale.h"
#include "framework/Types.h"

namespace fw {
// The density the window is drawn at: GetDpiForWindow where it exists, else the screen's
// LOGPIXELSX. Never 0.
UINT GetWindowDpi(HWND hWnd);
// A length given at 96 pixels per inch, in the window's pixels.
int ScaleForWindow(HWND hWnd, int length);
// AdjustWindowRectExForDpi where it exists, else AdjustWindowRectEx (the system density's frame).
BOOL AdjustWindowRectForDpi(RECT* pRect, DWORD dwStyle, DWORD dwExStyle, UINT dpi);
// GetSystemMetricsForDpi where it exists, else GetSystemMetrics.
int GetSystemMetricForDpi(int nIndex, UINT dpi);
// Keeps the dialog manager of Windows 10 1703 and later from scaling the dialog's controls and font
// when it moves to a monitor of another density (the dialog lays itself out). Nothing elsewhere.
void KeepDialogLayoutOnDpiChange(HWND hDlg);
// Asks Windows 10 1607's predecessor (per-monitor v1) to scale the window's caption and frame; call it
// from WM_NCCREATE. Does nothing where the call is missing (v2 scales them by itself).
void EnableNonClientScaling(HWND hWnd);
} // namespace fw
