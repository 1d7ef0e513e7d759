// CBrantelApp: the application object of Brantel.exe.
#pragma once

#include "framework/winapp.h"

class CBrantelApp : public framework::CWinApp {
public:
    // Registers the common controls (ICC_WIN95_CLASSES) and runs the main dialog
    // modally as the main window. Always FALSE: the application ends when the dialog
    // has closed, without a message loop of its own.
    BOOL InitInstance() override;

    // The exit code of an interactive run: 1 after a refused batch line that no write from
    // the dialog made good, else 0.
    int ExitInstance() override;

private:
    int m_nExitCode = 0;
};

extern CBrantelApp theApp;
