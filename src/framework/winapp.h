// CWinApp: the application object. Exactly one exists, constructed statically; the
// framework's WinMain runs its InitInstance and, when that returns TRUE, its Run.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "framework/wnd.h"

namespace framework {

class CWinApp : public CObject {
    DECLARE_RUNTIME_CLASS(CWinApp)
public:
    CWinApp();
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Called once at start-up; FALSE ends the application without a message loop.
    virtual BOOL InitInstance() { return TRUE; }
    // The message loop; returns the exit code.
    virtual int Run();
    // Called when the application ends; returns the exit code.
    virtual int ExitInstance() { return 0; }

    // The command line text: what follows the program name. RunApplication takes it
    // from the process; a program that runs windows of the application in its own
    // process (a test) sets it with SetCommandLineText.
    const std::string& CommandLineText() const { return m_strCmdLine; }
    void SetCommandLineText(std::string text) { m_strCmdLine = std::move(text); }

    CWnd* m_pMainWnd = nullptr;

    static CWinApp* Current();

private:
    friend int RunApplication();
    std::string m_strCmdLine;
};

// What WinMain does: InitInstance, then Run or ExitInstance; an exception that reaches
// here is reported and ends the application with 1.
int RunApplication();

}  // namespace framework
