/*
 * Finds the launcher's bitmap resources in a module and checks that each header describes an
 * uncompressed picture lying wholly inside its resource. It keeps pointers into the resource data,
 * not copies, so the module must stay loaded while the scene is drawn. SceneLoadAtScale picks the
 * 1x or 2x set and places the three faces relative to the background's width. SceneScreenScale
 * sets DPI awareness and maps the screen's density to that scale. Drawing is one unscaled
 * StretchDIBits per picture, background first so the faces land on top.
 */
#include "bench/Scene.h"
#include "res/resource.h"

/* Where the launcher puts its buttons: left edge 174 pixels from the right, tops 138 pixels apart. */
enum { kFaceRightInset = 174, kFirstFaceTop = 60, kFaceSpacing = 138 };

static BOOL LoadDib(HMODULE hModule, UINT id, struct SceneDib* dib) {
    HRSRC hRes = FindResourceA(hModule, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    HGLOBAL hData = hRes ? LoadResource(hModule, hRes) : NULL;
    const BYTE* data = hData ? (const BYTE*)LockResource(hData) : NULL;
    DWORD size = hRes ? SizeofResource(hModule, hRes) : 0;
    const BITMAPINFOHEADER* header = (const BITMAPINFOHEADER*)data;
    /* The resource's size is checked before any header field is trusted. */
    if (!data || size < sizeof(BITMAPINFOHEADER) || header->biSize < sizeof(BITMAPINFOHEADER))
        return FALSE;
    if (header->biCompression != BI_RGB || header->biWidth <= 0 || header->biHeight <= 0 ||
        header->biWidth > 4096 || header->biHeight > 4096 || header->biPlanes != 1)
        return FALSE;
    DWORD bitCount = header->biBitCount;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return FALSE;
    /* With biClrUsed zero, pictures of up to 8 bits get a full table (8 bits: 256 entries), and
       deeper ones get none. */
    DWORD colors = header->biClrUsed ? header->biClrUsed : (bitCount <= 8 ? 1u << bitCount : 0);
    if (colors > 256)
        return FALSE;
    /* Rows are padded to 4 bytes: 100 pixels at 24 bits give (2400 + 31) / 32 * 4 = 300 bytes.
       Widening to 64 bits keeps the size product from wrapping. */
    ULONGLONG stride = ((ULONGLONG)header->biWidth * bitCount + 31) / 32 * 4;
    ULONGLONG offset = header->biSize + (ULONGLONG)colors * sizeof(RGBQUAD);
    if (offset + stride * (ULONGLONG)header->biHeight > size)
        return FALSE;
    dib->info = (const BITMAPINFO*)data;
    dib->bits = data + offset;
    dib->width = header->biWidth;
    dib->height = header->biHeight;
    return TRUE;
}

BOOL SceneLoadAtScale(HMODULE hModule, int scale, struct Scene* scene) {
    static const UINT kFaceIds[kSceneFaces] = {IDB_INSTALL_NORMAL, IDB_README_NORMAL, IDB_EXIT_NORMAL};
    if (scale != 1 && scale != 2)
        return FALSE;
    const UINT offset = scale == 2 ? IDB_2X_OFFSET : 0;
    if (!LoadDib(hModule, IDB_BACKGROUND + offset, &scene->background))
        return FALSE;
    for (int i = 0; i < kSceneFaces; i++) {
        if (!LoadDib(hModule, kFaceIds[i] + offset, &scene->faces[i]))
            return FALSE;
        /* For a background W wide at scale 1, x = W - 174 and the tops are 60, 198 and 336; at
           scale 2 every value doubles. */
        scene->facePos[i].x = scene->background.width - kFaceRightInset * scale;
        scene->facePos[i].y = (kFirstFaceTop + i * kFaceSpacing) * scale;
    }
    return TRUE;
}

BOOL SceneLoad(HMODULE hModule, struct Scene* scene) {
    return SceneLoadAtScale(hModule, 1, scene);
}

int SceneScreenScale(void) {
    typedef BOOL(WINAPI * SetContextFn)(HANDLE);
    SetContextFn setContext =
        (SetContextFn)(void*)GetProcAddress(GetModuleHandleA("user32.dll"), "SetProcessDpiAwarenessContext");
    /* DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 */
    if (!setContext || !setContext((HANDLE)(INT_PTR)-4))
        SetProcessDPIAware();
    HDC screen = GetDC(NULL);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ReleaseDC(NULL, screen);
    /* When no screen DC is available, dpi stays 0, which also gives scale 0. */
    return dpi == 96 ? 1 : dpi == 192 ? 2 : 0;
}

void SceneDrawDib(HDC hdc, const struct SceneDib* dib, int x, int y) {
    StretchDIBits(hdc, x, y, dib->width, dib->height, 0, 0, dib->width, dib->height, dib->bits, dib->info,
                  DIB_RGB_COLORS, SRCCOPY);
}

void SceneDraw(HDC hdc, const struct Scene* scene) {
    SceneDrawDib(hdc, &scene->background, 0, 0);
    for (int i = 0; i < kSceneFaces; i++)
        SceneDrawDib(hdc, &scene->faces[i], scene->facePos[i].x, scene->facePos[i].y);
}
