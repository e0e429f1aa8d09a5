// Full repaints of the launcher window against raw StretchDIBits of the same pictures into the same
// windows, all in this process and on the same thread, so that only the drawing differs.
//
//   bench_repaint [REPAINTS]       (default 1000)
//
// The launcher is the real CLaunchDialog, made from the real resources and run modally as Setup.exe
// runs it. Once it is on screen a timer takes over inside its modal loop and times three kinds of repaint:
//   - launcher: RedrawWindow with erase, children and update-now: the dialog erases its background
//     (the stretched CDib) and the three picture statics paint their faces;
//   - raw: StretchDIBits of the background into the dialog's DC and of each normal face into its
//     static's DC, straight from the resource bytes: the baseline;
//   - bare windows: the same RedrawWindow of a plain popup with three plain children at the same places,
//     whose window procedures draw with StretchDIBits: what the platform's paint cycle costs by itself,
//     so that the launcher's own share can be told apart from it.
// They alternate in blocks, so that a slow spell of the machine hits each; the ratios printed are the
// medians of the blocks' ratios, which a spell that hits one block alone does not move. A short pass first
// counts the messages one launcher repaint delivers, so that a repaint that draws nothing cannot pass for a
// fast one. Exit status 1 when the launcher did not come up or a repaint did not erase and paint every
// picture.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/Scene.h"
#include "framework/Afx.h"
#include "launcher/LaunchDialog.h"
#include "res/resource.h"

namespace {
constexpr int kDefaultRepaints = 1000;
constexpr int kBlocks = 20;
constexpr int kWarmUp = 20;
constexpr int kCheckedRepaints = 5;
constexpr UINT kStartDelayMs = 200;
constexpr int kFaceIds[kSceneFaces] = {IDC_LAUNCH_INSTALL, IDC_LAUNCH_README, IDC_LAUNCH_QUIT};

int g_nRepaints = kDefaultRepaints;
int g_nExitCode = 1;
LARGE_INTEGER g_frequency;

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b) {
    return double(b.QuadPart - a.QuadPart) / double(g_frequency.QuadPart);
}

// A full repaint through the window manager: invalidate, erase, paint every child, now.
void RepaintWindows(HWND hWnd) {
    ::RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ::GdiFlush();
}

struct RawTarget {
    HWND hDlg;
    HWND hFaces[kSceneFaces];
    Scene scene;
};

void RepaintRaw(const RawTarget& target) {
    HDC hdc = ::GetDC(target.hDlg);
    SceneDrawDib(hdc, &target.scene.background, 0, 0);
    ::ReleaseDC(target.hDlg, hdc);
    for (int i = 0; i < kSceneFaces; i++) {
        HDC hFaceDC = ::GetDC(target.hFaces[i]);
        SceneDrawDib(hFaceDC, &target.scene.faces[i], 0, 0);
        ::ReleaseDC(target.hFaces[i], hFaceDC);
    }
    ::GdiFlush();
}

// The bare windows: a popup and three children that draw the scene's pictures and nothing else.
const Scene* g_pBareScene;

LRESULT CALLBACK BarePopupProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        SceneDrawDib(reinterpret_cast<HDC>(wParam), &g_pBareScene->background, 0, 0);
        return 1;
    }
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

LRESULT CALLBACK BareFaceProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const int nFace = ::GetDlgCtrlID(hWnd);
    if (message == WM_PAINT && nFace >= 0 && nFace < kSceneFaces) {
        PAINTSTRUCT ps;
        HDC hdc = ::BeginPaint(hWnd, &ps);
        SceneDrawDib(hdc, &g_pBareScene->faces[nFace], 0, 0);
        ::EndPaint(hWnd, &ps);
        return 0;
    }
    if (message == WM_ERASEBKGND)
        return 1;
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

// Made hidden, at the launcher's place and with its clipping style; NULL when it cannot be made.
HWND CreateBareWindows(HWND hDlg, const Scene& scene) {
    g_pBareScene = &scene;
    WNDCLASSA popup{};
    popup.lpfnWndProc = BarePopupProc;
    popup.hInstance = ::GetModuleHandleA(nullptr);
    popup.lpszClassName = "BenchBarePopup";
    WNDCLASSA face = popup;
    face.lpfnWndProc = BareFaceProc;
    face.lpszClassName = "BenchBareFace";
    if (!::RegisterClassA(&popup) || !::RegisterClassA(&face))
        return nullptr;
    RECT rect;
    ::GetWindowRect(hDlg, &rect);
    const DWORD clip = DWORD(::GetWindowLongA(hDlg, GWL_STYLE)) & WS_CLIPCHILDREN;
    HWND hBare = ::CreateWindowExA(0, popup.lpszClassName, "", WS_POPUP | clip, rect.left, rect.top,
                                   rect.right - rect.left, rect.bottom - rect.top, hDlg, nullptr,
                                   popup.hInstance, nullptr);
    for (int i = 0; hBare && i < kSceneFaces; i++) {
        const SceneDib& dib = scene.faces[i];
        if (!::CreateWindowExA(0, face.lpszClassName, "", WS_CHILD | WS_VISIBLE, scene.facePos[i].x,
                               scene.facePos[i].y, dib.width, dib.height, hBare,
                               reinterpret_cast<HMENU>(INT_PTR(i)), popup.hInstance, nullptr)) {
            ::DestroyWindow(hBare);
            hBare = nullptr;
        }
    }
    return hBare;
}

// Messages that reach the launcher's windows during the checked repaints.
struct PaintCount {
    HWND hDlg;
    int nErase;
    int nFacePaints;
};
PaintCount g_count;

LRESULT CALLBACK CountPaints(int nCode, WPARAM wParam, LPARAM lParam) {
    const auto* pMsg = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (nCode == HC_ACTION && pMsg) {
        if (pMsg->hwnd == g_count.hDlg && pMsg->message == WM_ERASEBKGND)
            g_count.nErase++;
        else if (pMsg->message == WM_PAINT && ::GetParent(pMsg->hwnd) == g_count.hDlg)
            g_count.nFacePaints++;
    }
    return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

bool EveryRepaintDrawsAll(HWND hDlg) {
    g_count = {hDlg, 0, 0};
    HHOOK hHook = ::SetWindowsHookExA(WH_CALLWNDPROC, CountPaints, nullptr, ::GetCurrentThreadId());
    if (!hHook) {
        std::fprintf(stderr, "bench_repaint: cannot watch the launcher's messages\n");
        return false;
    }
    for (int i = 0; i < kCheckedRepaints; i++)
        RepaintWindows(hDlg);
    ::UnhookWindowsHookEx(hHook);
    if (g_count.nErase == kCheckedRepaints && g_count.nFacePaints == kCheckedRepaints * kSceneFaces)
        return true;
    std::fprintf(stderr,
                 "bench_repaint: %d repaints erased the background %d times and painted faces %d times\n",
                 kCheckedRepaints, g_count.nErase, g_count.nFacePaints);
    return false;
}

double Median(double* pValues, int nCount) {
    std::sort(pValues, pValues + nCount);
    return nCount % 2 ? pValues[nCount / 2] : (pValues[nCount / 2 - 1] + pValues[nCount / 2]) / 2;
}

void PrintLine(const char* pszName, double seconds, int nRepaints) {
    std::printf("%-20s %8.1f ms %9.3f ms\n", pszName, seconds * 1000, seconds * 1000 / nRepaints);
}

void Measure(HWND hDlg) {
    RawTarget target{hDlg, {}, {}};
    if (!SceneLoad(::GetModuleHandleA(nullptr), &target.scene)) {
        std::fprintf(stderr, "bench_repaint: no launcher pictures in the resources\n");
        return;
    }
    for (int i = 0; i < kSceneFaces; i++) {
        target.hFaces[i] = ::GetDlgItem(hDlg, kFaceIds[i]);
        if (!target.hFaces[i]) {
            std::fprintf(stderr, "bench_repaint: the launcher has no control %d\n", kFaceIds[i]);
            return;
        }
    }
    if (!EveryRepaintDrawsAll(hDlg))
        return;
    HWND hBare = CreateBareWindows(hDlg, target.scene);
    if (!hBare) {
        std::fprintf(stderr, "bench_repaint: cannot make the bare windows\n");
        return;
    }

    for (int i = 0; i < kWarmUp; i++) {
        RepaintWindows(hDlg);
        RepaintRaw(target);
    }
    double launcherSeconds = 0, rawSeconds = 0, bareSeconds = 0;
    double overRaw[kBlocks], overBare[kBlocks];
    const int perBlock = (g_nRepaints + kBlocks - 1) / kBlocks;
    int done = 0, nBlocks = 0;
    while (done < g_nRepaints) {
        const int n = perBlock < g_nRepaints - done ? perBlock : g_nRepaints - done;
        LARGE_INTEGER t0, t1, t2, t3, t4;
        ::QueryPerformanceCounter(&t0);
        for (int i = 0; i < n; i++)
            RepaintWindows(hDlg);
        ::QueryPerformanceCounter(&t1);
        for (int i = 0; i < n; i++)
            RepaintRaw(target);
        ::QueryPerformanceCounter(&t2);
        // The bare windows cover the launcher only while they are measured; showing them is not timed.
        ::SetWindowPos(hBare, HWND_TOP, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        RepaintWindows(hBare);
        ::QueryPerformanceCounter(&t3);
        for (int i = 0; i < n; i++)
            RepaintWindows(hBare);
        ::QueryPerformanceCounter(&t4);
        ::ShowWindow(hBare, SW_HIDE);
        launcherSeconds += Seconds(t0, t1);
        rawSeconds += Seconds(t1, t2);
        bareSeconds += Seconds(t3, t4);
        overRaw[nBlocks] = Seconds(t0, t1) / Seconds(t1, t2);
        overBare[nBlocks] = Seconds(t0, t1) / Seconds(t3, t4);
        nBlocks++;
        done += n;
    }
    ::DestroyWindow(hBare);

    std::printf("%-20s %11s %12s\n", "repaint", "total", "each");
    PrintLine("raw StretchDIBits", rawSeconds, done);
    PrintLine("bare windows", bareSeconds, done);
    PrintLine("launcher", launcherSeconds, done);
    std::printf(
        "launcher / raw: %.3f   launcher / bare windows: %.3f   (%d repaints each, median of %d blocks)\n",
        Median(overRaw, nBlocks), Median(overBare, nBlocks), done, nBlocks);
    g_nExitCode = 0;
}

void CALLBACK OnStartTimer(HWND, UINT, UINT_PTR idEvent, DWORD) {
    ::KillTimer(nullptr, idEvent);
    CWnd* pMainWnd = AfxGetApp()->m_pMainWnd;
    HWND hDlg = pMainWnd ? pMainWnd->GetSafeHwnd() : nullptr;
    if (!hDlg || !::IsWindowVisible(hDlg))
        std::fprintf(stderr, "bench_repaint: the launcher is not on screen\n");
    else
        Measure(hDlg);
    if (hDlg)
        ::PostMessageA(hDlg, WM_CLOSE, 0, 0);
}
} // namespace

class CRepaintBenchApp : public CWinApp {
public:
    BOOL InitInstance() override {
        CLaunchDialog dlg;
        m_pMainWnd = &dlg;
        ::SetTimer(nullptr, 0, kStartDelayMs, OnStartTimer);
        dlg.DoModal();
        return FALSE;
    }
};

CRepaintBenchApp theApp;

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && std::atoi(argv[1]) < kBlocks)) {
        std::fprintf(stderr, "usage: bench_repaint [REPAINTS (at least %d)]\n", kBlocks);
        return 2;
    }
    if (argc == 2)
        g_nRepaints = std::atoi(argv[1]);
    ::QueryPerformanceFrequency(&g_frequency);
    AfxWinMain(::GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
    return g_nExitCode;
}
