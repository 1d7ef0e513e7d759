// Hexadecimal text of values and bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/utf8.h"

// "0x0000ABCD": eight upper-case digits after "0x".
Utf8Text Hex32(std::uint32_t value);

// Bytes as lower-case hex pairs separated by `separator` (none when empty).
Utf8Text HexBytes(const unsigned char* bytes, std::size_t size, std::string_view separator);

// `bytes` as lines of sixteen hex pairs separated by blanks, each line starting with
// `indent` and ending in a line break; "--" stands for each byte of `size` beyond the
// end of `bytes` (size 0: just the bytes there are).
Utf8Text FormatHexLines(std::string_view bytes, std::string_view indent, std::size_t size = 0);
