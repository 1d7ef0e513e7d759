// CDialog: a modal dialog from a template, bound to its object on its first message,
// with data exchange between members and controls.
#pragma once

#include <string>

#include "framework/wnd.h"

namespace framework {

class CDialog;

// One direction of data exchange: loading (members to controls) or saving (controls to
// members).
class CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CDialog* m_pDlgWnd;
    bool m_bSaveAndValidate;
};

// Binds control `id` to `control` the first time it is called (either direction).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Moves the text of control `id` to or from `value`.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);

class CDialog : public CWnd {
    DECLARE_RUNTIME_CLASS(CDialog)
    DECLARE_MESSAGE_MAP()
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr)
        : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

    // Creates the dialog from its template in this module's resources and runs it
    // modally; returns the value given to EndDialog, or -1 when it could not be made.
    virtual INT_PTR DoModal();
    void EndDialog(INT_PTR result);
    // Centres the dialog over its owner when that is visible, else on its monitor's work
    // area. Done after WM_INITDIALOG for every dialog that OnInitDialog did not move.
    void CenterWindow();

    // Widens each left-aligned static text whose text, in the font it is drawn with, is
    // wider than its control (a template sized for one font cuts or wraps it in another);
    // the nearest control right of it on its row gives up that room, its right edge kept,
    // down to half its width. Done on WM_INITDIALOG, before OnInitDialog.
    void FitStaticTexts();

    // Runs the data exchange in one direction; always TRUE here (no validation).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

protected:
    // Called on WM_INITDIALOG; the default loads the data exchange. TRUE: the dialog
    // manager gives the focus to the first tab-stop control.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    // Called on the IDOK command; the default saves the data exchange and ends with IDOK.
    virtual void OnOK();
    // Called on the IDCANCEL command; the default ends with IDCANCEL.
    virtual void OnCancel();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    friend INT_PTR CALLBACK StaticDialogProc(HWND, UINT, WPARAM, LPARAM);
    friend void DDX_Control(CDataExchange*, int, CWnd&);
    friend void DDX_Text(CDataExchange*, int, std::string&);
};

INT_PTR CALLBACK StaticDialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace framework
