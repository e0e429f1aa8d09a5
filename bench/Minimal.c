/* The bare minimum the launcher is measured against: a plain Win32 program that shows a borderless
 * popup as large as the background picture, centred in the work area, and paints the launcher's
 * picture (background and the three normal faces) with StretchDIBits in WM_PAINT. Like the launcher it
 * is per-monitor DPI aware; at 192 pixels per inch it shows the 2x set, twice as large. It carries the same
 * resources as Setup.exe, so both read as many bytes from the disc. Esc or WM_CLOSE ends it. */
#include "bench/Scene.h"

static struct Scene g_scene;

static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        SceneDraw(hdc, &g_scene);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; /* WM_PAINT covers every pixel */
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
    (void)hPrevInstance;
    (void)lpCmdLine;
    /* Aware of the density as the launcher is, and drawn from the same set at 200 %. */
    if (!SceneLoadAtScale(hInstance, SceneScreenScale(), &g_scene))
        return 2;

    WNDCLASSA wc = {0};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursorA(NULL, MAKEINTRESOURCEA(32512) /* IDC_ARROW */);
    wc.lpszClassName = "BenchMinimal";
    if (!RegisterClassA(&wc))
        return 1;

    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int width = g_scene.background.width, height = g_scene.background.height;
    int x = work.left + (work.right - work.left - width) / 2;
    int y = work.top + (work.bottom - work.top - height) / 2;
    HWND hwnd = CreateWindowExA(WS_EX_APPWINDOW, wc.lpszClassName, "Setup", WS_POPUP, x, y, width, height,
                                NULL, NULL, hInstance, NULL);
    if (!hwnd)
        return 1;
    ShowWindow(hwnd, nCmdShow);
    UpdateWindow(hwnd);

    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return (int)msg.wParam;
}
