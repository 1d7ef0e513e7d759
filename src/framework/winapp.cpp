/*
 * Keeps the application object's pointer, set by its constructor, and drives that object from
 * WinMain through start-up, message loop and exit.
 */
#include "framework/winapp.h"

#include "platform/cmdline.h"

namespace framework {
namespace {
CWinApp* g_pApp = nullptr;
}  // namespace

IMPLEMENT_RUNTIME_CLASS(CWinApp, CObject)

CWinApp::CWinApp() {
    g_pApp = this;
}

CWinApp::~CWinApp() {
    if (g_pApp == this) {
        g_pApp = nullptr;
    }
}

CWinApp* CWinApp::Current() {
    return g_pApp;
}

int CWinApp::Run() {
    MSG msg;
    // GetMessageA gives 0 for WM_QUIT and -1 on failure; both end the loop.
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return ExitInstance();
}

int RunApplication() {
    CWinApp* app = CWinApp::Current();
    if (app == nullptr) {
        return 1;
    }
    try {
        app->m_strCmdLine = platform::CommandLineText();
        if (!app->InitInstance()) {
            return app->ExitInstance();
        }
        return app->Run();
    } catch (...) {
        // Must be called inside the handler, because it rethrows the current exception to learn
        // its type.
        ReportDispatchException(nullptr);
        return 1;
    }
}

}  // namespace framework

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return framework::RunApplication();
}
