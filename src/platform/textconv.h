// Text conversions: GBK (code page 936) names of a DDR configuration file to and from
// UTF-8, and the narrow strings of this process (paths, arguments) to UTF-8 for printing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// GBK (code page 936) text converted to UTF-8; a byte that starts no valid GBK character
// becomes U+FFFD. nullopt when the system offers no GBK converter. POSIX: the C
// library's converter (iconv); Windows: MultiByteToWideChar with code page 936.
std::optional<std::string> GbkToUtf8(std::string_view text);

// UTF-8 `text` (well-formed) converted to GBK; nullopt when it holds a character GBK
// does not have, or the system offers no GBK converter.
std::optional<std::string> Utf8ToGbk(std::string_view text);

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
