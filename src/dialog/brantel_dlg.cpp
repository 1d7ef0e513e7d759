#include "dialog/brantel_dlg.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "app/batch.h"
#include "app/settings.h"
#include "ddr/ddrwrite.h"
#include "dialog/about_dlg.h"
#include "dialog/app_win.h"
#include "dialog/resource.h"
#include "framework/filedialog.h"
#include "ini/inifile.h"
#include "platform/cursor.h"
#include "platform/fileerror.h"
#include "platform/message.h"

namespace {

// Removes the keyboard and mouse messages waiting in this thread's queue, those of the
// window frames included.
void DiscardPendingInput() {
    const std::pair<UINT, UINT> ranges[] = {{WM_KEYFIRST, WM_KEYLAST},
                                            {WM_MOUSEFIRST, WM_MOUSELAST},
                                            {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}};
    MSG msg;
    for (const auto& [first, last] : ranges) {
        while (::PeekMessageA(&msg, nullptr, first, last, PM_REMOVE)) {
        }
    }
}

// The message for a load that gave nothing; the detail follows it.
constexpr char kCannotRead[] = "Can not read ddr info from ini file, please check ini file!\r\n";

// Makes a folder the current folder for its lifetime, and the one before it again after.
// Folders are named in the wide API: a folder whose name the ANSI code page cannot hold
// has no narrow name that opens it.
class CurrentFolderScope {
public:
    explicit CurrentFolderScope(const std::wstring& folder) {
        const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
        m_previous.resize(size);
        m_previous.resize(::GetCurrentDirectoryW(size, m_previous.data()));
        m_entered = ::SetCurrentDirectoryW(folder.c_str()) != FALSE;
        m_error = m_entered ? 0 : ::GetLastError();
    }
    ~CurrentFolderScope() {
        if (m_entered && !m_previous.empty()) {
            ::SetCurrentDirectoryW(m_previous.c_str());
        }
    }
    CurrentFolderScope(const CurrentFolderScope&) = delete;
    CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

    bool Entered() const { return m_entered; }
    DWORD Error() const { return m_error; }

private:
    std::wstring m_previous;
    bool m_entered = false;
    DWORD m_error = 0;
};

std::wstring CurrentFolder() {
    std::wstring folder(::GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return folder;
}

// The visible main window of another instance of this program standing at `place`'s top
// left corner, or null.
HWND OtherInstanceAt(HWND self, const RECT& place) {
    char caption[256] = {};
    ::GetWindowTextA(self, caption, sizeof caption);
    DWORD ownProcess = 0;
    ::GetWindowThreadProcessId(self, &ownProcess);
    for (HWND hWnd = ::FindWindowExA(nullptr, nullptr, "#32770", caption); hWnd != nullptr;
         hWnd = ::FindWindowExA(nullptr, hWnd, "#32770", caption)) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(hWnd, &process);
        RECT rect = {};
        if (process != ownProcess && ::IsWindowVisible(hWnd) && ::GetWindowRect(hWnd, &rect) &&
            rect.left == place.left && rect.top == place.top) {
            return hWnd;
        }
    }
    return nullptr;
}

}  // namespace

DdrTable g_DdrInfo;

BEGIN_MESSAGE_MAP(CBrantelDlg, framework::CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_WRITE, &CBrantelDlg::OnWriteDdr)
ON_BN_CLICKED(IDC_BROWSE, &CBrantelDlg::OnBrowseConfigFile)
ON_WM_DESTROY()
ON_MESSAGE(WM_SHOW_LOAD_PROBLEM, &CBrantelDlg::OnShowLoadProblem)
END_MESSAGE_MAP()

CBrantelDlg::CBrantelDlg(framework::CWnd* pParent)
    : CDialog(IDD_BRANTEL_DIALOG, pParent),
      m_hIcon(::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME))) {}

CBrantelDlg::~CBrantelDlg() = default;

void CBrantelDlg::DoDataExchange(framework::CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    framework::DDX_Control(pDX, IDC_TREE_OPTIONS, m_treeOptions);
    framework::DDX_Control(pDX, IDC_CONFIG_FILE, m_editConfigFile);
    framework::DDX_Text(pDX, IDC_CONFIG_FILE, m_strConfigFile);
    if (pDX->m_bSaveAndValidate) {
        HTREEITEM hChecked = nullptr;
        m_treeOptions.FindCheckedRadio(m_hRootItem, m_nCheckedDdr, hChecked);
        return;
    }
    m_treeOptions.DeleteAllItems();
    // The entries went with the tree; no slot may keep a handle of a deleted item.
    std::fill(std::begin(m_hDdrItems), std::end(m_hDdrItems), nullptr);
    m_hRootItem = m_treeOptions.InsertItem(DDR_ROOT_CAPTION, TOI_MAGNIFIER, TOI_MAGNIFIER);
    m_treeOptions.SetItemData(m_hRootItem, 0);
    m_treeOptions.CheckRadioAt(m_hRootItem, m_nCheckedDdr);
}

BOOL CBrantelDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    if (const HMENU hSysMenu = ::GetSystemMenu(m_hWnd, FALSE)) {
        char text[256] = {};
        ::LoadStringA(::GetModuleHandleA(nullptr), IDS_ABOUTBOX, text, sizeof text);
        if (text[0] != '\0') {
            ::AppendMenuA(hSysMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuA(hSysMenu, MF_STRING, IDM_ABOUTBOX, text);
        }
    }
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    // Relative target names are taken in the folder the tool was started in, as a batch
    // run takes them; the file dialog of "..." moves the current folder elsewhere.
    m_strStartFolder = CurrentFolder();

    // With the path usable, the controls show it and the tree is rebuilt before the fill.
    // A batch run ends the process here, before the window is ever shown: exit code 0
    // when every named target got its block, 1 when one did not (reported first; a file
    // error too, so it never falls through to the dialog).
    DdrLoadResult loaded;
    const StartupOutcome outcome =
        RunStartup(*this, theApp.CommandLineText(), m_hWnd, g_DdrInfo, [&] {
            UpdateData(FALSE);
            loaded = LoadAndFill();
            return loaded;
        });
    if (outcome == StartupOutcome::batchRefused) {
        // Reported, nothing written: the run fails unless a write from the dialog succeeds.
        m_nExitCode = BATCH_EXIT_FAILED;
    } else if (IsUsablePath(m_strConfigFile) && loaded.named == 0) {
        // Why the list is empty, once the window shows it.
        m_strLoadProblem = loaded.WhyNoEntry();
        PostMessage(WM_SHOW_LOAD_PROBLEM);
    }
    PlaceWindow();
    // With a command line but no usable path, no control gets the initial focus;
    // otherwise the write button, the first tab stop, gets it.
    return outcome == StartupOutcome::pathNotUsable ? FALSE : TRUE;
}

void CBrantelDlg::PlaceWindow() {
    CenterWindow();
    // A second instance would open right over the first and hide it: it opens a caption
    // lower and to the right, and so on for a third.
    RECT rect = {};
    ::GetWindowRect(m_hWnd, &rect);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoA(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const int step = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYFIXEDFRAME);
    for (int n = 0; n < 32 && OtherInstanceAt(m_hWnd, rect) != nullptr; ++n) {
        ::OffsetRect(&rect, step, step);
        if (rect.right > monitor.rcWork.right || rect.bottom > monitor.rcWork.bottom) {
            ::OffsetRect(&rect, monitor.rcWork.left - rect.left, monitor.rcWork.top - rect.top);
        }
    }
    ::SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CBrantelDlg::OnShowLoadProblem(WPARAM, LPARAM) {
    if (!m_strLoadProblem.empty()) {
        platform::ShowMessage(m_hWnd, kCannotRead + std::exchange(m_strLoadProblem, {}));
    }
    return 0;
}

void CBrantelDlg::OnOK() {}

void CBrantelDlg::ReadDdrInfoToTree() {
    const DdrLoadResult loaded = LoadAndFill();
    if (const std::string why = loaded.WhyNoEntry(); !why.empty()) {
        platform::ShowMessage(m_hWnd, kCannotRead + why);
    }
}

DdrLoadResult CBrantelDlg::LoadAndFill() {
    // A large file takes a moment, and the window handles no message meanwhile: the busy
    // cursor says so. It is restored before any message.
    const platform::BusyCursor busy;
    DdrLoadResult loaded = LoadDdrFile(m_strConfigFile);
    g_DdrInfo = loaded.table;
    FillDdrItems();
    return loaded;
}

void CBrantelDlg::ClearDdrItems() {
    // No entry stays selected while the others go: the tree would move the selection (and
    // with it the mark) from one doomed entry to the next.
    m_treeOptions.SelectItem(nullptr);
    m_treeOptions.SetRedraw(FALSE);
    for (HTREEITEM& hItem : m_hDdrItems) {
        if (hItem != nullptr) {
            m_treeOptions.DeleteItem(hItem);
            hItem = nullptr;
        }
    }
    m_treeOptions.SetRedraw(TRUE);
    ::InvalidateRect(m_treeOptions.m_hWnd, nullptr, TRUE);
}

void CBrantelDlg::FillDdrItems() {
    // A visible tree would repaint and re-measure itself for each of up to 512 changes,
    // which takes seconds; it is drawn once, at the end. CheckRadioItem switches drawing
    // on when it is done, so it is switched off again after it.
    m_treeOptions.SetRedraw(FALSE);
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        if (m_hDdrItems[i] != nullptr) {
            m_treeOptions.DeleteItem(m_hDdrItems[i]);
            m_hDdrItems[i] = nullptr;
        }
        if (g_DdrInfo[i].szName[0] != '\0') {
            const HTREEITEM hItem = m_treeOptions.InsertItem(EntryText(i).c_str(), TOI_RADIO_OFF,
                                                             TOI_RADIO_OFF, m_hRootItem);
            m_treeOptions.SetItemData(hItem, 0);
            if (i == m_nCheckedDdr) {
                m_treeOptions.CheckRadioItem(hItem);
                m_treeOptions.SetRedraw(FALSE);
            }
            m_hDdrItems[i] = hItem;
        }
    }
    m_treeOptions.SetRedraw(TRUE);
    ::InvalidateRect(m_treeOptions.m_hWnd, nullptr, TRUE);
    m_treeOptions.Expand(m_hRootItem, TVE_EXPAND);
}

std::string CBrantelDlg::EntryText(int index) const {
    // Entries of one name are told apart by their sections: each writes its own record,
    // and the user sees which before choosing.
    const char* name = g_DdrInfo[index].szName;
    if (RecordsNamed(g_DdrInfo, name).size() < 2) {
        return name;
    }
    return std::string(name) + " (" + g_pszDdrSections[static_cast<std::size_t>(index)] + ")";
}

int CBrantelDlg::RecordOf(HTREEITEM hItem) const {
    if (hItem == nullptr) {
        return -1;
    }
    const auto slot = std::find(std::begin(m_hDdrItems), std::end(m_hDdrItems), hItem);
    return slot == std::end(m_hDdrItems) ? -1 : static_cast<int>(slot - std::begin(m_hDdrItems));
}

void CBrantelDlg::OnWriteDdr() {
    HTREEITEM hItem = m_treeOptions.GetSelectedItem();
    if (hItem == nullptr || hItem == m_hRootItem) {
        // Nothing selected, or the root, which stands for no set-up: the entry that shows
        // the mark, the one the user sees chosen; with none marked, none.
        hItem = nullptr;
        int position = 0;
        m_treeOptions.FindCheckedRadio(m_hRootItem, position, hItem);
    }
    // The entry stands for one record, the one it was made for.
    const int index = RecordOf(hItem);
    if (index < 0) {
        platform::ShowMessage(m_hWnd, "You have not selected one ddr, please select one.\n");
        return;
    }
    // Relative names are taken in the start folder, wherever "..." has moved the current one.
    const CurrentFolderScope startFolder(m_strStartFolder);
    if (!startFolder.Entered()) {
        platform::ShowMessage(m_hWnd, "Could not open file.\n\nThe folder Brantel was started in "
                                      "cannot be entered: " +
                                          platform::SystemErrorText(static_cast<long>(startFolder.Error())));
        return;
    }
    const WriteReport report =
        WriteDdrConfig(g_DdrInfo, index, DdrTargets(m_strTargetFile1, m_strTargetFile2));
    ShowWriteReport(m_hWnd, report);
    if (report.AllWritten()) {
        m_nExitCode = BATCH_EXIT_WRITTEN;
        SendMessage(WM_CLOSE);
    }
}

void CBrantelDlg::OnBrowseConfigFile() {
    framework::CFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                               CONFIG_FILE_FILTER, this);
    dlg.m_ofn.lpstrInitialDir = ".";
    if (dlg.DoModal() != IDOK) {
        return;
    }
    m_strConfigFile = dlg.GetPathName();
    m_editConfigFile.SetWindowText(m_strConfigFile);
    m_editConfigFile.SetSel(0, -1);
    m_editConfigFile.ScrollCaret();
    // The entries of the old file go first: under the new path they would be taken for
    // the new file's.
    ClearDdrItems();
    // The window paints nothing while the file loads: paint it now, so the file dialog's
    // image is gone and the new path and the empty list show during the load.
    ::RedrawWindow(m_hWnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The thread takes in its pending input (the pointer now over this window, where the
    // file dialog was) without removing a message: only then does the busy cursor that the
    // load sets show on screen, not just in GetCursor().
    MSG msg;
    ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    ReadDdrInfoToTree();
    // Clicks and keys that came during the load were aimed at the window as it was then,
    // not at the list that is shown now.
    DiscardPendingInput();
}

void CBrantelDlg::OnSysCommand(UINT nID, LPARAM) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout(this);
        dlgAbout.DoModal();
        return;
    }
    Default();
}

void CBrantelDlg::OnPaint() {
    if (!IsIconic()) {
        Default();
        return;
    }
    PAINTSTRUCT ps;
    const HDC hdc = ::BeginPaint(m_hWnd, &ps);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    RECT rect;
    GetClientRect(&rect);
    const int x = (rect.right - rect.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (rect.bottom - rect.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(hdc, x, y, m_hIcon);
    ::EndPaint(m_hWnd, &ps);
}

HCURSOR CBrantelDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

void CBrantelDlg::OnDestroy() {
    Default();
    if (const platform::FileReplaceResult saved = SaveToolSettings(*this); !saved) {
        // A settings file that already holds the path (one kept read-only on purpose) is
        // no news; one that will give the next start another file is. The file itself is
        // read: the profile functions may answer from what the failed write left in memory.
        const platform::IniFile settings = platform::IniFile::FromFile(ToolSettingsPath());
        if (!settings.Exists() ||
            settings.GetString(TOOL_SETTINGS_SECTION, TOOL_SETTINGS_KEY, "",
                               TOOL_SETTINGS_PATH_SIZE) != m_strConfigFile) {
            m_strSettingsProblem = "The DDR configuration file " + m_strConfigFile +
                                   " is not remembered for the next start: could not " +
                                   saved.Describe() + ".";
        }
    }
}
