/*
 * Fixes the code page at UTF-8, whatever the locale says.
 */
#include "platform/codepage.h"

namespace platform {

CodePage CodePage::Active() {
    return CodePage(kUtf8);
}

}  // namespace platform
