#include "dialog/app_win.h"

#include <commctrl.h>

#include "dialog/brantel_dlg.h"
#include "platform/message.h"

CBrantelApp theApp;

BOOL CBrantelApp::InitInstance() {
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    ::InitCommonControlsEx(&controls);

    // The dialog runs the whole start-up in its WM_INITDIALOG and may end the process
    // there (a batch run). Otherwise the application ends when the dialog has closed.
    CBrantelDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    if (!dlg.SettingsProblem().empty()) {
        platform::ShowMessage(nullptr, dlg.SettingsProblem());
    }
    m_nExitCode = dlg.ExitCode();
    return FALSE;
}

int CBrantelApp::ExitInstance() {
    return m_nExitCode;
}
