/*
 * Packs the arguments of the longer tree-view calls into the structures the control's messages
 * take, and unpacks the answers. The mask names the fields that count, so setting one attribute of
 * an item leaves its others alone. Nothing is cached here: the control holds the items, and each
 * call asks it anew.
 */
#include "framework/controls.h"

#include <vector>

namespace framework {

IMPLEMENT_RUNTIME_CLASS(CTreeCtrl, CWnd)
IMPLEMENT_RUNTIME_CLASS(CComboBox, CWnd)
IMPLEMENT_RUNTIME_CLASS(CEdit, CWnd)

BEGIN_MESSAGE_MAP(CTreeCtrl, CWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

HTREEITEM CTreeCtrl::InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM after) {
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    // The cast only satisfies the structure's non-const field; inserting reads the text and does
    // not write to it.
    insert.item.pszText = const_cast<char*>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    return InsertItem(insert);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
    TVITEMA tv = {};
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    tv.hItem = item;
    const BOOL ok = GetItem(&tv);
    // When the query fails, the caller's two variables keep their old values.
    if (ok) {
        image = tv.iImage;
        selectedImage = tv.iSelectedImage;
    }
    return ok;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
    TVITEMA tv = {};
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    tv.hItem = item;
    tv.iImage = image;
    tv.iSelectedImage = selectedImage;
    return SetItem(&tv);
}

std::string CTreeCtrl::GetItemText(HTREEITEM item) const {
    std::vector<char> buffer(256);
    for (;;) {
        TVITEMA tv = {};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = buffer.data();
        tv.cchTextMax = static_cast<int>(buffer.size());
        buffer[0] = '\0';
        if (!GetItem(&tv)) {
            return std::string();
        }
        // Read through tv.pszText, since the control may point it at other storage instead of
        // filling the buffer.
        const std::string text(tv.pszText);
        // A text that leaves no spare byte may have been cut. With 256 bytes, 254 characters
        // return at once, but 255 cause another read with 512.
        if (text.size() + 1 < buffer.size()) {
            return text;
        }
        buffer.resize(buffer.size() * 2);
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const char* text) {
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = const_cast<char*>(text);
    return SetItem(&tv);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
    TVITEMA tv = {};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    // A result of 0 means either a failed query or stored data of 0.
    return GetItem(&tv) ? static_cast<DWORD_PTR>(tv.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    TVITEMA tv = {};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    tv.lParam = static_cast<LPARAM>(data);
    return SetItem(&tv);
}

// The point is in the tree's client coordinates.
HTREEITEM CTreeCtrl::HitTest(POINT point, UINT* flags) const {
    TVHITTESTINFO info = {};
    info.pt = point;
    const HTREEITEM item =
        reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    if (flags != nullptr) {
        *flags = info.flags;
    }
    return item;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const {
    // TVM_GETITEMRECT takes the item handle in the rectangle it fills.
    *reinterpret_cast<HTREEITEM*>(rect) = item;
    return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, static_cast<WPARAM>(textOnly),
                                         reinterpret_cast<LPARAM>(rect)));
}

// The lists are detached before Default() passes the message on; they are not destroyed here.
void CTreeCtrl::OnDestroy() {
    SetImageList(nullptr, TVSIL_NORMAL);
    SetImageList(nullptr, TVSIL_STATE);
    Default();
}

}  // namespace framework
