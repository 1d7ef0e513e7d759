// Thin control wrappers: each method is one message to the control.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "framework/wnd.h"

namespace framework {

class CTreeCtrl : public CWnd {
    DECLARE_RUNTIME_CLASS(CTreeCtrl)
    DECLARE_MESSAGE_MAP()
public:
    HTREEITEM InsertItem(const TVINSERTSTRUCTA& insert) {
        return reinterpret_cast<HTREEITEM>(
            SendMessage(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    }
    // TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE with one image for both.
    HTREEITEM InsertItem(const char* text, int image, int selectedImage,
                         HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    BOOL DeleteItem(HTREEITEM item) {
        return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
        return reinterpret_cast<HTREEITEM>(
            SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const {
        return GetNextItem(item, TVGN_NEXTVISIBLE);
    }
    BOOL SelectItem(HTREEITEM item) {
        return static_cast<BOOL>(
            SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
    }
    BOOL GetItem(TVITEMA* item) const {
        return static_cast<BOOL>(SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(TVITEMA* item) {
        return static_cast<BOOL>(SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(item)));
    }
    // Image and selected image (TVIF_IMAGE | TVIF_SELECTEDIMAGE).
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    // The whole text: 256 bytes, doubled while the text fills the buffer.
    std::string GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, const char* text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    HTREEITEM HitTest(POINT point, UINT* flags = nullptr) const;
    // The item's rectangle: its text only (textOnly) or its whole row.
    BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const;
    BOOL Expand(HTREEITEM item, UINT code) {
        return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
    }
    HIMAGELIST SetImageList(HIMAGELIST imageList, int which) {
        return reinterpret_cast<HIMAGELIST>(SendMessage(
            TVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(imageList)));
    }
    HIMAGELIST GetImageList(int which) const {
        return reinterpret_cast<HIMAGELIST>(
            SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(which), 0));
    }

protected:
    // Called when the tree view window is being destroyed: detaches the image lists the
    // control set (normal and state), so the window never draws with a freed list.
    void OnDestroy();
};

class CComboBox : public CWnd {
    DECLARE_RUNTIME_CLASS(CComboBox)
public:
    // Creates the combo box window: class "COMBOBOX", no text, no extended style.
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateEx(0, "COMBOBOX", nullptr, style, rect, parent, id);
    }
    int AddString(const char* text) {
        return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    int SelectString(int startAfter, const char* text) {
        return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(startAfter),
                                            reinterpret_cast<LPARAM>(text)));
    }
};

class CEdit : public CWnd {
    DECLARE_RUNTIME_CLASS(CEdit)
public:
    void SetSel(int start, int end) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
    void ScrollCaret() { SendMessage(EM_SCROLLCARET); }
};

}  // namespace framework
