// Character stepping: searches must never match a trail byte of a double-byte character.
#include "platform/codepage.h"

#include <gtest/gtest.h>

using platform::CodePage;

namespace {

constexpr auto npos = std::string_view::npos;

// "D:\" + GBK 表 (B1 ED) + 十 (CA AE) + "\x" : in GBK, 0x5C ('\\') is a valid trail byte,
// as in 乗 of Shift_JIS (81 5C) or 功 of Big5 (A5 5C).
const std::string_view kGbkPath = "D:\\\xB1\xED\xCA\\x";

TEST(CodePageTest, LeadBytesOfTheDoubleByteCodePages) {
    struct Case {
        unsigned cp;
        unsigned char b;
        bool lead;
    } cases[] = {
        {936, 0x80, false},   {936, 0x81, true}, {936, 0xFE, true},  {936, 0xFF, false},
        {936, 0x5C, false},   {932, 0x9F, true}, {932, 0xA0, false}, {932, 0xE0, true},
        {932, 0xFD, false},   {949, 0xB0, true}, {950, 0xA4, true},  {1252, 0xE9, false},
        {65001, 0xE4, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodePage(c.cp).IsLeadByte(c.b), c.lead) << c.cp << " " << int(c.b);
    }
}

TEST(CodePageTest, TrailByteBackslashIsNotASeparator) {
    // 表 = B1 ED, then CA 5C is one character whose trail byte is '\\'.
    const std::string_view path = "D:\\\xB1\xED\xCA\\\\x";
    EXPECT_EQ(CodePage(936).FindLast(path, '\\'), 7u);
    EXPECT_EQ(CodePage(1252).FindLast(path, '\\'), 7u);
    EXPECT_EQ(CodePage(936).FindLast(kGbkPath, '\\'), 2u);
    EXPECT_EQ(CodePage(1252).FindLast(kGbkPath, '\\'), 6u);
    EXPECT_EQ(CodePage(936).Find(kGbkPath, '\\', 3), npos);
}

TEST(CodePageTest, CommaAndSubstringSearchStepWholeCharacters) {
    // 'i' (0x69) is a valid GBK trail byte: 81 69 is one character.
    const std::string_view text =
        "\x81i"
        "ni,a";
    EXPECT_EQ(CodePage(936).Find(text, std::string_view("ini")), npos);
    EXPECT_EQ(CodePage(1252).Find(text, std::string_view("ini")), 1u);
    EXPECT_EQ(CodePage(936).Find(text, ','), 4u);
    EXPECT_EQ(CodePage(936).Find(std::string_view("a\x81"), 'x'), npos);  // lead byte at the end
    EXPECT_EQ(CodePage(936).Next("a\x81", 1), 2u);
}

}  // namespace
