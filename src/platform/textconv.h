// Text conversions of the system: the narrow strings of this process (paths, arguments)
// to UTF-8 for printing, and text as the profile functions give it back. (GBK names are
// converted by text/gbk.h, the same on every system.)
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A narrow string of this process in UTF-8: on Windows the text is in the ANSI code
// page (GetACP) and is converted; on POSIX it is returned as it is.
std::string NativeToUtf8(std::string_view text);

// The first argument of this process that the ANSI code page cannot hold, in UTF-8:
// its narrow form (what main() and every file function see) is another text, '?' or a
// look-alike letter in place of a character. nullopt when every argument is held. On
// POSIX arguments are the bytes given: always nullopt.
std::optional<std::string> ArgumentNotInCodePage();

// `text` (in the process code page) as the Windows profile functions give it back: they
// hold a file's text in UTF-16, so on Windows it is converted to UTF-16 and back (in a
// double-byte code page a lead byte with a byte that is no trail byte comes back as '?').
// POSIX: `text` as it is.
std::string ThroughProfileText(std::string_view text);

}  // namespace platform
