/*
 * Finds the running executable through the /proc link.
 */
#include <unistd.h>

#include <climits>

#include "platform/module.h"

namespace platform {

char DirSeparator() {
    return '/';
}

std::string GetModulePath() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no NUL and cuts silently, so a completely filled buffer may hold a partial
    // path and is rejected.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) {
        return std::string();
    }
    return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace platform
