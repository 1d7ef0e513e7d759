// Runs the real Brantel.exe as a user would and works its windows from outside: a
// watcher answers its message boxes (reading caption, text and icon, then pressing OK),
// the option tree is read across the process boundary, and clicks and keys go through
// the X server (xdotool), as a user's mouse and keyboard do.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A Linux path of the build tree as Wine names it.
inline std::string WinePath(std::string unixPath) {
    for (char& c : unixPath) {
        if (c == '/')
            c = '\\';
    }
    return "Z:" + unixPath;
}

inline std::string TextOf(HWND hWnd) {
    char buffer[2048] = {};
    ::SendMessageTimeoutA(hWnd, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                          SMTO_ABORTIFHUNG, 2000, nullptr);
    return buffer;
}

inline std::string ClassOf(HWND hWnd) {
    char buffer[64] = {};
    ::GetClassNameA(hWnd, buffer, sizeof buffer);
    return buffer;
}

// Runs an X client (xdotool) through the shell and waits until it has ended; false when
// it failed. Wine's handle of a Unix child does not say when it ended or how, so the
// shell leaves the exit status in a marker file.
inline bool RunX(const std::string& commandLine) {
    static int counter = 0;
    const std::string marker = "/tmp/brantel-x-" + std::to_string(::GetCurrentProcessId()) + "-" +
                               std::to_string(++counter);
    std::string line = "/bin/sh -c \"" + commandLine + "; echo $? > " + marker + ".tmp; mv " +
                       marker + ".tmp " + marker + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &pi)) {
        return false;
    }
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    const std::string windowsMarker = WinePath(marker);
    for (int i = 0; i < 500; ++i) {
        const HANDLE file = ::CreateFileA(windowsMarker.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char status[8] = {};
            DWORD read = 0;
            ::ReadFile(file, status, sizeof status - 1, &read, nullptr);
            ::CloseHandle(file);
            ::DeleteFileA(windowsMarker.c_str());
            return status[0] == '0';
        }
        ::Sleep(20);
    }
    return false;
}

// A click of the left mouse button at a screen point, through the X server.
inline bool ClickAt(POINT screen) {
    return RunX("/usr/bin/xdotool mousemove " + std::to_string(screen.x) + " " +
                std::to_string(screen.y) + " sleep 0.1 click 1");
}

// A key press (X key name, "Return", "Escape") to the window that has the X focus.
inline bool PressKey(const std::string& key) {
    return RunX("/usr/bin/xdotool key " + key);
}

// The centre of a window, in screen coordinates.
inline POINT CentreOf(HWND hWnd) {
    RECT r = {};
    ::GetWindowRect(hWnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A message box the watcher answered.
struct SeenBox {
    std::string caption;
    std::string text;
    bool icon;  // an icon (the stop sign) is shown
};

class BrantelRun {
public:
    // Starts `exe` in the folder `dir` with the command line text `arguments` after the
    // program name, and watches its windows until it ends.
    BrantelRun(const std::string& exe, const std::string& dir, const std::string& arguments) {
        std::string line = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        m_started = ::CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     dir.c_str(), &si, &m_pi) != FALSE;
        if (m_started)
            m_watcher = std::thread([this] { Watch(); });
    }
    // The same in a folder named in the wide API (a name the ANSI code page cannot hold).
    BrantelRun(const std::string& exe, const std::wstring& dir, const std::string& arguments) {
        std::string line = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
        std::wstring wide(line.begin(), line.end());  // the program and the line are ASCII
        std::wstring program(exe.begin(), exe.end());
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        m_started = ::CreateProcessW(program.c_str(), wide.data(), nullptr, nullptr, FALSE, 0,
                                     nullptr, dir.c_str(), &si, &m_pi) != FALSE;
        if (m_started)
            m_watcher = std::thread([this] { Watch(); });
    }
    ~BrantelRun() {
        if (!m_started)
            return;
        if (::WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(m_pi.hProcess, 99);
        }
        m_stop = true;
        if (m_watcher.joinable())
            m_watcher.join();
        ::CloseHandle(m_pi.hThread);
        ::CloseHandle(m_pi.hProcess);
    }
    BrantelRun(const BrantelRun&) = delete;
    BrantelRun& operator=(const BrantelRun&) = delete;

    bool Started() const { return m_started; }
    HANDLE Process() const { return m_pi.hProcess; }

    // The exit code once the process has ended within `ms`; -1 when it did not (it is
    // then ended).
    int Wait(DWORD ms = 60000) {
        if (!m_started)
            return -1;
        if (::WaitForSingleObject(m_pi.hProcess, ms) != WAIT_OBJECT_0) {
            ::TerminateProcess(m_pi.hProcess, 99);
            ::WaitForSingleObject(m_pi.hProcess, 5000);
            return -1;
        }
        DWORD code = 0;
        ::GetExitCodeProcess(m_pi.hProcess, &code);
        m_stop = true;
        if (m_watcher.joinable())
            m_watcher.join();
        return static_cast<int>(code);
    }

    // The first visible dialog of the process whose caption begins with `caption` and
    // that is no message box, waited for up to `ms`; null when none came.
    HWND WaitForDialog(const std::string& caption, DWORD ms = 60000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (HWND hWnd : m_dialogs) {
                    if (::IsWindowVisible(hWnd) && TextOf(hWnd).rfind(caption, 0) == 0)
                        return hWnd;
                }
            }
            if (::WaitForSingleObject(m_pi.hProcess, 20) == WAIT_OBJECT_0)
                return nullptr;
        }
        return nullptr;
    }

    std::vector<SeenBox> Boxes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_boxes;
    }
    // Captions of every dialog that was visible at some time (message boxes excluded).
    std::vector<std::string> DialogCaptions() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_captions;
    }

private:
    static constexpr int kMessageTextId = 0xFFFF;

    static bool IsMessageBox(HWND hWnd) { return ::GetDlgItem(hWnd, kMessageTextId) != nullptr; }

    static bool HasIcon(HWND box) {
        for (HWND c = ::GetWindow(box, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
            if (ClassOf(c) == "Static" &&
                (::GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && ::IsWindowVisible(c) &&
                ::SendMessageA(c, STM_GETICON, 0, 0) != 0) {
                return true;
            }
        }
        return false;
    }

    void Watch() {
        while (!m_stop) {
            std::vector<HWND> windows;
            ::EnumWindows(
                [](HWND hWnd, LPARAM lParam) -> BOOL {
                    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&windows));
            for (HWND hWnd : windows) {
                DWORD pid = 0;
                ::GetWindowThreadProcessId(hWnd, &pid);
                if (pid != m_pi.dwProcessId || !::IsWindowVisible(hWnd) ||
                    ClassOf(hWnd) != "#32770") {
                    continue;
                }
                std::lock_guard<std::mutex> lock(m_mutex);
                if (IsMessageBox(hWnd)) {
                    // A box can be visible before it is filled (caption and text come with
                    // its initialisation): read it in a later round. This program shows no
                    // box without a text.
                    const std::string caption = TextOf(hWnd);
                    const std::string text = TextOf(::GetDlgItem(hWnd, kMessageTextId));
                    const bool answered =
                        std::find(m_answered.begin(), m_answered.end(), hWnd) != m_answered.end();
                    const bool filled = !caption.empty() && !text.empty();
                    // The icon is set after the text: a filled box is read one round later.
                    const bool seen =
                        std::find(m_filled.begin(), m_filled.end(), hWnd) != m_filled.end();
                    if (filled && !seen)
                        m_filled.push_back(hWnd);
                    if (filled && seen && !answered) {
                        m_answered.push_back(hWnd);
                        m_boxes.push_back({caption, text, HasIcon(hWnd)});
                        ::PostMessageA(hWnd, WM_COMMAND, IDOK, 0);
                    }
                } else if (std::find(m_dialogs.begin(), m_dialogs.end(), hWnd) == m_dialogs.end()) {
                    m_dialogs.push_back(hWnd);
                    m_captions.push_back(TextOf(hWnd));
                }
            }
            if (::WaitForSingleObject(m_pi.hProcess, 20) == WAIT_OBJECT_0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (m_stop || ::WaitForSingleObject(m_pi.hProcess, 0) == WAIT_OBJECT_0)
                    break;
            }
        }
    }

    bool m_started = false;
    PROCESS_INFORMATION m_pi = {};
    std::atomic<bool> m_stop{false};
    std::thread m_watcher;
    std::mutex m_mutex;
    std::vector<HWND> m_answered, m_filled, m_dialogs;
    std::vector<SeenBox> m_boxes;
    std::vector<std::string> m_captions;
};

// The option tree of another process, read through memory allocated in that process:
// item pointers of tree-view messages are not carried across processes.
class RemoteTree {
public:
    RemoteTree(HANDLE process, HWND tree) : m_process(process), m_tree(tree) {
        m_remote =
            ::VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~RemoteTree() {
        if (m_remote != nullptr)
            ::VirtualFreeEx(m_process, m_remote, 0, MEM_RELEASE);
    }
    RemoteTree(const RemoteTree&) = delete;
    RemoteTree& operator=(const RemoteTree&) = delete;

    HTREEITEM Next(HTREEITEM item, UINT code) const {
        return reinterpret_cast<HTREEITEM>(
            ::SendMessageA(m_tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }

    struct Item {
        HTREEITEM handle;
        std::string text;
        int image, selectedImage;
    };

    Item Get(HTREEITEM item) const {
        char* const base = static_cast<char*>(m_remote);
        TVITEMA tv = {};
        tv.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        tv.hItem = item;
        tv.pszText = base + 512;
        tv.cchTextMax = 2048;
        ::WriteProcessMemory(m_process, base, &tv, sizeof tv, nullptr);
        ::SendMessageA(m_tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(base));
        ::ReadProcessMemory(m_process, base, &tv, sizeof tv, nullptr);
        char text[2048] = {};
        ::ReadProcessMemory(m_process, base + 512, text, sizeof text - 1, nullptr);
        return {item, text, tv.iImage, tv.iSelectedImage};
    }

    // The children of `parent` in sibling order (TVI_ROOT: the top level).
    std::vector<Item> Children(HTREEITEM parent) const {
        std::vector<Item> items;
        for (HTREEITEM h = parent == TVI_ROOT ? Next(nullptr, TVGN_ROOT) : Next(parent, TVGN_CHILD);
             h != nullptr; h = Next(h, TVGN_NEXT)) {
            items.push_back(Get(h));
        }
        return items;
    }

    // The item's rectangle in the tree's client coordinates: the label's (`label`) or the
    // whole row's.
    RECT ItemRect(HTREEITEM item, bool label) const {
        RECT rect = {};
        std::memcpy(&rect, &item, sizeof item);  // the message takes the item in the rectangle
        ::WriteProcessMemory(m_process, m_remote, &rect, sizeof rect, nullptr);
        ::SendMessageA(m_tree, TVM_GETITEMRECT, label ? TRUE : FALSE,
                       reinterpret_cast<LPARAM>(m_remote));
        ::ReadProcessMemory(m_process, m_remote, &rect, sizeof rect, nullptr);
        return rect;
    }

    // The screen point in the middle of the item's label.
    POINT LabelCentre(HTREEITEM item) const {
        const RECT rect = ItemRect(item, true);
        POINT point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        ::ClientToScreen(m_tree, &point);
        return point;
    }

    // A screen point on the item's row whose hit test has `flag` (TVHT_ONITEMINDENT,
    // TVHT_ONITEMRIGHT ...), searched along the middle of the row's visible part; {-1, -1}
    // when there is none.
    POINT PointOn(HTREEITEM item, UINT flag) const {
        const RECT row = ItemRect(item, false);
        RECT client = {};
        ::GetClientRect(m_tree, &client);
        const LONG y = (std::max(row.top, client.top) + std::min(row.bottom, client.bottom)) / 2;
        for (LONG x = row.left; x < row.right; ++x) {
            TVHITTESTINFO hit = {};
            hit.pt = POINT{x, y};
            ::WriteProcessMemory(m_process, m_remote, &hit, sizeof hit, nullptr);
            ::SendMessageA(m_tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(m_remote));
            ::ReadProcessMemory(m_process, m_remote, &hit, sizeof hit, nullptr);
            if (hit.hItem == item && (hit.flags & flag) != 0) {
                POINT point{x, y};
                ::ClientToScreen(m_tree, &point);
                return point;
            }
        }
        return POINT{-1, -1};
    }

    // The items with a row in the tree's client area, top to bottom; the last may be
    // shown in part.
    std::vector<HTREEITEM> VisibleRows() const {
        RECT client = {};
        ::GetClientRect(m_tree, &client);
        std::vector<HTREEITEM> rows;
        for (HTREEITEM h = Next(nullptr, TVGN_FIRSTVISIBLE);
             h != nullptr && ItemRect(h, false).top < client.bottom; h = Next(h, TVGN_NEXTVISIBLE)) {
            rows.push_back(h);
        }
        return rows;
    }

private:
    HANDLE m_process;
    HWND m_tree;
    void* m_remote = nullptr;
};

}  // namespace testing_support
