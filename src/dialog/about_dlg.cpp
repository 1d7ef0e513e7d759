/*
 * Binds the About box to its template and leaves messages to CDialog.
 */
#include "dialog/about_dlg.h"

#include "dialog/resource.h"

BEGIN_MESSAGE_MAP(CAboutDlg, framework::CDialog)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(framework::CWnd* pParent) : CDialog(IDD_ABOUTBOX, pParent) {}

CAboutDlg::~CAboutDlg() = default;
