// How long the main dialog keeps the user waiting, on a full DDR configuration file (256
// named sections, all 16 registers): the load alone, the start-up until the window is first
// painted, and a choice with "..." until the path field shows the new path and until the
// list is filled again. Run under Wine with an X display:
//
//     wine build/mingw/bench/win/brantel_dialog_timing.exe [Brantel.exe] [ROUNDS] [DDR_FILE]
//
// With DDR_FILE (a large file, say) it times that file in place of the full one.
// With Brantel.exe it also times the program from its start until its window is visible.
// Prints the median of ROUNDS rounds (default 5) of each, in milliseconds.
#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "ddr/ddrinfo.h"
#include "ddr/ddrload.h"
#include "dialog/app_win.h"
#include "dialog/brantel_dlg.h"
#include "dialog/resource.h"

namespace {

namespace fs = std::filesystem;

double Now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER c;
    ::QueryPerformanceCounter(&c);
    return 1000.0 * static_cast<double>(c.QuadPart) / frequency;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void WriteFullDdrFile(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        out << "[" << g_pszDdrSections[i] << "]\r\n";
        out << "DDR_NAME=DDR3 set-up number " << i + 1 << " (1600 MT/s, x16)\r\n";
        for (int k = 0; k < DDR_REG_COUNT; ++k) {
            char value[16];
            std::snprintf(value, sizeof value, "0x%08X", 0x9E3779B9u * (i * 16 + k + 1));
            out << g_pszDdrRegKeys[k] << "=" << value << "\r\n";
        }
        out << "\r\n";
    }
}

// What one round saw, as times of the performance counter (ms); 0 when not seen.
struct Round {
    double start = 0;           // DoModal called
    double initDialog = 0;      // WM_INITDIALOG reaches the dialog
    double startupFilled = 0;   // the first fill expands the root
    double firstPaint = 0;      // the dialog's first WM_PAINT
    double chosen = 0;          // the file dialog is destroyed (its OK was taken)
    double pathPainted = 0;     // the path field's first WM_PAINT after that
    double fillStarted = 0;     // the first entry deleted or inserted after the choice
    double reloaded = 0;        // the fill after the choice expands the root
};

Round* g_round = nullptr;
HWND g_dialog = nullptr;
HWND g_fileDialog = nullptr;

bool IsDialogClass(HWND hWnd) {
    char name[16] = {};
    ::GetClassNameA(hWnd, name, sizeof name);
    return std::string(name) == "#32770";
}

void Observe(HWND hWnd, UINT message) {
    if (g_round == nullptr)
        return;
    Round& r = *g_round;
    const double t = Now();
    if (message == WM_INITDIALOG) {
        if (g_dialog == nullptr) {
            g_dialog = hWnd;
            r.initDialog = t;
        } else if (hWnd != g_dialog && IsDialogClass(hWnd) &&
                   (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD) == 0) {
            g_fileDialog = hWnd;
        }
        return;
    }
    if (g_dialog == nullptr)
        return;
    if (message == WM_DESTROY && hWnd == g_fileDialog && r.chosen == 0)
        r.chosen = t;
    if (message == WM_PAINT && hWnd == g_dialog && r.firstPaint == 0)
        r.firstPaint = t;
    if (message == WM_PAINT && r.chosen != 0 && r.pathPainted == 0 &&
        hWnd == ::GetDlgItem(g_dialog, IDC_CONFIG_FILE))
        r.pathPainted = t;
    if ((message == TVM_DELETEITEM || message == TVM_INSERTITEMA) && r.chosen != 0 &&
        r.fillStarted == 0 && hWnd == ::GetDlgItem(g_dialog, IDC_TREE_OPTIONS))
        r.fillStarted = t;
    if (message == TVM_EXPAND && hWnd == ::GetDlgItem(g_dialog, IDC_TREE_OPTIONS)) {
        if (r.chosen == 0 && r.startupFilled == 0)
            r.startupFilled = t;
        else if (r.chosen != 0 && r.reloaded == 0)
            r.reloaded = t;
    }
}

LRESULT CALLBACK SentHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const CWPSTRUCT* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
        Observe(cwp->hwnd, cwp->message);
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK PostedHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        Observe(msg->hwnd, msg->message);
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Drives one round from a timer: "..." once the dialog is visible, the file's name and
// OK in the file dialog, Cancel once the list is filled again and the path field painted.
std::string g_choice;
int g_stage = 0;
double g_closeBy = 0;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (g_dialog == nullptr || !::IsWindowVisible(g_dialog))
        return;
    if (g_stage == 0) {
        g_stage = 1;
        ::SendMessageA(g_dialog, WM_COMMAND, MAKEWPARAM(IDC_BROWSE, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(g_dialog, IDC_BROWSE)));
        g_stage = 3;
        g_closeBy = Now() + 10000;
        return;
    }
    if (g_stage == 3 && (g_round->pathPainted != 0 || Now() > g_closeBy)) {
        g_stage = 4;  // the path field was painted (after the load, or before it)
        ::PostMessageA(g_dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    if (g_stage == 1 && g_fileDialog != nullptr && ::IsWindowVisible(g_fileDialog)) {
        g_stage = 2;
        HWND field = ::GetDlgItem(g_fileDialog, cmb13);
        if (field == nullptr)
            field = ::GetDlgItem(g_fileDialog, edt1);
        ::SetWindowTextA(field, g_choice.c_str());
        ::PostMessageA(g_fileDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(g_fileDialog, IDOK)));
    }
}

Round RunDialogRound() {
    Round round;
    g_round = &round;
    g_dialog = g_fileDialog = nullptr;
    g_stage = 0;
    const HHOOK sent = ::SetWindowsHookExA(WH_CALLWNDPROC, &SentHook, nullptr,
                                           ::GetCurrentThreadId());
    const HHOOK posted = ::SetWindowsHookExA(WH_GETMESSAGE, &PostedHook, nullptr,
                                             ::GetCurrentThreadId());
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &Tick);
    {
        CBrantelDlg dlg;
        round.start = Now();
        dlg.DoModal();
    }
    ::KillTimer(nullptr, timer);
    ::UnhookWindowsHookEx(posted);
    ::UnhookWindowsHookEx(sent);
    g_round = nullptr;
    return round;
}

// From CreateProcess until a visible dialog window of the process exists; -1 when none
// came within 60 s. The program is then closed.
double TimeToVisibleWindow(const std::string& exe, const std::string& dir) {
    std::string line = "\"" + exe + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    const double start = Now();
    if (!::CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          dir.c_str(), &si, &pi))
        return -1;
    struct Search {
        DWORD pid;
        HWND found;
    } search{pi.dwProcessId, nullptr};
    double elapsed = -1;
    while (Now() - start < 60000) {
        ::EnumWindows(
            [](HWND hWnd, LPARAM lParam) -> BOOL {
                auto* s = reinterpret_cast<Search*>(lParam);
                DWORD pid = 0;
                ::GetWindowThreadProcessId(hWnd, &pid);
                if (pid == s->pid && ::IsWindowVisible(hWnd) && IsDialogClass(hWnd)) {
                    s->found = hWnd;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            elapsed = Now() - start;
            break;
        }
        ::Sleep(5);
    }
    if (search.found != nullptr)
        ::PostMessageA(search.found, WM_COMMAND, IDCANCEL, 0);
    if (::WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0)
        ::TerminateProcess(pi.hProcess, 99);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string exe = argc > 1 ? argv[1] : "";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string given = argc > 3 ? argv[3] : "";
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    const fs::path dir = fs::temp_directory_path() /
                         ("brantel-timing-" + std::to_string(::GetCurrentProcessId()));
    fs::create_directories(dir);
    const std::string ddr = (dir / "full.ini").string();
    if (given.empty()) {
        WriteFullDdrFile(ddr);
    } else {
        ::CopyFileA(given.c_str(), ddr.c_str(), FALSE);
    }
    g_choice = ddr;

    // The dialog of this process reads the tool settings file beside this program.
    InitModuleDir();
    const std::string settings = ToolSettingsPath();
    ::WritePrivateProfileStringA("BrantelCfgFile", "Path", ddr.c_str(), settings.c_str());
    theApp.SetCommandLineText("");

    std::vector<double> load, startup, firstPaint, pathPainted, reloadLoad, reloadFill, reloaded,
        visible;
    for (int i = 0; i < rounds; ++i) {
        const double t = Now();
        g_DdrInfo = LoadDdrFile(ddr).table;
        load.push_back(Now() - t);
    }
    for (int i = 0; i < rounds; ++i) {
        const Round r = RunDialogRound();
        if (r.initDialog == 0 || r.startupFilled == 0 || r.firstPaint == 0 || r.chosen == 0 ||
            r.pathPainted == 0 || r.fillStarted == 0 || r.reloaded == 0) {
            std::fprintf(stderr,
                         "dialog_timing: round %d did not see every step (init %d, filled %d, "
                         "paint %d, chosen %d, path painted %d, reloaded %d)\n",
                         i + 1, r.initDialog != 0, r.startupFilled != 0, r.firstPaint != 0,
                         r.chosen != 0, r.pathPainted != 0, r.reloaded != 0);
            continue;
        }
        if (std::getenv("BRANTEL_TIMING_ROUNDS") != nullptr)
            std::fprintf(stderr,
                         "round %d: init %.1f filled %.1f paint %.1f chosen %.1f path %.1f "
                         "reloaded %.1f\n",
                         i + 1, r.initDialog - r.start, r.startupFilled - r.start,
                         r.firstPaint - r.start, r.chosen - r.start, r.pathPainted - r.start,
                         r.reloaded - r.start);
        startup.push_back(r.startupFilled - r.initDialog);
        firstPaint.push_back(r.firstPaint - r.start);
        pathPainted.push_back(r.pathPainted - r.chosen);
        reloadLoad.push_back(r.fillStarted - r.chosen);
        reloadFill.push_back(r.reloaded - r.fillStarted);
        reloaded.push_back(r.reloaded - r.chosen);
    }
    // The same load once the file dialog has been used in this process: in the folder the
    // file dialog showed, and in another one.
    std::vector<double> loadAfter, loadElsewhere;
    fs::create_directories(dir / "elsewhere");
    const std::string elsewhere = (dir / "elsewhere" / "full.ini").string();
    ::CopyFileA(ddr.c_str(), elsewhere.c_str(), FALSE);
    for (int i = 0; i < rounds; ++i) {
        double t = Now();
        g_DdrInfo = LoadDdrFile(ddr).table;
        loadAfter.push_back(Now() - t);
        t = Now();
        g_DdrInfo = LoadDdrFile(elsewhere).table;
        loadElsewhere.push_back(Now() - t);
    }
    if (!exe.empty()) {
        const std::string copy = (dir / "Brantel.exe").string();
        ::CopyFileA(exe.c_str(), copy.c_str(), FALSE);
        ::WritePrivateProfileStringA("BrantelCfgFile", "Path", ddr.c_str(),
                                     (dir / "BrantelCfg.ini").string().c_str());
        for (int i = 0; i < rounds; ++i) visible.push_back(TimeToVisibleWindow(copy, dir.string()));
    }
    ::DeleteFileA(settings.c_str());
    std::error_code ec;
    fs::remove_all(dir, ec);

    std::printf("median of %d rounds, ms (code page %u)\n", rounds, ::GetACP());
    std::printf("the dialog's load (LoadDdrFile) alone      %8.1f\n", Median(load));
    std::printf("the same after the file dialog             %8.1f\n", Median(loadAfter));
    std::printf("  the same file in another folder          %8.1f\n", Median(loadElsewhere));
    std::printf("start-up: WM_INITDIALOG to the list filled %8.1f\n", Median(startup));
    std::printf("start-up: DoModal to the first paint       %8.1f\n", Median(firstPaint));
    std::printf("\"...\": file dialog gone to path painted    %8.1f\n", Median(pathPainted));
    std::printf("\"...\":   of that, up to the fill (load)    %8.1f\n", Median(reloadLoad));
    std::printf("\"...\":   of that, the fill of the list     %8.1f\n", Median(reloadFill));
    std::printf("\"...\": file dialog gone to list filled     %8.1f\n", Median(reloaded));
    if (!exe.empty())
        std::printf("Brantel.exe: start to visible window       %8.1f\n", Median(visible));
    return 0;
}
