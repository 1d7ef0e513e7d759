// The option tree's in-place editors on the real tree view, combo box and edit box: the
// value moving between item text and editor, where the editor sits, and when it opens
// and closes.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "treehost.h"
#include "treeoptions/treeoptionseditors.h"

using namespace tree_testing;

namespace {

// A combo box editor that fills its list once its window exists.
class CLevelCombo : public CTreeOptionsCombo {
    DECLARE_RUNTIME_CLASS(CLevelCombo)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override {
        if (!CTreeOptionsCombo::Create(style, rect, parent, id)) {
            return FALSE;
        }
        for (const char* entry : {"low", "medium", "high"}) {
            AddString(entry);
        }
        return TRUE;
    }
};
IMPLEMENT_DYNAMIC_CREATE(CLevelCombo, CTreeOptionsCombo)

// A combo box editor whose window cannot be made.
class CNoWindowCombo : public CTreeOptionsCombo {
    DECLARE_RUNTIME_CLASS(CNoWindowCombo)
public:
    BOOL Create(DWORD, const RECT&, CWnd*, UINT) override { return FALSE; }
};
IMPLEMENT_DYNAMIC_CREATE(CNoWindowCombo, CTreeOptionsCombo)

// An editor class whose record offers no dynamic creation.
class CNotCreatableEdit : public CTreeOptionsEdit {
    DECLARE_RUNTIME_CLASS(CNotCreatableEdit)
};
IMPLEMENT_RUNTIME_CLASS(CNotCreatableEdit, CTreeOptionsEdit)

// An editor class nobody registered.
class CUnregisteredEdit : public CTreeOptionsEdit {
    DECLARE_RUNTIME_CLASS(CUnregisteredEdit)
};
IMPLEMENT_DYNAMIC_CREATE(CUnregisteredEdit, CTreeOptionsEdit)

// Records how the windows of this thread are created (class ComboBox or Edit).
class CreatedWindows {
public:
    CreatedWindows() {
        s_created.clear();
        m_hook = ::SetWindowsHookExA(WH_CBT, &Hook, nullptr, ::GetCurrentThreadId());
    }
    ~CreatedWindows() { ::UnhookWindowsHookEx(m_hook); }
    CreatedWindows(const CreatedWindows&) = delete;
    CreatedWindows& operator=(const CreatedWindows&) = delete;
    static inline std::vector<CREATESTRUCTA> s_created;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            const CREATESTRUCTA* cs = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
            char name[64] = {};
            ::GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof(name));
            if (lstrcmpiA(name, "ComboBox") == 0 || lstrcmpiA(name, "Edit") == 0) {
                s_created.push_back(*cs);
            }
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    HHOOK m_hook;
};

DWORD_PTR DataOf(const framework::CRuntimeClass* pClass) {
    return reinterpret_cast<DWORD_PTR>(pClass);
}

// A host that counts the tree notifications its own map sees.
class CCountingHost : public CHostWnd {
    DECLARE_MESSAGE_MAP()
public:
    int m_nSelChanged = 0, m_nClicks = 0, m_nSelChanging = 0, m_nEditorCommands = 0;
    int m_nDeleted = 0;
    BOOL m_bRefuseSelection = FALSE;

protected:
    // Called on the tree's TVN_DELETEITEM.
    void OnDeleteItem(NMHDR*, LRESULT*) { ++m_nDeleted; }
    // Called on WM_COMMAND from an editor (control id 100), should one reach the host.
    void OnEditorCommand() { ++m_nEditorCommands; }
    // Called on the tree's TVN_SELCHANGED, when the tree leaves it to its parent.
    void OnSelChanged(NMHDR*, LRESULT*) { ++m_nSelChanged; }
    // Called on the tree's NM_CLICK, when the tree leaves it to its parent.
    void OnClick(NMHDR*, LRESULT*) { ++m_nClicks; }
    // Called on the tree's TVN_SELCHANGING.
    void OnSelChanging(NMHDR*, LRESULT* result) {
        ++m_nSelChanging;
        *result = m_bRefuseSelection;
    }
};

// clang-format off
BEGIN_MESSAGE_MAP(CCountingHost, CHostWnd)
    ON_NOTIFY(TVN_SELCHANGEDA, kTreeId, &CCountingHost::OnSelChanged)
    ON_NOTIFY(NM_CLICK, kTreeId, &CCountingHost::OnClick)
    ON_NOTIFY(TVN_SELCHANGINGA, kTreeId, &CCountingHost::OnSelChanging)
    ON_NOTIFY(TVN_DELETEITEMA, kTreeId, &CCountingHost::OnDeleteItem)
    ON_COMMAND_CODE(EN_CHANGE, TREE_OPTIONS_EDITOR_ID, &CCountingHost::OnEditorCommand)
    ON_COMMAND_CODE(EN_UPDATE, TREE_OPTIONS_EDITOR_ID, &CCountingHost::OnEditorCommand)
    ON_COMMAND_CODE(CBN_SELCHANGE, TREE_OPTIONS_EDITOR_ID, &CCountingHost::OnEditorCommand)
END_MESSAGE_MAP()
// clang-format on

class Editors : public ::testing::Test {
protected:
    void SetUp() override {
        InitControls();
        CTreeOptionsCtrl::RegisterEditorClass(RUNTIME_CLASS(CLevelCombo));
        CTreeOptionsCtrl::RegisterEditorClass(RUNTIME_CLASS(CNoWindowCombo));
        CTreeOptionsCtrl::RegisterEditorClass(RUNTIME_CLASS(CNotCreatableEdit));
        ASSERT_TRUE(m_host.Create("editors", WS_POPUP));
        // A tree view whose own procedure shows what the control passes on to it.
        const HWND raw =
            ::CreateWindowExA(0, WC_TREEVIEWA, "", kTreeStyle, 0, 0, 360, 300, m_host.m_hWnd,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTreeId)),
                              ::GetModuleHandleA(nullptr), nullptr);
        m_passedOn = std::make_unique<CPassedOn>(raw);
        ASSERT_TRUE(m_tree.SubclassDlgItem(kTreeId, &m_host));
        m_font = ::CreateFontA(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                               0, 0, "Tahoma");
        m_tree.SetFont(m_font, TRUE);
        m_other = Insert("Other", 0);
    }
    void TearDown() override {
        m_tree.DestroyWindow();
        m_host.DestroyWindow();
        PumpMessages();
        ::DeleteObject(m_font);
    }

    HTREEITEM Insert(const char* text, DWORD_PTR data, HTREEITEM parent = TVI_ROOT) {
        const HTREEITEM item = m_tree.InsertItem(text, TOI_EDIT, TOI_EDIT, parent);
        m_tree.SetItemData(item, data);
        return item;
    }
    // The open editor window (control id 100 under the tree), or null.
    HWND EditorWindow() const { return ::GetDlgItem(m_tree.m_hWnd, TREE_OPTIONS_EDITOR_ID); }
    int EditorWindowCount() const {
        int n = 0;
        for (HWND w = ::GetWindow(m_tree.m_hWnd, GW_CHILD); w != nullptr;
             w = ::GetWindow(w, GW_HWNDNEXT)) {
            n += ::GetDlgCtrlID(w) == static_cast<int>(TREE_OPTIONS_EDITOR_ID);
        }
        return n;
    }
    std::string Text(HTREEITEM item) const { return m_tree.GetItemText(item); }
    static std::string WindowText(HWND w) {
        char buffer[512] = {};
        ::GetWindowTextA(w, buffer, sizeof(buffer));
        return buffer;
    }
    static std::string ClassOf(HWND w) {
        char buffer[64] = {};
        ::GetClassNameA(w, buffer, sizeof(buffer));
        return buffer;
    }
    // The window's rectangle in the tree's client coordinates.
    RECT RectInTree(HWND w) const {
        RECT r = {};
        ::GetWindowRect(w, &r);
        ::MapWindowPoints(nullptr, m_tree.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // A real click on the item's label: the cursor goes there, so the click notification
    // finds the item where the mouse is.
    void ClickLabel(HTREEITEM item) {
        RECT label = {};
        ASSERT_TRUE(m_tree.GetItemRect(item, &label, TRUE));
        POINT point = {label.left + 3, (label.top + label.bottom) / 2};
        POINT screen = point;
        ::ClientToScreen(m_tree.m_hWnd, &screen);
        ::SetCursorPos(screen.x, screen.y);
        const LPARAM lParam = MAKELPARAM(point.x, point.y);
        m_tree.PostMessage(WM_LBUTTONUP, 0, lParam);
        m_tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lParam);
        PumpMessages();
    }
    // Opens the item's editor by selecting it, and checks one is open.
    HWND Open(HTREEITEM item) {
        m_tree.SelectItem(item);
        const HWND editor = EditorWindow();
        EXPECT_NE(editor, nullptr) << "no editor for " << Text(item);
        EXPECT_EQ(m_tree.GetEditItem(), editor ? item : nullptr);
        return editor;
    }
    void ExpectNoEditor() {
        EXPECT_EQ(EditorWindow(), nullptr);
        EXPECT_EQ(m_tree.GetActiveCombo(), nullptr);
        EXPECT_EQ(m_tree.GetActiveEdit(), nullptr);
        EXPECT_EQ(m_tree.GetEditItem(), nullptr);
    }

    CCountingHost m_host;
    std::unique_ptr<CPassedOn> m_passedOn;
    CTreeOptionsCtrl m_tree;
    HFONT m_font = nullptr;
    HTREEITEM m_other = nullptr;
};

}  // namespace

TEST_F(Editors, EditBoxTakesTheValueRightOfTheLabelAndGivesItBackWhenTheSelectionMoves) {
    const HTREEITEM speed = Insert("Speed: 200", DataOf(RUNTIME_CLASS(CTreeOptionsEdit)));
    const HWND focus = ::GetFocus();
    CreatedWindows created;
    const HWND editor = Open(speed);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Text(speed), "Speed: ");
    EXPECT_EQ(WindowText(editor), "200");
    EXPECT_EQ(ClassOf(editor), "Edit");
    EXPECT_EQ(::GetParent(editor), m_tree.m_hWnd);
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongA(editor, GWL_STYLE)) & 0x50000080u, 0x50000080u);
    EXPECT_TRUE(::GetWindowLongA(editor, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageA(editor, WM_GETFONT, 0, 0)), m_font);
    EXPECT_NE(::GetFocus(), editor);
    EXPECT_EQ(::GetFocus(), focus);
    ASSERT_NE(m_tree.GetActiveEdit(), nullptr);
    EXPECT_EQ(m_tree.GetActiveEdit()->m_hWnd, editor);
    EXPECT_EQ(m_tree.GetActiveEdit()->m_pOwnerTree, &m_tree);
    EXPECT_EQ(m_tree.GetActiveEdit()->GetRuntimeClass(), RUNTIME_CLASS(CTreeOptionsEdit));

    RECT label = {};
    ASSERT_TRUE(m_tree.GetItemRect(speed, &label, TRUE));
    const RECT r = RectInTree(editor);
    EXPECT_EQ(r.left, label.right + 2);
    EXPECT_EQ(r.top, label.top);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, label.bottom - label.top + 5);
    ASSERT_EQ(CreatedWindows::s_created.size(), 1u);
    const CREATESTRUCTA& cs = CreatedWindows::s_created[0];
    EXPECT_EQ(cs.style, 0x50000080);
    EXPECT_EQ(cs.dwExStyle, static_cast<DWORD>(WS_EX_CLIENTEDGE));
    EXPECT_EQ(cs.hMenu, reinterpret_cast<HMENU>(100));
    EXPECT_EQ(cs.hwndParent, m_tree.m_hWnd);

    ::SetWindowTextA(editor, "250");
    m_tree.SelectItem(m_other);
    EXPECT_EQ(Text(speed), "Speed: 250");
    EXPECT_FALSE(::IsWindow(editor));
    ExpectNoEditor();
}

TEST_F(Editors, ComboBoxSelectsTheValueInTheListItsClassFilled) {
    const HTREEITEM gain = Insert("Gain: medium", DataOf(RUNTIME_CLASS(CLevelCombo)));
    CreatedWindows created;
    const HWND editor = Open(gain);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Text(gain), "Gain: ");
    EXPECT_EQ(ClassOf(editor), "ComboBox");
    // The combo box hands WS_VSCROLL on to its list: the style it was created with counts.
    ASSERT_EQ(CreatedWindows::s_created.size(), 1u);
    const CREATESTRUCTA& cs = CreatedWindows::s_created[0];
    EXPECT_EQ(cs.style, 0x50200003);
    EXPECT_EQ(cs.dwExStyle, 0u);
    EXPECT_EQ(cs.hwndParent, m_tree.m_hWnd);
    EXPECT_EQ(cs.hMenu, reinterpret_cast<HMENU>(100));
    EXPECT_EQ(::GetWindowLongA(editor, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    EXPECT_EQ(::SendMessageA(editor, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(WindowText(editor), "medium");
    EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageA(editor, WM_GETFONT, 0, 0)), m_font);
    ASSERT_NE(m_tree.GetActiveCombo(), nullptr);
    EXPECT_EQ(m_tree.GetActiveCombo()->GetRuntimeClass(), RUNTIME_CLASS(CLevelCombo));
    EXPECT_EQ(m_tree.GetActiveCombo()->m_pOwnerTree, &m_tree);

    RECT label = {};
    ASSERT_TRUE(m_tree.GetItemRect(gain, &label, TRUE));
    const RECT r = RectInTree(editor);
    EXPECT_EQ(r.left, label.right + 2);
    EXPECT_EQ(r.top, label.top);
    EXPECT_EQ(r.right - r.left, 100);
    // The creation rectangle: 100 by 100, the dropped-down list included.
    EXPECT_EQ(cs.x, label.right + 2);
    EXPECT_EQ(cs.y, label.top);
    EXPECT_EQ(cs.cx, 100);
    EXPECT_EQ(cs.cy, 100);

    ::SendMessageA(editor, CB_SETCURSEL, 2, 0);
    m_tree.SelectItem(m_other);
    EXPECT_EQ(Text(gain), "Gain: high");
    ExpectNoEditor();
}

TEST_F(Editors, TheFirstSeparatorEndsTheLabel) {
    struct Case {
        const char* text;
        const char* shown;  // the item's text while the editor is open
        const char* value;  // in the editor
        const char* typed;  // put into the editor
        const char* after;  // the item's text once the selection moved on
    };
    const Case cases[] = {
        {"Gain: low: 3", "Gain: ", "low: 3", "low: 3", "Gain: low: 3"},
        {"Mode", "Mode: ", "", "fast", "Mode: fast"},
        {"Level: ", "Level: ", "", "", "Level: "},
        {": lead", ": ", "lead", "x", ": x"},
        {"Colon:no blank", "Colon:no blank: ", "", "v", "Colon:no blank: v"},
    };
    for (const Case& c : cases) {
        const HTREEITEM item = Insert(c.text, DataOf(RUNTIME_CLASS(CTreeOptionsEdit)));
        const HWND editor = Open(item);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(Text(item), c.shown) << c.text;
        EXPECT_EQ(WindowText(editor), c.value) << c.text;
        ::SetWindowTextA(editor, c.typed);
        m_tree.SelectItem(m_other);
        EXPECT_EQ(Text(item), c.after) << c.text;
        m_tree.DeleteItem(item);
    }
}

TEST_F(Editors, ATextEndingWithTheSeparatorIsNotRewrittenOnOpening) {
    const HTREEITEM level = Insert("Level: ", DataOf(RUNTIME_CLASS(CTreeOptionsEdit)));
    const HTREEITEM mode = Insert("Mode", DataOf(RUNTIME_CLASS(CTreeOptionsEdit)));
    CPassedOn::Clear();
    m_tree.SelectItem(level);
    EXPECT_NE(EditorWindow(), nullptr);
    EXPECT_EQ(CPassedOn::TextWrites(), 0);
    m_tree.SelectItem(mode);  // commits "Level: " (one write), then "Mode" becomes "Mode: "
    EXPECT_EQ(CPassedOn::TextWrites(), 2);
    EXPECT_EQ(Text(mode), "Mode: ");
}

TEST_F(Editors, AComboValueThatMatchesNoEntryIsLostAtTheCommit) {
    struct Case {
        const char* text;
        const framework::CRuntimeClass* cls;
        const char* after;
    };
    const Case cases[] = {
        {"Gain: extreme", RUNTIME_CLASS(CLevelCombo), "Gain: "},
        {"Gain: low", RUNTIME_CLASS(CTreeOptionsCombo), "Gain: "},  // its list is empty
        {"Gain: hi", RUNTIME_CLASS(CLevelCombo), "Gain: high"},     // the list's own prefix match
    };
    for (const Case& c : cases) {
        const HTREEITEM item = Insert(c.text, DataOf(c.cls));
        const HWND editor = Open(item);
        ASSERT_NE(editor, nullptr);
        m_tree.SelectItem(m_other);
        EXPECT_EQ(Text(item), c.after) << c.text;
        m_tree.DeleteItem(item);
    }
}

TEST_F(Editors, AScrollMessageCommitsAndClosesAndAClickOpensAgain) {
    for (UINT message : {WM_VSCROLL, WM_HSCROLL}) {
        const HTREEITEM speed = Insert("Speed: 200", DataOf(RUNTIME_CLASS(CTreeOptionsEdit)));
        const HWND editor = Open(speed);
        ASSERT_NE(editor, nullptr);
        ::SetWindowTextA(editor, "300");
        m_tree.SendMessage(message, SB_LINEDOWN, 0);
        EXPECT_EQ(Text(speed), "Speed: 300");
        ExpectNoEditor();
        m_tree.SendMessage(message, SB_LINEDOWN, 0);  // no editor: only the tree scrolls
        EXPECT_EQ(Text(speed), "Speed: 300");

        ClickLabel(speed);  // already selected: only the click opens it
        const HWND again = EditorWindow();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(WindowText(again), "300");
        EXPECT_EQ(Text(speed), "Speed: ");
        m_tree.SelectItem(m_other);
        m_tree.DeleteItem(speed);
    }
}

TEST_F(Editors, ClickingTheEditedItemAgainOpensNothingMore) {
    const HTREEITEM speed = Insert("Speed: 200", DataOf(RUNTIME_CLASS(CTreeOptionsEdit)));
    ClickLabel(speed);
    const HWND editor = EditorWindow();
    ASSERT_NE(editor, nullptr);
    ::SetWindowTextA(editor, "210");
    ClickLabel(speed);
    ClickLabel(speed);
    EXPECT_EQ(EditorWindowCount(), 1);
    EXPECT_EQ(EditorWindow(), editor);
    EXPECT_EQ(WindowText(editor), "210");
    EXPECT_EQ(Text(speed), "Speed: ");
}

TEST_F(Editors, MovingFromOneEditedItemToAnotherKeepsOneEditorOpen) {
    const HTREEITEM speed = Insert("Speed: 200", DataOf(RUNTIME_CLASS(CTreeOptionsEdit)));
    const HTREEITEM gain = Insert("Gain: low", DataOf(RUNTIME_CLASS(CLevelCombo)));
    ASSERT_NE(Open(speed), nullptr);
    ClickLabel(gain);
    EXPECT_EQ(EditorWindowCount(), 1);
    EXPECT_EQ(m_tree.GetEditItem(), gain);
    EXPECT_NE(m_tree.GetActiveCombo(), nullptr);
    EXPECT_EQ(m_tree.GetActiveEdit(), nullptr);
    EXPECT_EQ(Text(speed), "Speed: 200");
    EXPECT_EQ(Text(gain), "Gain: ");
    EXPECT_EQ(WindowText(EditorWindow()), "low");
}

TEST_F(Editors, TheTreeConsumesItsSelectionAndClickNotifications) {
    const HTREEITEM speed = Insert("Speed: 200", DataOf(RUNTIME_CLASS(CTreeOptionsEdit)));
    ClickLabel(speed);
    m_tree.SelectItem(m_other);
    EXPECT_EQ(m_host.m_nSelChanged, 0);
    EXPECT_EQ(m_host.m_nClicks, 0);
    EXPECT_GE(m_host.m_nSelChanging, 2);  // what the tree does not handle reaches the parent
}

TEST_F(Editors, ClosingTheWindowWithAnEditorOpenWritesNothingBack) {
    const HTREEITEM speed = Insert("Speed: 200", DataOf(RUNTIME_CLASS(CTreeOptionsEdit)));
    const HWND editor = Open(speed);
    ASSERT_NE(editor, nullptr);
    ::SetWindowTextA(editor, "999");
    static HTREEITEM s_item;
    static std::string s_textAtDestroy;
    static HWND s_editorAtDestroy;
    s_item = speed;
    s_textAtDestroy.clear();
    s_editorAtDestroy = editor;
    // The tree view's own destroy handling: the item still has its text, the editor is gone.
    CPassedOn::s_onDestroy = [](HWND tree) {
        char buffer[64] = {};
        TVITEMA item = {};
        item.mask = TVIF_TEXT;
        item.hItem = s_item;
        item.pszText = buffer;
        item.cchTextMax = sizeof(buffer);
        ::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        s_textAtDestroy = buffer;
        if (::IsWindow(s_editorAtDestroy)) {
            s_editorAtDestroy = nullptr;  // still there: fails below
        }
    };
    CPassedOn::Clear();
    m_host.DestroyWindow();
    EXPECT_EQ(CPassedOn::TextWrites(), 0);
    EXPECT_EQ(s_textAtDestroy, "Speed: ");
    EXPECT_NE(s_editorAtDestroy, nullptr) << "the editor outlived the tree's destroy handling";
    EXPECT_FALSE(::IsWindow(editor));
    ExpectNoEditor();
    CPassedOn::s_onDestroy = nullptr;
}

TEST_F(Editors, ItemsWithDataZeroNeverGetAnEditor) {
    const HTREEITEM plain = Insert("Speed: 200", 0);
    ClickLabel(plain);
    m_tree.SelectItem(m_other);
    m_tree.SelectItem(plain);
    ExpectNoEditor();
    EXPECT_EQ(Text(plain), "Speed: 200");
}

TEST_F(Editors, DataThatNamesNoUsableEditorClassOpensNothingAndKeepsTheText) {
    static const int notARecord = 0;
    const DWORD_PTR cases[] = {
        DataOf(RUNTIME_CLASS(CUnregisteredEdit)),  // a record nobody registered
        DataOf(RUNTIME_CLASS(CNotCreatableEdit)),  // registered, no dynamic creation
        DataOf(RUNTIME_CLASS(CNoWindowCombo)),     // its window cannot be made
        DataOf(RUNTIME_CLASS(CTreeOptionsCtrl)),   // not an editor class
        reinterpret_cast<DWORD_PTR>(&notARecord),  // not a record at all
        0x1234,
    };
    for (DWORD_PTR data : cases) {
        const HTREEITEM item = Insert("Speed: 200", data);
        m_tree.SelectItem(item);
        ClickLabel(item);
        ExpectNoEditor();
        EXPECT_EQ(Text(item), "Speed: 200") << data;
        m_tree.SelectItem(m_other);
        m_tree.DeleteItem(item);
    }
    CTreeOptionsCtrl::RegisterEditorClass(RUNTIME_CLASS(CUnregisteredEdit));
    const HTREEITEM now = Insert("Speed: 200", DataOf(RUNTIME_CLASS(CUnregisteredEdit)));
    ASSERT_NE(Open(now), nullptr);  // registered, it opens
    EXPECT_EQ(m_tree.GetActiveEdit()->GetRuntimeClass(), RUNTIME_CLASS(CUnregisteredEdit));
}

// A label of GBK characters. Run once in the default code page and once with the active
// code page 936 (LC_ALL=zh_CN.UTF-8 under Wine); BRANTEL_EXPECT_ACP names the one the
// run must have.
TEST_F(Editors, GbkLabelBeforeTheSeparator) {
    if (const char* expected = std::getenv("BRANTEL_EXPECT_ACP")) {
        ASSERT_EQ(::GetACP(), static_cast<UINT>(std::atoi(expected)));
    }
    const std::string label = "\xCB\xD9\xB6\xC8";  // "speed" in GBK
    const HTREEITEM speed =
        Insert((label + ": 200").c_str(), DataOf(RUNTIME_CLASS(CTreeOptionsEdit)));
    const HWND editor = Open(speed);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Text(speed), label + ": ");
    EXPECT_EQ(WindowText(editor), "200");
    ::SetWindowTextA(editor, "\xB8\xDF");  // "high"
    m_tree.SelectItem(m_other);
    EXPECT_EQ(Text(speed), label + ": \xB8\xDF");

    // Double-byte characters on both sides; a trail byte of ':' or ' ' cannot occur
    // in GBK, so the tree view keeps such text as it is.
    const HTREEITEM both =
        Insert("\xC6\xB5\xC2\xCA: \xB8\xDF: \xB5\xCD", DataOf(RUNTIME_CLASS(CTreeOptionsEdit)));
    ASSERT_NE(Open(both), nullptr);
    EXPECT_EQ(Text(both), "\xC6\xB5\xC2\xCA: ");
    EXPECT_EQ(WindowText(EditorWindow()), "\xB8\xDF: \xB5\xCD");
}

TEST_F(Editors, TheEditorsOwnNotificationsStopAtTheTree) {
    const HTREEITEM speed = Insert("Speed: 200", DataOf(RUNTIME_CLASS(CTreeOptionsEdit)));
    const HTREEITEM gain = Insert("Gain: low", DataOf(RUNTIME_CLASS(CLevelCombo)));
    const HWND edit = Open(speed);
    ASSERT_NE(edit, nullptr);
    ::SetWindowTextA(edit, "201");  // EN_UPDATE, EN_CHANGE to the tree
    const HWND combo = Open(gain);
    ASSERT_NE(combo, nullptr);
    ::SendMessageA(combo, WM_KEYDOWN, VK_DOWN, 0);  // CBN_SELCHANGE to the tree
    EXPECT_EQ(::SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(m_host.m_nEditorCommands, 0);
    EXPECT_EQ(Text(speed), "Speed: 201");
}

TEST_F(Editors, ASelectionOfNoItemCommitsAndOpensNothing) {
    const HTREEITEM speed = Insert("Speed: 200", DataOf(RUNTIME_CLASS(CTreeOptionsEdit)));
    const HWND editor = Open(speed);
    ASSERT_NE(editor, nullptr);
    ::SetWindowTextA(editor, "220");
    m_tree.SelectItem(nullptr);
    EXPECT_EQ(m_tree.GetSelectedItem(), nullptr);
    EXPECT_EQ(Text(speed), "Speed: 220");
    ExpectNoEditor();
}

TEST_F(Editors, DeletingTheEditedItemClosesItsEditorAndTheParentStillHearsOfIt) {
    const HTREEITEM speed = Insert("Speed: 200", DataOf(RUNTIME_CLASS(CTreeOptionsEdit)));
    const HTREEITEM mode = Insert("Mode: slow", DataOf(RUNTIME_CLASS(CTreeOptionsEdit)));
    m_tree.SelectItem(m_other);
    // The parent refuses the selection, so the click's editor stays over an item that is
    // not selected, and deleting it moves no selection.
    m_host.m_bRefuseSelection = TRUE;
    ClickLabel(speed);
    const HWND editor = EditorWindow();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(m_tree.GetSelectedItem(), m_other);
    m_tree.DeleteItem(speed);
    EXPECT_FALSE(::IsWindow(editor));
    EXPECT_EQ(m_host.m_nDeleted, 1);
    ExpectNoEditor();
    m_host.m_bRefuseSelection = FALSE;
    m_tree.SelectItem(mode);
    EXPECT_EQ(m_tree.GetEditItem(), mode);
}
