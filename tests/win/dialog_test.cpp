// The main dialog and the About box in this process: the real templates and controls,
// run modally and driven from a timer with the messages a user's clicks and keys make.
// Messages are recorded instead of shown; the tool settings file is the one beside this
// test program (its own folder), as InitModuleDir finds it.
#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "app/settings.h"
#include "ddr/ddrinfo.h"
#include "dialog/app_win.h"
#include "dialog/brantel_dlg.h"
#include "dialog/resource.h"
#include "messages.h"
#include "testfiles.h"

using testing_support::MessageRecorder;
using testing_support::ReadBytes;
using testing_support::TempDir;

namespace {

// The texts are compared byte for byte with what the dialog reports, so the closing newline here
// and the doubled space in the next one are part of the expected value.
constexpr char kNoDdr[] = "You have not selected one ddr, please select one.\n";
constexpr char kNoFile[] = "File is  not found.\n";

// Runs a dialog modally and performs one step per timer tick while it is open. A step
// that opens a nested modal window (file dialog, About box) sets `answer`, which the
// ticks inside that window's loop run until it returns true. When the steps are done
// and the dialog is still open, the driver closes it (closedByDriver).
class ModalDriver {
public:
    using Step = std::function<void()>;
    using Answer = std::function<bool()>;

    // Both s_current and the steps are set before the timer starts, because Tick gets no context
    // of its own. The timer belongs to no window, so whichever modal loop is running dispatches
    // its ticks, be it the dialog's or that of a window nested in it. The position in the steps
    // and the two result fields are not reset here, so one driver serves one run; the tests that
    // loop over cases make a new driver for each.
    INT_PTR Run(framework::CDialog& dialog, std::vector<Step> steps) {
        m_dialog = &dialog;
        m_steps = std::move(steps);
        s_current = this;
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &Tick);
        const INT_PTR result = dialog.DoModal();
        ::KillTimer(nullptr, timer);
        // The steps refer to locals of the test, so a tick that is still delivered after the
        // dialog has ended must find no driver to run them.
        s_current = nullptr;
        return result;
    }

    // Runs inside the next nested modal loop of the current step until it returns true.
    void AnswerNested(Answer answer) { m_answer = std::move(answer); }

    // Tests read this as "the dialog was still open after the last step". It stays false when
    // something a step did ended the dialog.
    bool closedByDriver = false;
    int unanswered = 0;  // steps whose nested window never came

private:
    // A timer callback must be a plain function, so it reaches the running driver through the
    // static pointer and does nothing when no run is in progress.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (s_current != nullptr)
            s_current->OnTick();
    }

    void OnTick() {
        // A tick that arrives while a step is still on the stack comes from a modal loop which
        // that step opened. The script must not move on then; the tick just polls the answer. An
        // answer that returns false, for instance because its window is not up yet, is tried again
        // on the next tick, and one that returns true is dropped so it cannot act twice.
        if (m_inStep) {
            if (m_answer && m_answer())
                m_answer = nullptr;
            return;
        }
        // The handle is null until the dialog has been created, and a created dialog may still be
        // hidden while it is being set up. Waiting for visibility means the first step sees the
        // dialog after its initialisation.
        const HWND hWnd = m_dialog->m_hWnd;
        if (hWnd == nullptr || !::IsWindowVisible(hWnd))
            return;
        // One step per tick leaves the dialog's loop free to handle, between two steps, whatever
        // the earlier one posted. The index moves on before the step runs, and m_inStep is held
        // for the whole call so that nested ticks take the branch above.
        if (m_next < m_steps.size()) {
            m_inStep = true;
            m_steps[m_next++]();
            m_inStep = false;
            // An answer still set once the step has returned was not accepted by a nested loop. It
            // is counted for the test to check and then cleared, otherwise it would answer a
            // window opened by a later step.
            if (m_answer)
                ++unanswered;  // the nested window of this step never came
            m_answer = nullptr;
            return;
        }
        // Reached on the first tick after the last step if the dialog is still visible. The cancel
        // is posted, not sent, so this callback returns to the message loop before the dialog
        // starts to close.
        closedByDriver = true;
        ::PostMessageA(hWnd, WM_COMMAND, IDCANCEL, 0);
    }

    // Static because the timer callback has no argument for it, which also means that one driver
    // at a time can run on this program.
    static inline ModalDriver* s_current = nullptr;
    framework::CDialog* m_dialog = nullptr;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_inStep = false;
    Answer m_answer;
};

// One DDR section: its number (1..256), the name (null: no DDR_NAME key) and DDR_MODE.
struct Section {
    int number;
    // The pointer is not owned: the text must outlive the use of the Section. An empty string
    // differs from null in that it writes a DDR_NAME key with no value.
    const char* name;
    unsigned mode;
};

// Builds the text of a settings file with the sections in the order given, which need not be that
// of their numbers. DDR_DDRC_SIZE repeats the section number so that a test can tell from the
// written bytes which section was taken. {2, "Beta", 0x22} gives [DDR_CONFIG_0002], DDR_NAME=Beta,
// DDR_MODE=34 and DDR_DDRC_SIZE=2.
std::string DdrFile(const std::vector<Section>& sections) {
    std::string text;
    for (const Section& s : sections) {
        char header[64];
        std::snprintf(header, sizeof header, "[DDR_CONFIG_%04d]\r\n", s.number);
        text += header;
        if (s.name != nullptr)
            text += std::string("DDR_NAME=") + s.name + "\r\n";
        text += "DDR_MODE=" + std::to_string(s.mode) +
                "\r\nDDR_DDRC_SIZE=" + std::to_string(s.number) + "\r\n";
    }
    return text;
}

// The 64-byte block a section of DdrFile writes: DDR_MODE first, the number last.
std::string BlockOf(unsigned mode, int number) {
    std::string block(64, '\0');
    // Both values are laid down low byte first, and the bytes between them stay zero because the
    // file sets no other keys. Mode 0x1001 with number 1 gives 01 10 00 00 at byte 0 and 01 00 00
    // 00 at byte 60.
    for (int b = 0; b < 4; ++b) {
        block[b] = static_cast<char>((mode >> (8 * b)) & 0xFF);
        block[60 + b] = static_cast<char>((static_cast<unsigned>(number) >> (8 * b)) & 0xFF);
    }
    return block;
}

// `original` with `block` written at `offset`, grown to the block's end when shorter.
std::string Patched(std::string original, std::size_t offset, const std::string& block) {
    if (original.size() < offset + block.size())
        original.resize(offset + block.size(), '\0');
    return original.replace(offset, block.size(), block);
}

// Empty when the bytes are equal, else where and how they first differ.
std::string Difference(const std::string& actual, const std::string& expected) {
    if (actual == expected)
        return std::string();
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
    char text[160];
    std::snprintf(text, sizeof text, "size %zu, expected %zu; first difference at byte %zu",
                  actual.size(), expected.size(), i);
    return text;
}

// The tree keeps one image for an item in its normal state and one for when it is selected. Both
// are recorded so that a test can check that selecting an entry does not change its picture.
struct TreeEntry {
    std::string text;
    int image;
    int selectedImage;
};

// Lists the direct children in the order the tree shows them, without going deeper. TVI_ROOT as
// the parent gives the top-level items.
std::vector<TreeEntry> Children(const CTreeOptionsCtrl& tree, HTREEITEM parent) {
    std::vector<TreeEntry> entries;
    for (HTREEITEM h = tree.GetChildItem(parent); h != nullptr; h = tree.GetNextSiblingItem(h)) {
        // No image has the index -1, so an item whose images could not be read cannot pass for one
        // that uses image 0.
        int image = -1, selected = -1;
        tree.GetItemImage(h, image, selected);
        entries.push_back({tree.GetItemText(h), image, selected});
    }
    return entries;
}

std::vector<std::string> Texts(const std::vector<TreeEntry>& entries) {
    std::vector<std::string> texts;
    for (const TreeEntry& e : entries) texts.push_back(e.text);
    return texts;
}

// The buffer starts zeroed, so a window without text, or a null handle, gives an empty string.
// Texts longer than 1023 bytes are cut.
std::string WindowText(HWND hWnd) {
    char buffer[1024] = {};
    ::GetWindowTextA(hWnd, buffer, sizeof buffer);
    return buffer;
}

// The visible dialog box window of this thread, other than `except`, or null.
HWND FindThreadDialog(HWND except) {
    // The enumeration callback is a plain function and can capture nothing, so its input and its
    // result travel together through the LPARAM.
    struct Search {
        HWND except;
        HWND found;
    } search{except, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            char cls[64] = {};
            ::GetClassNameA(hWnd, cls, sizeof cls);
            // "#32770" is the window class Windows gives to dialog boxes, which covers both the
            // file dialog and the About box. A box that exists but is not shown yet is passed
            // over, so the caller finds it on a later tick when it is ready. Returning FALSE stops
            // the enumeration at the first match.
            if (hWnd != s->except && std::strcmp(cls, "#32770") == 0 && ::IsWindowVisible(hWnd)) {
                s->found = hWnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The id of the control of `dialog` that has the keyboard focus; 0 when none has it.
int FocusedControl(HWND dialog) {
    // The focus is the calling thread's, which is the dialog's thread here. The IsChild test turns
    // a focus on the dialog window itself, or on some other window, into 0.
    const HWND focus = ::GetFocus();
    return focus != nullptr && ::IsChild(dialog, focus) ? ::GetDlgCtrlID(focus) : 0;
}

// Sends the command a button would send to its parent, without touching the button or the focus.
// The call returns when the handler is done, so results can be read on the next line. It also
// means that a handler which opens a modal window holds this call until that window closes, hence
// AnswerNested has to be called first.
void Click(HWND dialog, int id) {
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// The keys are posted because the dialog's message loop is what turns Enter and Escape into
// commands; a message sent straight to the control would bypass it. The last argument is the usual
// key data: repeat count 1, and for the release the two top bits that mark a key which was down
// and is going up.
void PostKey(HWND target, UINT vk) {
    ::PostMessageA(target, WM_KEYDOWN, vk, 1);
    ::PostMessageA(target, WM_KEYUP, vk, 0xC0000001);
}

// What the file-open dialog showed, and the answer the test gave it.
struct FileDialogSeen {
    bool seen = false;
    std::string title;
    // Entries are appended, so each file dialog needs its own record; with a shared one the lists
    // would run together.
    std::vector<std::string> filters;
};

// Answers the file-open dialog: types `name` (empty: cancels) and presses the button.
ModalDriver::Answer AnswerFileDialog(HWND owner, std::string name, FileDialogSeen* seen) {
    return [owner, name, seen]() {
        const HWND box = FindThreadDialog(owner);
        if (box == nullptr)
            return false;
        seen->seen = true;
        seen->title = WindowText(box);
        // Control ids from dlgs.h: cmb1 is the list of file types, whose entries are the filter
        // texts in the order the program gave them.
        const HWND types = ::GetDlgItem(box, cmb1);
        const int count = static_cast<int>(::SendMessageA(types, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[256] = {};
            ::SendMessageA(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            seen->filters.push_back(text);
        }
        if (name.empty()) {
            ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        } else {
            // The file name field is a combo box with the id cmb13 in some styles of the dialog
            // and the edit box edt1 in others. The name is set before the button message is
            // posted, and posting lets this tick return before the dialog closes.
            HWND field = ::GetDlgItem(box, cmb13);
            if (field == nullptr)
                field = ::GetDlgItem(box, edt1);
            ::SetWindowTextA(field, name.c_str());
            ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(box, IDOK)));
        }
        return true;
    };
}

// What is wrong with the layout of `dialog` in the fonts its texts are drawn with: a text
// of a static control or push button wider than its control (on one line, as the label
// and button heights allow), or two controls that overlap.
std::vector<std::string> LayoutProblems(HWND dialog) {
    std::vector<std::string> problems;
    std::vector<std::pair<HWND, RECT>> controls;
    for (HWND c = ::GetWindow(dialog, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
        RECT rect = {};
        ::GetWindowRect(c, &rect);
        // The control is stored before the text checks below can skip it, so controls without a
        // caption still take part in the overlap test. The rectangles are in screen coordinates
        // throughout and can be compared directly.
        controls.emplace_back(c, rect);
        char cls[32] = {};
        ::GetClassNameA(c, cls, sizeof cls);
        const LONG style = ::GetWindowLongA(c, GWL_STYLE);
        // The type bits of a static control number the text kinds left, centre and right as 0 to
        // 2. Icons and the other kinds come after them and have no text to measure.
        const bool text = std::strcmp(cls, "Static") == 0 && (style & SS_TYPEMASK) <= SS_RIGHT;
        const bool button = std::strcmp(cls, "Button") == 0;
        const std::string caption = WindowText(c);
        if ((!text && !button) || caption.empty())
            continue;
        // Text must be measured with the control's own font selected, because a fresh device
        // context has the system font. The old font goes back before the context is released.
        const HDC dc = ::GetDC(c);
        const HGDIOBJ old =
            ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(c, WM_GETFONT, 0, 0)));
        // DT_CALCRECT draws nothing and extends the rectangle from 0, 0, so right and bottom are
        // the width and height needed. An ampersand marks an access key and takes no room, unless
        // the static control has SS_NOPREFIX and shows it as it is.
        RECT needed = {};
        ::DrawTextA(dc, caption.c_str(), -1, &needed,
                    DT_CALCRECT | DT_SINGLELINE | ((style & SS_NOPREFIX) && text ? DT_NOPREFIX : 0));
        ::SelectObject(dc, old);
        ::ReleaseDC(c, dc);
        RECT client = {};
        ::GetClientRect(c, &client);
        // With the margin, a button whose text needs 50 pixels is reported when its client area is
        // 54 wide, while a static control with the same numbers passes.
        const int margin = button ? 6 : 0;  // a button's frame and focus rectangle
        if (needed.right + margin > client.right || needed.bottom > client.bottom) {
            problems.push_back("'" + caption + "' needs " + std::to_string(needed.right) + "x" +
                               std::to_string(needed.bottom) + ", has " +
                               std::to_string(client.right) + "x" + std::to_string(client.bottom));
        }
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        // Starting at i + 1 compares each pair once and keeps a control from being compared with
        // itself. Rectangles that merely share an edge do not intersect, so controls may touch.
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            RECT overlap = {};
            if (::IntersectRect(&overlap, &controls[i].second, &controls[j].second)) {
                problems.push_back("'" + WindowText(controls[i].first) + "' overlaps '" +
                                   WindowText(controls[j].first) + "'");
            }
        }
    }
    return problems;
}

// The main dialog, remembering what its WM_INITDIALOG handler returned: FALSE keeps the
// dialog manager from giving the first tab stop the initial focus.
class ObservedDlg : public CBrantelDlg {
public:
    // Neither TRUE nor FALSE, so a handler that did not run cannot be mistaken for one that
    // returned a result.
    BOOL initResult = -1;

protected:
    BOOL OnInitDialog() override { return initResult = CBrantelDlg::OnInitDialog(); }
};

class DialogTest : public ::testing::Test {
protected:
    // The folder has to be found before the settings path can be asked for. One settings file and
    // one global application object serve the whole program, so a file left by an aborted run is
    // deleted and the command line emptied before each test. It follows that two copies of this
    // program cannot run from one folder at the same time.
    void SetUp() override {
        InitModuleDir();
        m_settings = ToolSettingsPath();
        ::DeleteFileA(m_settings.c_str());
        theApp.SetCommandLineText("");
        m_target1 = m_dir.Write("u-boot.bin", testing_support::PatternBytes(200, 1));
        m_target2 = m_dir.Write("spl.bin", testing_support::PatternBytes(3000, 2));
        // The originals are read back from disk, so later comparisons start from what the files
        // really held.
        m_original1 = ReadBytes(m_target1);
        m_original2 = ReadBytes(m_target2);
    }
    void TearDown() override {
        ::DeleteFileA(m_settings.c_str());
        theApp.SetCommandLineText("");
    }

    // Has to be called before the dialog opens, because the path is read at start. A failed
    // assertion here leaves this helper, not the test that called it.
    void Remember(const std::string& path) {
        ASSERT_TRUE(::WritePrivateProfileStringA("BrantelCfgFile", "Path", path.c_str(),
                                                 m_settings.c_str()));
    }
    std::string RememberedPath() const {
        char buffer[600] = {};
        ::GetPrivateProfileStringA("BrantelCfgFile", "Path", "<none>", buffer, sizeof buffer,
                                   m_settings.c_str());
        return buffer;
    }
    // The form the tool expects: target names each followed by a comma, the first target before
    // the second.
    void TargetsOnCommandLine() { theApp.SetCommandLineText(m_target1 + "," + m_target2 + ","); }

    // Selects the entry of record `index` as a click on its label does.
    static void SelectEntry(CBrantelDlg& dlg, int index) {
        ASSERT_NE(dlg.m_hDdrItems[index], nullptr);
        dlg.m_treeOptions.SelectItem(dlg.m_hDdrItems[index]);
    }

    // The block sits at byte 16 of the first target and at byte 3840 of the second. Both files are
    // compared whole, so a stray byte outside the block or a wrong file length fails as well.
    void ExpectTargetsHold(unsigned mode, int number) const {
        const std::string block = BlockOf(mode, number);
        EXPECT_EQ(Difference(ReadBytes(m_target1), Patched(m_original1, 16, block)), "");
        EXPECT_EQ(Difference(ReadBytes(m_target2), Patched(m_original2, 3840, block)), "");
    }
    void ExpectTargetsUntouched() const {
        EXPECT_EQ(Difference(ReadBytes(m_target1), m_original1), "");
        EXPECT_EQ(Difference(ReadBytes(m_target2), m_original2), "");
    }

    // The folder with the targets and settings files of one test. Paths from it are valid as long
    // as the fixture lives.
    TempDir m_dir;
    MessageRecorder m_messages;
    ModalDriver m_driver;
    std::string m_settings, m_target1, m_target2, m_original1, m_original2;
};

TEST_F(DialogTest, FirstRunShowsOnlyTheRootAndSavesAnEmptyPath) {
    CBrantelDlg dlg;
    std::vector<TreeEntry> roots, children;
    int focus = -1;
    std::wstring caption;
    std::string aboutItem;
    UINT aboutId = 0, separatorType = 0;
    std::vector<std::string> afterRootWrite;
    RECT window = {}, work = {};
    const INT_PTR result = m_driver.Run(
        dlg, {
                 [&] {
                     focus = FocusedControl(dlg.m_hWnd);
                     ::GetWindowRect(dlg.m_hWnd, &window);
                     ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
                     roots = Children(dlg.m_treeOptions, TVI_ROOT);
                     children = Children(dlg.m_treeOptions, dlg.m_hRootItem);
                     wchar_t text[128] = {};
                     ::GetWindowTextW(dlg.m_hWnd, text, 128);
                     caption = text;
                     const HMENU menu = ::GetSystemMenu(dlg.m_hWnd, FALSE);
                     const int count = ::GetMenuItemCount(menu);
                     char item[128] = {};
                     ::GetMenuStringA(menu, count - 1, item, sizeof item, MF_BYPOSITION);
                     aboutItem = item;
                     aboutId = ::GetMenuItemID(menu, count - 1);
                     MENUITEMINFOA info = {};
                     info.cbSize = sizeof info;
                     info.fMask = MIIM_FTYPE;
                     ::GetMenuItemInfoA(menu, count - 2, TRUE, &info);
                     separatorType = info.fType;
                 },
                 [&] { Click(dlg.m_hWnd, IDC_WRITE); },
                 [&] {
                     dlg.m_treeOptions.SelectItem(dlg.m_hRootItem);
                     Click(dlg.m_hWnd, IDC_WRITE);
                     afterRootWrite = m_messages.Texts();
                 },
                 [&] { Click(dlg.m_hWnd, IDCANCEL); },
             });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(m_driver.closedByDriver);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0].text, "DDR \xC6\xF7\xBC\xFE\xC1\xD0\xB1\xED");
    EXPECT_EQ(roots[0].image, TOI_MAGNIFIER);
    EXPECT_EQ(roots[0].selectedImage, TOI_MAGNIFIER);
    EXPECT_TRUE(children.empty());
    // The caption's GBK characters survive only where the ANSI code page is 936.
    if (::GetACP() == 936) {
        EXPECT_EQ(caption, L"DDR Quillon\x5E94\x7528\x7A0B\x5E8F");
    } else {
        EXPECT_EQ(caption.substr(0, 11), L"DDR Quillon");
    }
    EXPECT_EQ(aboutItem, "&About Brantel...");
    EXPECT_EQ(aboutId, static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_EQ(separatorType & MFT_SEPARATOR, static_cast<UINT>(MFT_SEPARATOR));
    EXPECT_EQ(focus, IDC_WRITE);
    // The template stands at 0, 0; the dialog opens centred.
    EXPECT_LE(std::abs((window.left + window.right) - (work.left + work.right)), 2);
    EXPECT_LE(std::abs((window.top + window.bottom) - (work.top + work.bottom)), 2);
    // The write with nothing selected and nothing listed asks for a choice; with the root
    // selected too, since the root stands for no set-up.
    EXPECT_EQ(afterRootWrite, (std::vector<std::string>{kNoDdr, kNoDdr}));
    ASSERT_EQ(m_messages.Messages().size(), 2u);
    EXPECT_EQ(m_messages.Messages()[0].icon, platform::MessageIcon::none);
    EXPECT_EQ(ReadBytes(m_settings), "[BrantelCfgFile]\r\nPath=\r\n");
}

TEST_F(DialogTest, FillListsNamedRecordsInTableOrderAndChecksRecordZero) {
    struct Case {
        const char* what;
        std::vector<Section> sections;
        std::vector<std::string> texts;
        std::vector<int> images;
        std::vector<int> slots;  // the records that have an entry
    } cases[] = {
        {"record 0 named is checked",
         {{1, "Alpha", 1}, {2, "Beta", 2}, {256, "Last", 3}},
         {"Alpha", "Beta", "Last"},
         {TOI_RADIO_ON, TOI_RADIO_OFF, TOI_RADIO_OFF},
         {0, 1, 255}},
        // Entries of one name show their sections.
        {"record 0 without a name: nothing checked",
         {{1, nullptr, 1}, {3, "Gamma", 3}, {2, "Beta", 2}, {5, "Gamma", 5}, {4, "", 4}},
         {"Beta", "Gamma (DDR_CONFIG_0003)", "Gamma (DDR_CONFIG_0005)"},
         {TOI_RADIO_OFF, TOI_RADIO_OFF, TOI_RADIO_OFF},
         {1, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string ddr = m_dir.Write("ddr_config.ini", DdrFile(c.sections));
        Remember(ddr);
        CBrantelDlg dlg;
        std::vector<TreeEntry> entries;
        std::vector<int> slots;
        std::string edit;
        UINT rootState = 0;
        int focus = -1;
        HTREEITEM selected = nullptr;
        ModalDriver driver;
        driver.Run(dlg, {[&] {
                       entries = Children(dlg.m_treeOptions, dlg.m_hRootItem);
                       for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
                           if (dlg.m_hDdrItems[i] != nullptr)
                               slots.push_back(i);
                       }
                       edit = WindowText(::GetDlgItem(dlg.m_hWnd, IDC_CONFIG_FILE));
                       rootState = static_cast<UINT>(::SendMessageA(
                           dlg.m_treeOptions.m_hWnd, TVM_GETITEMSTATE,
                           reinterpret_cast<WPARAM>(dlg.m_hRootItem), TVIS_EXPANDED));
                       focus = FocusedControl(dlg.m_hWnd);
                       selected = dlg.m_treeOptions.GetSelectedItem();
                   }});
        EXPECT_EQ(Texts(entries), c.texts);
        std::vector<int> images, selectedImages;
        for (const TreeEntry& e : entries) {
            images.push_back(e.image);
            selectedImages.push_back(e.selectedImage);
        }
        EXPECT_EQ(images, c.images);
        EXPECT_EQ(selectedImages, c.images);
        EXPECT_EQ(slots, c.slots);
        EXPECT_EQ(edit, ddr);
        EXPECT_TRUE(rootState & TVIS_EXPANDED);
        EXPECT_EQ(focus, IDC_WRITE);
        EXPECT_EQ(selected, nullptr) << "the fill selects no entry";
        EXPECT_EQ(RememberedPath(), ddr);
    }
}

TEST_F(DialogTest, WriteSelectedEntryWritesItsOwnRecordAndCloses) {
    // A GBK name ("test" in two Chinese characters) and one that differs only in case.
    const std::string ddr =
        m_dir.Write("ddr_config.ini", DdrFile({{1, "Alpha", 0x11},
                                               {2, "Beta", 0x22},
                                               {5, "beta", 0x55},
                                               {7, "Beta", 0x77},
                                               {9, "\xB2\xE2\xCA\xD4 DDR3", 0x99}}));
    Remember(ddr);
    TargetsOnCommandLine();
    struct Case {
        int selected;  // the record whose entry is selected
        unsigned mode;
        int number;  // what the targets hold afterwards
    } cases[] = {
        // Each entry named Beta writes its own record only.
        {1, 0x22, 2},
        {6, 0x77, 7},
        {4, 0x55, 5},
        {8, 0x99, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        m_dir.Write("u-boot.bin", m_original1);
        m_dir.Write("spl.bin", m_original2);
        CBrantelDlg dlg;
        ModalDriver driver;
        driver.Run(dlg,
                   {[&] { SelectEntry(dlg, c.selected); }, [&] { Click(dlg.m_hWnd, IDC_WRITE); }});
        EXPECT_FALSE(driver.closedByDriver) << "a successful write closes the dialog";
        ExpectTargetsHold(c.mode, c.number);
    }
    EXPECT_TRUE(m_messages.Texts().empty());
    EXPECT_EQ(RememberedPath(), ddr);
}

TEST_F(DialogTest, OneTargetNamedIsASuccessThatCloses) {
    const std::string ddr = m_dir.Write("ddr_config.ini", DdrFile({{3, "Gamma", 0x33}}));
    Remember(ddr);
    // The leading comma leaves the first target empty and names the second alone. An empty name is
    // skipped without a message, unlike a named file that is missing.
    theApp.SetCommandLineText("," + m_target2 + ",");
    CBrantelDlg dlg;
    // Section 3 is record 2, hence the index.
    m_driver.Run(dlg, {[&] { SelectEntry(dlg, 2); }, [&] { Click(dlg.m_hWnd, IDC_WRITE); }});
    EXPECT_FALSE(m_driver.closedByDriver);
    EXPECT_TRUE(m_messages.Texts().empty());
    EXPECT_EQ(Difference(ReadBytes(m_target1), m_original1), "");
    EXPECT_EQ(Difference(ReadBytes(m_target2), Patched(m_original2, 3840, BlockOf(0x33, 3))), "");
}

// With nothing selected the write takes the marked entry, wherever the list is scrolled;
// with no entry marked (record 0 has no name) it asks for a choice and writes nothing.
TEST_F(DialogTest, WriteWithNothingSelectedTakesTheMarkedEntryOrAsksForOne) {
    // Forty sections, more than the tree shows.
    std::vector<std::string> names;
    // The sections built below point into these strings, so the vector has to be complete before
    // the first pointer is taken and must not change while they are in use.
    for (int n = 1; n <= 40; ++n) names.push_back("Setup " + std::to_string(n));
    TargetsOnCommandLine();
    struct Case {
        bool firstNamed;
        // Both scrolled positions push record 0 out of view, which shows that the marked entry is
        // found without being visible. A tree scrolls no further than its last page, so record 25
        // can stand at the top only while the 15 entries from there to the end fill the tree.
        int topRecord;  // the record whose entry is scrolled to the top; -1: not scrolled
        int written;    // the section number that lands in the targets; 0: none
    } cases[] = {{true, -1, 1}, {true, 10, 1}, {true, 25, 1}, {false, -1, 0}, {false, 25, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.firstNamed) + " " + std::to_string(c.topRecord));
        std::vector<Section> sections;
        for (int n = 1; n <= 40; ++n) {
            sections.push_back(
                {n, n == 1 && !c.firstNamed ? nullptr : names[n - 1].c_str(), 0x1000u + n});
        }
        Remember(m_dir.Write("ddr_config.ini", DdrFile(sections)));
        m_dir.Write("u-boot.bin", m_original1);
        m_dir.Write("spl.bin", m_original2);
        // A recorder for each case, so its messages are checked apart from those of the other
        // cases.
        MessageRecorder messages;
        CBrantelDlg dlg;
        HTREEITEM firstVisible = nullptr;
        ModalDriver driver;
        driver.Run(dlg, {[&] {
                             if (c.topRecord >= 0) {
                                 // TVGN_FIRSTVISIBLE scrolls without selecting, so the write that
                                 // follows still finds nothing selected.
                                 dlg.m_treeOptions.SendMessage(
                                     TVM_SELECTITEM, TVGN_FIRSTVISIBLE,
                                     reinterpret_cast<LPARAM>(dlg.m_hDdrItems[c.topRecord]));
                             }
                             firstVisible = dlg.m_treeOptions.GetFirstVisibleItem();
                         },
                         [&] { Click(dlg.m_hWnd, IDC_WRITE); }});
        if (c.topRecord >= 0) {
            // The handles are compared as plain values here, after the dialog has closed.
            EXPECT_EQ(firstVisible, dlg.m_hDdrItems[c.topRecord]);
        }
        if (c.written == 0) {
            EXPECT_TRUE(driver.closedByDriver) << "the dialog stays open";
            EXPECT_EQ(messages.Texts(), std::vector<std::string>{kNoDdr});
            ExpectTargetsUntouched();
        } else {
            EXPECT_FALSE(driver.closedByDriver);
            EXPECT_TRUE(messages.Texts().empty());
            // Modes are 0x1000 plus the section number, so section 1 leaves 0x1001 at the start of
            // the block and 1 at its end.
            ExpectTargetsHold(0x1000u + static_cast<unsigned>(c.written), c.written);
        }
    }
}

TEST_F(DialogTest, WriteWithoutTargetsReportsAndStaysOpen) {
    const std::string ddr = m_dir.Write("ddr_config.ini", DdrFile({{1, "Alpha", 1}}));
    Remember(ddr);
    // The fixture has emptied the command line, so the dialog starts without a target.
    CBrantelDlg dlg;
    bool openAfterWrite = false;
    m_driver.Run(dlg, {[&] {
                     SelectEntry(dlg, 0);
                     Click(dlg.m_hWnd, IDC_WRITE);
                     // Read in the same step as the click, which returns once the write has been
                     // handled, so this is the state the write left, before the driver can close
                     // anything.
                     openAfterWrite = ::IsWindowVisible(dlg.m_hWnd) != FALSE;
                 }});
    EXPECT_TRUE(openAfterWrite);
    EXPECT_TRUE(m_driver.closedByDriver);
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{kNoFile});
    ExpectTargetsUntouched();
}

TEST_F(DialogTest, WriteErrorIsReportedEndsTheWalkAndKeepsTheDialogOpen) {
    // Two records of one name; the first target accepts the open but not the write.
    const std::string ddr =
        m_dir.Write("ddr_config.ini", DdrFile({{1, "Alpha", 1}, {2, "Alpha", 2}}));
    Remember(ddr);
    // Under Wine, drive Z: normally stands for the root of the Unix file system. The name then
    // reaches /dev/full, a device that opens like a file and refuses each write for lack of space.
    theApp.SetCommandLineText("Z:\\dev\\full," + m_target2 + ",");
    CBrantelDlg dlg;
    m_driver.Run(dlg, {[&] { SelectEntry(dlg, 0); }, [&] { Click(dlg.m_hWnd, IDC_WRITE); }});
    EXPECT_TRUE(m_driver.closedByDriver) << "the dialog stays open";
    // Two records share the selected name and would both be tried; a walk that went on after the
    // first error would show a second message.
    ASSERT_EQ(m_messages.Messages().size(), 1u) << "the walk ends at the first error";
    EXPECT_EQ(m_messages.Messages()[0].icon, platform::MessageIcon::stop);
    EXPECT_NE(m_messages.Messages()[0].text.find("Z:\\dev\\full"), std::string::npos);
    // The second target is a good file, so finding it unchanged shows that the error in the first
    // one stopped the write before its turn came.
    EXPECT_EQ(Difference(ReadBytes(m_target2), m_original2), "");
}

TEST_F(DialogTest, OneMissingTargetIsReportedAndTheDialogStaysOpen) {
    const std::string ddr = m_dir.Write("ddr_config.ini", DdrFile({{1, "Alpha", 5}}));
    Remember(ddr);
    theApp.SetCommandLineText(m_dir.File("missing.bin") + "," + m_target2 + ",");
    CBrantelDlg dlg;
    m_driver.Run(dlg, {[&] { SelectEntry(dlg, 0); }, [&] { Click(dlg.m_hWnd, IDC_WRITE); }});
    EXPECT_TRUE(m_driver.closedByDriver);
    // The box names the file and the cause, then what each named file now holds.
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    const std::string text = m_messages.Texts()[0];
    EXPECT_EQ(text.rfind("Could not open file.\n\n" + m_dir.File("missing.bin") + ": ", 0), 0u) << text;
    EXPECT_NE(text.find("\n\n" + m_dir.File("missing.bin") + " (byte 16): not written\n" + m_target2 +
                        " (byte 3840): written"),
              std::string::npos)
        << text;
    EXPECT_EQ(Difference(ReadBytes(m_target2), Patched(m_original2, 3840, BlockOf(5, 1))), "");
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("missing.bin")));
}

TEST_F(DialogTest, EnterGivesTheWriteCommandFromTreeAndEdit) {
    const std::string ddr =
        m_dir.Write("ddr_config.ini", DdrFile({{1, "Alpha", 0xA1}, {2, "Beta", 0xB2}}));
    Remember(ddr);
    TargetsOnCommandLine();
    // The button is included as the plain case. The tree and the edit box are the ones that could
    // keep the Enter key for themselves instead of letting the dialog use it.
    for (const int focusId : {IDC_TREE_OPTIONS, IDC_CONFIG_FILE, IDC_WRITE}) {
        SCOPED_TRACE(focusId);
        m_dir.Write("u-boot.bin", m_original1);
        m_dir.Write("spl.bin", m_original2);
        CBrantelDlg dlg;
        ModalDriver driver;
        driver.Run(dlg, {[&] {
                             SelectEntry(dlg, 1);
                             const HWND target = ::GetDlgItem(dlg.m_hWnd, focusId);
                             ::SetFocus(target);
                             // The key is only posted here and takes effect when the dialog's loop
                             // fetches it. The empty step that follows spends one more tick, so
                             // the dialog has time to close by itself before the driver would do
                             // it.
                             PostKey(target, VK_RETURN);
                         },
                         [] {}});
        EXPECT_FALSE(driver.closedByDriver);
        ExpectTargetsHold(0xB2, 2);
    }
}

TEST_F(DialogTest, CancelEscapeAndCloseEndTheDialogButIdokDoesNot) {
    const std::string ddr = m_dir.Write("ddr_config.ini", DdrFile({{1, "Alpha", 1}}));
    Remember(ddr);
    TargetsOnCommandLine();
    struct Case {
        const char* what;
        // Takes the window handle as an argument because the dialog does not exist yet when the
        // table is built.
        std::function<void(HWND)> act;
        bool closes;
    } cases[] = {
        {"Cancel button", [](HWND d) { Click(d, IDCANCEL); }, true},
        {"Escape", [](HWND d) { PostKey(::GetDlgItem(d, IDC_TREE_OPTIONS), VK_ESCAPE); }, true},
        {"system-menu Close", [](HWND d) { ::PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, true},
        {"IDOK command", [](HWND d) { ::SendMessageA(d, WM_COMMAND, IDOK, 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::DeleteFileA(m_settings.c_str());
        // The settings file is made anew for each case, so the path found afterwards does not come
        // from an earlier one.
        Remember(ddr);
        CBrantelDlg dlg;
        ModalDriver driver;
        const INT_PTR result = driver.Run(dlg, {[&] { c.act(dlg.m_hWnd); }, [] {}});
        // The result is IDCANCEL in the last case too: the IDOK command leaves the dialog open,
        // and then the driver cancels it. What tells the cases apart is closedByDriver.
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(driver.closedByDriver, !c.closes);
        EXPECT_EQ(RememberedPath(), ddr) << "the path is saved on the way out";
        ExpectTargetsUntouched();
    }
}

TEST_F(DialogTest, BrowseLoadsTheChosenFileAndReloadsDropNames) {
    const std::string first =
        m_dir.Write("first.ini", DdrFile({{1, "Alpha", 1}, {2, "Beta", 2}, {3, "Gamma", 3}}));
    // The second file drops Beta's name; the third brings back a different set.
    m_dir.Write("second.cfg", DdrFile({{1, "Alpha", 1}, {2, nullptr, 2}, {3, "Gamma", 3}}));
    m_dir.Write("third.ini", DdrFile({{2, "Delta", 4}, {4, "Epsilon", 5}}));
    Remember(first);
    TargetsOnCommandLine();
    // The current folder belongs to the whole process, so it is saved here and put back after the
    // run for the tests that follow.
    char previousDir[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, previousDir);
    // The file dialog opens in the current folder: a bare name is taken from there.
    ::SetCurrentDirectoryA(m_dir.Path().string().c_str());

    CBrantelDlg dlg;
    // One record for each of the three file dialogs. The first is cancelled, the second and third
    // choose a file.
    FileDialogSeen seen1, seen2, seen3;
    std::vector<std::string> afterFirst, afterCancel, afterSecond, afterThird;
    std::string edit;
    // Starting values that a real selection from 0 cannot match by accident if the message leaves
    // them alone.
    DWORD selStart = 99, selEnd = 99;
    std::vector<int> slots;
    m_driver.Run(dlg,
                 {
                     [&] { afterFirst = Texts(Children(dlg.m_treeOptions, dlg.m_hRootItem)); },
                     [&] {
                         // The answer is set before the click because the click does not return
                         // until the file dialog has closed.
                         m_driver.AnswerNested(AnswerFileDialog(dlg.m_hWnd, "", &seen1));
                         Click(dlg.m_hWnd, IDC_BROWSE);
                         afterCancel = Texts(Children(dlg.m_treeOptions, dlg.m_hRootItem));
                     },
                     [&] {
                         m_driver.AnswerNested(AnswerFileDialog(dlg.m_hWnd, "second.cfg", &seen2));
                         Click(dlg.m_hWnd, IDC_BROWSE);
                         afterSecond = Texts(Children(dlg.m_treeOptions, dlg.m_hRootItem));
                         const HWND editWnd = ::GetDlgItem(dlg.m_hWnd, IDC_CONFIG_FILE);
                         edit = WindowText(editWnd);
                         ::SendMessageA(editWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
                                        reinterpret_cast<LPARAM>(&selEnd));
                     },
                     [&] {
                         m_driver.AnswerNested(AnswerFileDialog(dlg.m_hWnd, "third.ini", &seen3));
                         Click(dlg.m_hWnd, IDC_BROWSE);
                         afterThird = Texts(Children(dlg.m_treeOptions, dlg.m_hRootItem));
                         for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
                             if (dlg.m_hDdrItems[i] != nullptr)
                                 slots.push_back(i);
                         }
                     },
                     [&] { SelectEntry(dlg, 3); },
                     [&] { Click(dlg.m_hWnd, IDC_WRITE); },
                 });
    ::SetCurrentDirectoryA(previousDir);
    EXPECT_EQ(m_driver.unanswered, 0);
    EXPECT_FALSE(m_driver.closedByDriver);
    EXPECT_EQ(afterFirst, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    ASSERT_TRUE(seen1.seen);
    EXPECT_EQ(seen1.filters, (std::vector<std::string>{"Config Files (*.ini)", "All Files (*.*)"}));
    EXPECT_EQ(afterCancel, afterFirst) << "a cancelled choice changes nothing";
    // A chosen path need not contain "ini": it is loaded, shown and saved.
    EXPECT_EQ(afterSecond, (std::vector<std::string>{"Alpha", "Gamma"}));
    EXPECT_EQ(edit, m_dir.File("second.cfg"));
    EXPECT_EQ(selStart, 0u);
    // A selection from 0 to the length covers the whole path, so the edit box shows the new path
    // fully selected.
    EXPECT_EQ(selEnd, edit.size());
    EXPECT_EQ(afterThird, (std::vector<std::string>{"Delta", "Epsilon"}));
    // Sections 2 and 4 of the third file. Slots 0 and 2, filled by the earlier files, have to be
    // empty again, or the dialog would keep handles of deleted entries.
    EXPECT_EQ(slots, (std::vector<int>{1, 3}));
    // Record 3 is section 4, "Epsilon", with mode 5, so the write uses the file loaded last.
    ExpectTargetsHold(5, 4);
    EXPECT_EQ(RememberedPath(), m_dir.File("third.ini"));
    EXPECT_TRUE(m_messages.Texts().empty());
}

// What the window held when the fill of the tree began, right after a load.
struct FillStart {
    bool seen = false;
    // Starts at -1 so that "not recorded" differs from "no entries".
    int entries = -1;            // entries under the root (the old ones are gone before the load)
    std::string path;            // text of control 1007
    std::vector<int> unpainted;  // ids of windows with a pending update (0: the dialog)
    bool busyCursor = false;     // the cursor is the busy (wait) cursor
    // Once armed: entries inserted while the tree was drawn, and whether it is drawn at
    // the end (its last WM_SETREDRAW).
    int insertsDrawn = 0;
    // Starts true because a tree draws its changes until told otherwise; inserts made without
    // switching the drawing off are therefore counted.
    bool drawnAtEnd = true;
};

// Records a FillStart at the first TVM_INSERTITEM sent to the tree once armed, and how the
// tree is drawn from then on.
class FillStartWatch {
public:
    using Seen = FillStart;

    // Hooks the messages sent to windows of this thread and clears the record of any earlier
    // watch. Nothing is recorded until Arm is called. The state is static because a hook procedure
    // gets no context, so one watch at a time can exist.
    explicit FillStartWatch(HWND dialog) {
        s_dialog = dialog;
        s_seen = Seen();
        s_armed = false;
        m_hook = ::SetWindowsHookExA(WH_CALLWNDPROC, &Hook, nullptr, ::GetCurrentThreadId());
    }
    // Only the hook goes away. The record stays, so Result can be read after the watch is gone and
    // until the next one is made.
    ~FillStartWatch() { ::UnhookWindowsHookEx(m_hook); }
    FillStartWatch(const FillStartWatch&) = delete;
    FillStartWatch& operator=(const FillStartWatch&) = delete;

    static void Arm() { s_armed = true; }
    static const Seen& Result() { return s_seen; }

private:
    // This kind of hook runs before the window gets the message. When the first insert is seen
    // here, the tree still looks as it did before that insert. Posted messages do not pass through
    // it, and only the ANSI form of the insert message is recognised.
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const CWPSTRUCT* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && s_armed &&
            cwp->hwnd == ::GetDlgItem(s_dialog, IDC_TREE_OPTIONS)) {
            // The last WM_SETREDRAW decides the current drawing state, and each insert is judged
            // by it. Switched off, a thousand inserts, switched on again gives 0 drawn inserts and
            // true at the end.
            if (cwp->message == WM_SETREDRAW)
                s_seen.drawnAtEnd = cwp->wParam != FALSE;
            if (cwp->message == TVM_INSERTITEMA && s_seen.drawnAtEnd)
                ++s_seen.insertsDrawn;
        }
        if (code == HC_ACTION && s_armed && !s_seen.seen &&
            cwp->hwnd == ::GetDlgItem(s_dialog, IDC_TREE_OPTIONS) &&
            cwp->message == TVM_INSERTITEMA) {
            // Set before the lines below send messages of their own to the tree, so the record is
            // taken once even if those come through this hook.
            s_seen.seen = true;
            const HWND tree = ::GetDlgItem(s_dialog, IDC_TREE_OPTIONS);
            const auto root = reinterpret_cast<HTREEITEM>(
                ::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
            // The children are counted with plain messages, since the watch knows the window
            // handle and not the dialog object.
            s_seen.entries = 0;
            for (auto h = reinterpret_cast<HTREEITEM>(::SendMessageA(
                     tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
                 h != nullptr; h = reinterpret_cast<HTREEITEM>(::SendMessageA(
                                   tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h)))) {
                ++s_seen.entries;
            }
            s_seen.path = WindowText(::GetDlgItem(s_dialog, IDC_CONFIG_FILE));
            RECT r;
            // With FALSE the call only asks for the pending area and neither erases nor validates
            // it, so looking does not change what will be painted.
            if (::GetUpdateRect(s_dialog, &r, FALSE))
                s_seen.unpainted.push_back(0);
            for (HWND c = ::GetWindow(s_dialog, GW_CHILD); c != nullptr;
                 c = ::GetWindow(c, GW_HWNDNEXT)) {
                if (::GetUpdateRect(c, &r, FALSE))
                    s_seen.unpainted.push_back(::GetDlgCtrlID(c));
            }
            // System cursors are shared, so loading the wait cursor again gives the same handle
            // and the comparison holds.
            s_seen.busyCursor = ::GetCursor() == ::LoadCursorA(nullptr, IDC_WAIT);
        }
        // Passed on in each case, so that other hooks still see the message.
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline HWND s_dialog = nullptr;
    static inline bool s_armed = false;
    static inline Seen s_seen;
    HHOOK m_hook;
};

// A load keeps the window from handling messages; before it starts the old entries are
// gone and the window is painted with the new path, the busy cursor shows until the fill
// is done, and the tree is drawn once the fill is done, not for every entry.
TEST_F(DialogTest, BrowsePaintsTheNewPathBeforeTheLoadWithTheBusyCursorUntilTheFill) {
    const std::string first = m_dir.Write("first.ini", DdrFile({{1, "Alpha", 1}, {2, "Beta", 2}}));
    const std::string second = m_dir.Write("second.ini", DdrFile({{1, "Gamma", 3}}));
    Remember(first);
    CBrantelDlg dlg;
    FileDialogSeen seen;
    std::unique_ptr<FillStartWatch> watch;
    std::vector<std::string> texts;
    // Starts true so that the check fails if the step did not get as far as reading the cursor.
    bool busyAfter = true;
    m_driver.Run(dlg, {
                          [&] {
                              // Made inside the step because the window handle exists only once
                              // the dialog is open. It is armed after the first file was loaded,
                              // so what it records belongs to the browse.
                              watch = std::make_unique<FillStartWatch>(dlg.m_hWnd);
                              FillStartWatch::Arm();
                              m_driver.AnswerNested(AnswerFileDialog(dlg.m_hWnd, second, &seen));
                              Click(dlg.m_hWnd, IDC_BROWSE);
                              // Read straight after the click returns, before the message loop can
                              // handle a mouse message that would set the cursor anew.
                              busyAfter = ::GetCursor() == ::LoadCursorA(nullptr, IDC_WAIT);
                              texts = Texts(Children(dlg.m_treeOptions, dlg.m_hRootItem));
                              watch.reset();
                          },
                      });
    EXPECT_EQ(m_driver.unanswered, 0);
    EXPECT_EQ(texts, std::vector<std::string>{"Gamma"});
    const FillStartWatch::Seen& atFill = FillStartWatch::Result();
    ASSERT_TRUE(atFill.seen);
    EXPECT_EQ(atFill.path, second) << "the new path is shown during the load";
    EXPECT_EQ(atFill.entries, 0) << "the old entries are gone before the load";
    EXPECT_EQ(atFill.unpainted, std::vector<int>{}) << "windows still to be painted";
    EXPECT_TRUE(atFill.busyCursor);
    // A visible tree drawn after every change takes seconds for a full file: it is drawn
    // once, when the fill is done.
    EXPECT_EQ(atFill.insertsDrawn, 0);
    // Needed beside the count above: a fill that switched drawing off and left it off would draw
    // no insert either, but the tree would stay blank.
    EXPECT_TRUE(atFill.drawnAtEnd);
    EXPECT_FALSE(busyAfter) << "the cursor is restored after the fill";
}

TEST_F(DialogTest, PathTypedIntoTheEditIsNeitherLoadedNorSaved) {
    const std::string ddr = m_dir.Write("ddr_config.ini", DdrFile({{1, "Alpha", 1}}));
    // A real file with a different name in it, so that loading it by mistake would show "Other" in
    // the tree.
    const std::string other = m_dir.Write("other.ini", DdrFile({{1, "Other", 1}}));
    Remember(ddr);
    CBrantelDlg dlg;
    std::vector<std::string> texts;
    m_driver.Run(
        dlg, {[&] { ::SetWindowTextA(::GetDlgItem(dlg.m_hWnd, IDC_CONFIG_FILE), other.c_str()); },
              [&] { texts = Texts(Children(dlg.m_treeOptions, dlg.m_hRootItem)); }});
    // Read one step after the text was changed, which gives the dialog a turn of its loop to react
    // to it.
    EXPECT_EQ(texts, std::vector<std::string>{"Alpha"});
    EXPECT_EQ(RememberedPath(), ddr);
}

TEST_F(DialogTest, RememberedPathMustContainLowerCaseIni) {
    std::filesystem::create_directory(m_dir.Path() / "inidata");
    const std::string content = DdrFile({{1, "Alpha", 1}});
    const std::string upper = m_dir.Write("DDR.INI", content);
    const std::string inFolder = m_dir.Write("inidata/ddr.cfg", content);
    struct Case {
        std::string path;
        std::string commandLine;
        bool usable;
        BOOL defaultFocus;
    } cases[] = {
        {upper, "a.bin,b.bin,", false, FALSE},
        {upper, "", false, TRUE},
        {inFolder, "a.bin,b.bin,", true, TRUE},
        {inFolder, "a.bin,b.bin,ddr_config_0001,", true, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " / " + c.commandLine);
        Remember(c.path);
        theApp.SetCommandLineText(c.commandLine);
        ObservedDlg dlg;
        std::vector<std::string> texts;
        std::string edit;
        int focus = -1;
        ModalDriver driver;
        driver.Run(dlg, {[&] {
                       texts = Texts(Children(dlg.m_treeOptions, dlg.m_hRootItem));
                       edit = WindowText(::GetDlgItem(dlg.m_hWnd, IDC_CONFIG_FILE));
                       focus = FocusedControl(dlg.m_hWnd);
                   }});
        EXPECT_EQ(texts, c.usable ? std::vector<std::string>{"Alpha"} : std::vector<std::string>{});
        EXPECT_EQ(edit, c.usable ? c.path : std::string());
        EXPECT_EQ(dlg.initResult, c.defaultFocus);
        // The dialog manager's own activation may still focus the first tab stop when the
        // handler declined; the handler never sets a focus itself.
        if (c.defaultFocus) {
            EXPECT_EQ(focus, IDC_WRITE);
        }
        // Target names stay as given; they are opened in the start folder.
        EXPECT_EQ(dlg.m_strTargetFile1, c.commandLine.empty() ? "" : "a.bin");
        EXPECT_EQ(RememberedPath(), c.path) << "written back unchanged";
    }
}

TEST_F(DialogTest, TextsFitTheirControlsAndTheAboutBoxOpensFromTheSystemMenu) {
    const std::string ddr = m_dir.Write("ddr_config.ini", DdrFile({{1, "Alpha", 1}}));
    Remember(ddr);
    CBrantelDlg dlg;
    // Filled in while the About box is open, because its windows are gone by the time the checks
    // run.
    struct {
        bool seen = false;
        std::string caption;
        std::vector<std::string> texts;
        bool icon = false;
        HWND owner = nullptr;
        std::vector<std::string> layout;
    } about;
    std::vector<std::string> layout;
    HWND mainWnd = nullptr;
    std::vector<std::string> before, after;
    HICON bigIcon = nullptr, smallIcon = nullptr, dragIcon = nullptr;
    m_driver.Run(
        dlg,
        {
            [&] {
                before = Texts(Children(dlg.m_treeOptions, dlg.m_hRootItem));
                layout = LayoutProblems(dlg.m_hWnd);
                mainWnd = dlg.m_hWnd;
                bigIcon =
                    reinterpret_cast<HICON>(::SendMessageA(dlg.m_hWnd, WM_GETICON, ICON_BIG, 0));
                smallIcon =
                    reinterpret_cast<HICON>(::SendMessageA(dlg.m_hWnd, WM_GETICON, ICON_SMALL, 0));
                dragIcon =
                    reinterpret_cast<HICON>(::SendMessageA(dlg.m_hWnd, WM_QUERYDRAGICON, 0, 0));
            },
            [&] {
                // The captures are references to locals of the test, which outlive the box since
                // the whole run happens inside the call to Run.
                m_driver.AnswerNested([&] {
                    const HWND box = FindThreadDialog(dlg.m_hWnd);
                    if (box == nullptr)
                        return false;
                    about.seen = true;
                    // Everything is read before the click below, which ends the box.
                    about.layout = LayoutProblems(box);
                    about.caption = WindowText(box);
                    about.owner = ::GetWindow(box, GW_OWNER);
                    for (HWND c = ::GetWindow(box, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
                        // The mask is applied to the OK button too. The low style bits of a push
                        // button are 0 or 1 and cannot equal SS_ICON, so the button goes to the
                        // texts.
                        if ((::GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                            about.icon = ::SendMessageA(c, STM_GETICON, 0, 0) != 0;
                        } else {
                            about.texts.push_back(WindowText(c));
                        }
                    }
                    Click(box, IDOK);
                    return true;
                });
                ::SendMessageA(dlg.m_hWnd, WM_SYSCOMMAND, IDM_ABOUTBOX | 0x0004, 0);
                // Windows uses the four low bits of a WM_SYSCOMMAND code for itself, so the
                // command was sent with one of them set; the box opens only if the handler masks
                // them out. The entries are read again to show that the box left the tree alone.
                after = Texts(Children(dlg.m_treeOptions, dlg.m_hRootItem));
            },
        });
    EXPECT_EQ(m_driver.unanswered, 0);
    ASSERT_TRUE(about.seen);
    EXPECT_EQ(about.caption, "About Brantel");
    // Each text fits its control in the font it is drawn with (in every code page).
    EXPECT_EQ(layout, std::vector<std::string>{}) << "the main dialog";
    EXPECT_EQ(about.layout, std::vector<std::string>{}) << "the About box";
    EXPECT_EQ(about.owner, mainWnd);
    EXPECT_TRUE(about.icon);
    // Children come in the order of the template, so the texts can be checked by position; the
    // icon is not among them.
    ASSERT_EQ(about.texts.size(), 3u);
    EXPECT_EQ(about.texts[0], "Brantel Version 1.0");
    EXPECT_FALSE(about.texts[1].empty());
    EXPECT_EQ(about.texts[2], "OK");
    EXPECT_EQ(before, after);
    EXPECT_TRUE(m_driver.closedByDriver);
    EXPECT_NE(dlg.m_hIcon, nullptr);
    EXPECT_EQ(bigIcon, dlg.m_hIcon);
    EXPECT_EQ(smallIcon, dlg.m_hIcon);
    EXPECT_EQ(dragIcon, dlg.m_hIcon);
}

// The resources the program carries: icon 128 in nine images, common controls 6 and
// DPI awareness from the manifest.
TEST(ResourcesTest, IconManifestAndImageStrip) {
    const HMODULE module = ::GetModuleHandleA(nullptr);
    // The group resource is the directory of an icon and lists its images; the pictures themselves
    // are separate resources. The loaded data belongs to the module and needs no release.
    const HRSRC group = ::FindResourceA(module, MAKEINTRESOURCEA(IDR_MAINFRAME), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    const auto* dir =
        static_cast<const unsigned char*>(::LockResource(::LoadResource(module, group)));
    ASSERT_NE(dir, nullptr);
    // The directory starts with three 16-bit words, low byte first, and the third is the number of
    // images.
    const int count = dir[4] | dir[5] << 8;
    std::vector<std::pair<int, int>> images;  // size, bits per pixel
    for (int i = 0; i < count; ++i) {
        // Entries of 14 bytes follow the 6-byte header. Byte 0 is the width and bytes 6 and 7 the
        // bits per pixel, so the entry with index 2 starts at byte 34 and has its colour depth at
        // byte 40.
        const unsigned char* entry = dir + 6 + 14 * i;
        images.push_back({entry[0], entry[6] | entry[7] << 8});
    }
    const std::vector<std::pair<int, int>> expected = {
        {48, 4}, {48, 8}, {48, 24}, {32, 4}, {32, 8}, {32, 24}, {16, 4}, {16, 8}, {16, 24}};
    // The comparison includes the order, so the images must stand in the icon in the sequence
    // listed above.
    EXPECT_EQ(images, expected);

    EXPECT_NE(::FindResourceA(module, MAKEINTRESOURCEA(129), RT_BITMAP), nullptr);
    EXPECT_TRUE(::IsProcessDPIAware());
    // The controls come from the side-by-side common controls 6, not the system's 5.
    const HMODULE controls = ::GetModuleHandleA("comctl32.dll");
    // The module is already loaded because the program uses its controls. The folder it came from
    // tells which version was bound, which is why its full path is checked.
    ASSERT_NE(controls, nullptr);
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(controls, path, MAX_PATH);
    EXPECT_NE(std::string(path).find("common-controls_6595b64144ccf1df_6."), std::string::npos)
        << path;
}

}  // namespace
