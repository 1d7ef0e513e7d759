#include "framework/dialog.h"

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
