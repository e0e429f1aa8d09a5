/* Start to first frame, and peak memory, of programs that show the launcher's picture.
 *
 *   bench_start ROUNDS BASELINE.exe PROGRAM.exe...
 *
 * Each round starts every program in turn (the order rotates from round to round), each from its own
 * folder, and measures from just before CreateProcess until the screen shows the complete picture:
 * the background with the three normal faces, pixel for pixel as StretchDIBits draws them from the
 * program's own resources. It then lets the program settle, reads its peak working set and closes it
 * with WM_CLOSE. One line per program gives the median time and peak working set and their ratios to
 * the first program's, measured in the same run. Exit status 1 when a program never shows the
 * complete picture (the pixels that differ are named), 2 on bad usage. */
#include "bench/Scene.h"

#include <psapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum {
    kMaxPrograms = 4,
    kMaxRounds = 200,
    kFrameTimeoutMs = 30000,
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
    double ms[kMaxRounds];
    double peakKiB[kMaxRounds];
};

static LARGE_INTEGER g_frequency;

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
    if (!program->resources || !SceneLoad(program->resources, &program->scene)) {
        fprintf(stderr, "bench_start: %s: no launcher pictures in its resources\n", program->path);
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

/* Pixels of the screen at the window's place that differ from the reference; *first is the first. */
static long CountDifferences(const struct Program* program, struct Canvas* canvas, HWND hwnd, POINT* first) {
    RECT rect;
    if (!GetWindowRect(hwnd, &rect))
        return -1;
    HDC screen = GetDC(NULL);
    BOOL copied =
        BitBlt(canvas->dc, 0, 0, program->width, program->height, screen, rect.left, rect.top, SRCCOPY);
    ReleaseDC(NULL, screen);
    if (!copied)
        return -1;
    GdiFlush();
    long differences = 0;
    for (int y = 0; y < program->height; y++) {
        const DWORD* want = program->pixels + (size_t)y * program->width;
        const DWORD* got = canvas->pixels + (size_t)y * program->width;
        for (int x = 0; x < program->width; x++) {
            if ((got[x] & 0xFFFFFF) != want[x]) {
                if (!differences++) {
                    first->x = x;
                    first->y = y;
                }
            }
        }
    }
    return differences;
}

static BOOL RunOnce(struct Program* program, int round, struct Canvas* canvas) {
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
        return FALSE;
    }

    struct WindowSearch search = {pi.dwProcessId, program->width, program->height, NULL};
    long differences = -1;
    POINT first = {0, 0};
    BOOL shown = FALSE;
    while (MillisecondsSince(start) < kFrameTimeoutMs) {
        if (!search.found)
            EnumWindows(FindProgramWindow, (LPARAM)&search);
        if (search.found) {
            differences = CountDifferences(program, canvas, search.found, &first);
            if (differences == 0) {
                shown = TRUE;
                break;
            }
        }
        if (WaitForSingleObject(pi.hProcess, 1) == WAIT_OBJECT_0)
            break;
    }
    if (shown) {
        program->ms[round] = MillisecondsSince(start);
        Sleep(kSettleMs);
        PROCESS_MEMORY_COUNTERS counters;
        memset(&counters, 0, sizeof counters);
        counters.cb = sizeof counters;
        program->peakKiB[round] = GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters)
                                      ? (double)counters.PeakWorkingSetSize / 1024.0
                                      : -1.0;
    } else if (!search.found) {
        fprintf(stderr, "bench_start: %s showed no %dx%d window\n", program->path, program->width,
                program->height);
    } else {
        fprintf(stderr,
                "bench_start: %s never showed the complete picture: %ld pixels differ, first at (%ld, %ld)\n",
                program->path, differences, first.x, first.y);
    }

    if (search.found)
        PostMessageA(search.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, kExitTimeoutMs) != WAIT_OBJECT_0) {
        fprintf(stderr, "bench_start: %s did not end after WM_CLOSE; terminated\n", program->path);
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, kExitTimeoutMs);
        shown = FALSE;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return shown;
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

static const char* BaseName(const char* path) {
    const char* slash = strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

int main(int argc, char** argv) {
    if (argc < 4 || argc - 2 > kMaxPrograms || atoi(argv[1]) < 1 || atoi(argv[1]) > kMaxRounds) {
        fprintf(stderr, "usage: bench_start ROUNDS(1-%d) BASELINE.exe PROGRAM.exe... (at most %d programs)\n",
                kMaxRounds, kMaxPrograms);
        return 2;
    }
    QueryPerformanceFrequency(&g_frequency);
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
            if (!RunOnce(program, round, &canvas)) {
                CanvasDestroy(&canvas);
                return 1;
            }
        }
    }
    CanvasDestroy(&canvas);

    const double baseMs = Median(programs[0].ms, rounds), baseKiB = Median(programs[0].peakKiB, rounds);
    printf("%-20s %10s %8s %14s %8s   (median of %d starts each)\n", "program", "first frame", "ratio",
           "peak working set", "ratio", rounds);
    for (int i = 0; i < count; i++) {
        const double ms = Median(programs[i].ms, rounds), kib = Median(programs[i].peakKiB, rounds);
        printf("%-20s %8.1f ms %8.3f %11.0f KiB %8.3f\n", BaseName(programs[i].path), ms, ms / baseMs, kib,
               baseKiB > 0 ? kib / baseKiB : 0.0);
    }
    return 0;
}
