#include <windows.h>

#include "platform/userconfig.h"

namespace platform {

std::string UserConfigFolder(const std::string&) {
    return std::string();
}

bool CanCreateFilesIn(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace platform
