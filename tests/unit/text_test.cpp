// The portable text of src/text: UTF-8, the output type, escaping, JSON strings and hex.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/editdistance.h"
#include "text/escape.h"
#include "text/hex.h"
#include "text/utf8.h"

namespace {

// A byte that belongs to no valid sequence becomes one U+FFFD of its own, so the count of
// replacements follows the count of bad bytes: the cut "\xE4\xB8" gives two, the three surrogate
// bytes give three. The NUL cases pass an explicit length because a plain literal would end at the
// NUL and test just "a".
TEST(Utf8Test, ValidityAndSanitising) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
        std::string sanitised;
    } cases[] = {
        {"ASCII", "DDR2 64MB", true, "DDR2 64MB"},
        {"two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", true,
         "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"a GBK name", "\xB5\xCD", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong slash", "\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false,
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"cut at the end", "ab\xE4\xB8", false, "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"NUL kept", std::string("a\0b", 3), true, std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.name;
        EXPECT_EQ(SanitizeUtf8(c.bytes).str(), c.sanitised) << c.name;
        // Sanitised text must itself pass the validity check, whatever went in.
        EXPECT_TRUE(IsValidUtf8(SanitizeUtf8(c.bytes).str())) << c.name;
    }
}

// Encodes with AppendUtf8, then decodes what was written, so an error in either direction shows.
// 0x4E2D becomes E4 B8 AD, and 4, 0x38 and 0x2D shifted by 12, 6 and 0 bits give 0x4E2D again.
TEST(Utf8Test, CodePointsBothWays) {
    struct Case {
        std::uint32_t cp;
        std::string utf8;  // what AppendUtf8 writes
    } cases[] = {
        {0x41, "A"},
        {0xE9, "\xC3\xA9"},
        {0x4E2D, "\xE4\xB8\xAD"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},    // a surrogate is no character
        {0x110000, "\xEF\xBF\xBD"},  // past the last one
    };
    for (const Case& c : cases) {
        std::string out;
        AppendUtf8(out, c.cp);
        EXPECT_EQ(out, c.utf8) << c.cp;
        const std::size_t len = Utf8SequenceLength(out, 0);
        // Fatal, since CodePointAt below is given this length.
        ASSERT_EQ(len, out.size()) << c.cp;
        // These two inputs cannot round-trip: AppendUtf8 writes U+FFFD in their place, and that is
        // what decoding returns.
        const bool replaced = c.cp == 0xD800 || c.cp == 0x110000;
        EXPECT_EQ(CodePointAt(out, 0, len), replaced ? 0xFFFDu : c.cp) << c.cp;
    }
}

TEST(Utf8Test, EscapingForOneLineAndForJson) {
    struct Case {
        std::string text, escaped, json;
    } cases[] = {
        {"plain", "plain", "plain"},
        {"a\nb\tc", "a\\x0Ab\\x09c", "a\\nb\\tc"},
        {"\x1B[2J", "\\x1B[2J", "\\u001b[2J"},
        {"quote \" and \\", "quote \" and \\", "quote \\\" and \\\\"},
        {"csi \xC2\x9B and bidi \xE2\x80\xAE", "csi \\u{9B} and bidi \\u{202E}",
         "csi \xC2\x9B and bidi \xE2\x80\xAE"},
        {"zero width \xE2\x80\x8B joiner \xE2\x80\x8D isolate \xE2\x81\xA6 bom \xEF\xBB\xBF",
         "zero width \\u{200B} joiner \\u{200D} isolate \\u{2066} bom \\u{FEFF}",
         "zero width \xE2\x80\x8B joiner \xE2\x80\x8D isolate \xE2\x81\xA6 bom \xEF\xBB\xBF"},
        {"tag \xF3\xA0\x80\x81 kept \xE2\x80\x90 \xE4\xBD\x8E", "tag \\u{E0001} kept \xE2\x80\x90 \xE4\xBD\x8E",
         "tag \xF3\xA0\x80\x81 kept \xE2\x80\x90 \xE4\xBD\x8E"},
        {"DEL \x7F", "DEL \\x7F", "DEL \x7F"},
        {"not UTF-8 \xFF", "not UTF-8 \\xFF", "not UTF-8 \xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeControlBytes(c.text).str(), c.escaped) << c.text;
        EXPECT_EQ(JsonEscape(SanitizeUtf8(c.text)).str(), c.json) << c.text;
    }
}

TEST(Utf8Test, TextOfTheToolsOwnTablesAndNumbers) {
    EXPECT_EQ(Utf8Text::Ascii("DDR_CONFIG_0003").str(), "DDR_CONFIG_0003");
    EXPECT_EQ(Utf8Text::Ascii("caf\xE9").str(), "caf?");
    // Written as a subtraction because 2147483648 does not fit in an int, so negating that literal
    // would test a wider type.
    EXPECT_EQ(Utf8Text::Number(-2147483647 - 1).str(), "-2147483648");
    // Passed through a signed 32-bit int, this value would come out as -1.
    EXPECT_EQ(Utf8Text::Number(4294967295u).str(), "4294967295");
    EXPECT_EQ((Utf8Text("a") + Utf8Text::Number(1) + "b").str(), "a1b");
}

// Inserting, deleting, replacing a character or swapping two neighbours costs one. A distance
// above the limit is reported as limit + 1: "import" to "list" needs more than 2 edits and gives
// 3, and "xyz" to "list" with limit 1 gives 2.
TEST(EditDistanceTest, EditsAndSwapsCountOneUpToTheLimit) {
    struct Case {
        const char* a;
        const char* b;
        std::size_t limit, distance;
    } cases[] = {
        {"list", "list", 2, 0},   {"lsit", "list", 2, 1},  {"lst", "list", 2, 1},
        {"lists", "list", 2, 1},  {"lost", "list", 2, 1},  {"write", "wirte", 1, 1},
        {"DDR_MDOE", "DDR_MODE", 2, 1}, {"abc", "cba", 5, 2}, {"", "show", 9, 4},
        {"import", "list", 2, 3}, {"checkout", "check", 2, 3}, {"xyz", "list", 1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditDistance(c.a, c.b, c.limit), c.distance) << c.a << " " << c.b;
        // Swapping the arguments must not change the result, including when the limit cuts it off.
        EXPECT_EQ(EditDistance(c.b, c.a, c.limit), c.distance) << c.b << " " << c.a;
    }
}

// The nearest candidate within a quarter of its length, the first of equals, none when
// every candidate is further.
TEST(EditDistanceTest, ClosestWordIsTheNearestWithinItsLimit) {
    const std::vector<std::string_view> keys = {"DDR_MODE", "DDR_MRS", "DDR_PR0_0", "DDR_PR0_1"};
    struct Case {
        std::string_view word;
        int closest;
    };
    const Case cases[] = {
        {"DDR_MSR", 1}, {"DDR_MOD", 0}, {"DDR_PR0_2", 2}, {"DDR_PR00", 2}, {"COLOUR", -1}, {"", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClosestWord(c.word, keys), c.closest) << c.word;
    }
    EXPECT_EQ(UpperAscii("ddr_Mode \xC3\xA4"), "DDR_MODE \xC3\xA4");
}

// Hex32 pads to eight upper-case digits, while HexBytes writes lower case and puts the separator
// between bytes, with none after the last.
TEST(HexTest, ValuesBytesAndLines) {
    EXPECT_EQ(Hex32(0).str(), "0x00000000");
    EXPECT_EQ(Hex32(0xDEADBEEF).str(), "0xDEADBEEF");
    const unsigned char bytes[] = {0x00, 0x0F, 0xA0, 0xFF};
    EXPECT_EQ(HexBytes(bytes, sizeof bytes, "").str(), "000fa0ff");
    EXPECT_EQ(HexBytes(bytes, sizeof bytes, " ").str(), "00 0f a0 ff");
    struct Case {
        std::string bytes;
        // A size beyond the bytes given fills the rest with "--": 2 bytes with size 18 make a full
        // line of 16 places and a second of 2. With size 0 nothing is padded, and empty input
        // gives no line at all, not a bare prefix.
        std::size_t size;
        std::string lines;
    } cases[] = {
        {std::string(16, '\x11'), 0, "> " + std::string("11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11\n")},
        {std::string(17, '\x22'),
         0,
         "> 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22\n> 22\n"},
        {"\x01\x02", 18,
         "> 01 02 -- -- -- -- -- -- -- -- -- -- -- -- -- --\n> -- --\n"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatHexLines(c.bytes, "> ", c.size).str(), c.lines) << c.bytes.size();
    }
}

}  // namespace
