/*
 * Gives the Windows answers: no per-user folder, and new settings go beside the executable.
 */
#include "platform/userconfig.h"

namespace platform {

std::string UserConfigFolder(const std::string&) {
    return std::string();
}

bool NewSettingsBesideExecutable() {
    return true;
}

}  // namespace platform
