// Profile (INI) file reading and writing, as the Windows profile functions do it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ini/inifile.h"
#include "platform/filereplace.h"

namespace platform {

// Reads keys of one profile file. Windows: every lookup is a call of
// GetPrivateProfileStringA / GetPrivateProfileIntA with the path. POSIX: the file is
// read and parsed once, when the reader is made, and IniFile answers every lookup with
// the same results. A missing or unreadable file reads as an empty one.
class ProfileReader {
public:
    explicit ProfileReader(std::string path);
    ~ProfileReader();
    ProfileReader(const ProfileReader&) = delete;
    ProfileReader& operator=(const ProfileReader&) = delete;

    // GetPrivateProfileStringA: copies the value (or `def`) into `buffer`, at most
    // size - 1 bytes and a NUL; returns the number of bytes copied. The names are text:
    // the Windows meanings of a null section or key (listing names) have no place here,
    // so both builds answer the same lookups.
    std::uint32_t GetString(std::string_view section, std::string_view key,
                            std::string_view def, char* buffer, std::uint32_t size) const;

    // GetPrivateProfileIntA: the value as an unsigned 32-bit integer, `def` when the
    // key is missing or its value empty.
    std::uint32_t GetInt(std::string_view section, std::string_view key, int def) const;

private:
    std::string m_strPath;
    std::unique_ptr<IniFile> m_pFile;  // POSIX only
    // POSIX only: the section of the last lookup (null: missing), since callers read one
    // section's keys one after the other.
    const IniFile::Section* LookUpSection(std::string_view section) const;
    mutable std::string m_strLastSection;
    mutable const IniFile::Section* m_pLastSection = nullptr;
    mutable bool m_bLastSectionValid = false;
};

// WritePrivateProfileStringA: sets `key` of `section` to `value` in the file at `path`,
// creating the file, the section and the key where missing and keeping every other
// byte of the file. Fails, with the cause, when the file cannot be written (read-only, a
// directory, a missing folder, a folder that takes no new file). The Windows meanings of
// a null key or value (deleting a section or a key) have no place in these types, so
// both builds make the same edit.
FileReplaceResult WriteProfileKey(std::string_view section, std::string_view key,
                                  std::string_view value, const std::string& path);

}  // namespace platform
