// The code page 936 codec of text/gbk.h: the user-defined areas in the private use area,
// no byte re-paired after a pair that is no character, and (under Wine) every byte pair
// and every character of the BMP as the system's own conversion gives them.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>

#include "text/gbk.h"
#include "text/utf8.h"

namespace {

TEST(Gbk, DecodesAsWindowsDoes) {
    struct Case {
        const char* what;
        std::string gbk;
        std::string utf8;
    };
    const Case cases[] = {
        {"ASCII", "DDR3 x16", "DDR3 x16"},
        {"two characters", "\xB5\xDA\xD2\xBB", "第一"},
        {"user-defined area AAA1-AFFE", "A\xAA\xA1\xD6\xD0Z", "A\xEE\x80\x80中Z"},
        {"user-defined area F8A1-FEFE", "\xF8\xA1\xFE\xFE", "\xEE\x88\xB4\xEE\x93\x85"},
        {"user-defined area A140-A7A0", "\xA1\x40\xA7\xA0", "\xEE\x93\x86\xEE\x9D\xA5"},
        {"the euro sign alone", "\x80", "€"},
        {"FF is no character", "\xFF" "a", "\xEF\xBF\xBD" "a"},
        // A pair that is no character is one U+FFFD: its trail byte starts nothing.
        {"a lead byte with a digit", "\x81\x30\xD6\xD0", "\xEF\xBF\xBD中"},
        {"a lead byte with a line break", "\xC3\nA", "\xEF\xBF\xBD" "A"},
        {"a lead byte at the end", "x\xC3", "x\xEF\xBF\xBD"},
        {"a trail byte that is ']'", "\x81\x5D", "乚"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << c.what;
    }
}

TEST(Gbk, EncodesWhatItDecodesAndRefusesWhatCodePage936Lacks) {
    for (const std::string gbk : {"\xB5\xDA\xD2\xBB", "A\xAA\xA1\xD6\xD0Z", "\x80", "\xFE\xFE"}) {
        EXPECT_EQ(Utf8ToGbk(GbkToUtf8(gbk)), gbk);
    }
    EXPECT_EQ(Utf8ToGbk(std::string("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(Utf8ToGbk("😀"), std::nullopt);  // beyond the BMP
    EXPECT_EQ(Utf8ToGbk("ก"), std::nullopt);  // Thai: not in code page 936
    EXPECT_EQ(Utf8ToGbk("\xC3"), std::nullopt);  // not UTF-8
}

#ifdef _WIN32
// Every pair of a lead byte 81-FE and any byte, and every single byte, decoded by the
// table as MultiByteToWideChar decodes it; a sequence the system refuses is U+FFFD.
TEST(Gbk, TableIsTheConversionOfTheSystem) {
    ASSERT_TRUE(IsValidCodePage(936));
    int compared = 0;
    for (int lead = 0; lead < 256; ++lead) {
        for (int trail = 0; trail < (lead >= 0x81 && lead <= 0xFE ? 256 : 1); ++trail) {
            std::string bytes(1, static_cast<char>(lead));
            if (lead >= 0x81 && lead <= 0xFE) {
                bytes += static_cast<char>(trail);
            }
            wchar_t wide[4] = {};
            const int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(),
                                              static_cast<int>(bytes.size()), wide, 4);
            std::string expected;
            AppendUtf8(expected, n == 1 ? static_cast<std::uint32_t>(wide[0]) : 0xFFFD);
            ASSERT_EQ(GbkToUtf8(bytes), expected) << std::hex << lead << " " << trail;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 128 + 2 + 126 * 256);
}

// Every character of the BMP encoded as WideCharToMultiByte encodes it without best fit,
// or refused where it has no bytes in code page 936 that read back as it (U+F8F5 goes to
// FF there, which reads as no character).
TEST(Gbk, EncodingIsTheConversionOfTheSystem) {
    for (std::uint32_t cp = 1; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            continue;
        }
        const wchar_t wide = static_cast<wchar_t>(cp);
        char bytes[8];
        BOOL usedDefault = FALSE;
        const int n = WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, sizeof bytes,
                                          nullptr, &usedDefault);
        std::string utf8;
        AppendUtf8(utf8, cp);
        const std::optional<std::string> ours = Utf8ToGbk(utf8);
        wchar_t back[4] = {};
        const bool readsBack = n > 0 && !usedDefault &&
                               MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes, n, back, 4) == 1 &&
                               back[0] == wide;
        if (!readsBack) {
            ASSERT_EQ(ours, std::nullopt) << std::hex << cp;
        } else {
            ASSERT_EQ(ours, std::string(bytes, static_cast<std::size_t>(n))) << std::hex << cp;
        }
    }
}
#endif

}  // namespace
