/* Reads window state from inside Windows for the end-to-end tests.
 *
 *   probe windows [--title TEXT] [--prop NAME]   one line per matching top-level window
 *   probe foreground                             the foreground window
 *   probe minimize HWND                          minimises a window (as its owner would)
 *   probe children HWND                          one line per child window, with its control id
 *   probe close HWND                             posts WM_CLOSE to a window
 *   probe workarea HWND                          the work area of the monitor that holds the window
 *   probe modules PID                            the full path of every module loaded in a process
 *   probe post HWND MSG WPARAM LPARAM            posts a message to a window (numbers: decimal or 0x...)
 *   probe accessible HWND [ID]                   what assistive technology reads of a window's client
 *                                                area (or of its control ID): name=TEXT role=N
 *                                                state=0x... action=TEXT shortcut=TEXT, one a line;
 *                                                then the same read late-bound (IDispatch::Invoke):
 *                                                invoke_name=TEXT invoke_role=N invoke_shortcut=TEXT,
 *                                                or dispatch_error=0x... when there is no IDispatch
 *                                                (a failed Invoke adds KEY_error=0x...)
 *
 * A window line is tab-separated key=value pairs:
 *   hwnd=0x... pid=N id=N visible=0|1 enabled=0|1 iconic=0|1 foreground=0|1 rect=L,T,R,B prop=0x...
 *   image=PATH title=TEXT
 * title comes last, so it may hold anything but a line break. Exit status 2 means bad usage. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
#include <psapi.h>
#include <oleacc.h>

struct Filter {
    const char* title; /* NULL: any title */
    const char* prop;  /* NULL: no property needed */
    int matches;
};

static void image_of(DWORD pid, char* path, DWORD size) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    path[0] = '\0';
    if (process) {
        if (!QueryFullProcessImageNameA(process, 0, path, &size))
            path[0] = '\0';
        CloseHandle(process);
    }
}

static void print_window(HWND hwnd, const char* prop) {
    char title[512];
    char image[MAX_PATH];
    RECT rect;
    DWORD pid = 0;
    HANDLE value = prop ? GetPropA(hwnd, prop) : NULL;

    GetWindowTextA(hwnd, title, sizeof title);
    GetWindowRect(hwnd, &rect);
    GetWindowThreadProcessId(hwnd, &pid);
    image_of(pid, image, sizeof image);
    printf(
        "hwnd=%#llx\tpid=%lu\tid=%d\tvisible=%d\tenabled=%d\ticonic=%d\tforeground=%d\trect=%ld,%ld,%ld,%ld"
        "\tprop=%#llx\timage=%s\ttitle=%s\n",
        (unsigned long long)(ULONG_PTR)hwnd, (unsigned long)pid, GetDlgCtrlID(hwnd),
        IsWindowVisible(hwnd) ? 1 : 0, IsWindowEnabled(hwnd) ? 1 : 0, IsIconic(hwnd) ? 1 : 0,
        GetForegroundWindow() == hwnd ? 1 : 0, rect.left, rect.top, rect.right, rect.bottom,
        (unsigned long long)(ULONG_PTR)value, image, title);
}

static BOOL CALLBACK visit(HWND hwnd, LPARAM param) {
    struct Filter* filter = (struct Filter*)param;
    if (filter->title) {
        char title[512];
        GetWindowTextA(hwnd, title, sizeof title);
        if (strcmp(title, filter->title) != 0)
            return TRUE;
    }
    if (filter->prop && !GetPropA(hwnd, filter->prop))
        return TRUE;
    print_window(hwnd, filter->prop);
    filter->matches++;
    return TRUE;
}

static BOOL CALLBACK visit_child(HWND hwnd, LPARAM param) {
    (void)param;
    print_window(hwnd, NULL);
    return TRUE;
}

static HWND parse_hwnd(const char* text) {
    char* end;
    unsigned long long value = strtoull(text, &end, 0);
    return *end ? NULL : (HWND)(ULONG_PTR)value;
}

static int usage(void) {
    fputs("usage: probe windows [--title TEXT] [--prop NAME] | foreground | minimize|children|close|workarea|"
          "accessible HWND [ID] | post HWND MSG WPARAM LPARAM\n",
          stderr);
    return 2;
}

/* A whole number as text, decimal or 0x...; FALSE for anything else. */
static BOOL parse_number(const char* text, ULONG_PTR* value) {
    char* end;
    *value = (ULONG_PTR)strtoull(text, &end, 0);
    return *text != '\0' && *end == '\0';
}

/* A BSTR as text of the ANSI code page; frees it. */
static void print_text(const char* key, BSTR text) {
    char out[512] = "";
    if (text) {
        WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out - 1, NULL, NULL);
        SysFreeString(text);
    }
    printf("%s=%s\n", key, out);
}

/* One property read late-bound, as scripting clients and some screen readers read: IDispatch::Invoke
 * with the property's DISPID and the child left out. */
static void print_late_bound(IDispatch* disp, DISPID id, const char* key) {
    static const GUID iid_null = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
    DISPPARAMS none = {NULL, NULL, 0, 0};
    VARIANT result;
    HRESULT hr;
    VariantInit(&result);
    hr = disp->lpVtbl->Invoke(disp, id, &iid_null, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result,
                              NULL, NULL);
    if (SUCCEEDED(hr) && result.vt == VT_BSTR) {
        print_text(key, result.bstrVal);
        return;
    }
    if (SUCCEEDED(hr) && result.vt == VT_I4) {
        printf("%s=%ld\n", key, result.lVal);
        return;
    }
    VariantClear(&result);
    printf("%s=\n%s_error=%#lx\n", key, key, (unsigned long)(SUCCEEDED(hr) ? E_UNEXPECTED : hr));
}

/* Reads the client object through Active Accessibility, as a screen reader in another process does. */
static int print_accessible(HWND hwnd) {
    static const IID iid_accessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    static const IID iid_dispatch = {
        0x00020400, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    IAccessible* acc = NULL;
    IDispatch* disp = NULL;
    VARIANT self, value;
    BSTR text = NULL;
    HRESULT hr;
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    hr = AccessibleObjectFromWindow(hwnd, (DWORD)OBJID_CLIENT, &iid_accessible, (void**)&acc);
    if (FAILED(hr) || !acc) {
        fprintf(stderr, "probe: no accessible object (%#lx)\n", (unsigned long)hr);
        return 1;
    }
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    if (FAILED(acc->lpVtbl->get_accName(acc, self, &text)))
        text = NULL;
    print_text("name", text);
    VariantInit(&value);
    printf("role=%ld\n", SUCCEEDED(acc->lpVtbl->get_accRole(acc, self, &value)) && value.vt == VT_I4 ? value.lVal : -1L);
    VariantInit(&value);
    printf("state=%#lx\n",
           SUCCEEDED(acc->lpVtbl->get_accState(acc, self, &value)) && value.vt == VT_I4 ? (unsigned long)value.lVal : 0UL);
    text = NULL;
    if (FAILED(acc->lpVtbl->get_accDefaultAction(acc, self, &text)))
        text = NULL;
    print_text("action", text);
    text = NULL;
    if (FAILED(acc->lpVtbl->get_accKeyboardShortcut(acc, self, &text)))
        text = NULL;
    print_text("shortcut", text);
    hr = acc->lpVtbl->QueryInterface(acc, &iid_dispatch, (void**)&disp);
    if (SUCCEEDED(hr) && disp) {
        print_late_bound(disp, DISPID_ACC_NAME, "invoke_name");
        print_late_bound(disp, DISPID_ACC_ROLE, "invoke_role");
        print_late_bound(disp, DISPID_ACC_KEYBOARDSHORTCUT, "invoke_shortcut");
        disp->lpVtbl->Release(disp);
    } else {
        printf("dispatch_error=%#lx\n", (unsigned long)(SUCCEEDED(hr) ? E_NOINTERFACE : hr));
    }
    acc->lpVtbl->Release(acc);
    return 0;
}

/* Window places and sizes in the screen's own pixels at every display scale: a probe without a DPI
 * declaration would be handed other windows' rectangles scaled down to 96 pixels per inch. */
static void become_dpi_aware(void) {
    typedef BOOL(WINAPI * SetContextFn)(HANDLE);
    HMODULE user32 = GetModuleHandleA("user32.dll");
    SetContextFn set_context = (SetContextFn)(void*)GetProcAddress(user32, "SetProcessDpiAwarenessContext");
    /* DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 */
    if (!set_context || !set_context((HANDLE)(INT_PTR)-4))
        SetProcessDPIAware();
}

int main(int argc, char** argv) {
    become_dpi_aware();
    if (argc >= 2 && strcmp(argv[1], "windows") == 0) {
        struct Filter filter = {NULL, NULL, 0};
        for (int i = 2; i < argc; i += 2) {
            if (i + 1 >= argc)
                return usage();
            if (strcmp(argv[i], "--title") == 0)
                filter.title = argv[i + 1];
            else if (strcmp(argv[i], "--prop") == 0)
                filter.prop = argv[i + 1];
            else
                return usage();
        }
        EnumWindows(visit, (LPARAM)&filter);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "foreground") == 0) {
        HWND hwnd = GetForegroundWindow();
        if (hwnd)
            print_window(hwnd, NULL);
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "minimize") == 0) {
        HWND hwnd = parse_hwnd(argv[2]);
        if (!hwnd || !IsWindow(hwnd)) {
            fprintf(stderr, "probe: no window %s\n", argv[2]);
            return 1;
        }
        /* Asynchronous, so a hung window cannot hang the probe; the caller polls for the result. */
        ShowWindowAsync(hwnd, SW_MINIMIZE);
        return 0;
    }
    if (argc == 3 && (strcmp(argv[1], "children") == 0 || strcmp(argv[1], "close") == 0 ||
                      strcmp(argv[1], "workarea") == 0)) {
        HWND hwnd = parse_hwnd(argv[2]);
        if (!hwnd || !IsWindow(hwnd)) {
            fprintf(stderr, "probe: no window %s\n", argv[2]);
            return 1;
        }
        if (argv[1][0] == 'c' && argv[1][1] == 'h') {
            EnumChildWindows(hwnd, visit_child, 0);
        } else if (argv[1][0] == 'c') {
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
        } else {
            MONITORINFO info;
            memset(&info, 0, sizeof info);
            info.cbSize = sizeof info;
            if (!GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info))
                return 1;
            printf("rect=%ld,%ld,%ld,%ld\n", info.rcWork.left, info.rcWork.top, info.rcWork.right,
                   info.rcWork.bottom);
        }
        return 0;
    }
    if ((argc == 3 || argc == 4) && strcmp(argv[1], "accessible") == 0) {
        HWND hwnd = parse_hwnd(argv[2]);
        if (hwnd && argc == 4)
            hwnd = GetDlgItem(hwnd, atoi(argv[3]));
        if (!hwnd || !IsWindow(hwnd)) {
            fprintf(stderr, "probe: no window %s\n", argv[2]);
            return 1;
        }
        return print_accessible(hwnd);
    }
    if (argc == 3 && strcmp(argv[1], "modules") == 0) {
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, strtoul(argv[2], NULL, 10));
        HMODULE modules[512];
        DWORD bytes = 0;
        if (!process || !EnumProcessModules(process, modules, sizeof modules, &bytes)) {
            fprintf(stderr, "probe: cannot list the modules of process %s\n", argv[2]);
            return 1;
        }
        for (DWORD i = 0; i < bytes / sizeof modules[0] && i < 512; i++) {
            char path[MAX_PATH];
            if (GetModuleFileNameExA(process, modules[i], path, sizeof path))
                printf("module=%s\n", path);
        }
        CloseHandle(process);
        return 0;
    }
    if (argc == 6 && strcmp(argv[1], "post") == 0) {
        HWND hwnd = parse_hwnd(argv[2]);
        ULONG_PTR msg, wparam, lparam;
        if (!parse_number(argv[3], &msg) || !parse_number(argv[4], &wparam) ||
            !parse_number(argv[5], &lparam))
            return usage();
        if (!hwnd || !IsWindow(hwnd)) {
            fprintf(stderr, "probe: no window %s\n", argv[2]);
            return 1;
        }
        if (!PostMessageA(hwnd, (UINT)msg, (WPARAM)wparam, (LPARAM)lparam)) {
            fprintf(stderr, "probe: PostMessage failed (%lu)\n", GetLastError());
            return 1;
        }
        return 0;
    }
    return usage();
}
