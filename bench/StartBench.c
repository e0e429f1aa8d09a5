/* Start to first frame, and peak memory, of programs that show the launcher's picture.
 *
 *   bench_start ROUNDS BASELINE.exe PROGRAM.exe...
 *
 * Each round starts every program in turn (the order rotates from round to round), each from its own
 * folder, and measures from just before CreateProcess until the screen shows the complete picture:
 * the background with the three normal faces, pixel for pixel as StretchDIBits draws them from the
 * program's own resources. It then lets the program settle, reads its peak working set and closes it
 * with WM_CLOSE. One line per program gives its median and best (shortest) time and its median peak
 * working set, each with its ratio to the first program's, measured in the same run. A start whose window
 * never shows the complete picture (within 10 s) is reported, with the screen saved to
 * bench_start_failure.bmp, and left out of the figures. Exit status 1 when a program never shows it at
 * all, cannot be started or does not end when asked; 2 on bad usage. The benchmark is DPI aware, as
 * the programs are: at 192 pixels per inch the complete picture is the 2x set's, twice as large (any
 * density but 96 and 192 is refused). */
#include "bench/Scene.h"

#include <psapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum {
    kMaxPrograms = 4,
    kMaxRounds = 200,
    kFrameTimeoutMs = 10000,
    kSettleMs = 300,
    kExitTimeoutMs = 10000,
};

struct Program {
    const char* path;
    char folder[MAX_PATH];
    struct Scene scene;
    HMODULE resources;
    DWORD* pixels; /* the complete picture, top-down 0x00RRGGBB rows */
    int width, height;
    int shown;      /* starts that showed the complete picture: the figures below */
    int incomplete; /* starts whose window never showed it */
    double ms[kMaxRounds];
    double peakKiB[kMaxRounds];
};

static LARGE_INTEGER g_frequency;
/* The scale the programs draw their pictures at on this screen (SceneScreenScale). */
static int g_scale = 1;

static double MillisecondsSince(LARGE_INTEGER start) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)(now.QuadPart - start.QuadPart) * 1000.0 / (double)g_frequency.QuadPart;
}

/* A 32-bit top-down DIB section and a memory DC holding it. */
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    DWORD* pixels;
};

static BOOL CanvasCreate(struct Canvas* canvas, int width, int height) {
    BITMAPINFO bmi;
    memset(&bmi, 0, sizeof bmi);
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    canvas->dc = CreateCompatibleDC(NULL);
    canvas->bitmap = CreateDIBSection(NULL, &bmi, DIB_RGB_COLORS, &bits, NULL, 0);
    if (!canvas->dc || !canvas->bitmap) {
        if (canvas->bitmap)
            DeleteObject(canvas->bitmap);
        if (canvas->dc)
            DeleteDC(canvas->dc);
        return FALSE;
    }
    canvas->old = SelectObject(canvas->dc, canvas->bitmap);
    canvas->pixels = (DWORD*)bits;
    return TRUE;
}

static void CanvasDestroy(struct Canvas* canvas) {
    SelectObject(canvas->dc, canvas->old);
    DeleteObject(canvas->bitmap);
    DeleteDC(canvas->dc);
}

/* The picture the program must show, drawn from its own resources into a 32-bit canvas. */
static BOOL PrepareReference(struct Program* program) {
    program->resources = LoadLibraryExA(program->path, NULL, LOAD_LIBRARY_AS_DATAFILE);
    if (!program->resources || !SceneLoadAtScale(program->resources, g_scale, &program->scene)) {
        fprintf(stderr, "bench_start: %s: no launcher pictures at scale %d in its resources\n", program->path,
                g_scale);
        return FALSE;
    }
    program->width = program->scene.background.width;
    program->height = program->scene.background.height;
    struct Canvas canvas;
    if (!CanvasCreate(&canvas, program->width, program->height))
        return FALSE;
    SceneDraw(canvas.dc, &program->scene);
    GdiFlush();
    size_t count = (size_t)program->width * (size_t)program->height;
    program->pixels = (DWORD*)malloc(count * sizeof(DWORD));
    if (!program->pixels) {
        CanvasDestroy(&canvas);
        return FALSE;
    }
    for (size_t i = 0; i < count; i++)
        program->pixels[i] = canvas.pixels[i] & 0xFFFFFF;
    CanvasDestroy(&canvas);

    strncpy(program->folder, program->path, sizeof program->folder - 1);
    char* slash = strrchr(program->folder, '\\');
    if (slash)
        *slash = '\0';
    else
        strcpy(program->folder, ".");
    return TRUE;
}

struct WindowSearch {
    DWORD pid;
    int width, height;
    HWND found;
};

static BOOL CALLBACK FindProgramWindow(HWND hwnd, LPARAM param) {
    struct WindowSearch* search = (struct WindowSearch*)param;
    DWORD pid = 0;
    RECT rect;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != search->pid || !IsWindowVisible(hwnd) || !GetWindowRect(hwnd, &rect))
        return TRUE;
    if (rect.right - rect.left != search->width || rect.bottom - rect.top != search->height)
        return TRUE;
    search->found = hwnd;
    return FALSE;
}

/* Pixels of the screen at (left, top) that differ from the reference; *first is the first of them. */
static long CountDifferences(const struct Program* program, struct Canvas* canvas, POINT at, POINT* first) {
    HDC screen = GetDC(NULL);
    BOOL copied = BitBlt(canvas->dc, 0, 0, program->width, program->height, screen, at.x, at.y, SRCCOPY);
    ReleaseDC(NULL, screen);
    if (!copied)
        return -1;
    GdiFlush();
    long differences = 0;
    for (int y = 0; y < program->height; y++) {
        const DWORD* want = program->pixels + (size_t)y * program->width;
        const DWORD* got = canvas->pixels + (size_t)y * program->width;
        for (int x = 0; x < program->width; x++) {
            if ((got[x] & 0xFFFFFF) != want[x] && !differences++) {
                first->x = x;
                first->y = y;
            }
        }
    }
    return differences;
}

/* Where the window may show: where the window manager reports it, and the centre of the work area,
 * where both programs place themselves. Under Wine with a reparenting window manager the reported
 * place is sometimes the frame-relative (0, 0) for good, while the screen shows the window centred. */
static int CandidatePlaces(HWND hwnd, int width, int height, POINT places[2]) {
    int count = 0;
    RECT rect, work;
    if (GetWindowRect(hwnd, &rect)) {
        places[count].x = rect.left;
        places[count].y = rect.top;
        count++;
    }
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
        POINT centre = {work.left + (work.right - work.left - width) / 2,
                        work.top + (work.bottom - work.top - height) / 2};
        if (!count || centre.x != places[0].x || centre.y != places[0].y)
            places[count++] = centre;
    }
    return count;
}

/* The whole screen as a BMP file in the current folder, for a failure. */
static void SaveScreen(const char* fileName) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    struct Canvas canvas;
    if (width <= 0 || height <= 0 || !CanvasCreate(&canvas, width, height))
        return;
    HDC screen = GetDC(NULL);
    BitBlt(canvas.dc, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    ReleaseDC(NULL, screen);
    GdiFlush();
    BITMAPINFOHEADER header;
    memset(&header, 0, sizeof header);
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    const DWORD pixelBytes = (DWORD)width * (DWORD)height * 4;
    BITMAPFILEHEADER file;
    memset(&file, 0, sizeof file);
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + pixelBytes;
    FILE* out = fopen(fileName, "wb");
    if (out) {
        fwrite(&file, sizeof file, 1, out);
        fwrite(&header, sizeof header, 1, out);
        fwrite(canvas.pixels, pixelBytes, 1, out);
        fclose(out);
        fprintf(stderr, "bench_start: the screen is in %s\n", fileName);
    }
    CanvasDestroy(&canvas);
}

enum Outcome { kShown, kIncomplete, kBroken };

/* kIncomplete: the window came up but never showed the complete picture (reported, screen saved);
 * kBroken: the program did not start, showed no window or did not end when asked. */
static enum Outcome RunOnce(struct Program* program, struct Canvas* canvas) {
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    char commandLine[MAX_PATH + 2];
    snprintf(commandLine, sizeof commandLine, "\"%s\"", program->path);

    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(program->path, commandLine, NULL, NULL, FALSE, 0, NULL, program->folder, &si, &pi)) {
        fprintf(stderr, "bench_start: cannot start %s (error %lu)\n", program->path, GetLastError());
        return kBroken;
    }

    struct WindowSearch search = {pi.dwProcessId, program->width, program->height, NULL};
    long differences = -1;
    POINT first = {0, 0};
    BOOL shown = FALSE, ended = FALSE;
    while (MillisecondsSince(start) < kFrameTimeoutMs) {
        if (!search.found)
            EnumWindows(FindProgramWindow, (LPARAM)&search);
        if (search.found) {
            POINT places[2];
            const int count = CandidatePlaces(search.found, program->width, program->height, places);
            for (int i = 0; i < count && !shown; i++) {
                differences = CountDifferences(program, canvas, places[i], &first);
                shown = differences == 0;
            }
            if (shown)
                break;
        }
        if (WaitForSingleObject(pi.hProcess, 1) == WAIT_OBJECT_0) {
            ended = TRUE;
            break;
        }
    }
    enum Outcome outcome = shown ? kShown : search.found ? kIncomplete : kBroken;
    if (shown) {
        const int round = program->shown++;
        program->ms[round] = MillisecondsSince(start);
        Sleep(kSettleMs);
        PROCESS_MEMORY_COUNTERS counters;
        memset(&counters, 0, sizeof counters);
        counters.cb = sizeof counters;
        program->peakKiB[round] = GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters)
                                      ? (double)counters.PeakWorkingSetSize / 1024.0
                                      : -1.0;
    } else {
        program->incomplete += outcome == kIncomplete;
        DWORD exitCode = 0;
        if (ended)
            GetExitCodeProcess(pi.hProcess, &exitCode);
        if (!search.found)
            fprintf(stderr, "bench_start: %s showed no %dx%d window", program->path, program->width,
                    program->height);
        else
            fprintf(
                stderr,
                "bench_start: %s never showed the complete picture: %ld pixels differ, first at (%ld, %ld)",
                program->path, differences, first.x, first.y);
        if (ended)
            fprintf(stderr, "; it ended with status %lu\n", exitCode);
        else
            fprintf(stderr, " within %d ms\n", kFrameTimeoutMs);
        RECT rect;
        if (search.found && GetWindowRect(search.found, &rect))
            fprintf(stderr, "bench_start: its window is at (%ld, %ld)-(%ld, %ld)\n", rect.left, rect.top,
                    rect.right, rect.bottom);
        SaveScreen("bench_start_failure.bmp");
    }

    if (search.found)
        PostMessageA(search.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, kExitTimeoutMs) != WAIT_OBJECT_0) {
        fprintf(stderr, "bench_start: %s did not end after WM_CLOSE; terminated\n", program->path);
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, kExitTimeoutMs);
        outcome = kBroken;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return outcome;
}

static int CompareDoubles(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double Median(const double* values, int count) {
    double sorted[kMaxRounds];
    memcpy(sorted, values, (size_t)count * sizeof(double));
    qsort(sorted, (size_t)count, sizeof(double), CompareDoubles);
    return count % 2 ? sorted[count / 2] : (sorted[count / 2 - 1] + sorted[count / 2]) / 2.0;
}

static double Minimum(const double* values, int count) {
    double least = values[0];
    for (int i = 1; i < count; i++)
        if (values[i] < least)
            least = values[i];
    return least;
}

/* The program's file name with its folder's, which tells copies of one program apart. */
static const char* ShortName(const char* path) {
    const char* name = strrchr(path, '\\');
    if (!name)
        return path;
    const char* folder = name;
    while (folder > path && folder[-1] != '\\')
        folder--;
    return folder;
}

int main(int argc, char** argv) {
    if (argc < 4 || argc - 2 > kMaxPrograms || atoi(argv[1]) < 1 || atoi(argv[1]) > kMaxRounds) {
        fprintf(stderr, "usage: bench_start ROUNDS(1-%d) BASELINE.exe PROGRAM.exe... (at most %d programs)\n",
                kMaxRounds, kMaxPrograms);
        return 2;
    }
    QueryPerformanceFrequency(&g_frequency);
    /* The screen's own pixels: an unaware benchmark would read a scaled-down copy of the screen. */
    g_scale = SceneScreenScale();
    if (!g_scale) {
        fprintf(stderr, "bench_start: the screen is neither at 96 nor at 192 pixels per inch\n");
        return 1;
    }
    const int rounds = atoi(argv[1]);
    const int count = argc - 2;
    static struct Program programs[kMaxPrograms];
    int width = 0, height = 0;
    for (int i = 0; i < count; i++) {
        programs[i].path = argv[i + 2];
        if (!PrepareReference(&programs[i]))
            return 1;
        if (programs[i].width > width)
            width = programs[i].width;
        if (programs[i].height > height)
            height = programs[i].height;
    }
    struct Canvas canvas;
    if (!CanvasCreate(&canvas, width, height))
        return 1;

    for (int round = 0; round < rounds; round++) {
        for (int k = 0; k < count; k++) {
            struct Program* program = &programs[(round + k) % count];
            if (RunOnce(program, &canvas) == kBroken) {
                CanvasDestroy(&canvas);
                return 1;
            }
        }
    }
    CanvasDestroy(&canvas);
    for (int i = 0; i < count; i++) {
        if (!programs[i].shown) {
            fprintf(stderr, "bench_start: %s never showed the complete picture\n", programs[i].path);
            return 1;
        }
    }

    /* The best start is the one least disturbed by the rest of the machine; the median shows the spread. */
    const struct Program* base = &programs[0];
    const double baseMs = Median(base->ms, base->shown), baseBest = Minimum(base->ms, base->shown);
    const double baseKiB = Median(base->peakKiB, base->shown);
    printf("%-24s %24s %24s %24s\n", "", "first frame (median)", "first frame (best)", "peak working set");
    for (int i = 0; i < count; i++) {
        const struct Program* p = &programs[i];
        const double ms = Median(p->ms, p->shown), best = Minimum(p->ms, p->shown);
        const double kib = Median(p->peakKiB, p->shown);
        printf("%-24s %12.1f ms %8.3f x %12.1f ms %8.3f x %11.0f KiB %8.3f x\n", ShortName(p->path), ms,
               ms / baseMs, best, best / baseBest, kib, baseKiB > 0 ? kib / baseKiB : 0.0);
    }
    printf("(%d starts of each; ratios to %s)\n", rounds, ShortName(base->path));
    for (int i = 0; i < count; i++) {
        if (programs[i].incomplete)
            printf("%s: %d of %d starts never showed the complete picture and are left out\n",
                   ShortName(programs[i].path), programs[i].incomplete, rounds);
    }
    return 0;
}
