/*
 * Does all its work inside InitInstance, giving messages no owner window.
 */
#include "app/app_win.h"

#include "app/batch.h"

CBrantelApp theApp;

BOOL CBrantelApp::InitInstance() {
    CBrantelState state;
    RunStartup(state, CommandLineText(), nullptr);
    return FALSE;
}
