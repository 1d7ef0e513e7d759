// boxwatch PID: answers the message boxes of process PID as a user would, until that
// process ends. For each box it prints one line to standard output, the caption, a tab
// and the text (backslash, CR and LF written as \\, \r and \n), and then presses OK.
// Exits 0 when the process has ended, 2 on a bad argument, 3 when it is still running
// after 60 seconds.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

struct Search {
    DWORD pid;
    HWND found;
    const std::set<HWND>* answered;
};

// Called for every top-level window: keeps the first visible dialog-class window of
// the watched process that has not been answered yet.
BOOL CALLBACK FindBox(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[64] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    if (pid == search->pid && std::string(cls) == "#32770" && IsWindowVisible(hwnd) &&
        search->answered->count(hwnd) == 0) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

std::string Escape(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string Text(HWND hwnd) {
    std::string s(4096, '\0');
    s.resize(static_cast<std::size_t>(GetWindowTextA(hwnd, s.data(), static_cast<int>(s.size()))));
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: boxwatch PID\n");
        return 2;
    }
    const DWORD pid = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) {
        std::fprintf(stderr, "boxwatch: no process %lu\n", static_cast<unsigned long>(pid));
        return 2;
    }
    std::set<HWND> answered;
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(process, 20) == WAIT_TIMEOUT) {
        if (GetTickCount() - start > 60000) {
            std::fprintf(stderr, "boxwatch: process %lu still running\n",
                         static_cast<unsigned long>(pid));
            return 3;
        }
        Search search{pid, nullptr, &answered};
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) {
            continue;
        }
        const HWND box = search.found;
        const HWND label = GetDlgItem(box, 0xFFFF);
        // A box can be visible a moment before its texts are; read it next round.
        if (Text(box).empty() || (label != nullptr && Text(label).empty())) {
            continue;
        }
        std::printf("%s\t%s\n", Escape(Text(box)).c_str(),
                    Escape(label ? Text(label) : std::string()).c_str());
        std::fflush(stdout);
        answered.insert(box);
        // What a click on OK sends to the box.
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    }
    CloseHandle(process);
    return 0;
}
