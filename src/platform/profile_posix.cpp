#include "platform/inifile.h"
#include "platform/profile.h"

namespace platform {

ProfileReader::ProfileReader(std::string path)
    : m_strPath(std::move(path)),
      m_pFile(std::make_unique<IniFile>(IniFile::FromFile(m_strPath))) {}

ProfileReader::~ProfileReader() = default;

const IniFile::Section* ProfileReader::LookUpSection(const char* section) const {
    if (!m_bLastSectionValid || m_strLastSection != section) {
        m_strLastSection = section;
        m_pLastSection = m_pFile->FindSection(section);
        m_bLastSectionValid = true;
    }
    return m_pLastSection;
}

std::uint32_t ProfileReader::GetString(const char* section, const char* key, const char* def,
                                       char* buffer, std::uint32_t size) const {
    return m_pFile->GetString(LookUpSection(section), key, def ? def : "", buffer, size);
}

std::uint32_t ProfileReader::GetInt(const char* section, const char* key, int def) const {
    return m_pFile->GetInt(LookUpSection(section), key, def);
}

FileReplaceResult WriteProfileKey(const char* section, const char* key, const char* value,
                                  const std::string& path) {
    return WriteIniFile(path, section, key, value ? value : "");
}

}  // namespace platform
