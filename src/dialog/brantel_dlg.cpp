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
#include "platform/cursor.h"
#include "platform/fullpath.h"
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

}  // namespace

DdrTable g_DdrInfo;

BEGIN_MESSAGE_MAP(CBrantelDlg, framework::CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_WRITE, &CBrantelDlg::OnWriteDdr)
ON_BN_CLICKED(IDC_BROWSE, &CBrantelDlg::OnBrowseConfigFile)
ON_WM_DESTROY()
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

    // With the path usable, the controls show it and the tree is rebuilt before the fill.
    // A batch run ends the process here, before the window is ever shown: exit code 0
    // when every named target got its block, 1 when one did not (reported first; a file
    // error too, so it never falls through to the dialog).
    const StartupOutcome outcome =
        RunStartup(*this, theApp.CommandLineText(), m_hWnd, g_DdrInfo, [this] {
            UpdateData(FALSE);
            ReadDdrInfoToTree();
        });
    // The target names are relative to the folder the tool was started in. The file
    // dialog of "..." moves the current folder to where the user browsed, so they are
    // made absolute now, before it can.
    for (std::string* name : {&m_strTargetFile1, &m_strTargetFile2}) {
        if (std::string absolute = platform::AbsolutePath(*name); !absolute.empty()) {
            *name = std::move(absolute);
        }
    }
    // With a command line but no usable path, no control gets the initial focus;
    // otherwise the write button, the first tab stop, gets it.
    return outcome == StartupOutcome::pathNotUsable ? FALSE : TRUE;
}

void CBrantelDlg::OnOK() {}

void CBrantelDlg::ReadDdrInfoToTree() {
    // Loading takes a while (the profile look-ups alone most of a second on a slow
    // machine), and the window handles no message meanwhile: the busy cursor says so. A
    // file that cannot be read loads as empty names and zero values: there is no failure
    // to report.
    const platform::BusyCursor busy;
    g_DdrInfo = LoadDdrInfo(m_strConfigFile);
    FillDdrItems();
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
            const HTREEITEM hItem = m_treeOptions.InsertItem(g_DdrInfo[i].szName, TOI_RADIO_OFF,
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

void CBrantelDlg::OnWriteDdr() {
    HTREEITEM hItem = m_treeOptions.GetSelectedItem();
    if (hItem == nullptr) {
        // Nothing selected: the entry that shows the mark, the one the user sees chosen;
        // with none marked, none.
        int position = 0;
        m_treeOptions.FindCheckedRadio(m_hRootItem, position, hItem);
    }
    const std::string text = hItem != nullptr ? m_treeOptions.GetItemText(hItem) : std::string();
    if (text.empty()) {
        platform::ShowMessage(m_hWnd, "You have not selected one ddr, please select one.\n");
        return;
    }
    // Every record of that name is written, in table order; a failed write ends the walk.
    for (const int i : RecordsNamed(g_DdrInfo, text)) {
        const WriteReport report =
            WriteDdrConfig(g_DdrInfo, i, DdrTargets(m_strTargetFile1, m_strTargetFile2));
        ShowWriteReport(m_hWnd, report);
        if (report.WriteFailed()) {
            return;
        }
        if (report.AllWritten()) {
            SendMessage(WM_CLOSE);
        }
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
    SaveToolSettings(*this);
}
