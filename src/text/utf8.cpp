/*
 * Judges which bytes are well-formed UTF-8 and builds text values that rest on that judgement.
 * Utf8SequenceLength decides: validation, cleaning and file-name escaping step through their input
 * by the length it returns, and 0 marks a single bad byte. Results are wrapped by Utf8Text's
 * private constructor, which checks nothing, so the bytes must be well-formed before they reach
 * it.
 */
#include "text/utf8.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace

// `pos` must be below s.size(), because the lead byte is read unchecked.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        return 1;
    }
    std::size_t len = 0;
    std::uint32_t cp = 0;
    // C0 and C1 could only start overlong two-byte forms, so they are refused here and the
    // overlong test below needs only lengths 3 and 4.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    // Must precede the loop, which reads len - 1 further bytes without a bounds check.
    if (pos + len > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[pos + k]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = cp << 6 | (b & 0x3F);
    }
    // The lead byte alone can't rule these out: E0 80 80 decodes to 0, and F4 90 80 80 to
    // 0x110000.
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || surrogate || cp > 0x10FFFF) {
        return 0;
    }
    return len;
}

std::uint32_t CodePointAt(std::string_view s, std::size_t pos, std::size_t len) {
    // Indexed by sequence length, so `len` must not exceed 4; entry 0 is only padding.
    static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    std::uint32_t cp = static_cast<unsigned char>(s[pos]) & kLeadMask[len];
    for (std::size_t k = 1; k < len; ++k) {
        cp = cp << 6 | (static_cast<unsigned char>(s[pos + k]) & 0x3F);
    }
    return cp;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = 0xFFFD;
    }
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // The shift binds tighter than the OR: U+00E9 gives C0 | 3 = C3, then 80 | 29 = A9.
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = Utf8SequenceLength(text, pos);
        if (len == 0) {
            return false;
        }
        pos += len;
    }
    return true;
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

Utf8Text Utf8Text::Ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            c = '?';
        }
    }
    return Utf8Text(std::move(out), 0);
}

Utf8Text Utf8Text::Number(long long value) {
    return Utf8Text(std::to_string(value), 0);
}

Utf8Text Utf8Text::Number(unsigned long long value) {
    return Utf8Text(std::to_string(value), 0);
}

Utf8Text SanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = Utf8SequenceLength(text, pos);
        if (len == 0) {
            out += kReplacement;
            // Skips one byte only, so a good character after a broken sequence survives: E2 82 41
            // becomes two U+FFFD and "A".
            ++pos;
        } else {
            out.append(text.substr(pos, len));
            pos += len;
        }
    }
    return Utf8Text(std::move(out), 0);
}

Utf8Text JsonFileName(std::string_view native) {
#ifdef _WIN32
    return JsonEscape(FromNative(native));
#else
    std::string out;
    for (std::size_t pos = 0; pos < native.size();) {
        const std::size_t len = Utf8SequenceLength(native, pos);
        if (len == 0) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\udc%02x",
                          static_cast<unsigned>(static_cast<unsigned char>(native[pos])));
            out += escaped;
            ++pos;
            continue;
        }
        // Only the well-formed part goes through JsonEscape; passing the surrogate escape through
        // it would double its backslash.
        out += JsonEscape(Utf8Text(std::string(native.substr(pos, len)), 0)).str();
        pos += len;
    }
    return Utf8Text(std::move(out), 0);
#endif
}

std::optional<NameEncoding> ParseNameEncoding(std::string_view word) {
    if (word == "auto") {
        return NameEncoding::autoDetect;
    }
    if (word == "gbk" || word == "GBK" || word == "cp936" || word == "936") {
        return NameEncoding::gbk;
    }
    if (word == "utf-8" || word == "UTF-8" || word == "utf8") {
        return NameEncoding::utf8;
    }
    return std::nullopt;
}

Utf8Text FromNative(std::string_view native) {
    // Cleaning after the conversion keeps the Utf8Text guarantee whatever bytes the conversion
    // returns.
    return SanitizeUtf8(platform::NativeToUtf8(native));
}

Utf8Text JsonEscape(const Utf8Text& text) {
    std::string out;
    // Going byte by byte can't split a character, since all bytes of a multi-byte sequence are
    // 0x80 or above and match no case.
    for (const char c : text.str()) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Without the cast, a signed char would make bytes from 0x80 up negative and
                // escape them as control characters.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return Utf8Text(std::move(out), 0);
}
