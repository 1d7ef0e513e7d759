/*
 * Formats numbers and bytes as hexadecimal ASCII text; FormatHexLines builds its dump from
 * single-byte HexBytes calls.
 */
#include "text/hex.h"

#include <cstdio>

Utf8Text Hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return Utf8Text::Ascii(text);
}

Utf8Text HexBytes(const unsigned char* bytes, std::size_t size, std::string_view separator) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        if (i > 0) {
            out += separator;
        }
        // High half first: 0xA7 gives "a7".
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return Utf8Text::Ascii(out);
}

Utf8Text FormatHexLines(std::string_view bytes, std::string_view indent, std::size_t size) {
    // A `size` smaller than the data cuts nothing off. When both are 0 the result is empty,
    // without a line break.
    const std::size_t total = size > bytes.size() ? size : bytes.size();
    std::string out;
    for (std::size_t i = 0; i < total; ++i) {
        out += i % 16 == 0 ? indent : std::string_view(" ");
        if (i < bytes.size()) {
            out += HexBytes(reinterpret_cast<const unsigned char*>(bytes.data() + i), 1, "").str();
        } else {
            out += "--";
        }
        // The second test ends a partly filled last line without doubling the break of a full one:
        // a total of 18 gives lines of 16 and 2 pairs.
        if (i % 16 == 15 || i + 1 == total) {
            out += '\n';
        }
    }
    return Utf8Text::Ascii(out);
}
