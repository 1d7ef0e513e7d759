#include "platform/inifile.h"
#include "platform/profile.h"

namespace platform {

ProfileReader::ProfileReader(std::string path)
    : m_strPath(std::move(path)), m_pFile(std::make_unique<IniFile>(IniFile::FromFile(m_strPath))) {}

ProfileReader::~ProfileReader() = default;

namespace {

const IniFile::Section* CachedSection(const IniFile& file, const char* section,
                                      std::string& lastName, const void*& last) {
    if (last == nullptr || lastName != section) {
        lastName = section;
        last = file.FindSection(section);
        if (last == nullptr) {
            last = &lastName;  // remembered as missing
        }
    }
    return last == &lastName ? nullptr : static_cast<const IniFile::Section*>(last);
}

}  // namespace

std::uint32_t ProfileReader::GetString(const char* section, const char* key, const char* def,
                                       char* buffer, std::uint32_t size) const {
    return m_pFile->GetString(CachedSection(*m_pFile, section, m_strLastSection, m_pLastSection),
                              key, def ? def : "", buffer, size);
}

std::uint32_t ProfileReader::GetInt(const char* section, const char* key, int def) const {
    return m_pFile->GetInt(CachedSection(*m_pFile, section, m_strLastSection, m_pLastSection), key,
                           def);
}

bool WriteProfileKey(const char* section, const char* key, const char* value,
                        const std::string& path) {
    return WriteIniFile(path, section, key, value ? value : "");
}

}  // namespace platform
