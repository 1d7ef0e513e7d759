// The writer of the profile functions: the edit WritePrivateProfileStringA makes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ini/inifile.h"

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

// One key and the value to write to it.
struct ProfileKeyValue {
    std::string_view key, value;
};

// The edits of ApplyProfileWrite for several keys of one section, as if written one
// after the other in the order given, made in one pass over the text: the result is
// built once. The keys differ from each other as lookups compare them. `newLine` ends
// the lines that are added (the profile writer's own is "\r\n"). nullopt when the bytes
// would not change. `original`, the bytes `file` was made from, keeps every byte of a
// UTF-16 file outside the edited lines as it is (without it, its text is encoded anew: a
// unit that does not decode becomes U+FFFD and an odd last byte goes).
std::optional<std::string> ApplyProfileWrites(const IniFile& file, std::string_view section,
                                              std::span<const ProfileKeyValue> writes,
                                              std::string_view newLine,
                                              std::string_view original = {});

// The line break a text uses: that of its first line end ("\r\n", "\n" or "\r");
// "\r\n" when it has none.
std::string_view LineEndOf(std::string_view text);

}  // namespace platform
