// CBrantelDlg: the main window of Brantel.exe (template 102).
//
// It lists the named set-ups of the DDR configuration file as radio entries under one
// root item of an option tree, shows the file's path with "..." to choose another, and
// writes the selected set-up into the target files named on the command line with its
// write button ("OK", also Enter). Its WM_INITDIALOG handler runs the whole start-up:
// tool settings, loading the table, and a batch run, which ends the process before the
// window is ever shown. Its WM_DESTROY handler saves the path in the tool settings file.
//
// The four strings the start-up shares (m_strConfigFile, m_strTargetFile1,
// m_strTargetFile2, m_strBatchSection) come from CBrantelState.
#pragma once

#include <string>

#include "app/brantelstate.h"
#include "ddr/ddrinfo.h"
#include "ddr/ddrload.h"
#include "framework/controls.h"
#include "framework/dialog.h"
#include "treeoptions/treeoptions.h"

// The root item's text, "DDR " and four GBK characters (device list).
constexpr char DDR_ROOT_CAPTION[] = "DDR \xC6\xF7\xBC\xFE\xC1\xD0\xB1\xED";

// The filter of the file-open dialog of "...".
constexpr char CONFIG_FILE_FILTER[] = "Config Files (*.ini)|*.ini|All Files (*.*)|*.*||";

// The set-up table of Brantel.exe, for the whole run: every record zero before the first
// load; ReadDdrInfoToTree loads it, the write command and the batch run write from it.
extern DdrTable g_DdrInfo;

// Posted by WM_INITDIALOG when the start-up load gave no entry: the message that says
// why comes once the window shows the empty list.
constexpr UINT WM_SHOW_LOAD_PROBLEM = WM_APP + 1;

class CBrantelDlg : public framework::CDialog, public CBrantelState {
    DECLARE_MESSAGE_MAP()
public:
    // Loads the icon; no window exists yet. Members start as: m_nCheckedDdr 0, no root
    // item, no entries, all four strings empty.
    explicit CBrantelDlg(framework::CWnd* pParent = nullptr);
    ~CBrantelDlg() override;

    // Loads g_DdrInfo from m_strConfigFile and rebuilds the entries under the root:
    // deletes the live entries of the last fill, inserts one unchecked radio per record
    // with a name (in table order), checks the entry of m_nCheckedDdr and expands the root.
    // The busy cursor shows for the load and the fill. A load that gives no entry says
    // why in a message naming the file (missing, empty, not text, no DDR section).
    void ReadDdrInfoToTree();

    // The process exit code once the dialog has closed: 1 after a batch line that was
    // refused (unless a write from the dialog then succeeded), else 0.
    int ExitCode() const { return m_nExitCode; }

    // Why the tool settings file did not take the path at close (empty when it did): the
    // message the application shows once the window is gone.
    const std::string& SettingsProblem() const { return m_strSettingsProblem; }

protected:
    // Loading: binds controls 1000 and 1007 (first time only), shows m_strConfigFile and
    // rebuilds the tree down to the root item. Saving: reads control 1007 into
    // m_strConfigFile and the position of the checked radio into m_nCheckedDdr.
    void DoDataExchange(framework::CDataExchange* pDX) override;

    // Called on WM_INITDIALOG: system menu, icons, tool settings, the fill of the tree and
    // a batch run. FALSE when the command line is not empty and the path is not usable.
    BOOL OnInitDialog() override;
    // Called on the IDOK command: does nothing, so the dialog never ends through IDOK.
    void OnOK() override;

    // Called when the write button (1001) is pressed, also by Enter: writes the record of
    // the selected entry or, with none or the root selected, of the marked one. Relative
    // target names are taken in the folder the tool was started in.
    void OnWriteDdr();
    // Called when "..." (1006) is pressed: chooses and loads another configuration file.
    // The old entries go and the window is repainted with the new path before the load;
    // input that came during the load is dropped.
    void OnBrowseConfigFile();
    // Called on a system-menu command: the About item opens the About box.
    void OnSysCommand(UINT nID, LPARAM lParam);
    // Called to paint the window: draws the icon while the window is minimised.
    void OnPaint();
    // Called when the minimised window is dragged: the icon to show.
    HCURSOR OnQueryDragIcon();
    // Called when the window is being destroyed: saves the path in the tool settings.
    void OnDestroy();
    // Called (posted by WM_INITDIALOG) once the window shows: says why the list is empty.
    LRESULT OnShowLoadProblem(WPARAM wParam, LPARAM lParam);

private:
    // Deletes the entries of the last fill, with none selected afterwards.
    void ClearDdrItems();
    // The rebuild of the entries from g_DdrInfo (see ReadDdrInfoToTree).
    void FillDdrItems();
    // The load and the fill of ReadDdrInfoToTree, under the busy cursor, without a message.
    DdrLoadResult LoadAndFill();
    // The text of record `index`'s entry: its name, and its section when another record
    // has the same name.
    std::string EntryText(int index) const;
    // The record whose entry `hItem` is; -1 for the root, no item or another item.
    int RecordOf(HTREEITEM hItem) const;
    // Centres the window, and a caption further down and right while another instance
    // stands there.
    void PlaceWindow();

public:
    HICON m_hIcon;  // shared icon from the resources; not destroyed
    CTreeOptionsCtrl m_treeOptions;
    int m_nCheckedDdr = 0;
    HTREEITEM m_hRootItem = nullptr;
    HTREEITEM m_hDdrItems[MAX_DDR_CONFIG] = {};
    framework::CEdit m_editConfigFile;

private:
    std::wstring m_strStartFolder;  // the current folder at start-up, named in the wide API
    std::string m_strLoadProblem;   // why the start-up load gave no entry, until shown
    std::string m_strSettingsProblem;
    int m_nExitCode = 0;
};
