/*
 * Turns the bytes of a profile file into text and back, and edits UTF-16 bytes in place. Decode
 * picks the encoding from the mark at the start and takes the mark off; Encode puts it back.
 * SpliceUtf16 gets offsets into the text Decode made, so it has to measure characters just as
 * Utf16ToUtf8 and AppendUtf8 write them: a change to one of the three needs the same change in the
 * others. The hash key shares nothing with these conversions.
 */
#include "ini/inifile_text.h"

#include <chrono>
#include <exception>
#include <random>

namespace platform::ini {

const HashKey& ProcessHashKey() {
    // Initialised once, on the first call, even when several threads arrive together. Hashes taken
    // at different times in a run can be compared because the key does not change.
    static const HashKey key = []() -> HashKey {
        try {
            std::random_device source;
            const auto word = [&source] {
                // Each draw gives 32 bits; the first is widened before the shift, since shifting a
                // 32-bit value by 32 is undefined.
                return std::uint64_t{source()} << 32 ^ std::uint64_t{source()};
            };
            return HashKey{word(), word()};
        } catch (const std::exception&) {
            // No source of random numbers (a C++ runtime that reads /dev/urandom, on a
            // system without it such as a bare container): a key from the clock and
            // where this run's code and stack lie, less secret but fixed for the run.
            const auto now = static_cast<std::uint64_t>(
                std::chrono::steady_clock::now().time_since_epoch().count());
            const int local = 0;
            const auto code = reinterpret_cast<std::uintptr_t>(&ProcessHashKey);
            const auto stack = reinterpret_cast<std::uintptr_t>(&local);
            // The second word takes the clock rotated left by 29 bits (29 + 35 = 64), so its
            // fast-changing low bits land elsewhere than in the first.
            return HashKey{now * 0x9E3779B97F4A7C15ULL ^ code, (now << 29 | now >> 35) ^ stack};
        }
    }();
    return key;
}

namespace {

// Expects no surrogates: Utf16ToUtf8 has replaced lone ones by then. U+20AC takes the three-byte
// branch and becomes E2 82 AC.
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
        // Through unsigned char, or a byte from 0x80 up could be sign-extended and spoil the other
        // half of the unit.
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                // Just the high surrogate is replaced; the unit after it is decoded on its own in
                // the next step.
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
    // Enough for any input: a byte of UTF-8 yields at most one two-byte unit, and the mark takes
    // two more.
    out.reserve(text.size() * 2 + 2);
    const auto put = [&](std::uint32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    put(0xFEFF);
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Stays U+FFFD, one byte long, for a byte that cannot start a character.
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
                // A sequence cut off by the end of the text loses its lead byte alone to U+FFFD,
                // and the bytes after it are tried again: a final E2 82 becomes two U+FFFD.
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

}  // namespace

std::string SpliceUtf16(std::string_view original, std::span<const TextSplice> splices) {
    const bool bigEndian = original.substr(0, 2) == "\xFE\xFF";
    // Needs at least the two bytes of the mark, as substr throws beyond the end;
    // ApplyProfileWrites checks this first.
    const std::string_view bytes = original.substr(2);
    const auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    // Walks the units as Utf16ToUtf8 decodes them, the text offset alongside.
    std::size_t byte = 0, textAt = 0;
    // Moves forward only and keeps its place between calls, hence the need for splices in text
    // order. When begin equals end the second call does not move, so a pure insertion drops
    // nothing.
    const auto advanceTo = [&](std::size_t wanted) {
        while (textAt < wanted && byte + 1 < bytes.size()) {
            std::uint32_t cp = unit(byte);
            std::size_t width = 2;
            if (cp >= 0xD800 && cp <= 0xDBFF && byte + 3 < bytes.size()) {
                const std::uint32_t low = unit(byte + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // Any value of four UTF-8 bytes would do, as only the width counts here.
                    cp = 0x10000;
                    width = 4;
                } else {
                    cp = 0xFFFD;
                }
            } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                cp = 0xFFFD;
            }
            // With the units of "k", U+20AC and "=", the text offset 4 of "=" is reached after 1 +
            // 3, at byte 4.
            textAt += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
            byte += width;
        }
        return byte;
    };
    std::string out(original.substr(0, 2));
    out.reserve(original.size() + 64);
    std::size_t copied = 0;
    for (const TextSplice& splice : splices) {
        const std::size_t begin = advanceTo(splice.begin);
        out.append(bytes.substr(copied, begin - copied));
        // Utf8ToUtf16 starts with a mark, which must not land in the middle of the file.
        out.append(Utf8ToUtf16(splice.text, bigEndian).substr(2));
        copied = advanceTo(splice.end);
    }
    out.append(bytes.substr(copied));
    return out;
}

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
    // Without a mark the bytes are kept as they are, so UTF-8 that lacks one is also reported as
    // ansi.
    text.assign(bytes);
    return IniFile::Encoding::ansi;
}

std::string Encode(IniFile::Encoding encoding, std::string&& text) {
    switch (encoding) {
        case IniFile::Encoding::utf8Bom:
            return "\xEF\xBB\xBF" + text;
        case IniFile::Encoding::utf16le:
            return Utf8ToUtf16(text, false);
        case IniFile::Encoding::utf16be:
            return Utf8ToUtf16(text, true);
        case IniFile::Encoding::ansi:
            break;
    }
    return std::move(text);
}

}  // namespace platform::ini
