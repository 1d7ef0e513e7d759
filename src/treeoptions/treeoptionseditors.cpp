/*
 * Supplies the default window styles and sizes that CTreeOptionsCtrl asks for when it opens an
 * in-place editor; all are virtual, so a derived editor can change them.
 */
#include "treeoptions/treeoptionseditors.h"

IMPLEMENT_DYNAMIC_CREATE(CTreeOptionsCombo, framework::CComboBox)
IMPLEMENT_DYNAMIC_CREATE(CTreeOptionsEdit, framework::CEdit)

DWORD CTreeOptionsCombo::GetCreateStyle() const {
    return WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;
}

int CTreeOptionsCombo::GetEditorWidth() const {
    return 100;
}

int CTreeOptionsCombo::GetListHeight() const {
    return 100;
}

DWORD CTreeOptionsEdit::GetCreateStyle() const {
    return WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
}

int CTreeOptionsEdit::GetEditorWidth() const {
    return 100;
}
