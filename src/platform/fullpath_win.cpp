/*
 * Asks the system for the length first, then fills a buffer of that size.
 */
#include <windows.h>

#include "platform/fullpath.h"

namespace platform {

std::string AbsolutePath(const std::string& name) {
    if (name.empty()) {
        return std::string();
    }
    DWORD size = GetFullPathNameA(name.c_str(), 0, nullptr, nullptr);
    while (size != 0) {
        std::string path(size, '\0');
        const DWORD n = GetFullPathNameA(name.c_str(), size, path.data(), nullptr);
        if (n == 0) {
            break;
        }
        // On success the count leaves out the ending null, so it is below `size`; otherwise it is
        // the size needed.
        if (n < size) {
            path.resize(n);
            return path;
        }
        size = n;  // the path grew between the calls
    }
    return std::string();
}

}  // namespace platform
