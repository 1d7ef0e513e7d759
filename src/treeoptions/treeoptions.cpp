#include "treeoptions/treeoptions.h"

#include <algorithm>
#include <vector>

#include "platform/codepage.h"

IMPLEMENT_RUNTIME_CLASS(CTreeOptionsCtrl, framework::CTreeCtrl)

// clang-format off
BEGIN_MESSAGE_MAP(CTreeOptionsCtrl, framework::CTreeCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_CHAR()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_MESSAGE(WM_ERASEBKGND, &CTreeOptionsCtrl::OnEraseBkgnd)
    ON_NOTIFY_REFLECT(TVN_SELCHANGEDA, &CTreeOptionsCtrl::OnSelChanged)
    ON_NOTIFY_REFLECT(TVN_SELCHANGEDW, &CTreeOptionsCtrl::OnSelChanged)
    ON_NOTIFY_REFLECT(NM_CLICK, &CTreeOptionsCtrl::OnClick)
    ON_NOTIFY_REFLECT_EX(TVN_DELETEITEMA, &CTreeOptionsCtrl::OnDeleteItem)
    ON_NOTIFY_REFLECT_EX(TVN_DELETEITEMW, &CTreeOptionsCtrl::OnDeleteItem)
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
    ON_COMMAND_ANY_CODE(TREE_OPTIONS_EDITOR_ID, &CTreeOptionsCtrl::OnEditorCommand)
END_MESSAGE_MAP()
// clang-format on

namespace {

constexpr char kSeparator[] = ": ";

std::vector<const framework::CRuntimeClass*>& EditorClasses() {
    static std::vector<const framework::CRuntimeClass*> classes = {RUNTIME_CLASS(CTreeOptionsCombo),
                                                                   RUNTIME_CLASS(CTreeOptionsEdit)};
    return classes;
}

// A new object of `pClass` as an editor of type T, or null when it cannot be made.
template <class T>
std::unique_ptr<T> CreateEditor(const framework::CRuntimeClass* pClass) {
    std::unique_ptr<framework::CObject> object(pClass->CreateObject());
    T* editor = dynamic_cast<T*>(object.get());
    if (editor == nullptr) {
        return nullptr;
    }
    object.release();
    return std::unique_ptr<T>(editor);
}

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

int OptionImageSize(int dpi) {
    return dpi < 108 ? 16 : dpi < 132 ? 20 : dpi < 168 ? 24 : 32;
}

void CTreeOptionsCtrl::PreSubclassWindow() {
    const HDC screen = ::GetDC(nullptr);
    const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) {
        ::ReleaseDC(nullptr, screen);
    }
    m_imageList.CreateScaled(m_nImageBitmapID, 16, OptionImageSize(dpi), 1, RGB(255, 0, 255));
    SetImageList(m_imageList.GetSafeHandle(), TVSIL_NORMAL);
}

LRESULT CTreeOptionsCtrl::OnEraseBkgnd(WPARAM, LPARAM) {
    return TRUE;
}

void CTreeOptionsCtrl::OnPaint() {
    PAINTSTRUCT ps;
    const HDC hdc = ::BeginPaint(m_hWnd, &ps);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    const HDC memory = ::CreateCompatibleDC(hdc);
    const HBITMAP bitmap = memory != nullptr
                               ? ::CreateCompatibleBitmap(hdc, std::max<LONG>(client.right, 1),
                                                          std::max<LONG>(client.bottom, 1))
                               : nullptr;
    // The background and the rows go into the bitmap and reach the screen in one copy, so
    // no frame shows the tree erased and not yet drawn.
    const HDC target = bitmap != nullptr ? memory : hdc;
    const HGDIOBJ old = bitmap != nullptr ? ::SelectObject(memory, bitmap) : nullptr;
    COLORREF background = static_cast<COLORREF>(SendMessage(TVM_GETBKCOLOR));
    if (background == static_cast<COLORREF>(-1)) {
        background = ::GetSysColor(COLOR_WINDOW);
    }
    const HBRUSH brush = ::CreateSolidBrush(background);
    ::FillRect(target, &ps.rcPaint, brush);
    ::DeleteObject(brush);
    SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(target), PRF_CLIENT);
    if (bitmap != nullptr) {
        ::BitBlt(hdc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                 ps.rcPaint.bottom - ps.rcPaint.top, memory, ps.rcPaint.left, ps.rcPaint.top,
                 SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
    }
    if (memory != nullptr) {
        ::DeleteDC(memory);
    }
    ::EndPaint(m_hWnd, &ps);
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
    const bool onRow = hItem != nullptr && (flags & TOGGLE_HIT_MASK) != 0;
    const int image = onRow ? ItemImage(hItem) : -1;
    if (onRow) {
        ToggleItem(hItem, image);
    }
    Default();
    // The tree view selects nothing on a press in the indentation or right of the label:
    // without this the mark could stand on one radio while the selection, which an owner
    // acts on, stayed on another. It comes after the tree view's own handling: selecting
    // a row at the bottom scrolls it into view, and the tree view would then act on the
    // row that came under the pointer.
    if (onRow && (image == TOI_RADIO_OFF || image == TOI_RADIO_ON) && GetSelectedItem() != hItem) {
        SelectItem(hItem);
    }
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

void CTreeOptionsCtrl::OnDestroy() {
    DestroyItemEditors();
    CTreeCtrl::OnDestroy();
}

BOOL CTreeOptionsCtrl::CheckRadioItem(HTREEITEM hItem) {
    const HTREEITEM hParent = GetParentItem(hItem);
    SetRedraw(FALSE);
    for (HTREEITEM child = GetChildItem(hParent); child != nullptr;
         child = GetNextSiblingItem(child)) {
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

BOOL CTreeOptionsCtrl::FindCheckedRadio(HTREEITEM hParent, int& nPosition,
                                        HTREEITEM& hCheckedItem) {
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

void CTreeOptionsCtrl::RegisterEditorClass(const framework::CRuntimeClass* pClass) {
    auto& classes = EditorClasses();
    if (pClass != nullptr && std::find(classes.begin(), classes.end(), pClass) == classes.end()) {
        classes.push_back(pClass);
    }
}

const framework::CRuntimeClass* CTreeOptionsCtrl::EditorClassOf(DWORD_PTR data) {
    // Compared as addresses only: data that is no registered record is never read.
    for (const framework::CRuntimeClass* pClass : EditorClasses()) {
        if (reinterpret_cast<DWORD_PTR>(pClass) == data) {
            return pClass;
        }
    }
    return nullptr;
}

std::string CTreeOptionsCtrl::DetachItemValue(HTREEITEM hItem) {
    const std::string text = GetItemText(hItem);
    const std::size_t p = platform::CodePage::Active().Find(text, kSeparator);
    std::string kept, value;
    if (p == std::string::npos) {
        kept = text + kSeparator;
    } else {
        kept = text.substr(0, p + 2);
        value = text.substr(p + 2);
    }
    if (kept != text) {
        SetItemText(hItem, kept.c_str());
    }
    return value;
}

void CTreeOptionsCtrl::AttachItemValue(HTREEITEM hItem, const std::string& value) {
    std::string text = GetItemText(hItem);
    if (platform::CodePage::Active().Find(text, kSeparator) == std::string::npos) {
        text += kSeparator;
        SetItemText(hItem, text.c_str());
    }
    text += value;
    SetItemText(hItem, text.c_str());
}

void CTreeOptionsCtrl::OpenItemEditor(HTREEITEM hItem) {
    const HFONT hFont = GetFont();
    const framework::CRuntimeClass* pClass = EditorClassOf(GetItemData(hItem));
    if (pClass == nullptr) {
        return;
    }
    const bool bCombo = pClass->IsDerivedFrom(RUNTIME_CLASS(CTreeOptionsCombo));
    if (!bCombo && !pClass->IsDerivedFrom(RUNTIME_CLASS(CTreeOptionsEdit))) {
        return;
    }
    // The object comes first: when it cannot be made, the item keeps its text.
    std::unique_ptr<CTreeOptionsCombo> combo;
    std::unique_ptr<CTreeOptionsEdit> edit;
    if (bCombo) {
        combo = CreateEditor<CTreeOptionsCombo>(pClass);
    } else {
        edit = CreateEditor<CTreeOptionsEdit>(pClass);
    }
    if (!combo && !edit) {
        return;
    }

    const std::string original = GetItemText(hItem);
    const std::string value = DetachItemValue(hItem);
    RECT r = {};
    GetItemRect(hItem, &r, TRUE);  // after the detach: label and separator only
    RECT rect = {r.right + 2, r.top, 0, 0};
    BOOL created = FALSE;
    if (combo) {
        combo->m_pOwnerTree = this;
        rect.right = rect.left + combo->GetEditorWidth();
        rect.bottom = rect.top + combo->GetListHeight();
        created = combo->Create(combo->GetCreateStyle(), rect, this, TREE_OPTIONS_EDITOR_ID);
        if (created) {
            combo->SetFont(hFont, TRUE);
            combo->SelectString(-1, value.c_str());
        }
    } else {
        edit->m_pOwnerTree = this;
        rect.bottom = r.bottom + 5;
        rect.right = rect.left + edit->GetEditorWidth();
        created = edit->CreateEx(WS_EX_CLIENTEDGE, "Edit", value.c_str(), edit->GetCreateStyle(),
                                 rect, this, TREE_OPTIONS_EDITOR_ID, nullptr);
        if (created) {
            edit->SetFont(hFont, TRUE);
        }
    }
    if (!created) {
        // No window, so no editor: the value goes back where it was instead of being lost.
        if (original != GetItemText(hItem)) {
            SetItemText(hItem, original.c_str());
        }
        return;
    }
    m_pActiveCombo = std::move(combo);
    m_pActiveEdit = std::move(edit);
    m_hEditItem = hItem;
}

void CTreeOptionsCtrl::CommitItemEditor() {
    if (m_hEditItem == nullptr) {
        return;
    }
    const std::string text = m_pActiveCombo
                                 ? m_pActiveCombo->GetWindowText()
                                 : (m_pActiveEdit ? m_pActiveEdit->GetWindowText() : std::string());
    AttachItemValue(m_hEditItem, text);
}

void CTreeOptionsCtrl::DestroyItemEditors() {
    if (m_pActiveCombo) {
        m_pActiveCombo->DestroyWindow();
        m_pActiveCombo.reset();
    }
    if (m_pActiveEdit) {
        m_pActiveEdit->DestroyWindow();
        m_pActiveEdit.reset();
    }
    m_hEditItem = nullptr;
}

void CTreeOptionsCtrl::OnSelChanged(NMHDR* pHeader, LRESULT* pResult) {
    // itemNew sits at the same place in the ANSI and the wide notification.
    const HTREEITEM hNew = reinterpret_cast<const NMTREEVIEWA*>(pHeader)->itemNew.hItem;
    if (m_hEditItem != nullptr) {
        CommitItemEditor();
        DestroyItemEditors();
    }
    // The mark follows the selection onto an enabled radio, as in a group of radio
    // buttons: what shows checked is what the selection makes the choice.
    if (hNew != nullptr && ItemImage(hNew) == TOI_RADIO_OFF) {
        CheckRadioItem(hNew);
    }
    if (hNew != nullptr && GetItemData(hNew) != 0) {
        OpenItemEditor(hNew);
    }
    *pResult = 0;
}

void CTreeOptionsCtrl::OnClick(NMHDR*, LRESULT* pResult) {
    const DWORD pos = ::GetMessagePos();
    POINT point = {static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
    ::ScreenToClient(m_hWnd, &point);
    UINT flags = 0;
    const HTREEITEM hItem = HitTest(point, &flags);
    if (hItem != nullptr && (flags & EDITOR_HIT_MASK) != 0 && GetItemData(hItem) != 0 &&
        m_hEditItem == nullptr) {
        OpenItemEditor(hItem);
    }
    *pResult = 0;
}

void CTreeOptionsCtrl::OnVScroll(UINT, UINT, HWND) {
    if (m_hEditItem != nullptr) {
        CommitItemEditor();
        DestroyItemEditors();
    }
    Default();
}

void CTreeOptionsCtrl::OnHScroll(UINT nSBCode, UINT nPos, HWND hScrollBar) {
    OnVScroll(nSBCode, nPos, hScrollBar);
}

LRESULT CTreeOptionsCtrl::OnEditorCommand(WPARAM, LPARAM) {
    return 0;
}

bool CTreeOptionsCtrl::OnDeleteItem(NMHDR* pHeader, LRESULT*) {
    // itemOld sits at the same place in the ANSI and the wide notification.
    const HTREEITEM hOld = reinterpret_cast<const NMTREEVIEWA*>(pHeader)->itemOld.hItem;
    if (hOld != nullptr && hOld == m_hEditItem) {
        DestroyItemEditors();
    }
    return false;
}
