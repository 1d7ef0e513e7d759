// Character stepping in narrow (ANSI) strings of a multibyte code page.
//
// In a double-byte code page such as 936 (GBK) a lead byte always takes the next byte
// with it, and that trail byte may have the value of '\\', ',' or 'i'. Every search
// for syntax characters in a path or a command line therefore steps whole characters.
// UTF-8 (65001) and single-byte code pages step byte by byte: in UTF-8 no byte of a
// multibyte character is ASCII, so a byte search is already a character search.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

class CodePage {
public:
    static constexpr unsigned kUtf8 = 65001;
    static constexpr unsigned kGbk = 936;

    constexpr explicit CodePage(unsigned id) : m_nId(id) {}

    // The code page narrow strings of this process are in: the ANSI code page on
    // Windows, UTF-8 on POSIX.
    static CodePage Active();

    constexpr unsigned Id() const { return m_nId; }

    // True when `b` starts a double-byte character in this code page (932, 936, 949,
    // 950 and their relatives); always false for single-byte code pages and UTF-8.
    bool IsLeadByte(unsigned char b) const;

    // Position of the character after the one at `pos`: pos + 2 for a lead byte that
    // has a following byte, otherwise pos + 1. A lead byte at the very end takes
    // nothing with it. `pos` must be less than s.size().
    std::size_t Next(std::string_view s, std::size_t pos) const;

    // First character equal to the single byte `c` at or after `start`, or npos.
    std::size_t Find(std::string_view s, char c, std::size_t start = 0) const;

    // Last character equal to the single byte `c`, or npos.
    std::size_t FindLast(std::string_view s, char c) const;

    // First position at or after `start` where `needle` begins on a character
    // boundary, or npos. Bytes are compared exactly (case-sensitive).
    std::size_t Find(std::string_view s, std::string_view needle, std::size_t start = 0) const;

private:
    unsigned m_nId;
};

}  // namespace platform
