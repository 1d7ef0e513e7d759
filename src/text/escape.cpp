#include "text/escape.h"

#include <cstdint>
#include <cstdio>

#include "platform/textconv.h"
#include "text/utf8.h"

namespace {

// C1 controls, the bidirectional controls and marks, and the characters that take no
// room and show nothing (zero-width blanks and joiners, word joiner and invisible
// operators, the byte order mark, tags): with them two different names look alike.
bool IsEscapedCodePoint(std::uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x180E ||
           (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF || (cp >= 0xE0000 && cp <= 0xE007F);
}

}  // namespace

Utf8Text EscapeControlBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char escaped[16];
    for (std::size_t pos = 0; pos < text.size();) {
        const auto b = static_cast<unsigned char>(text[pos]);
        const std::size_t len = Utf8SequenceLength(text, pos);
        // A length of 0 marks a malformed sequence. Only one byte is consumed, so valid text right
        // after it is kept.
        if (len == 0 || b < 0x20 || b == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(b));
            out += escaped;
            ++pos;
            continue;
        }
        if (len > 1) {
            if (const std::uint32_t cp = CodePointAt(text, pos, len); IsEscapedCodePoint(cp)) {
                std::snprintf(escaped, sizeof escaped, "\\u{%02X}", static_cast<unsigned>(cp));
                out += escaped;
                pos += len;
                continue;
            }
        }
        out.append(text.substr(pos, len));
        pos += len;
    }
    return Utf8Text(std::move(out), 0);
}

Utf8Text Shown(std::string_view native) {
    return EscapeControlBytes(platform::NativeToUtf8(native));
}
