// The text of a profile file, shared by its scanner, its store and look-ups, and its
// writer: the encodings a file may have, stepping through the characters of its code
// page, trimming, and folding, hashing and comparing names eight bytes at a time.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <span>
#include <string_view>

#include "ini/inifile.h"
#include "ini/inifile_int.h"
#include "platform/codepage.h"

namespace platform::ini {

inline constexpr char kCrLf[] = "\r\n";

inline std::string_view TrimLeft(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && IsProfileBlank(s[b])) {
        ++b;
    }
    return s.substr(b);
}

inline std::string_view TrimRight(std::string_view s) {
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
inline constexpr std::array<bool, 256> kLeads = MakeLeads(false);
inline constexpr std::array<bool, 256> kShiftJisLeads = MakeLeads(true);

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
            return ini::TrimRight(s);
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

// Splits the bytes of a file into its encoding and its text (UTF-16 converted to UTF-8).
IniFile::Encoding Decode(std::string_view bytes, std::string& text);

// `text` (UTF-8 or bytes of the code page) in the bytes of a file of `encoding`; text
// without a mark is handed back, not copied.
std::string Encode(IniFile::Encoding encoding, std::string&& text);

// A part [begin, end) of the text Decode made of a UTF-16 file, to be given `text`.
struct TextSplice {
    std::size_t begin, end;
    std::string_view text;
};

// The bytes of the UTF-16 file `original` (with its mark) with the parts of its decoded
// text that `splices` name (in text order, each at a character's start) replaced by
// their text in UTF-16: every other byte stays as it is, a unit that does not decode
// (a lone surrogate) and an odd last byte included.
std::string SpliceUtf16(std::string_view original, std::span<const TextSplice> splices);

inline constexpr std::uint64_t kOnes = 0x0101010101010101u;
inline constexpr std::uint64_t kHighs = 0x8080808080808080u;

inline std::uint64_t LoadWord(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The 1 to 7 bytes at `p` in the low bytes of a word, the rest zero, read without a
// byte-wise copy: two overlapping loads, or three single bytes.
inline std::uint64_t LoadPartialWord(const char* p, std::size_t n) {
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
inline std::uint64_t FoldWord(std::uint64_t w) {
    const std::uint64_t low7 = w & ~kHighs;
    const std::uint64_t atLeastA = low7 + (0x80 - 'A') * kOnes;
    const std::uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * kOnes;
    const std::uint64_t upper = atLeastA & ~aboveZ & ~w & kHighs;
    return w | (upper >> 2);
}

// The key of HashFolded: drawn from the system's random source once per process, so
// that names made to collide in one run's tables are spread like any others in the next.
struct HashKey {
    std::uint64_t k0, k1;
};
const HashKey& ProcessHashKey();

// One round of the keyed hash's mixing (the SipHash round).
inline void SipRound(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v0 += v1;
    v1 = std::rotl(v1, 13) ^ v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16) ^ v2;
    v0 += v3;
    v3 = std::rotl(v3, 21) ^ v0;
    v2 += v1;
    v1 = std::rotl(v1, 17) ^ v2;
    v2 = std::rotl(v2, 32);
}

// A keyed hash of the bytes with ASCII letters folded (SipHash-1-3 of the folded bytes,
// with the process's key): equal for names EqualsFoldedAscii finds equal. Its high bits
// mix every byte (tables take them), and without the key nobody can choose names that
// share them, so a table of names from a file keeps its speed whatever the names.
inline std::uint32_t HashFolded(std::string_view s) {
    const HashKey& key = ProcessHashKey();
    std::uint64_t v0 = key.k0 ^ 0x736F6D6570736575u, v1 = key.k1 ^ 0x646F72616E646F6Du,
                  v2 = key.k0 ^ 0x6C7967656E657261u, v3 = key.k1 ^ 0x7465646279746573u;
    const std::size_t n = s.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t m = FoldWord(LoadWord(s.data() + i));
        v3 ^= m;
        SipRound(v0, v1, v2, v3);
        v0 ^= m;
    }
    const std::uint64_t last = (i < n ? FoldWord(LoadPartialWord(s.data() + i, n - i)) : 0) |
                               std::uint64_t{n & 0xFF} << 56;
    v3 ^= last;
    SipRound(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xFF;
    SipRound(v0, v1, v2, v3);
    SipRound(v0, v1, v2, v3);
    SipRound(v0, v1, v2, v3);
    return static_cast<std::uint32_t>((v0 ^ v1 ^ v2 ^ v3) >> 32);
}

inline std::uint32_t CharText::HashFoldedName(std::string_view name) const {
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

// Hashing and comparing folded names in the code page of a file: byte text folds as
// it goes; double-byte text compares its folded copies.
inline std::uint32_t HashName(const CharText& chars, std::string_view name) {
    return chars.HashFoldedName(name);
}

inline bool SameName(const CharText& chars, std::string_view fileName, std::string_view wanted) {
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


}  // namespace platform::ini
