#include "text/gbk.h"

#include <array>
#include <memory>

#include "text/utf8.h"

namespace text::cp936 {

std::uint16_t PairChar(unsigned char lead, unsigned char trail) {
    if (!IsLeadByte(lead) || trail < 0x40 || trail > 0xFE) {
        return 0;
    }
    return kPairs[static_cast<std::size_t>(lead - 0x81) * 191 + (trail - 0x40)];
}

namespace {

// Every character of the BMP in its bytes of code page 936: a pair as lead << 8 | trail,
// a single byte as its value, 0 where the code page has none (U+0000 is the byte 0).
const std::array<std::uint16_t, 0x10000>& ReverseTable() {
    static const std::unique_ptr<std::array<std::uint16_t, 0x10000>> table = [] {
        auto t = std::make_unique<std::array<std::uint16_t, 0x10000>>();
        t->fill(0);
        for (unsigned b = 0; b < 0x80; ++b) {
            (*t)[b] = static_cast<std::uint16_t>(b);
        }
        for (unsigned b = 0x80; b < 0x100; ++b) {
            if (const std::uint16_t c = kSingleHigh[b - 0x80]; c != 0) {
                (*t)[c] = static_cast<std::uint16_t>(b);
            }
        }
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                const std::uint16_t c = kPairs[(lead - 0x81) * 191 + (trail - 0x40)];
                if (c != 0 && (*t)[c] == 0) {
                    (*t)[c] = static_cast<std::uint16_t>(lead << 8 | trail);
                }
            }
        }
        return t;
    }();
    return *table;
}

}  // namespace

}  // namespace text::cp936

std::string GbkToUtf8(std::string_view text) {
    using namespace text::cp936;
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (std::size_t pos = 0; pos < text.size();) {
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++pos;
            continue;
        }
        std::uint16_t c = 0;
        if (IsLeadByte(b)) {
            if (pos + 1 < text.size()) {
                c = PairChar(b, static_cast<unsigned char>(text[pos + 1]));
                pos += 2;
            } else {
                ++pos;
            }
        } else {
            c = kSingleHigh[b - 0x80];
            ++pos;
        }
        AppendUtf8(out, c != 0 ? c : 0xFFFD);
    }
    return out;
}

std::optional<std::string> Utf8ToGbk(std::string_view text) {
    if (!IsValidUtf8(text)) {
        return std::nullopt;
    }
    const auto& reverse = text::cp936::ReverseTable();
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = Utf8SequenceLength(text, pos);
        const std::uint32_t cp = CodePointAt(text, pos, len);
        pos += len;
        if (cp == 0) {
            out += '\0';
            continue;
        }
        const std::uint16_t bytes = cp < 0x10000 ? reverse[cp] : 0;
        if (bytes == 0) {
            return std::nullopt;
        }
        if (bytes > 0xFF) {
            out += static_cast<char>(bytes >> 8);
        }
        out += static_cast<char>(bytes & 0xFF);
    }
    return out;
}
