// The set-up table as the loader reads it from INI text, and the differences that
// DiffSetUps finds and FormatSetUpChanges prints between two such tables.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "ddr/setupdiff.h"

namespace {

struct DiffCase {
    // Also becomes the name of the test, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* oldText;
    const char* newText;
    // An empty string means that the two tables do not differ.
    const char* expected;  // FormatSetUpChanges with names as they stand
};

// The old side of most cases. DDR_MODE=16 is printed as 0x00000010, and keys that are not given
// read as zero.
const char kBase[] =
    "[DDR_CONFIG_0001]\r\nDDR_NAME=One\r\nDDR_MODE=16\r\nDDR_MRS=0x20\r\n"
    "[DDR_CONFIG_0002]\r\nDDR_NAME=Two\r\nDDR_DDRC_SIZE=0x08000000\r\n";

// Values are compared, not their spelling: 134217728 equals 0x08000000, 0o40 equals 0x20, and a
// quoted "0x10" equals 16. Section and key names ignore case. A key set to zero equals a missing
// key, and a section with only zeros and no name equals a missing section. Of two sections or keys
// with the same name the first one counts. An added or removed section is listed against zeros, so
// only its registers other than zero appear.
const DiffCase kDiffCases[] = {
    {"SameText", kBase, kBase, ""},
    {"OrderSpellingCommentsAndLineEnds", kBase,
     "; reviewed\n# tuned on the bench\n[ddr_config_0002]\nDDR_DDRC_SIZE = 134217728\n"
     "ddr_name = Two\n\n[DDR_CONFIG_0001]\nDDR_MRS=0o40\nDDR_MODE=\"0x10\"\nDDR_NAME=One\n"
     "DDR_PR0_0=0\n[OTHER]\nDDR_MODE=5\n",
     ""},
    {"TextAfterAValueThatTheReaderSkips", "[DDR_CONFIG_0001]\nDDR_MODE=7\n",
     "[DDR_CONFIG_0001]\nDDR_MODE=7 ; was 6\n", ""},
    {"AnEmptySectionReadsAsAMissingOne", kBase,
     "[DDR_CONFIG_0001]\r\nDDR_NAME=One\r\nDDR_MODE=16\r\nDDR_MRS=0x20\r\n"
     "[DDR_CONFIG_0002]\r\nDDR_NAME=Two\r\nDDR_DDRC_SIZE=0x08000000\r\n"
     "[DDR_CONFIG_0009]\r\nDDR_MODE=0\r\n",
     ""},
    {"ChangedRegister", kBase,
     "[DDR_CONFIG_0001]\r\nDDR_NAME=One\r\nDDR_MODE=17\r\nDDR_MRS=0x20\r\n"
     "[DDR_CONFIG_0002]\r\nDDR_NAME=Two\r\nDDR_DDRC_SIZE=-1\r\n",
     "DDR_CONFIG_0001: changed \"One\"\n  DDR_MODE 0x00000010 -> 0x00000011\n"
     "DDR_CONFIG_0002: changed \"Two\"\n  DDR_DDRC_SIZE 0x08000000 -> 0xFFFFFFFF\n"},
    {"RenameAndRegisterTogether", kBase,
     "[DDR_CONFIG_0001]\r\nDDR_NAME=Uno\r\nDDR_MODE=16\r\nDDR_MRS=0x21\r\n"
     "[DDR_CONFIG_0002]\r\nDDR_NAME=Two\r\nDDR_DDRC_SIZE=0x08000000\r\n",
     "DDR_CONFIG_0001: renamed \"One\" -> \"Uno\"\n  DDR_MRS 0x00000020 -> 0x00000021\n"},
    {"AddedAndRemoved", kBase,
     "[DDR_CONFIG_0001]\r\nDDR_NAME=One\r\nDDR_MODE=16\r\nDDR_MRS=0x20\r\n"
     "[DDR_CONFIG_0256]\r\nDDR_PHY_CTRL=3\r\n",
     "DDR_CONFIG_0002: removed \"Two\"\n  DDR_DDRC_SIZE 0x08000000 -> 0x00000000\n"
     "DDR_CONFIG_0256: added (no name)\n  DDR_PHY_CTRL 0x00000000 -> 0x00000003\n"},
    {"ALaterCopyOfASectionIsNeverRead", kBase,
     "[DDR_CONFIG_0001]\r\nDDR_NAME=One\r\nDDR_MODE=16\r\nDDR_MRS=0x20\r\n"
     "[DDR_CONFIG_0002]\r\nDDR_NAME=Two\r\nDDR_DDRC_SIZE=0x08000000\r\n"
     "[DDR_CONFIG_0001]\r\nDDR_NAME=Other\r\nDDR_MODE=99\r\n",
     ""},
    {"DroppingTheFirstCopyLetsTheSecondCount",
     "[DDR_CONFIG_0001]\nDDR_NAME=One\nDDR_MODE=1\n[DDR_CONFIG_0001]\nDDR_NAME=Other\nDDR_MODE=2\n",
     "[DDR_CONFIG_0001]\nDDR_NAME=Other\nDDR_MODE=2\n",
     "DDR_CONFIG_0001: renamed \"One\" -> \"Other\"\n  DDR_MODE 0x00000001 -> 0x00000002\n"},
    {"AKeyWithoutEqualsShadowsTheValue", "[DDR_CONFIG_0003]\nDDR_NAME=Three\nDDR_MODE=4\n",
     "[DDR_CONFIG_0003]\nDDR_NAME=Three\nDDR_MODE\nDDR_MODE=4\n",
     "DDR_CONFIG_0003: changed \"Three\"\n  DDR_MODE 0x00000004 -> 0x00000000\n"},
    {"UpperCasePrefixReadsZero", "[DDR_CONFIG_0003]\nDDR_NAME=Three\nDDR_MODE=0x1F\n",
     "[DDR_CONFIG_0003]\nDDR_NAME=Three\nDDR_MODE=0X1F\n",
     "DDR_CONFIG_0003: changed \"Three\"\n  DDR_MODE 0x0000001F -> 0x00000000\n"},
    {"SectionsOutsideTheTableAreNeverRead", kBase,
     "[DDR_CONFIG_0001]\r\nDDR_NAME=One\r\nDDR_MODE=16\r\nDDR_MRS=0x20\r\n"
     "[DDR_CONFIG_0002]\r\nDDR_NAME=Two\r\nDDR_DDRC_SIZE=0x08000000\r\n"
     "[DDR_CONFIG_0257]\r\nDDR_NAME=Late\r\n[DDR_CONFIG_3]\r\nDDR_NAME=Short\r\n",
     ""},
};

class SetUpDiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(SetUpDiffTest, FindsWhatTheLoaderReadsDifferently) {
    const DiffCase& c = GetParam();
    // Both texts pass through the same reader before they are compared, so comments, order and
    // line ends are gone by the time DiffSetUps runs.
    const SetUpTable oldTable = ReadSetUps(platform::IniFile::FromBytes(c.oldText));
    const SetUpTable newTable = ReadSetUps(platform::IniFile::FromBytes(c.newText));
    // Names pass through a converter before they are printed. This one only lets SanitizeUtf8
    // handle the raw bytes, so the plain names of the cases come out unchanged.
    const auto same = [](std::string_view raw) { return SanitizeUtf8(raw); };
    EXPECT_EQ(FormatSetUpChanges(DiffSetUps(oldTable, newTable), same, same).str(), c.expected);
}

// The generator takes the test name from the case, so a failure shows which case it was instead of
// a number.
INSTANTIATE_TEST_SUITE_P(Cases, SetUpDiffTest, ::testing::ValuesIn(kDiffCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(SetUpDiff, ReadsLikeTheLoader) {
    // What LoadDdrInfo stores: the name cut at 1023 bytes, values wrapped to 32 bits.
    const std::string longName(1100, 'n');
    // 4294967297 is 2^32 + 1 and wraps to 1; -2 wraps to 0xFFFFFFFE; 12abc is read up to the first
    // character that is not a digit, which gives 12.
    const std::string text = "[DDR_CONFIG_0005]\nDDR_NAME=" + longName +
                             "\nDDR_MODE=4294967297\nDDR_MRS=-2\nDDR_PR0_0=12abc\n";
    const SetUpTable table = ReadSetUps(platform::IniFile::FromBytes(text));
    // Sections count from 1 and the table from 0, so DDR_CONFIG_0005 is table[4].
    EXPECT_EQ(table[4].name, longName.substr(0, 1023));
    EXPECT_EQ(table[4].regs[0], 1u);
    EXPECT_EQ(table[4].regs[1], 0xFFFFFFFEu);
    EXPECT_EQ(table[4].regs[2], 12u);
    // A section that the text does not have is still an entry of the table, only an empty one.
    EXPECT_TRUE(table[3].IsEmpty());
    EXPECT_FALSE(table[4].IsEmpty());
}

TEST(SetUpDiff, JsonAndNamesInAnotherEncoding) {
    // The two names differ only in the case of one letter, so a converter that lowers the case
    // makes them look alike while their bytes still differ. The quote in them tests the escaping.
    const SetUpTable oldTable =
        ReadSetUps(platform::IniFile::FromBytes("[DDR_CONFIG_0001]\nDDR_NAME=A\"b\nDDR_MODE=1\n"));
    const SetUpTable newTable =
        ReadSetUps(platform::IniFile::FromBytes("[DDR_CONFIG_0001]\nDDR_NAME=a\"b\nDDR_MODE=2\n"));
    const std::vector<SetUpChange> changes = DiffSetUps(oldTable, newTable);
    // Stops the test here if the count is wrong, because the next check reads the first element.
    ASSERT_EQ(changes.size(), 1u);
    // A change of name decides the kind even when a register changed too; the register is listed
    // under the same change.
    EXPECT_EQ(changes[0].kind, SetUpChangeKind::renamed);
    // Two spellings that the output shows alike are still another name to the loader.
    const auto lower = [](std::string_view raw) {
        std::string s(raw);
        // std::tolower is undefined for negative values other than EOF, and a plain char above
        // 0x7F can be negative, hence the cast to unsigned char.
        for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return SanitizeUtf8(s);
    };
    // The change was found on the raw names, so it is still reported when both print alike, and
    // the note tells the reader why. The text output leaves the quote inside a name unescaped.
    EXPECT_EQ(FormatSetUpChanges(changes, lower, lower).str(),
              "DDR_CONFIG_0001: renamed \"a\"b\" -> \"a\"b\" (the same text in another encoding)\n"
              "  DDR_MODE 0x00000001 -> 0x00000002\n");
    const auto same = [](std::string_view raw) { return SanitizeUtf8(raw); };
    // Unlike the text output, JSON escapes the quote in the names and gives register values as
    // decimal numbers. encodingOnly is false here because this converter keeps "A" and "a" apart.
    EXPECT_EQ(FormatSetUpChangesJson(changes, "old.ini", "new.ini", same, same).str(),
              "{\"old\": \"old.ini\", \"new\": \"new.ini\", \"changes\": [{\"section\": "
              "\"DDR_CONFIG_0001\", \"change\": \"renamed\", \"oldName\": \"A\\\"b\", "
              "\"newName\": \"a\\\"b\", \"encodingOnly\": false, \"registers\": [{\"key\": "
              "\"DDR_MODE\", \"old\": 1, \"new\": 2}]}]}\n");
    // Names that read alike: the JSON says it is the same text in another encoding.
    EXPECT_NE(FormatSetUpChangesJson(changes, "old.ini", "new.ini", lower, lower)
                  .str()
                  .find("\"oldName\": \"a\\\"b\", \"newName\": \"a\\\"b\", \"encodingOnly\": true, "),
              std::string::npos);
    // Without changes the output is still a complete object with an empty array, so a program can
    // parse it without a special case, whereas the text output is then empty.
    EXPECT_EQ(FormatSetUpChangesJson({}, "a", "b", same, same).str(),
              "{\"old\": \"a\", \"new\": \"b\", \"changes\": []}\n");
}

}  // namespace
