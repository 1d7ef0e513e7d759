#include "treeoptions/treeoptions.h"

IMPLEMENT_RUNTIME_CLASS(CTreeOptionsCtrl, framework::CTreeCtrl)

BEGIN_MESSAGE_MAP(CTreeOptionsCtrl, framework::CTreeCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_CHAR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// What a group update makes of a sibling that is not the one being checked.
int UncheckedKind(int image) {
    return image == TOI_RADIO_OFF || image == TOI_RADIO_ON ? TOI_RADIO_OFF : TOI_RADIO_OFF_DISABLED;
}

}  // namespace

CTreeOptionsCtrl::CTreeOptionsCtrl() = default;

CTreeOptionsCtrl::~CTreeOptionsCtrl() {
    // The window goes here, while the object is still a CTreeOptionsCtrl: its own
    // WM_DESTROY handling runs and detaches the image list before m_imageList is
    // destroyed. The base destructor would only see a plain window.
    if (m_hWnd != nullptr) {
        ::DestroyWindow(m_hWnd);
    }
}

void CTreeOptionsCtrl::PreSubclassWindow() {
    m_imageList.Create(m_nImageBitmapID, 16, 1, RGB(255, 0, 255));
    SetImageList(m_imageList.GetSafeHandle(), TVSIL_NORMAL);
}

int CTreeOptionsCtrl::ItemImage(HTREEITEM hItem) const {
    int image = -1, selected = -1;
    return hItem != nullptr && GetItemImage(hItem, image, selected) ? image : -1;
}

bool CTreeOptionsCtrl::ToggleItem(HTREEITEM hItem, int image) {
    switch (image) {
        case TOI_CHECK_OFF:
            SetItemKind(hItem, TOI_CHECK_ON);
            return true;
        case TOI_CHECK_ON:
            SetItemKind(hItem, TOI_CHECK_OFF);
            return true;
        case TOI_RADIO_OFF:
            CheckRadioItem(hItem);
            return true;
        default:
            return false;
    }
}

void CTreeOptionsCtrl::OnLButtonDown(UINT, POINT point) {
    UINT flags = 0;
    const HTREEITEM hItem = HitTest(point, &flags);
    if (hItem != nullptr && (flags & TOGGLE_HIT_MASK) != 0) {
        ToggleItem(hItem, ItemImage(hItem));
    }
    Default();
}

void CTreeOptionsCtrl::OnChar(UINT nChar, UINT, UINT) {
    if (nChar == ' ') {
        const HTREEITEM hItem = GetSelectedItem();
        const int image = ItemImage(hItem);
        if (ToggleItem(hItem, image) || image == TOI_RADIO_ON) {
            return;  // consumed
        }
    }
    Default();
}

void CTreeOptionsCtrl::OnDestroy() { CTreeCtrl::OnDestroy(); }

BOOL CTreeOptionsCtrl::CheckRadioItem(HTREEITEM hItem) {
    const HTREEITEM hParent = GetParentItem(hItem);
    SetRedraw(FALSE);
    for (HTREEITEM child = GetChildItem(hParent); child != nullptr; child = GetNextSiblingItem(child)) {
        SetItemKind(child, child == hItem ? TOI_RADIO_ON : UncheckedKind(ItemImage(child)));
    }
    SetRedraw(TRUE);
    return TRUE;
}

BOOL CTreeOptionsCtrl::CheckRadioAt(HTREEITEM hParent, int nPosition) {
    SetRedraw(FALSE);
    int position = 0;
    for (HTREEITEM child = GetChildItem(hParent); child != nullptr;
         child = GetNextSiblingItem(child), ++position) {
        SetItemKind(child, position == nPosition ? TOI_RADIO_ON : UncheckedKind(ItemImage(child)));
    }
    SetRedraw(TRUE);
    return TRUE;
}

BOOL CTreeOptionsCtrl::FindCheckedRadio(HTREEITEM hParent, int& nPosition, HTREEITEM& hCheckedItem) {
    nPosition = 0;
    hCheckedItem = nullptr;
    for (HTREEITEM child = GetChildItem(hParent); child != nullptr;
         child = GetNextSiblingItem(child), ++nPosition) {
        const int image = ItemImage(child);
        if (image == TOI_RADIO_ON || image == TOI_RADIO_ON_DISABLED) {
            hCheckedItem = child;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CTreeOptionsCtrl::IsRadioChecked(HTREEITEM hItem, BOOL& bChecked) {
    bChecked = FALSE;
    int image = -1, selected = -1;
    if (!GetItemImage(hItem, image, selected)) {
        return FALSE;
    }
    bChecked = image == TOI_RADIO_ON || image == TOI_RADIO_ON_DISABLED;
    return TRUE;
}
