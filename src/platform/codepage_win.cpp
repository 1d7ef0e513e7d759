/*
 * Asks the system for the ANSI code page each call.
 */
#include <windows.h>

#include "platform/codepage.h"

namespace platform {

CodePage CodePage::Active() {
    return CodePage(GetACP());
}

}  // namespace platform
