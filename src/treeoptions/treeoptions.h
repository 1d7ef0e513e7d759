// CTreeOptionsCtrl: a tree view whose items are check boxes and radio buttons by their
// picture. An item's kind and state are its image index in the twelve-picture strip;
// image and selected image always hold the same index. A click or the space bar toggles
// a check box or moves the check inside a radio group (all children of one parent);
// disabled items and picture items never change.
#pragma once

#include "framework/controls.h"
#include "framework/imagelist.h"

// Image indices: the kind and state of an item.
enum : int {
    TOI_CHECK_OFF = 0,
    TOI_CHECK_ON = 1,
    TOI_RADIO_OFF = 2,
    TOI_RADIO_ON = 3,
    TOI_CHECK_OFF_DISABLED = 4,
    TOI_CHECK_ON_DISABLED = 5,
    TOI_RADIO_OFF_DISABLED = 6,
    TOI_RADIO_ON_DISABLED = 7,
    TOI_WINDOW = 8,
    TOI_MAGNIFIER = 9,
    TOI_EDIT = 10,
    TOI_COMBO = 11,
};

constexpr unsigned IDB_OPTION_IMAGES = 129;  // the 192x16 image strip bitmap

// Hit-test flags a click toggles on: icon, label, indentation, right of the label, state icon.
constexpr UINT TOGGLE_HIT_MASK = 0x6E;

class CTreeOptionsCombo;
class CTreeOptionsEdit;

class CTreeOptionsCtrl : public framework::CTreeCtrl {
    DECLARE_RUNTIME_CLASS(CTreeOptionsCtrl)
    DECLARE_MESSAGE_MAP()
public:
    CTreeOptionsCtrl();
    ~CTreeOptionsCtrl() override;

    // Makes hItem the checked radio (image 3) of its group: enabled radios (2, 3) of the
    // group become 2, every other sibling 6. Always TRUE.
    BOOL CheckRadioItem(HTREEITEM hItem);
    // The same for the child at 0-based position nPosition under hParent; a position
    // outside the children checks none. Always TRUE.
    BOOL CheckRadioAt(HTREEITEM hParent, int nPosition);
    // The first child of hParent with image 3 or 7: its position and handle, TRUE. FALSE
    // when no child is checked (the walk ends after the last child); nPosition is then
    // the number of children and hCheckedItem null.
    BOOL FindCheckedRadio(HTREEITEM hParent, int& nPosition, HTREEITEM& hCheckedItem);
    // bChecked: the item's image is 3 or 7. The result is whether the item could be read
    // (bChecked FALSE when not).
    BOOL IsRadioChecked(HTREEITEM hItem, BOOL& bChecked);

protected:
    // Builds the image list when the object is bound to its window.
    void PreSubclassWindow() override;

    // Called on a left button press: toggles the hit item, then the tree view's own handling.
    void OnLButtonDown(UINT nFlags, POINT point);
    // Called on a character: the space bar toggles the caret item.
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    // Called when the window is being destroyed.
    void OnDestroy();

    // The image of hItem, or -1 when it cannot be read.
    int ItemImage(HTREEITEM hItem) const;
    void SetItemKind(HTREEITEM hItem, int image) { SetItemImage(hItem, image, image); }
    // Toggles a check box or checks a radio; false when the item is of no such kind
    // (3, 4 to 11, unreadable) and so was left alone.
    bool ToggleItem(HTREEITEM hItem, int image);

    framework::CImageList m_imageList;
    unsigned m_nImageBitmapID = IDB_OPTION_IMAGES;
    CTreeOptionsCombo* m_pActiveCombo = nullptr;
    CTreeOptionsEdit* m_pActiveEdit = nullptr;
    HTREEITEM m_hEditItem = nullptr;
};
