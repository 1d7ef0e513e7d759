// The writer of the profile functions: the edit WritePrivateProfileStringA makes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/inifile.h"

namespace platform {

// What WritePrivateProfileStringA makes of a file's bytes (nullopt: the file does not
// exist): the key's value replaced where the key is, the key appended at the end of its
// section where it is missing, the section appended at the end where it is missing.
// Every other byte stays; the value loses its leading blanks. A section or key that is
// created loses its leading blanks and keeps its trailing ones (a lookup trims them). The
// section "" is the unnamed one before the first header, also while it has no entries: a
// key written to it goes before the first header. UTF-16 files stay UTF-16.
// Returns nullopt when the bytes would not change.
std::optional<std::string> ApplyProfileWrite(std::optional<std::string_view> bytes,
                                             std::string_view section, std::string_view key,
                                             std::string_view value);

// The same edit of a file already read from its bytes (FromBytes or FromOwnedBytes in the
// process code page), without reading them again.
std::optional<std::string> ApplyProfileWrite(const IniFile& file, std::string_view section,
                                             std::string_view key, std::string_view value);

}  // namespace platform
