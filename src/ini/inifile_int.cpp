#include "ini/inifile_int.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace platform {
namespace {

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

}  // namespace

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

}  // namespace platform
