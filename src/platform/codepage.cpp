#include "platform/codepage.h"

namespace platform {

bool CodePage::IsLeadByte(unsigned char b) const {
    switch (m_nId) {
        case 932:  // Shift_JIS
            return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        case 936:   // GBK
        case 949:   // Unified Hangul
        case 950:   // Big5
        case 1361:  // Johab
            return b >= 0x81 && b <= 0xFE;
        default:
            return false;
    }
}

std::size_t CodePage::Next(std::string_view s, std::size_t pos) const {
    // In 936 the bytes 81 5C step from 0 to 2, so 5C is not taken for a backslash.
    if (IsLeadByte(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size()) {
        return pos + 2;
    }
    return pos + 1;
}

std::size_t CodePage::Find(std::string_view s, char c, std::size_t start) const {
    for (std::size_t pos = start; pos < s.size(); pos = Next(s, pos)) {
        if (s[pos] == c) {
            return pos;
        }
    }
    return std::string_view::npos;
}

std::size_t CodePage::FindLast(std::string_view s, char c) const {
    std::size_t found = std::string_view::npos;
    // Scans forward because a byte met from the end could be a trail byte.
    for (std::size_t pos = 0; pos < s.size(); pos = Next(s, pos)) {
        if (s[pos] == c) {
            found = pos;
        }
    }
    return found;
}

std::size_t CodePage::Find(std::string_view s, std::string_view needle, std::size_t start) const {
    if (needle.empty()) {
        return start <= s.size() ? start : std::string_view::npos;
    }
    for (std::size_t pos = start; pos < s.size(); pos = Next(s, pos)) {
        // Near the end substr is shorter than the needle and compares unequal.
        if (s.substr(pos, needle.size()) == needle) {
            return pos;
        }
    }
    return std::string_view::npos;
}

}  // namespace platform
