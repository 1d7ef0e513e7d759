#include "platform/inifile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

// The sections and entries of a file, and an open-addressing table from the hash of a
// folded section name to the first section of that name (slot value: index + 1, 0 for
// a free slot). Keys are found by a scan of their section that compares the stored hash
// first: a section holds a few dozen entries, and a table per section would cost more to
// build than the lookups it save. The store lives on the heap, so the entry ranges of
// the sections stay valid when the IniFile moves.
struct IniFile::Store {
    BlockList<Section> sections;
    BlockList<Entry> entries;
    struct Slot {
        std::uint32_t section = 0;  // index + 1, 0 for a free slot
        std::uint32_t hash = 0;     // of the folded name
    };
    std::vector<Slot> slots;  // a power of two of them, or none
    unsigned slotBits = 0;             // log2 of slots.size()
    std::size_t distinct = 0;          // sections in the table
};

namespace {

constexpr char kCrLf[] = "\r\n";

std::string_view TrimLeft(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && IsProfileBlank(s[b])) {
        ++b;
    }
    return s.substr(b);
}

std::string_view TrimRight(std::string_view s) {
    std::size_t e = s.size();
    while (e > 0 && IsProfileBlank(s[e - 1])) {
        --e;
    }
    return s.substr(0, e);
}

constexpr std::array<bool, 256> MakeLeads(bool shiftJis) {
    std::array<bool, 256> leads{};
    for (int b = 0; b < 256; ++b) {
        leads[static_cast<std::size_t>(b)] = shiftJis
                                                 ? (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)
                                                 : b >= 0x81 && b <= 0xFE;
    }
    return leads;
}
constexpr std::array<bool, 256> kLeads = MakeLeads(false);
constexpr std::array<bool, 256> kShiftJisLeads = MakeLeads(true);

// Text in the code page of a file. In a double-byte code page a lead byte always takes
// the next byte with it, whatever it is: a trail byte is never a line end, a blank, a
// NUL, '=', ']', a quote or a letter to fold. Single-byte code pages and UTF-8 step byte
// by byte (in UTF-8 no byte of a multibyte character is ASCII).
class CharText {
public:
    explicit CharText(CodePage cp)
        : m_cp(cp),
          m_bDoubleByte(cp.Id() != CodePage::kUtf8 && cp.IsLeadByte(0x81)),
          m_bShiftJis(m_bDoubleByte && !cp.IsLeadByte(0xA0)) {}

    bool IsDoubleByte() const { return m_bDoubleByte; }

    std::size_t Next(std::string_view s, std::size_t pos) const {
        return m_bDoubleByte && IsLead(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size()
                   ? pos + 2
                   : pos + 1;
    }

    // The first byte of a text is always the start of a character, so the left side
    // trims byte by byte.
    std::string_view TrimRight(std::string_view s) const {
        if (!m_bDoubleByte) {
            return platform::TrimRight(s);
        }
        std::size_t keep = 0;
        for (std::size_t pos = 0; pos < s.size();) {
            const std::size_t next = Next(s, pos);
            if (next != pos + 1 || !IsProfileBlank(s[pos])) {
                keep = next;
            }
            pos = next;
        }
        return s.substr(0, keep);
    }

    std::string_view Trim(std::string_view s) const { return TrimRight(TrimLeft(s)); }

    std::size_t Find(std::string_view s, char c) const {
        if (!m_bDoubleByte) {
            return s.find(c);
        }
        for (std::size_t pos = 0; pos < s.size(); pos = Next(s, pos)) {
            if (s[pos] == c) {
                return pos;
            }
        }
        return std::string_view::npos;
    }
    std::size_t FindLast(std::string_view s, char c) const {
        if (!m_bDoubleByte) {
            return s.rfind(c);
        }
        std::size_t found = std::string_view::npos;
        for (std::size_t pos = 0; pos < s.size(); pos = Next(s, pos)) {
            if (s[pos] == c) {
                found = pos;
            }
        }
        return found;
    }

    std::string_view CutAtNul(std::string_view s) const {
        const std::size_t nul = Find(s, '\0');
        return nul == std::string_view::npos ? s : s.substr(0, nul);
    }

    // Where the last character of `s` starts; `s` is not empty.
    std::size_t LastChar(std::string_view s) const {
        if (!m_bDoubleByte) {
            return s.size() - 1;
        }
        std::size_t last = 0;
        for (std::size_t pos = 0; pos < s.size(); pos = Next(s, pos)) {
            last = pos;
        }
        return last;
    }

    std::string_view Unquote(std::string_view s) const {
        if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front() &&
            LastChar(s) == s.size() - 1) {
            return s.substr(1, s.size() - 2);
        }
        return s;
    }

    // The default loses its trailing spaces, but its first character stays.
    std::string_view PrepareDefault(std::string_view def) const {
        def = CutAtNul(def);
        while (def.size() > 1 && def.back() == ' ' && LastChar(def) == def.size() - 1) {
            def.remove_suffix(1);
        }
        return Unquote(def);
    }

    // A lead byte at the very end of a name has no character to make and is dropped, as
    // the conversion of the Windows side drops it.
    std::string Fold(std::string_view name) const {
        std::string folded(name.size(), '\0');
        folded.resize(FoldInto(name, folded.data()));
        return folded;
    }

    // Fold into `out`, which holds name.size() bytes; returns the folded length.
    std::size_t FoldInto(std::string_view name, char* out) const {
        std::size_t n = 0;
        for (std::size_t pos = 0; pos < name.size();) {
            const std::size_t next = Next(name, pos);
            if (next == pos + 1) {
                const char c = name[pos];
                if (c >= 'A' && c <= 'Z') {
                    out[n++] = static_cast<char>(c - 'A' + 'a');
                } else if (!(m_bDoubleByte && next == name.size() &&
                             IsLead(static_cast<unsigned char>(c)))) {
                    out[n++] = c;
                }
            } else {
                out[n++] = name[pos];
                out[n++] = name[pos + 1];
            }
            pos = next;
        }
        return n;
    }

    // The hash of the folded name, without a folded copy on the heap for short names.
    std::uint32_t HashFoldedName(std::string_view name) const;

private:
    // The lead bytes of the double-byte code pages (as CodePage::IsLeadByte), from a
    // table: 81-9F and E0-FC in Shift_JIS, 81-FE in the others.
    bool IsLead(unsigned char b) const { return (m_bShiftJis ? kShiftJisLeads : kLeads)[b]; }

    CodePage m_cp;
    bool m_bDoubleByte;
    bool m_bShiftJis;
};

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                cp = 0xFFFD;
            }
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string Utf8ToUtf16(std::string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2 + 2);
    const auto put = [&](std::uint32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    put(0xFEFF);
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            cp = b & 0x07;
        }
        if (len > 1) {
            if (i + len > text.size()) {
                cp = 0xFFFD;
                len = 1;
            } else {
                for (std::size_t k = 1; k < len; ++k) {
                    cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
                }
            }
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

// Splits the bytes of a file into its encoding and its text.
IniFile::Encoding Decode(std::string_view bytes, std::string& text) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        text.assign(bytes.substr(3));
        return IniFile::Encoding::utf8Bom;
    }
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") {
        text = Utf16ToUtf8(bytes.substr(2), false);
        return IniFile::Encoding::utf16le;
    }
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") {
        text = Utf16ToUtf8(bytes.substr(2), true);
        return IniFile::Encoding::utf16be;
    }
    text.assign(bytes);
    return IniFile::Encoding::ansi;
}

std::string Encode(IniFile::Encoding encoding, std::string_view text) {
    switch (encoding) {
        case IniFile::Encoding::utf8Bom:
            return "\xEF\xBB\xBF" + std::string(text);
        case IniFile::Encoding::utf16le:
            return Utf8ToUtf16(text, false);
        case IniFile::Encoding::utf16be:
            return Utf8ToUtf16(text, true);
        case IniFile::Encoding::ansi:
            break;
    }
    return std::string(text);
}

std::uint32_t CopyToBuffer(std::string_view s, char* buffer, std::uint32_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t n = s.size() < size - 1 ? s.size() : size - 1;
    std::memcpy(buffer, s.data(), n);
    buffer[n] = '\0';
    return static_cast<std::uint32_t>(n);
}

// The value of each byte as a digit (letters of either case from 10 on), 255 for none.
constexpr std::array<unsigned char, 256> kDigitValues = [] {
    std::array<unsigned char, 256> values{};
    for (int c = 0; c < 256; ++c) {
        values[c] = c >= '0' && c <= '9'   ? static_cast<unsigned char>(c - '0')
                    : c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 10)
                    : c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 10)
                                           : 255;
    }
    return values;
}();

unsigned DigitValue(char c) {
    return kDigitValues[static_cast<unsigned char>(c)];
}

// Sets `value` to the value of the eight hexadecimal digits at `p` (the first one
// highest); false when one of the eight bytes is no hexadecimal digit. Bytes are tested
// and converted eight at a time. (A flag and an output, not an optional: an optional
// comes back through memory, which stalls the load that reads it.)
inline bool EightHexDigits(const char* p, std::uint32_t& value) {
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native != std::endian::little) {
        w = __builtin_bswap64(w);
    }
    if ((w & highs) != 0) {
        return false;
    }
    // With every top bit clear, x + (0x80 - lo) sets the top bit where x >= lo, and
    // x + (0x7F - hi) where x > hi; no byte carries into the next.
    const auto between = [&](std::uint64_t x, unsigned lo, unsigned hi) {
        return (x + (0x80 - lo) * ones) & ~(x + (0x7F - hi) * ones) & highs;
    };
    const std::uint64_t digits = between(w, '0', '9');
    const std::uint64_t letters = between(w | 0x20 * ones, 'a', 'f');
    if ((digits | letters) != highs) {
        return false;
    }
    std::uint64_t v = (w & 0x0F * ones) + (letters >> 7) * 9;  // a nibble in each byte
    v = ((v << 4) | (v >> 8)) & 0x00FF00FF00FF00FFu;
    v = ((v << 8) | (v >> 16)) & 0x0000FFFF0000FFFFu;
    v = ((v << 16) | (v >> 32)) & 0x00000000FFFFFFFFu;
    value = static_cast<std::uint32_t>(v);
    return true;
}

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

std::uint64_t LoadWord(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The 1 to 7 bytes at `p` in the low bytes of a word, the rest zero, read without a
// byte-wise copy: two overlapping loads, or three single bytes.
std::uint64_t LoadPartialWord(const char* p, std::size_t n) {
    if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        return a | std::uint64_t{b} << (8 * (n - 4));
    }
    const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
    return byte(0) | byte(n / 2) << (8 * (n / 2)) | byte(n - 1) << (8 * (n - 1));
}

// The ASCII capitals of eight bytes turned into small letters; every other byte stays.
std::uint64_t FoldWord(std::uint64_t w) {
    const std::uint64_t low7 = w & ~kHighs;
    const std::uint64_t atLeastA = low7 + (0x80 - 'A') * kOnes;
    const std::uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * kOnes;
    const std::uint64_t upper = atLeastA & ~aboveZ & ~w & kHighs;
    return w | (upper >> 2);
}

// A hash of the bytes with ASCII letters folded: equal for names EqualsFoldedAscii
// finds equal. Its high bits mix every byte (tables take them). A name of up to 16
// bytes is read as two words, a longer one eight bytes at a time.
std::uint32_t HashFolded(std::string_view s) {
    const std::size_t n = s.size();
    if (n <= 16) {
        const std::uint64_t first = n >= 8 ? LoadWord(s.data()) : n > 0 ? LoadPartialWord(s.data(), n) : 0;
        const std::uint64_t last = n > 8 ? LoadWord(s.data() + n - 8) : 0;
        const std::uint64_t x = (FoldWord(first) ^ 0x9E3779B97F4A7C15u) * 0xBF58476D1CE4E5B9u +
                                (FoldWord(last) ^ n) * 0x94D049BB133111EBu;
        return static_cast<std::uint32_t>((x ^ (x >> 29)) >> 32);
    }
    std::uint64_t h = n * 0x9E3779B97F4A7C15u;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        h = (h ^ FoldWord(LoadWord(s.data() + i))) * 0xBF58476D1CE4E5B9u;
        h ^= h >> 31;
    }
    if (i < n) {
        h = (h ^ FoldWord(LoadPartialWord(s.data() + i, n - i))) * 0xBF58476D1CE4E5B9u;
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDu;
    return static_cast<std::uint32_t>(h >> 32);
}

std::uint32_t CharText::HashFoldedName(std::string_view name) const {
    if (!m_bDoubleByte) {
        return HashFolded(name);
    }
    char buffer[128];
    if (name.size() <= sizeof buffer) {
        return HashFolded(std::string_view(buffer, FoldInto(name, buffer)));
    }
    return HashFolded(Fold(name));
}

// Equal when ASCII letters are folded (byte text only), eight bytes at a time. Names of 8
// to 16 bytes are two overlapping words, compared as they are before they are folded.
[[gnu::always_inline]] inline bool EqualsFoldedAscii(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) {
        return false;
    }
    if (n >= 8 && n <= 16) {
        const std::uint64_t a1 = LoadWord(a.data()), b1 = LoadWord(b.data());
        const std::uint64_t a2 = LoadWord(a.data() + n - 8), b2 = LoadWord(b.data() + n - 8);
        return (a1 == b1 || FoldWord(a1) == FoldWord(b1)) &&
               (a2 == b2 || FoldWord(a2) == FoldWord(b2));
    }
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        if (FoldWord(LoadWord(a.data() + i)) != FoldWord(LoadWord(b.data() + i))) {
            return false;
        }
    }
    return i == n || FoldWord(LoadPartialWord(a.data() + i, n - i)) ==
                         FoldWord(LoadPartialWord(b.data() + i, n - i));
}

// A byte the line scanner stops at: a line end, '=' or NUL.
[[maybe_unused]] bool IsLineStop(char c) {
    return c == '\r' || c == '\n' || c == '=' || c == '\0';
}

// One bit for each of the 64 bytes at `p` that IsLineStop.
std::uint64_t LineStops64(const char* p) {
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
    LineStopFinder(const char* s, std::size_t n) : m_s(s), m_n(n) {}

    // The first position at or after `p` whose byte IsLineStop, or n.
    std::size_t Next(std::size_t p) {
        while (p < m_n) {
            const std::size_t block = p & ~std::size_t{63};
            if (block != m_block) {
                Load(block);
            }
            const std::uint64_t rest = m_mask >> (p - block);
            if (rest != 0) {
                return p + static_cast<std::size_t>(__builtin_ctzll(rest));
            }
            p = block + 64;
        }
        return m_n;
    }

private:
    void Load(std::size_t block) {
        m_block = block;
        if (block + 64 <= m_n) {
            m_mask = LineStops64(m_s + block);
            return;
        }
        char tail[64];
        std::memset(tail, 'x', sizeof tail);
        std::memcpy(tail, m_s + block, m_n - block);
        m_mask = LineStops64(tail);
    }

    const char* m_s;
    std::size_t m_n;
    std::size_t m_block = SIZE_MAX;
    std::uint64_t m_mask = 0;
};

// Cuts byte text (single-byte code pages and UTF-8) into its lines and hands each
// header and entry to `visitor`:
//   visitor.OnSection(name, line) and visitor.OnEntry(key, valueGap, valueLength, line),
// where the value starts valueGap bytes after the key (0: the line has no '='; line is 0
// for a visitor that needs no line numbers). Every
// line is read once, and its end, its first '=' and its NULs come from a bit mask.
template <class Visitor, bool kCountLines = true>
void ScanBytes(std::string_view text, Visitor& visitor) {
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
void ScanCharacters(std::string_view text, const CharText& chars, Visitor& visitor) {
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
            }
            p = next;
        }
        pos = p;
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
            visitor.OnSection(text.substr(nb, ne - nb), lineNumber);
            continue;
        }
        if (eq == npos) {
            visitor.OnEntry(text.substr(b, (nul < e ? nul : e) - b), 0, 0, lineNumber);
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
        visitor.OnEntry(text.substr(b, ke - b), vb - b, ve - vb, lineNumber);
    }
}

// Hashing and comparing folded names in the code page of a file: byte text folds as
// it goes; double-byte text compares its folded copies.
std::uint32_t HashName(const CharText& chars, std::string_view name) {
    return chars.HashFoldedName(name);
}

bool SameName(const CharText& chars, std::string_view fileName, std::string_view wanted) {
    if (!chars.IsDoubleByte()) {
        return EqualsFoldedAscii(fileName, wanted);
    }
    char a[128], b[128];
    if (fileName.size() <= sizeof a && wanted.size() <= sizeof b) {
        return std::string_view(a, chars.FoldInto(fileName, a)) ==
               std::string_view(b, chars.FoldInto(wanted, b));
    }
    return chars.Fold(fileName) == chars.Fold(wanted);
}

}  // namespace

IniFile::NameList::NameList(std::span<const char* const> names) {
    unsigned bits = 4;
    while ((std::size_t{1} << bits) < 2 * names.size()) {
        ++bits;
    }
    m_bits = bits;
    m_slots.assign(std::size_t{1} << bits, 0);
    m_names.reserve(names.size());
    for (const char* name : names) {
        const std::string_view trimmed = TrimRight(TrimLeft(name));
        const std::uint32_t hash = HashFolded(trimmed);
        m_names.push_back({name, trimmed, hash});
        std::size_t at = hash >> (32 - m_bits);
        while (m_slots[at] != 0) {
            at = (at + 1) & (m_slots.size() - 1);
        }
        m_slots[at] = static_cast<std::uint32_t>(m_names.size());
    }
}

std::ptrdiff_t IniFile::NameList::Find(std::string_view name) const {
    const std::uint32_t hash = HashFolded(name);
    std::ptrdiff_t found = -1;
    for (std::size_t at = hash >> (32 - m_bits); m_slots[at] != 0;
         at = (at + 1) & (m_slots.size() - 1)) {
        const std::size_t index = m_slots[at] - 1;
        const Name& candidate = m_names[index];
        if (candidate.hash == hash && EqualsFoldedAscii(name, candidate.trimmed) &&
            (found < 0 || static_cast<std::ptrdiff_t>(index) < found)) {
            found = static_cast<std::ptrdiff_t>(index);
        }
    }
    return found;
}

IniFile::IniFile() : m_pText(std::make_unique<std::string>()), m_pStore(std::make_unique<Store>()) {}
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

const IniFile::BlockList<IniFile::Section>& IniFile::Sections() const {
    return Parsed().sections;
}

std::string_view IniFile::Text() const {
    return *m_pText;
}

std::string IniFile::FoldName(std::string_view name) const {
    const CharText chars(m_codePage);
    return chars.Fold(chars.Trim(name));
}

IniFile IniFile::FromBytes(std::string_view bytes, CodePage codePage) {
    IniFile file;
    file.m_encoding = Decode(bytes, *file.m_pText);
    // A file with a mark is held as UTF-8.
    file.m_codePage = file.m_encoding == Encoding::ansi ? codePage : CodePage(CodePage::kUtf8);
    file.m_bExists = true;
    return file;
}

IniFile IniFile::FromOwnedBytes(std::string&& bytes, CodePage codePage) {
    const std::string_view head = std::string_view(bytes).substr(0, 3);
    if (head == "\xEF\xBB\xBF" || head.substr(0, 2) == "\xFF\xFE" ||
        head.substr(0, 2) == "\xFE\xFF") {
        return FromBytes(bytes, codePage);  // a mark: the text is decoded into a copy
    }
    IniFile file;
    *file.m_pText = std::move(bytes);
    file.m_codePage = codePage;
    file.m_bExists = true;
    return file;
}

// Builds the sections, entries and section table of a file from its scanned lines.
class IniFile::Builder {
public:
    explicit Builder(const IniFile& file) : m_file(file) {}
    void OnSection(std::string_view name, unsigned line) { m_file.AddSection(name, line); }
    void OnEntry(std::string_view key, std::size_t valueGap, std::size_t valueLength,
                 unsigned line) {
        m_file.AddEntry(key, valueGap, valueLength, line);
    }

private:
    const IniFile& m_file;
};

const IniFile::Store& IniFile::Parsed() const {
    if (!m_bParsed) {
        Parse();
    }
    return *m_pStore;
}

void IniFile::AddSection(std::string_view name, unsigned line) const {
    Store& store = *m_pStore;
    Section section;
    section.name = name;
    section.isNamed = true;
    section.line = line;
    section.entries =
        EntryRange(&store.entries, static_cast<std::uint32_t>(store.entries.size()), 0);
    store.sections.push_back(section);

    // Only the first section of a name goes into the table.
    const CharText chars(m_codePage);
    if (2 * (store.distinct + 1) > store.slots.size()) {
        const unsigned bits = store.slots.empty() ? 6 : store.slotBits + 1;
        std::vector<Store::Slot> grown(std::size_t{1} << bits);
        const std::size_t mask = grown.size() - 1;
        for (const Store::Slot& slot : store.slots) {
            if (slot.section != 0) {
                std::size_t at = slot.hash >> (32 - bits);
                while (grown[at].section != 0) {
                    at = (at + 1) & mask;
                }
                grown[at] = slot;
            }
        }
        store.slots.swap(grown);
        store.slotBits = bits;
    }
    const std::size_t mask = store.slots.size() - 1;
    const std::uint32_t hash = HashName(chars, name);
    std::size_t at = hash >> (32 - store.slotBits);
    while (store.slots[at].section != 0) {
        if (store.slots[at].hash == hash &&
            SameName(chars, store.sections[store.slots[at].section - 1].name, name)) {
            return;
        }
        at = (at + 1) & mask;
    }
    store.slots[at] = {static_cast<std::uint32_t>(store.sections.size()), hash};
    ++store.distinct;
}

void IniFile::AddEntry(std::string_view key, std::size_t valueGap, std::size_t valueLength,
                       unsigned line) const {
    Store& store = *m_pStore;
    Entry entry;
    entry.key = key;
    entry.line = line;
    entry.m_valueGap = static_cast<std::uint32_t>(valueGap);
    entry.m_valueLength = static_cast<std::uint32_t>(valueLength);
    entry.m_hash = m_bDoubleByte ? CharText(m_codePage).HashFoldedName(key) : HashFolded(key);
    store.entries.push_back(entry);
    ++store.sections.back().entries.m_count;
}

// Offsets and counts are 32-bit: text beyond 4 GiB - 1 bytes is not read (files are
// refused long before that).
std::string_view IniFile::ScannedText() const {
    const std::string_view text = *m_pText;
    return text.size() > UINT32_MAX ? text.substr(0, UINT32_MAX) : text;
}

void IniFile::Parse() const {
    const std::string_view text = ScannedText();
    Store& store = *m_pStore;
    store = Store();
    const CharText chars(m_codePage);
    m_bDoubleByte = chars.IsDoubleByte();
    m_bParsed = true;
    // The unnamed section is always the first "": it goes into the table like a header.
    AddSection(text.substr(0, 0), 0);
    store.sections.back().isNamed = false;
    Builder builder(*this);
    if (m_bDoubleByte) {
        ScanCharacters(text, chars, builder);
    } else {
        ScanBytes(text, builder);
    }
}

void IniFile::ReadTable(const NameList& sections, const NameList& keys, const TableSink& take) const {
    const CharText chars(m_codePage);
    std::vector<std::optional<std::string_view>> row(keys.size());
    if (m_bParsed || chars.IsDoubleByte()) {
        for (std::size_t s = 0; s < sections.size(); ++s) {
            const Section* section = FindSection(sections.m_names[s].spelled);
            if (section == nullptr) {
                continue;
            }
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const Entry* entry = FindEntry(*section, keys.m_names[k].spelled);
                row[k].reset();
                if (entry != nullptr && entry->HasValue()) {
                    row[k] = chars.Unquote(entry->Value());
                }
            }
            take(s, row);
        }
        return;
    }
    // One pass over the text, keeping nothing of it: the first section of each name and
    // in it the first entry of each key are the ones a lookup reads. A row is handed over
    // when its section ends. Names of a file tend to come in the order of the lists, so
    // the name after the last one found is tried first.
    class Reader {
    public:
        Reader(const NameList& sections, const NameList& keys, const TableSink& take,
               const CharText& chars, std::vector<std::optional<std::string_view>>& row)
            : m_sections(sections), m_keys(keys), m_take(take), m_chars(chars), m_row(row),
              m_seen(sections.size(), 0), m_taken(keys.size(), 0) {}

        void OnSection(std::string_view name, unsigned) {
            Flush();
            m_current = Find(m_sections, name, m_expected);
            if (m_current >= 0 && m_seen[static_cast<std::size_t>(m_current)]) {
                m_current = -1;  // a later section of a name that came before
            }
            if (m_current >= 0) {
                m_expected = m_current + 1;
                m_seen[static_cast<std::size_t>(m_current)] = 1;
                // A key counts as taken in this section when it holds this section's mark.
                ++m_mark;
                m_lastKey = -1;
            }
        }

        void OnEntry(std::string_view key, std::size_t valueGap, std::size_t valueLength,
                     unsigned) {
            if (m_current < 0) {
                return;
            }
            const std::ptrdiff_t k = Find(m_keys, key, m_lastKey + 1);
            if (k < 0 || m_taken[static_cast<std::size_t>(k)] == m_mark) {
                return;
            }
            m_lastKey = k;
            m_taken[static_cast<std::size_t>(k)] = m_mark;
            if (valueGap != 0) {
                m_row[static_cast<std::size_t>(k)] =
                    m_chars.Unquote(std::string_view(key.data() + valueGap, valueLength));
                m_bFilled = true;
            }
        }

        // Hands over the row of the section that ends.
        void Flush() {
            if (m_current < 0) {
                return;
            }
            m_take(static_cast<std::size_t>(m_current), m_row);
            if (m_bFilled) {
                std::fill(m_row.begin(), m_row.end(), std::nullopt);
                m_bFilled = false;
            }
            m_current = -1;
        }

    private:
        // The names of a list differ from each other as lookups compare them, so a match
        // with the expected one is the only match.
        static std::ptrdiff_t Find(const NameList& list, std::string_view name,
                                   std::ptrdiff_t expected) {
            if (expected >= 0 && static_cast<std::size_t>(expected) < list.size() &&
                EqualsFoldedAscii(name, list.m_names[static_cast<std::size_t>(expected)].trimmed)) {
                return expected;
            }
            return list.Find(name);
        }

        const NameList& m_sections;
        const NameList& m_keys;
        const TableSink& m_take;
        const CharText& m_chars;
        std::vector<std::optional<std::string_view>>& m_row;
        std::vector<unsigned char> m_seen;
        std::vector<std::size_t> m_taken;  // the mark of the section that took the key
        std::size_t m_mark = 0;
        std::ptrdiff_t m_current = -1, m_lastKey = -1, m_expected = 0;
        bool m_bFilled = false;
    };
    Reader reader(sections, keys, take, chars, row);
    reader.OnSection("", 0);  // the lines before the first header
    ScanBytes<Reader, false>(ScannedText(), reader);  // the table needs no line numbers
    reader.Flush();
}

const IniFile::Section* IniFile::FindSection(std::string_view section) const {
    const Store& store = Parsed();
    if (store.slots.empty()) {
        return nullptr;
    }
    const CharText chars(m_codePage);
    const std::string_view wanted = chars.Trim(section);
    const std::size_t mask = store.slots.size() - 1;
    const std::uint32_t hash = HashName(chars, wanted);
    for (std::size_t at = hash >> (32 - store.slotBits); store.slots[at].section != 0;
         at = (at + 1) & mask) {
        const Store::Slot& slot = store.slots[at];
        if (slot.hash == hash) {
            const Section& candidate = store.sections[slot.section - 1];
            if (SameName(chars, candidate.name, wanted)) {
                return &candidate;
            }
        }
    }
    return nullptr;
}

const IniFile::Entry* IniFile::FindEntry(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    return found == nullptr ? nullptr : FindEntry(*found, key);
}

const IniFile::Entry* IniFile::FindEntry(const Section& section, std::string_view key) const {
    const CharText chars(m_codePage);
    const BlockList<Entry>& entries = m_pStore->entries;
    const std::size_t first = section.entries.m_first, last = first + section.entries.m_count;
    if (!m_bDoubleByte) {
        // Byte text: compare folding both sides as they go, without a folded copy.
        const std::string_view wanted = chars.Trim(key);
        const std::uint32_t hash = HashFolded(wanted);
        for (std::size_t i = first; i < last; ++i) {
            const Entry& entry = entries[i];
            if (entry.m_hash == hash && EqualsFoldedAscii(entry.key, wanted)) {
                return &entry;
            }
        }
        return nullptr;
    }
    const std::string wanted = FoldName(key);
    const std::uint32_t hash = HashFolded(wanted);
    for (std::size_t i = first; i < last; ++i) {
        const Entry& entry = entries[i];
        if (entry.m_hash == hash && chars.Fold(entry.key) == wanted) {
            return &entry;
        }
    }
    return nullptr;
}

std::uint32_t IniFile::GetString(std::string_view section, std::string_view key,
                                 std::string_view def, char* buffer, std::uint32_t size) const {
    return GetString(FindSection(section), key, def, buffer, size);
}

std::uint32_t IniFile::GetString(const Section* section, std::string_view key, std::string_view def,
                                 char* buffer, std::uint32_t size) const {
    const Entry* entry = section == nullptr ? nullptr : FindEntry(*section, key);
    if (entry == nullptr || !entry->HasValue()) {
        return CopyToBuffer(CharText(m_codePage).PrepareDefault(def), buffer, size);
    }
    return CopyToBuffer(CharText(m_codePage).Unquote(entry->Value()), buffer, size);
}

std::string IniFile::GetString(std::string_view section, std::string_view key, std::string_view def,
                               std::uint32_t size) const {
    std::string out(size, '\0');
    out.resize(GetString(section, key, def, out.data(), size));
    return out;
}

std::uint32_t IniFile::GetInt(std::string_view section, std::string_view key, int def) const {
    return GetInt(FindSection(section), key, def);
}

std::uint32_t IniFile::GetInt(const Section* section, std::string_view key, int def) const {
    char buffer[kProfileIntBufferSize];
    const std::uint32_t length = GetString(section, key, "", buffer, sizeof buffer);
    if (length == 0) {
        return static_cast<std::uint32_t>(def);
    }
    return ParseProfileInt(std::string_view(buffer, length));
}

std::uint32_t ParseProfileInt(std::string_view text) {
    // The usual shapes of a value at once: "0x" and eight hexadecimal digits, or up to
    // nine decimal digits (which never wrap); any other text is read in full.
    if (text.size() == 10 && text[0] == '0' && text[1] == 'x') {
        std::uint32_t value;
        if (EightHexDigits(text.data() + 2, value)) {
            return value;
        }
    } else if (!text.empty() && text.size() <= 9) {
        std::uint32_t value = 0;
        std::size_t i = 0;
        for (; i < text.size(); ++i) {
            const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
            if (digit > 9) {
                break;
            }
            value = value * 10 + digit;
        }
        if (i == text.size()) {
            return value;
        }
    }
    return ReadProfileInt(text).value;
}

ProfileIntReading ReadProfileInt(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsProfileBlank(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    int base = 10;
    if (pos + 1 < text.size() && text[pos] == '0') {
        switch (text[pos + 1]) {
            case 'x':
                base = 16;
                break;
            case 'o':
                base = 8;
                break;
            case 'b':
                base = 2;
                break;
            default:
                break;
        }
        if (base != 10) {
            pos += 2;
        }
    }
    ProfileIntReading reading;
    std::uint32_t value = 0;
    // The value the digits stand for, held until it is past any 32-bit limit.
    std::uint64_t magnitude = 0;
    constexpr std::uint64_t kPastLimit = std::uint64_t{1} << 33;
    // Digits from a table: hexadecimal values mix digits and letters at random.
    const unsigned radix = static_cast<unsigned>(base);
    const std::size_t first = pos;
    if (radix == 16) {
        // Shifts only; the magnitude follows from the number of significant digits.
        std::size_t zeros = 0;
        while (pos < text.size() && text[pos] == '0') {
            ++pos;
            ++zeros;
        }
        // Eight digits at a time where they are all there (they are, in register values).
        while (pos + 8 <= text.size() && EightHexDigits(text.data() + pos, value)) {
            pos += 8;
        }
        for (unsigned digit; pos < text.size() && (digit = DigitValue(text[pos])) < 16; ++pos) {
            value = value << 4 | digit;
        }
        const std::size_t significant = pos - first - zeros;
        reading.digits = pos - first;
        reading.value = negative ? 0u - value : value;
        reading.end = pos;
        reading.wrapped = significant > 8 || (negative && value > 0x80000000u);
        return reading;
    }
    for (; pos < text.size(); ++pos) {
        const unsigned digit = DigitValue(text[pos]);
        if (digit >= radix) {
            break;
        }
        value = value * radix + digit;
        magnitude = std::min(magnitude * radix + digit, kPastLimit);
    }
    reading.digits = pos - first;
    reading.value = negative ? 0u - value : value;
    reading.end = pos;
    reading.wrapped =
        magnitude > (negative ? std::uint64_t{0x80000000} : std::uint64_t{0xFFFFFFFF});
    return reading;
}

std::optional<std::string> ApplyProfileWrite(std::optional<std::string_view> bytes,
                                             std::string_view section, std::string_view key,
                                             std::string_view value) {
    // A name is found trimmed, but a name that is created keeps its trailing blanks, as
    // the Windows side writes it; they are trimmed again whenever it is read.
    const std::string_view sectionName = TrimLeft(section);
    const std::string_view keyName = TrimLeft(key);
    const std::string_view newValue = TrimLeft(value);
    if (!bytes) {
        std::string created;
        if (!sectionName.empty()) {
            created = "[" + std::string(sectionName) + "]" + kCrLf;
        }
        created += std::string(keyName) + "=" + std::string(newValue) + kCrLf;
        return created;
    }

    return ApplyProfileWrite(IniFile::FromBytes(*bytes), section, key, value);
}

std::optional<std::string> ApplyProfileWrite(const IniFile& file, std::string_view section,
                                             std::string_view key, std::string_view value) {
    const std::string_view sectionName = TrimLeft(section);
    const std::string_view keyName = TrimLeft(key);
    const std::string_view newValue = TrimLeft(value);
    const std::string_view text = file.Text();
    const CharText chars(file.m_codePage);
    // Where the line that holds `at` ends (before its line break).
    const auto lineEnd = [&](const char* at) {
        std::size_t end = static_cast<std::size_t>(at - text.data());
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') {
            end = chars.Next(text, end);
        }
        return end;
    };
    const auto offset = [&](const char* at) { return static_cast<std::size_t>(at - text.data()); };
    std::string edited;
    const IniFile::Section* found = file.FindSection(sectionName);
    const IniFile::Entry* entry = found == nullptr ? nullptr : file.FindEntry(*found, keyName);
    if (entry != nullptr && entry->HasValue()) {
        const std::size_t valueBegin = offset(entry->Value().data());
        const std::size_t end = lineEnd(entry->key.data());
        if (text.substr(valueBegin, end - valueBegin) == newValue) {
            return std::nullopt;
        }
        edited.assign(text.substr(0, valueBegin));
        edited += newValue;
        edited += text.substr(end);
    } else if (entry != nullptr) {
        edited.assign(text.substr(0, offset(entry->key.data())));
        edited += std::string(entry->key) + "=" + std::string(newValue);
        edited += text.substr(lineEnd(entry->key.data()));
    } else if (found != nullptr && (found->isNamed || !found->entries.empty())) {
        // After the last non-empty line of the section: its last entry, or its header.
        const std::size_t end = lineEnd(found->entries.empty() ? found->name.data()
                                                               : found->entries.back().key.data());
        edited.assign(text.substr(0, end));
        edited += kCrLf;
        edited += std::string(keyName) + "=" + std::string(newValue);
        edited += text.substr(end);
    } else if (found != nullptr) {
        // The section "" is the unnamed one before the first header, even while it has no
        // entries: a "[]" header further down would never be read.
        edited = std::string(keyName) + "=" + std::string(newValue) + kCrLf;
        edited += text;
    } else {
        edited.assign(text);
        if (!edited.empty() && edited.back() != '\n' && edited.back() != '\r') {
            edited += kCrLf;
        }
        edited += "[" + std::string(sectionName) + "]" + kCrLf;
        edited += std::string(keyName) + "=" + std::string(newValue) + kCrLf;
    }
    return Encode(file.GetEncoding(), edited);
}

}  // namespace platform
