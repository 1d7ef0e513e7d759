// The in-place editors of the option tree: a drop-down list combo box and an edit box
// that CTreeOptionsCtrl opens right of an item's label when the item's data names their
// run-time class record. Both offer dynamic creation, so the control makes an object of
// exactly the named class; a derived class may replace the creation of its window (for
// the combo box, to fill its list once the window exists).
#pragma once

#include <windows.h>

#include "framework/controls.h"

class CTreeOptionsCtrl;

class CTreeOptionsCombo : public framework::CComboBox {
    DECLARE_RUNTIME_CLASS(CTreeOptionsCombo)
public:
    CTreeOptionsCombo() = default;

    // The control that opened this editor; null until the control sets it right after
    // creating the object.
    CTreeOptionsCtrl* m_pOwnerTree = nullptr;

    // WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST.
    virtual DWORD GetCreateStyle() const;
    // The width of the editor's rectangle in pixels: 100.
    virtual int GetEditorWidth() const;
    // The height of the creation rectangle in pixels, dropped-down list included: 100.
    virtual int GetListHeight() const;
};

class CTreeOptionsEdit : public framework::CEdit {
    DECLARE_RUNTIME_CLASS(CTreeOptionsEdit)
public:
    CTreeOptionsEdit() = default;

    // The control that opened this editor, as for the combo box.
    CTreeOptionsCtrl* m_pOwnerTree = nullptr;

    // WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL.
    virtual DWORD GetCreateStyle() const;
    // The width of the editor's rectangle in pixels: 100.
    virtual int GetEditorWidth() const;
};
