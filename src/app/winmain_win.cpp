// Brantel.exe start-up without its dialog: a batch run ends the process inside
// RunStartup; anything else just ends.
#include <windows.h>

#include "app/batch.h"
#include "platform/cmdline.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    CBrantelState state;
    RunStartup(state, platform::CommandLineText(), nullptr);
    return 0;
}
