/* Stand-in for a program that the launcher starts from the CD: it shows a small window that says what
 * it stands in for and appends one line to a log, so that the demo CD works and tests can see what was
 * started, with which arguments, from which folder.
 *
 * Built once per program; STANDIN_ID picks the row of kPrograms. The window title is the one the
 * post-install sequence waits on, where it waits on one.
 *
 * Built with STANDIN_ID -1 it is TitleWindow.exe, which shows whatever windows the tests need:
 *   TitleWindow.exe [--delete-key SUBKEY] [--broadcast] TITLE MS [TITLE MS]...
 * shows one top-level window per TITLE at once, closes each after its MS milliseconds and ends when
 * all are closed. --delete-key first deletes HKEY_CURRENT_USER\SUBKEY with all it holds, as an
 * uninstaller removes its settings. --broadcast announces a setting change before each window closes,
 * as installers do: a plain SendMessage to every top-level window, which returns only once every
 * window's thread has answered. Unusable arguments show nothing; the line is logged all the same.
 *
 * Log line (tab-separated, CRLF): file name of this executable, its arguments, its current directory.
 * The log is %STANDIN_LOG% when set, else standin.log in %TEMP%.
 * STANDIN_CLOSE_AFTER_MS=n closes the window by itself after n milliseconds. */
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#ifndef STANDIN_ID
#error "STANDIN_ID must name the program this build stands in for"
#endif
#define STANDIN_FROM_ARGS (STANDIN_ID < 0)

struct Program {
    const char* title;
    const char* text;
};

/* Dutch texts in code page 1252 (the ANSI interfaces show them as such). */
static const struct Program kPrograms[] = {
    {"Installshield Wizard", "Dit is een vervanger voor het installatieprogramma van Marlo Desktop.\r\n"
                             "Op de echte cd installeert dit programma de desktopsoftware."},
    {"Adobe Acrobat Reader (vervanger)",
     "Dit is een vervanger voor het installatieprogramma van Adobe Acrobat Reader."},
    {"CompanionLink (vervanger)", "Dit is een vervanger voor het installatieprogramma van CompanionLink."},
    {"Marlo Desktop Database Converter",
     "Dit is een vervanger voor de databaseconversie van Marlo Desktop.\r\n"
     "Op de echte cd zet dit programma de gegevens van Zelto Desktop over."},
    {"Marlo OS Update", "Dit is een vervanger voor de update van het besturingssysteem van de Marlo PDA.\r\n"
                        "Er wordt niets gewijzigd."},
};

enum { kTimerClose = 1, kIdClose = 100, kWidth = 500, kHeight = 170 };
enum { kCascade = 40 }; /* offset per program, so that several stand-ins do not hide each other */

static void write_log_line(void) {
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("STANDIN_LOG", path, sizeof path);
    if (n == 0 || n >= sizeof path) {
        n = GetTempPathA(sizeof path, path);
        if (n == 0 || n + sizeof "standin.log" > sizeof path)
            return;
        strcat(path, "standin.log");
    }

    char module[MAX_PATH];
    DWORD len = GetModuleFileNameA(NULL, module, sizeof module);
    if (len == 0 || len >= sizeof module)
        strcpy(module, "?");
    const char* name = strrchr(module, '\\');
    name = name ? name + 1 : module;

    /* The arguments: the command line after the program's own (possibly quoted) name. */
    const char* args = GetCommandLineA();
    if (*args == '"') {
        const char* close = strchr(args + 1, '"');
        args = close ? close + 1 : args + strlen(args);
    } else {
        while (*args && *args != ' ' && *args != '\t')
            args++;
    }
    while (*args == ' ' || *args == '\t')
        args++;

    char cwd[MAX_PATH];
    DWORD cwdLen = GetCurrentDirectoryA(sizeof cwd, cwd);
    if (cwdLen == 0 || cwdLen >= sizeof cwd)
        strcpy(cwd, "?");

    size_t size = strlen(name) + strlen(args) + strlen(cwd) + 5;
    char* line = malloc(size);
    if (!line)
        return;
    wsprintfA(line, "%s\t%s\t%s\r\n", name, args, cwd);

    /* One write in append mode. Append mode alone does not keep stand-ins started together from
       overwriting each other's lines (Wine finds the end and writes there in two steps), so the
       open-write-close is also held under one named mutex that every stand-in shares. */
    HANDLE lock = CreateMutexA(NULL, FALSE, "StandinLogWriter");
    DWORD waited = lock ? WaitForSingleObject(lock, 10000) : WAIT_FAILED;
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written;
        WriteFile(file, line, (DWORD)strlen(line), &written, NULL);
        CloseHandle(file);
    }
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        ReleaseMutex(lock);
    if (lock)
        CloseHandle(lock);
    free(line);
}

static int g_open_windows;
static int g_broadcast;

static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        const CREATESTRUCTA* create = (const CREATESTRUCTA*)lParam;
        const char* say = create->lpCreateParams ? (const char*)create->lpCreateParams
                                                 : kPrograms[STANDIN_FROM_ARGS ? 0 : STANDIN_ID].text;
        HFONT font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
        HWND text = CreateWindowA("STATIC", say, WS_CHILD | WS_VISIBLE, 12, 12, kWidth - 40, 70, hwnd, NULL,
                                  NULL, NULL);
        HWND button =
            CreateWindowA("BUTTON", "Sluiten", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                          kWidth - 120, kHeight - 80, 90, 26, hwnd, (HMENU)kIdClose, NULL, NULL);
        SendMessageA(text, WM_SETFONT, (WPARAM)font, FALSE);
        SendMessageA(button, WM_SETFONT, (WPARAM)font, FALSE);

        if (!STANDIN_FROM_ARGS) {
            char delay[16];
            DWORD n = GetEnvironmentVariableA("STANDIN_CLOSE_AFTER_MS", delay, sizeof delay);
            if (n > 0 && n < sizeof delay)
                SetTimer(hwnd, kTimerClose, (UINT)strtoul(delay, NULL, 10), NULL);
        }
        return 0;
    }
    case WM_TIMER:
        if (wParam == kTimerClose) {
            KillTimer(hwnd, kTimerClose);
            if (g_broadcast)
                SendMessageA(HWND_BROADCAST, WM_SETTINGCHANGE, 0, (LPARAM) "Environment");
            DestroyWindow(hwnd);
        }
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kIdClose || LOWORD(wParam) == IDCANCEL)
            DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        if (--g_open_windows == 0)
            PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

static HWND show_window(HINSTANCE instance, const char* title, const char* text, int place, int show) {
    HWND hwnd = CreateWindowA(
        "MarloCdStandIn", title, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
        kCascade * (place + 1), kCascade * (place + 1), kWidth, kHeight, NULL, NULL, instance, (LPVOID)text);
    if (hwnd) {
        g_open_windows++;
        ShowWindow(hwnd, show);
        UpdateWindow(hwnd);
    }
    return hwnd;
}

/* TitleWindow.exe: the windows named on the command line. Returns how many it shows. */
static int show_windows_from_args(HINSTANCE instance, int show) {
    int i = 1;
    if (__argc >= 3 && strcmp(__argv[1], "--delete-key") == 0) {
        RegDeleteTreeA(HKEY_CURRENT_USER, __argv[2]);
        RegDeleteKeyA(HKEY_CURRENT_USER, __argv[2]);
        i = 3;
    }
    if (i < __argc && strcmp(__argv[i], "--broadcast") == 0) {
        g_broadcast = 1;
        i++;
    }
    int shown = 0;
    for (; i + 1 < __argc; i += 2) {
        HWND hwnd = show_window(instance, __argv[i], __argv[i], shown, show);
        if (!hwnd)
            continue;
        SetTimer(hwnd, kTimerClose, (UINT)strtoul(__argv[i + 1], NULL, 10), NULL);
        shown++;
    }
    return shown;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR cmdLine, int show) {
    (void)previous;
    (void)cmdLine;
    write_log_line();

    WNDCLASSA wc = {0};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = "MarloCdStandIn";
    RegisterClassA(&wc);

    if (STANDIN_FROM_ARGS) {
        if (show_windows_from_args(instance, show) == 0)
            return 0;
    } else if (!show_window(instance, kPrograms[STANDIN_FROM_ARGS ? 0 : STANDIN_ID].title, NULL, STANDIN_ID,
                            show)) {
        return 1;
    }

    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        if (!IsDialogMessageA(msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : NULL, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return (int)msg.wParam;
}
