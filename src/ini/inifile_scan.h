// The scanner of a profile file: cuts its text into section headers and entries, in one
// pass, a 64-byte block at a time for byte text and a character at a time for
// double-byte text.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ini/inifile_text.h"

namespace platform::ini {

// A byte the line scanner stops at: a line end, '=' or NUL.
[[maybe_unused]] inline bool IsLineStop(char c) {
    return c == '\r' || c == '\n' || c == '=' || c == '\0';
}

// One bit for each of the 64 bytes at `p` that IsLineStop.
inline std::uint64_t LineStops64(const char* p) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), eq = _mm_set1_epi8('=');
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, eq), _mm_cmpeq_epi8(v, zero)));
        mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(hit))} << (16 * i);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) {
        mask |= std::uint64_t{IsLineStop(p[i])} << i;
    }
    return mask;
#endif
}

// Finds the next byte of a text that IsLineStop, from a bit mask of the 64-byte block
// the search is in; the text is read once, a block at a time.
class LineStopFinder {
public:
    LineStopFinder(const char* s, std::size_t n) : m_pText(s), m_nSize(n) {}

    // The first position at or after `p` whose byte IsLineStop, or n.
    std::size_t Next(std::size_t p) {
        while (p < m_nSize) {
            const std::size_t block = p & ~std::size_t{63};
            if (block != m_nBlock) {
                Load(block);
            }
            const std::uint64_t rest = m_nMask >> (p - block);
            if (rest != 0) {
                return p + static_cast<std::size_t>(__builtin_ctzll(rest));
            }
            p = block + 64;
        }
        return m_nSize;
    }

private:
    void Load(std::size_t block) {
        m_nBlock = block;
        if (block + 64 <= m_nSize) {
            m_nMask = LineStops64(m_pText + block);
            return;
        }
        char tail[64];
        std::memset(tail, 'x', sizeof tail);
        std::memcpy(tail, m_pText + block, m_nSize - block);
        m_nMask = LineStops64(tail);
    }

    const char* m_pText;
    std::size_t m_nSize;
    std::size_t m_nBlock = SIZE_MAX;
    std::uint64_t m_nMask = 0;
};

// Cuts byte text (single-byte code pages and UTF-8) into its lines and hands each
// header and entry to `visitor`:
//   visitor.OnSection(name, line) and visitor.OnEntry(key, valueGap, valueLength, line),
// where the value starts valueGap bytes after the key (0: the line has no '='; line is 0
// for a visitor that needs no line numbers). Every
// line is read once, and its end, its first '=' and its NULs come from a bit mask.
template <class Visitor, bool kCountLines = true>
inline void ScanBytes(std::string_view text, Visitor& visitor) {
    const char* const s = text.data();
    const std::size_t n = text.size();
    constexpr std::size_t npos = std::string_view::npos;
    LineStopFinder stops(s, n);
    unsigned lineNumber = 1;
    std::size_t pos = 0;
    while (pos < n) {
        // Line breaks before the line: count them as an editor would (CRLF, LF, CR).
        while (pos < n && (s[pos] == '\r' || s[pos] == '\n')) {
            if constexpr (kCountLines) {
                if (s[pos] == '\n' || pos + 1 >= n || s[pos + 1] != '\n') {
                    ++lineNumber;
                }
            }
            ++pos;
        }
        if (pos >= n) {
            break;
        }
        std::size_t eq = npos, nul = npos, nulAfterEq = npos, end = pos;
        for (;;) {
            end = stops.Next(end);
            if (end >= n || s[end] == '\r' || s[end] == '\n') {
                break;
            }
            if (s[end] == '=') {
                if (eq == npos) {
                    eq = end;
                }
            } else {
                if (nul == npos) {
                    nul = end;
                }
                if (eq != npos && nulAfterEq == npos) {
                    nulAfterEq = end;
                }
            }
            ++end;
        }
        // The trimmed line is [b, e); '=' and NUL are no blanks, so they lie inside it.
        std::size_t b = pos, e = end;
        while (b < e && IsProfileBlank(s[b])) {
            ++b;
        }
        while (e > b && IsProfileBlank(s[e - 1])) {
            --e;
        }
        pos = end;
        if (b == e) {
            continue;
        }
        if (s[b] == '[') {
            const void* close = e - b > 1 ? std::memchr(s + b + 1, ']', e - b - 1) : nullptr;
            if (close != nullptr) {
                // The name ends at the last ']'.
                std::size_t c = e - 1;
                while (s[c] != ']') {
                    --c;
                }
                std::size_t nb = b + 1, ne = c;
                while (nb < ne && IsProfileBlank(s[nb])) {
                    ++nb;
                }
                while (ne > nb && IsProfileBlank(s[ne - 1])) {
                    --ne;
                }
                if (nul < ne) {
                    ne = nul;
                }
                visitor.OnSection(text.substr(nb, ne - nb), lineNumber);
                continue;
            }
        }
        if (eq == npos) {
            visitor.OnEntry(text.substr(b, (nul < e ? nul : e) - b), 0, 0, lineNumber);
            continue;
        }
        std::size_t ke = eq;
        while (ke > b && IsProfileBlank(s[ke - 1])) {
            --ke;
        }
        if (nul < ke) {
            ke = nul;
        }
        std::size_t vb = eq + 1;
        while (vb < e && IsProfileBlank(s[vb])) {
            ++vb;
        }
        const std::size_t ve = nulAfterEq < e ? nulAfterEq : e;
        visitor.OnEntry(text.substr(b, ke - b), vb - b, ve - vb, lineNumber);
    }
}

// The same for double-byte text, which steps whole characters: each line is walked once,
// character by character, noting what ScanBytes finds in it (its first and last
// non-blank characters, its first '=', its last ']' and its first NULs). Every part of
// a line starts on a character of that walk, so no part is searched again.
template <class Visitor>
inline void ScanCharacters(std::string_view text, const CharText& chars, Visitor& visitor) {
    const char* const s = text.data();
    const std::size_t n = text.size();
    constexpr std::size_t npos = std::string_view::npos;
    unsigned lineNumber = 1;
    std::size_t pos = 0;
    while (pos < n) {
        while (pos < n && (s[pos] == '\r' || s[pos] == '\n')) {
            if (s[pos] == '\n' || pos + 1 >= n || s[pos + 1] != '\n') {
                ++lineNumber;
            }
            ++pos;
        }
        if (pos >= n) {
            break;
        }
        // b: the first non-blank character; e: the end of the last one (the trimmed line is
        // [b, e)). keyEnd and nameEnd: e as it was at the first '=' and at the last ']'.
        std::size_t b = npos, e = pos, eq = npos, close = npos, nul = npos, nulAfterEq = npos;
        std::size_t keyEnd = pos, nameEnd = pos;
        std::size_t p = pos;
        // Line breaks a lead byte takes with it: no line end here, but lines of the file
        // for the numbers of the lines after it.
        unsigned taken = 0;
        while (p < n) {
            const std::size_t next = chars.Next(text, p);
            if (next == p + 1) {
                const char c = s[p];
                if (c == '\r' || c == '\n') {
                    break;
                }
                if (c == '=' && eq == npos) {
                    eq = p;
                    keyEnd = e;
                } else if (c == ']') {
                    close = p;
                    nameEnd = e;
                } else if (c == '\0') {
                    if (nul == npos) {
                        nul = p;
                    }
                    if (eq != npos && nulAfterEq == npos) {
                        nulAfterEq = p;
                    }
                }
                if (!IsProfileBlank(c)) {
                    if (b == npos) {
                        b = p;
                    }
                    e = next;
                }
            } else {
                if (b == npos) {
                    b = p;
                }
                e = next;
                const char trail = s[p + 1];
                if (trail == '\n' || (trail == '\r' && (next >= n || s[next] != '\n'))) {
                    ++taken;
                }
            }
            p = next;
        }
        pos = p;
        const unsigned line = lineNumber;
        lineNumber += taken;
        if (b == npos) {
            continue;  // a blank line
        }
        if (s[b] == '[' && close != npos) {
            // The name between the '[' and the last ']', trimmed, cut at a NUL.
            std::size_t nb = b + 1;
            while (nb < close && IsProfileBlank(s[nb])) {
                ++nb;
            }
            std::size_t ne = nameEnd < nb ? nb : nameEnd;
            if (nul < ne) {
                ne = nul;
            }
            visitor.OnSection(text.substr(nb, ne - nb), line);
            continue;
        }
        if (eq == npos) {
            visitor.OnEntry(text.substr(b, (nul < e ? nul : e) - b), 0, 0, line);
            continue;
        }
        std::size_t ke = keyEnd < b ? b : keyEnd;
        if (nul < ke) {
            ke = nul;
        }
        std::size_t vb = eq + 1;
        while (vb < e && IsProfileBlank(s[vb])) {
            ++vb;
        }
        const std::size_t ve = nulAfterEq < e ? nulAfterEq : e;
        visitor.OnEntry(text.substr(b, ke - b), vb - b, ve - vb, line);
    }
}

}  // namespace platform::ini
