/*
 * Passes lookups and writes straight to the Windows profile functions; a reader holds just the
 * path, and m_pFile stays null here. Those functions take NUL-terminated strings, which a
 * string_view does not promise, so names and values are first copied into temporary strings.
 */
#include <windows.h>

#include "ini/inifile.h"
#include "ini/profile.h"

namespace platform {

ProfileReader::ProfileReader(std::string path) : m_strPath(std::move(path)) {}

ProfileReader::~ProfileReader() = default;

std::uint32_t ProfileReader::GetString(std::string_view section, std::string_view key,
                                       std::string_view def, char* buffer,
                                       std::uint32_t size) const {
    // The temporaries live until the end of the full expression, so their pointers hold for the
    // whole call.
    return GetPrivateProfileStringA(std::string(section).c_str(), std::string(key).c_str(),
                                    std::string(def).c_str(), buffer, size, m_strPath.c_str());
}

std::uint32_t ProfileReader::GetInt(std::string_view section, std::string_view key,
                                    int def) const {
    // A negative default comes back as its unsigned value: -1 gives 4294967295.
    return GetPrivateProfileIntA(std::string(section).c_str(), std::string(key).c_str(), def,
                                 m_strPath.c_str());
}

FileReplaceResult WriteProfileKey(std::string_view section, std::string_view key,
                                  std::string_view value, const std::string& path) {
    if (WritePrivateProfileStringA(std::string(section).c_str(), std::string(key).c_str(),
                                   std::string(value).c_str(), path.c_str()) == FALSE) {
        return FileReplaceFailure("write " + path, static_cast<long>(GetLastError()));
    }
    FileReplaceResult written;
    written.ok = true;
    return written;
}

}  // namespace platform
