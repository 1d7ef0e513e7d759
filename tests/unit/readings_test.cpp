// The two readings of a DDR configuration file (ddr/readings.h): code page 936 and byte
// by byte, compared per set-up on the reduced files where they part, and where they agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ddr/readings.h"
#include "ini/inifile.h"
#include "text/gbk.h"

namespace {

using platform::CodePage;

// Runs CompareReadings over small configuration texts and checks the differences it returns, in
// their order, against a table. In code page 936 a lead byte takes the byte after it, so a line
// break, a closing quote or a ']' can disappear into a character that the other reading keeps
// apart. The remaining tests check the line numbers IniFile gives after such a loss, and the check
// for names that are valid UTF-8 but look like GBK.
const CodePage kBytes(CodePage::kUtf8);
const CodePage kGbk(CodePage::kGbk);

// The conversion has to come first, since raw GBK bytes would mostly be broken UTF-8 to
// SanitizeUtf8. CompareReadings gets this function when the primary reading is kGbk.
Utf8Text AsGbk(std::string_view raw) {
    return SanitizeUtf8(GbkToUtf8(raw));
}

struct Expected {
    // Counts from 0, so [DDR_CONFIG_0001] is 0 and [DDR_CONFIG_0002] is 1.
    int index;
    unsigned line;
    bool nameOnly;
    std::string what;   // a part of ReadingDifference::what
    std::string cause;  // a part of ReadingDifference::cause
};

struct Case {
    const char* name;
    std::string text;
    CodePage primary;
    std::vector<Expected> expected;
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Readings, SetUpsTheReadingsGiveDifferently) {
    // 低功耗 is nine bytes: four pairs and a last 0x97. Before LF that byte takes the break, and
    // DDR_MODE=1 becomes part of the name. Before CR LF it takes only the CR, the LF still ends
    // the line, and just the name differs. 中文 is six bytes, all paired, so nothing is taken. In
    // the comment case the second header is lost, so its DDR_MODE=0x10 falls to the first set-up,
    // which gives two differences.
    const Case cases[] = {
        {"a UTF-8 name that ends in a lead byte before LF takes the next line",
         "[DDR_CONFIG_0001]\nDDR_NAME=低功耗\nDDR_MODE=1\n",
         kBytes,
         {{0, 2, false, "DDR_MODE is 0x00000001 read byte by byte, absent (0) on a Windows in code page 936",
           "the byte 0x97 at the end of line 2 takes the line break after it"}}},
        {"a UTF-8 comment takes the next section header",
         "[DDR_CONFIG_0001]\nDDR_NAME=a\n; 中\n[DDR_CONFIG_0002]\nDDR_MODE=0x10\n",
         kBytes,
         {{0, 3, false, "DDR_MODE is absent (0) read byte by byte, 0x00000010 on a Windows", "line 3"},
          {1, 3, false, "the set-up is there read byte by byte, absent on a Windows in code page 936",
           "the byte 0xAD at the end of line 3"}}},
        {"a Latin-1 degree sign at the end of a name, read in code page 936",
         "[DDR_CONFIG_0001]\r\nDDR_NAME=DDR3 85\xB0\nDDR_MODE=0x10\n",
         kGbk,
         {{0, 2, false, "DDR_MODE is 0x00000010 read byte by byte, absent (0) on a Windows in code page 936",
           "0xB0 at the end of line 2"}}},
        {"a trail byte ']' in a comment after the header",
         "[DDR_CONFIG_0001] ; \xB0\xE5\xD7\xD3\x81\x5D\r\nDDR_NAME=\xB5\xDA\xD2\xBB\r\nDDR_MODE=1\r\n",
         kGbk,
         {{0, 1, false, "the set-up is absent read byte by byte, there on a Windows in code page 936",
           "the byte 0x81 in line 1 takes the ']' after it with it in code page 936"}}},
        {"a trail byte that is the closing quote",
         "[DDR_CONFIG_0001]\r\nDDR_MODE=\"12\x81\"\r\n",
         kGbk,
         {{0, 2, false, "DDR_MODE is 0x0000000C read byte by byte, 0x00000000 on a Windows",
           "takes the quote after it"}}},
        {"a UTF-8 name before CRLF takes the CR: the name differs, the block does not",
         "[DDR_CONFIG_0001]\r\nDDR_NAME=低功耗\r\nDDR_MODE=1\r\n",
         kBytes,
         {{0, 2, true, "its name is '低功耗' read byte by byte", "line 2"}}},
        {"GBK with CRLF line ends reads alike",
         "[DDR_CONFIG_0001]\r\nDDR_NAME=\xB5\xDA\xD2\xBB\r\nDDR_MODE=1\r\n", kGbk, {}},
        {"a UTF-8 comment before CRLF reads alike",
         "[DDR_CONFIG_0001]\r\n; 中\r\n[DDR_CONFIG_0002]\r\nDDR_MODE=2\r\n", kBytes, {}},
        {"a UTF-8 name with LF whose last byte is no lead byte reads alike",
         "[DDR_CONFIG_0001]\nDDR_NAME=中文\nDDR_MODE=1\n", kBytes, {}},
    };
    for (const Case& c : cases) {
        // The lambda captures nothing, so it converts to a function pointer, which gives both
        // branches of the conditional a common type.
        const std::vector<ReadingDifference> found =
            CompareReadings(c.text, c.primary, c.primary.Id() == CodePage::kGbk
                                                   ? AsGbk
                                                   : [](std::string_view raw) { return SanitizeUtf8(raw); });
        // Stops the test before the loop below can index past the end of c.expected.
        ASSERT_EQ(found.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const Expected& e = c.expected[i];
            EXPECT_EQ(found[i].index, e.index) << c.name;
            EXPECT_EQ(found[i].line, e.line) << c.name;
            EXPECT_EQ(found[i].nameOnly, e.nameOnly) << c.name;
            EXPECT_TRUE(Contains(found[i].what.str(), e.what)) << c.name << ": " << found[i].what.str();
            EXPECT_TRUE(Contains(found[i].cause.str(), e.cause)) << c.name << ": " << found[i].cause.str();
        }
    }
}

// Lines after a line break that a lead byte takes are numbered as an editor numbers them.
TEST(Readings, LinesAfterATakenLineBreakKeepTheirNumbers) {
    for (const char* eol : {"\n", "\r"}) {
        const std::string text = std::string("[s]") + eol + "a=\xC3" + eol + "b=1" + eol + "c=2" +
                                 eol + "[t]" + eol + "d=3" + eol;
        const platform::IniFile file = platform::IniFile::FromBytes(text, kGbk);
        const platform::IniFile::Entry* c = file.FindEntry("s", "c");
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->line, 4u);
        EXPECT_EQ(file.FindSection("t")->line, 5u);
        EXPECT_EQ(file.FindEntry("t", "d")->line, 6u);
        EXPECT_EQ(file.FindEntry("s", "b"), nullptr);  // part of a's value
    }
}

TEST(Readings, NamesOfGbkThatHappenToBeValidUtf8) {
    EXPECT_TRUE(NameLooksLikeGbk("\xC4\xAC\xC6\xB5"));  // 默频 in GBK, "ĬƵ" in UTF-8
    EXPECT_TRUE(NameLooksLikeGbk("DDR3 \xC4\xAC\xC6\xB5 x16"));
    EXPECT_FALSE(NameLooksLikeGbk("Müller DDR3"));  // ü is C3 BC, 眉 in GBK
    EXPECT_FALSE(NameLooksLikeGbk("Čeněk"));        // C4 8C, C4 9B: 膶, 臎 in GBK
    EXPECT_FALSE(NameLooksLikeGbk("低功耗"));
    EXPECT_FALSE(NameLooksLikeGbk("DDR3"));
    // The plain ASCII name x does not count against the GBK name beside it, and its key is in
    // lower case. In the second file Müller, a non-ASCII name that does not look like GBK, is
    // enough to turn the answer to false.
    const platform::IniFile file = platform::IniFile::FromBytes(
        "[DDR_CONFIG_0001]\r\nDDR_NAME=\xC4\xAC\xC6\xB5\r\n[DDR_CONFIG_0002]\r\nddr_name=x\r\n", kBytes);
    EXPECT_TRUE(NamesLookLikeGbk(file));
    EXPECT_FALSE(NamesLookLikeGbk(platform::IniFile::FromBytes(
        "[DDR_CONFIG_0001]\r\nDDR_NAME=\xC4\xAC\xC6\xB5\r\n[DDR_CONFIG_0002]\r\nDDR_NAME=Müller\r\n", kBytes)));
}

}  // namespace
