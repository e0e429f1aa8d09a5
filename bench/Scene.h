/* The launcher's picture as the benchmarks draw it themselves: the background with the three buttons'
 * normal faces at their places, taken from the bitmap resources of a module (the benchmark's own, or
 * Setup.exe loaded as a data file). Drawn with nothing but StretchDIBits, it is the bare minimum that
 * the launcher's painting is measured against. */
#pragma once
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A packed DIB inside a module's resources: its header (with colour table) and its pixel rows. */
struct SceneDib {
    const BITMAPINFO* info;
    const void* bits;
    LONG width;
    LONG height;
};

enum { kSceneFaces = 3 };

struct Scene {
    struct SceneDib background;
    struct SceneDib faces[kSceneFaces];
    POINT facePos[kSceneFaces]; /* client coordinates of each face's top-left corner */
};

/* Finds the background and the three normal faces in hModule. FALSE when one is missing or its
 * header does not describe an uncompressed picture that lies inside the resource. */
BOOL SceneLoad(HMODULE hModule, struct Scene* scene);

/* The same at a scale of 1 or 2: at 2 the 2x set's pictures (their 1x ids plus IDB_2X_OFFSET), the
 * faces at twice their places. FALSE for another scale, or when the module has no such set. */
BOOL SceneLoadAtScale(HMODULE hModule, int scale, struct Scene* scene);

/* Makes the calling process per-monitor DPI aware (before it makes any window: the launcher declares
 * the same in its manifest) and gives the scale the launcher draws its pictures at on this screen:
 * 1 at 96 pixels per inch, 2 at 192, 0 at any other density, where no set is drawn as it is. */
int SceneScreenScale(void);

/* Draws one picture at (x, y), unscaled, into hdc. */
void SceneDrawDib(HDC hdc, const struct SceneDib* dib, int x, int y);

/* Draws the whole scene into hdc, whose origin is the window's client origin. */
void SceneDraw(HDC hdc, const struct Scene* scene);

#ifdef __cplusplus
}
#endif
