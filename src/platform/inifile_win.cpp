#include <windows.h>

#include "platform/inifile.h"

namespace platform {

IniFile IniFile::FromFile(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return IniFile();
    }
    std::string bytes;
    char chunk[65536];
    DWORD n = 0;
    bool ok = true;
    while ((ok = ReadFile(h, chunk, sizeof chunk, &n, nullptr) != FALSE) && n > 0) {
        bytes.append(chunk, n);
    }
    CloseHandle(h);
    return ok ? FromOwnedBytes(std::move(bytes)) : IniFile();
}

}  // namespace platform
