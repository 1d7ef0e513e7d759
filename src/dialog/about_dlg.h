// CAboutDlg: the About box (template 100), opened from the main dialog's system menu.
// It shows the icon, the version and one line about the tool, and closes with OK,
// Escape or its Close command.
#pragma once

#include "framework/dialog.h"

class CAboutDlg : public framework::CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CAboutDlg(framework::CWnd* pParent = nullptr);
    ~CAboutDlg() override;
};
