/*
 * Picks the settings folder from the environment by building a path only; nothing is created or
 * checked on disk.
 */
#include <cstdlib>

#include "platform/userconfig.h"

namespace platform {

std::string UserConfigFolder(const std::string& tool) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty value is passed over and HOME is tried.
    if (xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/" + tool;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.config/" + tool;
    }
    return std::string();
}

bool NewSettingsBesideExecutable() {
    return false;
}

}  // namespace platform
