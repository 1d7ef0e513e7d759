#include "framework/dialog.h"

#include <algorithm>

namespace framework {
namespace {

// The dialog DoModal is making: the dialog procedure's first message binds to it.
thread_local CDialog* t_pDialogInit = nullptr;

}  // namespace

IMPLEMENT_RUNTIME_CLASS(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (control.m_hWnd == nullptr) {
        control.SubclassDlgItem(static_cast<UINT>(id), pDX->m_pDlgWnd);
    }
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
    const HWND item = pDX->m_pDlgWnd->GetDlgItem(id);
    if (pDX->m_bSaveAndValidate) {
        const int length = ::GetWindowTextLengthA(item);
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        const int copied = ::GetWindowTextA(item, text.data(), length + 1);
        text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
        value = std::move(text);
    } else {
        ::SetWindowTextA(item, value.c_str());
    }
}

INT_PTR CDialog::DoModal() {
    CDialog* const previous = t_pDialogInit;
    t_pDialogInit = this;
    const INT_PTR result =
        ::DialogBoxParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m_nIDTemplate),
                          m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr, &StaticDialogProc, 0);
    t_pDialogInit = previous;
    return result;
}

void CDialog::EndDialog(INT_PTR result) {
    ::EndDialog(m_hWnd, result);
}

void CDialog::CenterWindow() {
    if (::GetWindowLongPtrA(m_hWnd, GWL_STYLE) & WS_CHILD) {
        return;
    }
    // Over a visible owner, else in the work area of the monitor the dialog is on.
    RECT area = {};
    const HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &area);
    } else {
        MONITORINFO info = {};
        info.cbSize = sizeof info;
        ::GetMonitorInfoA(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &info);
        area = info.rcWork;
    }
    RECT rect = {};
    ::GetWindowRect(m_hWnd, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    ::SetWindowPos(m_hWnd, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// The rectangle of a child window in its parent's client coordinates.
RECT ChildRect(HWND child) {
    RECT rect = {};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The width the text of a static control takes on one line in its font.
int TextWidth(HWND label) {
    char text[512] = {};
    ::GetWindowTextA(label, text, sizeof text);
    const HDC dc = ::GetDC(label);
    const HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(label, WM_GETFONT, 0, 0)));
    RECT needed = {};
    const UINT prefix = (::GetWindowLongA(label, GWL_STYLE) & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    ::DrawTextA(dc, text, -1, &needed, DT_CALCRECT | DT_SINGLELINE | prefix);
    ::SelectObject(dc, old);
    ::ReleaseDC(label, dc);
    return needed.right;
}

}  // namespace

void CDialog::FitStaticTexts() {
    for (HWND label = ::GetWindow(m_hWnd, GW_CHILD); label != nullptr;
         label = ::GetWindow(label, GW_HWNDNEXT)) {
        char cls[16] = {};
        ::GetClassNameA(label, cls, sizeof cls);
        const LONG type = ::GetWindowLongA(label, GWL_STYLE) & SS_TYPEMASK;
        if (::lstrcmpiA(cls, "Static") != 0 ||
            (type != SS_LEFT && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE)) {
            continue;
        }
        RECT client = {};
        ::GetClientRect(label, &client);
        int grow = TextWidth(label) - client.right;
        if (grow <= 0) {
            continue;
        }
        const RECT rect = ChildRect(label);
        // The nearest control that starts right of the label on its row.
        HWND neighbour = nullptr;
        RECT room = {};
        for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
            const RECT r = ChildRect(c);
            if (c != label && r.left >= rect.right && r.top < rect.bottom && r.bottom > rect.top &&
                (neighbour == nullptr || r.left < room.left)) {
                neighbour = c;
                room = r;
            }
        }
        if (neighbour != nullptr) {
            // It moves over by as much, keeping the gap, and keeps half its width at least.
            const int width = static_cast<int>(room.right - room.left);
            grow = std::min(grow, width - width / 2);
            ::SetWindowPos(neighbour, nullptr, room.left + grow, room.top, width - grow,
                           room.bottom - room.top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        ::SetWindowPos(label, nullptr, 0, 0, rect.right - rect.left + grow, rect.bottom - rect.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate != FALSE);
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // A dialog that OnInitDialog did not move opens centred, also when OnInitDialog
        // ended with an error (reported here, and no control gets the initial focus).
        RECT before = {};
        ::GetWindowRect(m_hWnd, &before);
        BOOL focusSet = FALSE;
        FitStaticTexts();
        try {
            focusSet = OnInitDialog();
        } catch (...) {
            ReportDispatchException(m_hWnd);
        }
        RECT after = {};
        if (::IsWindow(m_hWnd) && ::GetWindowRect(m_hWnd, &after) && ::EqualRect(&before, &after)) {
            CenterWindow();
        }
        return focusSet;
    }
    const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    if (message == WM_NOTIFY) {
        ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, result);
    }
    return result;
}

INT_PTR CALLBACK StaticDialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (CWnd::FromHandlePermanent(hWnd) == nullptr && t_pDialogInit != nullptr) {
        CDialog* dialog = t_pDialogInit;
        t_pDialogInit = nullptr;
        dialog->SubclassWindow(hWnd);
        if (message == WM_INITDIALOG) {
            return dialog->Dispatch(message, wParam, lParam);
        }
    }
    // Every later message reached the object through its window procedure first; what
    // it left alone gets the dialog manager's own processing.
    return FALSE;
}

}  // namespace framework
