// CTreeOptionsCtrl: a tree view whose items are check boxes and radio buttons by their
// picture. An item's kind and state are its image index in the twelve-picture strip;
// image and selected image always hold the same index. A click or the space bar toggles
// a check box or moves the check inside a radio group (all children of one parent);
// disabled items and picture items never change. The selection and the mark of a radio
// group go together: a click anywhere on the row of an enabled radio checks it and makes
// it the caret item, and the selection moving onto an enabled radio (arrow keys, typing,
// an owner's SelectItem) checks it.
//
// An item whose data (lParam) is the address of an editor class's run-time class record
// gets an in-place editor right of its label when it is selected or clicked: its text
// is "label: value", and the value moves into the editor and back when the selection
// moves or the tree scrolls. At most one editor is open; the control owns it.
#pragma once

#include <memory>
#include <string>

#include "framework/controls.h"
#include "framework/imagelist.h"
#include "framework/runtimeclass.h"
#include "treeoptions/treeoptionseditors.h"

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

// The side in pixels of the tree's pictures at `dpi` dots per inch: 16 at 96 DPI, 20 at
// 120, 24 at 144 and 32 from 168 on (the strip's 16-pixel pictures, scaled).
int OptionImageSize(int dpi);

// Hit-test flags a click toggles on: icon, label, indentation, right of the label, state icon.
constexpr UINT TOGGLE_HIT_MASK = 0x6E;
// Hit-test flags a click opens an item's editor on: icon, label, state icon.
constexpr UINT EDITOR_HIT_MASK = 0x46;

// Control id of an open editor window (a child of the tree window).
constexpr UINT TREE_OPTIONS_EDITOR_ID = 100;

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

    // In-place editors.

    // Item data names an editor only when it is the record of a registered editor class:
    // CTreeOptionsCombo and CTreeOptionsEdit are registered from the start; a class
    // derived from one of them is registered by its owner before items carry it. Data
    // that is no registered record is never read as one, and opens nothing.
    static void RegisterEditorClass(const framework::CRuntimeClass* pClass);
    // The registered editor class `data` names, or null.
    static const framework::CRuntimeClass* EditorClassOf(DWORD_PTR data);

    // Splits the item's text at its first ": " (searched by whole characters of the
    // active code page): leaves the label and the separator as its text (appending ": "
    // when there is none; the text is set only when it changes) and returns what followed.
    std::string DetachItemValue(HTREEITEM hItem);
    // Appends `value` to the item's text, after appending ": " when the text has none.
    void AttachItemValue(HTREEITEM hItem, const std::string& value);
    // Opens the editor the item's data names right of its label, with the item's value;
    // nothing (and the text unchanged) when the data names no editor class or its object
    // or window cannot be made. The keyboard focus stays where it is.
    void OpenItemEditor(HTREEITEM hItem);
    // Writes the open editor's text behind m_hEditItem's label.
    void CommitItemEditor();
    // Destroys the editor windows and objects there are and forgets the edited item.
    void DestroyItemEditors();

    // The open editors, null when none (for the owner to inspect).
    CTreeOptionsCombo* GetActiveCombo() const { return m_pActiveCombo.get(); }
    CTreeOptionsEdit* GetActiveEdit() const { return m_pActiveEdit.get(); }
    HTREEITEM GetEditItem() const { return m_hEditItem; }

protected:
    // Builds the image list when the object is bound to its window, its pictures at the
    // size the screen's DPI asks for (OptionImageSize).
    void PreSubclassWindow() override;

    // Called on a left button press: toggles the hit item, then the tree view's own
    // handling; an enabled radio pressed anywhere on its row is then the caret item.
    void OnLButtonDown(UINT nFlags, POINT point);
    // Called on a character: the space bar toggles the caret item.
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    // Called when the window is being destroyed: closes an open editor without writing
    // its value back, then the tree view's own handling.
    void OnDestroy();
    // Called to paint: the tree view draws its rows into a bitmap, which is then copied
    // to the screen at once (double-buffered painting).
    void OnPaint();
    // Called to erase the background: left to OnPaint, which paints every pixel.
    LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);
    // Called when the selection has moved (reflected TVN_SELCHANGED): commits and closes
    // an open editor, checks the new item when it is an unchecked enabled radio, then
    // opens the new item's editor.
    void OnSelChanged(NMHDR* pHeader, LRESULT* pResult);
    // Called on a click (reflected NM_CLICK): opens the editor of the item clicked on its
    // icon, label or state icon, unless an editor is open.
    void OnClick(NMHDR* pHeader, LRESULT* pResult);
    // Called when an item is being deleted (reflected TVN_DELETEITEM): an editor open
    // over it is closed without writing back, so no handle of a deleted item is kept.
    // The parent sees the notification as well.
    bool OnDeleteItem(NMHDR* pHeader, LRESULT* pResult);
    // Called on WM_COMMAND from an open editor: taken and left alone, so the tree view
    // does not pass it on to its parent.
    LRESULT OnEditorCommand(WPARAM wParam, LPARAM lParam);
    // Called on a scroll message: commits and closes an open editor, then scrolls.
    void OnVScroll(UINT nSBCode, UINT nPos, HWND hScrollBar);
    void OnHScroll(UINT nSBCode, UINT nPos, HWND hScrollBar);

    // The image of hItem, or -1 when it cannot be read.
    int ItemImage(HTREEITEM hItem) const;
    void SetItemKind(HTREEITEM hItem, int image) { SetItemImage(hItem, image, image); }
    // Toggles a check box or checks a radio; false when the item is of no such kind
    // (3, 4 to 11, unreadable) and so was left alone.
    bool ToggleItem(HTREEITEM hItem, int image);

    framework::CImageList m_imageList;
    unsigned m_nImageBitmapID = IDB_OPTION_IMAGES;
    std::unique_ptr<CTreeOptionsCombo> m_pActiveCombo;
    std::unique_ptr<CTreeOptionsEdit> m_pActiveEdit;
    HTREEITEM m_hEditItem = nullptr;
};
