// A host window with a real tree view bound to a CTreeOptionsCtrl, and the input a user
// produces on it (button presses at computed points, characters), for the window tests.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/wnd.h"
#include "treeoptions/treeoptions.h"

namespace tree_testing {

constexpr UINT kTreeId = 1000;
constexpr DWORD kTreeStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                             TVS_LINESATROOT | TVS_SHOWSELALWAYS;

inline void InitControls() {
    static const bool done = [] {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
        return ::InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)done;
}

// Dispatches whatever is queued for this thread.
inline void PumpMessages() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// The plain host window: a top-level window of our own class.
class CHostWnd : public framework::CWnd {
public:
    BOOL Create(const char* title, DWORD style = WS_OVERLAPPEDWINDOW) {
        const RECT rect = {40, 40, 440, 440};
        return CreateEx(0, OwnWindowClass(), title, style, rect, nullptr, 0);
    }
};

// Image and selected image of an item, both -1 when it cannot be read.
inline std::pair<int, int> ImagesOf(const framework::CTreeCtrl& tree, HTREEITEM item) {
    int image = -1, selected = -1;
    if (!tree.GetItemImage(item, image, selected)) {
        return {-1, -1};
    }
    return {image, selected};
}

// Every item of `items` holds `kinds` as image and as selected image.
inline ::testing::AssertionResult HaveKinds(const framework::CTreeCtrl& tree,
                                            const std::vector<HTREEITEM>& items,
                                            const std::vector<int>& kinds) {
    if (items.size() != kinds.size()) {
        return ::testing::AssertionFailure() << "count " << items.size() << " vs " << kinds.size();
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto [image, selected] = ImagesOf(tree, items[i]);
        if (image != kinds[i] || selected != kinds[i]) {
            return ::testing::AssertionFailure()
                   << "item " << i << ": image " << image << ", selected image " << selected
                   << ", expected " << kinds[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// Sits between a tree view and the object bound to it, so a test sees which messages the
// object passes on to the tree view's own handling.
class CPassedOn {
public:
    // Put under `tree` before the object binds it.
    explicit CPassedOn(HWND tree) : m_hWnd(tree) {
        s_original = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrA(tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
        s_messages.clear();
        s_textWrites = 0;
        s_onDestroy = nullptr;
    }
    // Messages of `message` that reached the tree view.
    static int Count(UINT message) {
        int n = 0;
        for (UINT m : s_messages) n += m == message;
        return n;
    }
    static void Clear() {
        s_messages.clear();
        s_textWrites = 0;
    }
    // Item texts set (TVM_SETITEM with TVIF_TEXT) since the last Clear.
    static int TextWrites() { return s_textWrites; }
    // Called with the tree window when its WM_DESTROY reaches the tree view.
    static inline void (*s_onDestroy)(HWND) = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
        s_messages.push_back(message);
        if (message == TVM_SETITEMA &&
            (reinterpret_cast<const TVITEMA*>(lParam)->mask & TVIF_TEXT) != 0) {
            ++s_textWrites;
        }
        if (message == WM_DESTROY && s_onDestroy != nullptr) {
            s_onDestroy(hWnd);
        }
        return ::CallWindowProcA(s_original, hWnd, message, wParam, lParam);
    }
    HWND m_hWnd;
    static inline WNDPROC s_original = nullptr;
    static inline std::vector<UINT> s_messages;
    static inline int s_textWrites = 0;
};

// A host window and a tree view bound to `Tree`, created and destroyed per test.
template <class Tree = CTreeOptionsCtrl>
class TreeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        InitControls();
        ASSERT_TRUE(m_host.Create("option tree test"));
        const RECT rect = {0, 0, 360, 360};
        ASSERT_TRUE(m_tree.CreateEx(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "", kTreeStyle, rect, &m_host,
                                    kTreeId));
    }
    void TearDown() override {
        m_tree.DestroyWindow();
        m_host.DestroyWindow();
        PumpMessages();
    }

    HTREEITEM Insert(const char* text, int kind, HTREEITEM parent = TVI_ROOT) {
        return m_tree.InsertItem(text, kind, kind, parent);
    }
    std::vector<HTREEITEM> InsertChildren(HTREEITEM parent, const std::vector<int>& kinds) {
        std::vector<HTREEITEM> items;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const std::string text = "item " + std::to_string(i);
            items.push_back(Insert(text.c_str(), kinds[i], parent));
        }
        m_tree.Expand(parent, TVE_EXPAND);
        return items;
    }

    // A left button press at `point` as the mouse gives it: the release is queued first,
    // because the tree view's own handling of the press waits for it.
    void PressAt(POINT point, UINT message = WM_LBUTTONDOWN) {
        const LPARAM lParam = MAKELPARAM(point.x, point.y);
        m_tree.PostMessage(WM_LBUTTONUP, 0, lParam);
        m_tree.SendMessage(message, MK_LBUTTON, lParam);
        PumpMessages();
    }
    // A point on `item`'s row whose hit test has `flag` (searched along the row's middle).
    POINT PointOn(HTREEITEM item, UINT flag) {
        RECT row = {};
        EXPECT_TRUE(m_tree.GetItemRect(item, &row, FALSE));
        const LONG y = (row.top + row.bottom) / 2;
        for (LONG x = row.left; x < row.right; ++x) {
            UINT flags = 0;
            if (m_tree.HitTest(POINT{x, y}, &flags) == item && (flags & flag) != 0) {
                return POINT{x, y};
            }
        }
        ADD_FAILURE() << "no point with hit flag " << flag;
        return POINT{-1, -1};
    }
    void ClickOn(HTREEITEM item, UINT flag = TVHT_ONITEMLABEL) { PressAt(PointOn(item, flag)); }
    // A character as the keyboard gives it (repeat count 1).
    void Type(char ch) { m_tree.SendMessage(WM_CHAR, static_cast<unsigned char>(ch), 1); }

    CHostWnd m_host;
    Tree m_tree;
};

}  // namespace tree_testing
