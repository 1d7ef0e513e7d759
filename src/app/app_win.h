// CBrantelApp: the application object of Brantel.exe.
#pragma once

#include "framework/winapp.h"

class CBrantelApp : public framework::CWinApp {
public:
    // Runs the start-up; the application ends when it returns.
    BOOL InitInstance() override;
};

extern CBrantelApp theApp;
