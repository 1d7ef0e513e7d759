#include <windows.h>

#include "platform/inifile.h"
#include "platform/profile.h"

namespace platform {

ProfileReader::ProfileReader(std::string path) : m_strPath(std::move(path)) {}

ProfileReader::~ProfileReader() = default;

std::uint32_t ProfileReader::GetString(const char* section, const char* key, const char* def,
                                       char* buffer, std::uint32_t size) const {
    return GetPrivateProfileStringA(section, key, def, buffer, size, m_strPath.c_str());
}

std::uint32_t ProfileReader::GetInt(const char* section, const char* key, int def) const {
    return GetPrivateProfileIntA(section, key, def, m_strPath.c_str());
}

FileReplaceResult WriteProfileKey(const char* section, const char* key, const char* value,
                                  const std::string& path) {
    if (WritePrivateProfileStringA(section, key, value, path.c_str()) == FALSE) {
        return FileReplaceFailure("write " + path, static_cast<long>(GetLastError()));
    }
    FileReplaceResult written;
    written.ok = true;
    return written;
}

}  // namespace platform
