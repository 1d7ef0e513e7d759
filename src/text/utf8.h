// Display names in UTF-8: checking UTF-8 and converting GBK (code page 936) text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/textconv.h"

// Length of the well-formed UTF-8 sequence that starts at byte `pos` of `s` (1 to 4), or
// 0 when none starts there.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t pos);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, at most
// U+10FFFF).
bool IsValidUtf8(std::string_view text);

// True when every byte of `text` is ASCII (below 0x80).
bool IsAscii(std::string_view text);

// `text` with every byte that does not belong to a well-formed UTF-8 sequence replaced
// by U+FFFD, so the result can always be printed as UTF-8.
std::string SanitizeUtf8(std::string_view text);

// `text` as the body of a JSON string: SanitizeUtf8 of it with quotes, backslashes and
// control bytes escaped.
std::string JsonEscape(std::string_view text);

// GBK (code page 936) text converted to UTF-8 by the system's converter
// (platform/textconv.h).
using platform::GbkToUtf8;

// UTF-8 text converted to GBK (code page 936) by the system's converter. nullopt when
// `text` is not well-formed UTF-8, holds a character GBK does not have, or the system
// offers no GBK converter.
std::optional<std::string> Utf8ToGbk(std::string_view text);

// How the names of a DDR configuration file are read.
enum class NameEncoding {
    autoDetect,  // a file whose text is valid UTF-8 and not all ASCII is UTF-8; any other
                 // is GBK (an ASCII file is read alike either way, and new names go in GBK)
    gbk,
    utf8,
};

// "auto", "gbk" or "utf-8" (also "utf8", "cp936", "936"), case as given; nullopt for any
// other word.
std::optional<NameEncoding> ParseNameEncoding(std::string_view word);
