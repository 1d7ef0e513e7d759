/*
 * Asks Windows for the executable's path.
 */
#include <windows.h>

#include "platform/module.h"

namespace platform {

char DirSeparator() {
    return '\\';
}

std::string GetModulePath() {
    char buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A return of MAX_PATH means the path was cut; 259 characters are kept.
    return std::string(buffer, n < MAX_PATH ? n : MAX_PATH - 1);
}

}  // namespace platform
