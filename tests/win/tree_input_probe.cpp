// A visible option tree with every item kind, for input from a real mouse and keyboard
// (X events through the display). Prints the screen point of every item's label and
// "ready"; once the file named by its argument exists, prints every item's image and
// selected image and text, and ends. When an in-place editor opens, it prints the
// screen point of its middle.
//
// Output lines:  point NAME X Y  |  ready  |  editor X Y  |  image NAME IMAGE SELECTED
//                |  text NAME TEXT
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/wnd.h"
#include "treeoptions/treeoptions.h"

namespace {

class CHostWnd : public framework::CWnd {};

struct Item {
    const char* name;
    int kind;
    int parent;  // index of the parent in the table, -1 for a root item
    const framework::CRuntimeClass* editor = nullptr;
};

const Item kItems[] = {
    {"checks", TOI_WINDOW, -1},
    {"check", TOI_CHECK_OFF, 0},
    {"checked", TOI_CHECK_ON, 0},
    {"check-disabled", TOI_CHECK_OFF_DISABLED, 0},
    {"checked-disabled", TOI_CHECK_ON_DISABLED, 0},
    {"radios", TOI_MAGNIFIER, -1},
    {"one", TOI_RADIO_ON, 5},
    {"two", TOI_RADIO_OFF, 5},
    {"three", TOI_RADIO_OFF, 5},
    {"radio-disabled", TOI_RADIO_OFF_DISABLED, 5},
    {"radio-checked-disabled", TOI_RADIO_ON_DISABLED, 5},
    {"pictures", TOI_WINDOW, -1},
    {"edit", TOI_EDIT, 11},
    {"combo", TOI_COMBO, 11},
    {"speed: 200", TOI_EDIT, 11, RUNTIME_CLASS(CTreeOptionsEdit)},
};

bool FileExists(const std::string& path) {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tree_input_probe DONE-FILE\n");
        return 2;
    }
    const std::string doneFile = argv[1];
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);

    CHostWnd host;
    const RECT hostRect = {100, 100, 420, 420};
    if (!host.CreateEx(0, framework::CWnd::OwnWindowClass(), "option tree input",
                       WS_POPUP | WS_VISIBLE | WS_BORDER, hostRect, nullptr, 0)) {
        return 1;
    }
    CTreeOptionsCtrl tree;
    const RECT treeRect = {0, 0, 318, 318};
    if (!tree.CreateEx(0, WC_TREEVIEWA, "",
                       WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                           TVS_SHOWSELALWAYS,
                       treeRect, &host, 1000)) {
        return 1;
    }
    std::vector<HTREEITEM> handles;
    for (const Item& item : kItems) {
        const HTREEITEM parent =
            item.parent < 0 ? TVI_ROOT : handles[static_cast<std::size_t>(item.parent)];
        handles.push_back(tree.InsertItem(item.name, item.kind, item.kind, parent));
        tree.SetItemData(handles.back(), reinterpret_cast<DWORD_PTR>(item.editor));
    }
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (kItems[i].parent < 0) {
            tree.Expand(handles[i], TVE_EXPAND);
        }
    }
    ::SetForegroundWindow(host.m_hWnd);
    ::SetFocus(tree.m_hWnd);
    ::UpdateWindow(host.m_hWnd);

    for (std::size_t i = 0; i < handles.size(); ++i) {
        RECT label = {};
        tree.GetItemRect(handles[i], &label, TRUE);
        POINT centre = {(label.left + label.right) / 2, (label.top + label.bottom) / 2};
        ::ClientToScreen(tree.m_hWnd, &centre);
        const std::string name(kItems[i].name, std::strcspn(kItems[i].name, ":"));
        std::printf("point %s %ld %ld\n", name.c_str(), centre.x, centre.y);
    }
    std::printf("ready\n");
    std::fflush(stdout);

    ::SetTimer(host.m_hWnd, 1, 50, nullptr);
    const DWORD start = ::GetTickCount();
    MSG msg;
    HWND shownEditor = nullptr;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
        const HWND editor = ::GetDlgItem(tree.m_hWnd, TREE_OPTIONS_EDITOR_ID);
        if (editor != nullptr && editor != shownEditor) {
            shownEditor = editor;
            RECT r = {};
            ::GetWindowRect(editor, &r);
            std::printf("editor %ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
            std::fflush(stdout);
        }
        if (msg.message == WM_TIMER && (FileExists(doneFile) || ::GetTickCount() - start > 60000)) {
            break;
        }
    }
    for (std::size_t i = 0; i < handles.size(); ++i) {
        int image = -1, selected = -1;
        tree.GetItemImage(handles[i], image, selected);
        const std::string name(kItems[i].name, std::strcspn(kItems[i].name, ":"));
        std::printf("image %s %d %d\n", name.c_str(), image, selected);
        std::printf("text %s %s\n", name.c_str(), tree.GetItemText(handles[i]).c_str());
    }
    std::fflush(stdout);
    tree.DestroyWindow();
    host.DestroyWindow();
    return 0;
}
