/*
 * Answers profile lookups from a file parsed once in the constructor, so a reader does not see
 * later changes to that file. Both getters first resolve the section through a one-entry cache,
 * then hand it to the parsed file.
 */
#include "ini/inifile.h"
#include "ini/profile.h"

namespace platform {

ProfileReader::ProfileReader(std::string path)
    : m_strPath(std::move(path)),
      m_pFile(std::make_unique<IniFile>(IniFile::FromFile(m_strPath))) {}

ProfileReader::~ProfileReader() = default;

const IniFile::Section* ProfileReader::LookUpSection(std::string_view section) const {
    // The flag tells an unused cache from one that holds an empty section name. A missing section
    // is cached as null too, so repeated lookups in it search once.
    if (!m_bLastSectionValid || m_strLastSection != section) {
        m_strLastSection = section;
        m_pLastSection = m_pFile->FindSection(section);
        m_bLastSectionValid = true;
    }
    return m_pLastSection;
}

std::uint32_t ProfileReader::GetString(std::string_view section, std::string_view key,
                                       std::string_view def, char* buffer,
                                       std::uint32_t size) const {
    return m_pFile->GetString(LookUpSection(section), key, def, buffer, size);
}

std::uint32_t ProfileReader::GetInt(std::string_view section, std::string_view key,
                                    int def) const {
    return m_pFile->GetInt(LookUpSection(section), key, def);
}

FileReplaceResult WriteProfileKey(std::string_view section, std::string_view key,
                                  std::string_view value, const std::string& path) {
    return WriteIniFile(path, section, key, value);
}

}  // namespace platform
