// GBK: code page 936 text to and from UTF-8 with the project's own table of the code
// page (text/cp936_table.cpp, made from the conversion of Windows), the same on every
// system and needing no converter of the C library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text::cp936 {

// The table: bytes 80-FF alone (kSingleHigh[b - 0x80]) and the pairs of a lead byte
// 81-FE with a trail byte 40-FE (kPairs[(lead - 0x81) * 191 + trail - 0x40]), each the
// UTF-16 character Windows converts it to, 0 where it converts to none. GBK's
// user-defined areas (AAA1-AFFE, F8A1-FEFE, A140-A7A0) are characters of the private use
// area U+E000-U+E765, as Windows has them.
extern const std::uint16_t kSingleHigh[128];
extern const std::uint16_t kPairs[126 * 191];

// True for the lead bytes of code page 936 (81-FE): each takes the next byte with it.
constexpr bool IsLeadByte(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

// The character of the pair `lead` `trail`, or 0 when it is none.
std::uint16_t PairChar(unsigned char lead, unsigned char trail);

}  // namespace text::cp936

// GBK (code page 936) text in UTF-8, as Windows converts it: a lead byte always takes
// the next byte with it, and a pair or byte that is no character becomes one U+FFFD (a
// lead byte at the very end too), so the bytes after it are read as they would be
// without it; never re-paired.
std::string GbkToUtf8(std::string_view text);

// UTF-8 text in GBK; nullopt when it is not well-formed UTF-8 or holds a character code
// page 936 does not have.
std::optional<std::string> Utf8ToGbk(std::string_view text);
