// Checks of the text the tool prints, for fuzz targets: well-formed UTF-8, text lines
// that no control character can drive a terminal with, and JSON that parses.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/utf8.h"

#include "fuzz_check.h"

// True when no byte of `text` is a control byte other than the line break, and no C1 or
// bidirectional control character is in it (the text is well-formed UTF-8).
inline bool IsSafeText(std::string_view text) {
    // This must pass first: in well-formed UTF-8 the bytes C2 and E2 only ever start a character,
    // so the pairs and triples matched below can't straddle two characters.
    if (!IsValidUtf8(text))
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Tab and carriage return are refused too. Bytes from 0x80 up pass here and are judged by
        // their lead byte below.
        if ((b < 0x20 && b != '\n') || b == 0x7F)
            return false;
        if (b == 0xC2 && i + 1 < text.size()) {
            const auto c = static_cast<unsigned char>(text[i + 1]);
            if (c >= 0x80 && c <= 0x9F)
                return false;  // U+0080..U+009F
        }
        if (b == 0xE2 && i + 2 < text.size()) {
            const auto c = static_cast<unsigned char>(text[i + 1]);
            const auto d = static_cast<unsigned char>(text[i + 2]);
            // For example, E2 80 AE is U+202E and E2 81 A6 is U+2066.
            if ((c == 0x80 && d >= 0xAA && d <= 0xAE) || (c == 0x81 && d >= 0xA6 && d <= 0xA9))
                return false;  // U+202A..U+202E, U+2066..U+2069
        }
    }
    return true;
}

// A parser that accepts exactly one JSON value (RFC 8259) with blanks around it.
class JsonChecker {
public:
    explicit JsonChecker(std::string_view text) : m_text(text) {}

    // Blanks may surround the value, but the position must end up at the end of the text, so "1 2"
    // fails. The position isn't reset, so one checker answers for its text once.
    bool Valid() {
        Blanks();
        if (!Value(0))
            return false;
        Blanks();
        return m_at == m_text.size();
    }

private:
    // Picks the rule by the first character. The outermost value has depth 0, and the limit bounds
    // the recursion through Composite. The end test also guards the read in the switch.
    bool Value(int depth) {
        if (depth > 64 || m_at >= m_text.size())
            return false;
        switch (m_text[m_at]) {
            case '{':
                return Composite(depth, '}', true);
            case '[':
                return Composite(depth, ']', false);
            case '"':
                return String();
            case 't':
                return Word("true");
            case 'f':
                return Word("false");
            case 'n':
                return Word("null");
            default:
                return Number();
        }
    }
    // Entered with the position on the opening bracket. An empty composite is accepted only before
    // the loop; after a comma another member must follow, so "[1,]" fails when Value meets the
    // bracket.
    bool Composite(int depth, char close, bool object) {
        ++m_at;
        Blanks();
        if (Take(close))
            return true;
        for (;;) {
            Blanks();
            if (object) {
                if (!String())
                    return false;
                Blanks();
                if (!Take(':'))
                    return false;
                Blanks();
            }
            if (!Value(depth + 1))
                return false;
            Blanks();
            if (Take(close))
                return true;
            if (!Take(','))
                return false;
        }
    }
    bool String() {
        if (!Take('"'))
            return false;
        const std::size_t start = m_at;
        while (m_at < m_text.size() && m_text[m_at] != '"') {
            const auto b = static_cast<unsigned char>(m_text[m_at]);
            if (b < 0x20)
                return false;
            if (b == '\\') {
                // Steps onto the escaped character, so that an escaped quote doesn't end the loop.
                ++m_at;
                if (m_at >= m_text.size())
                    return false;
                const char e = m_text[m_at];
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i) {
                        // Advances before each test, so the position ends on the fourth hex digit
                        // and the common step below moves past it.
                        ++m_at;
                        if (m_at >= m_text.size() || !IsHex(m_text[m_at]))
                            return false;
                    }
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
            }
            ++m_at;
        }
        // Tests the raw bytes between the quotes. If the loop ran out of text, the closing Take
        // fails.
        if (!IsValidUtf8(m_text.substr(start, m_at - start)))
            return false;
        return Take('"');
    }
    bool Number() {
        const std::size_t start = m_at;
        Take('-');
        // A leading zero stands alone: of "01" only the "0" is taken, and the caller then fails on
        // the "1" left over.
        if (Take('0')) {
        } else if (!Digits()) {
            return false;
        }
        // A point or an exponent needs at least one digit after it, so "1." and "1e+" fail.
        if (Take('.') && !Digits())
            return false;
        if (Take('e') || Take('E')) {
            if (!Take('+'))
                Take('-');
            if (!Digits())
                return false;
        }
        return m_at > start;
    }
    bool Digits() {
        const std::size_t start = m_at;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
            ++m_at;
        return m_at > start;
    }
    bool Word(std::string_view word) {
        // Near the end substr gives a shorter piece, which can't equal the word.
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }
    // Moves only on a match, so it serves both optional and required characters.
    bool Take(char c) {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    void Blanks() {
        while (m_at < m_text.size() && std::string_view(" \t\r\n").find(m_text[m_at]) !=
                                           std::string_view::npos)
            ++m_at;
    }
    static bool IsHex(char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    std::string_view m_text;
    // Only moves forward and never passes the end of the text.
    std::size_t m_at = 0;
};

inline bool IsJson(std::string_view text) {
    return JsonChecker(text).Valid();
}
