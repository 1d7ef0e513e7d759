// 'brantel check' on real files: every kind of finding with its line, and a clean file.
#include <algorithm>
#include <sstream>

#include "cli_fixture.h"

using testing_support::RunResult;

namespace {

constexpr char kAllRegisters[] =
    "DDR_MODE=1\nDDR_MRS=0x2\nDDR_PR0_0=0o7\nDDR_PR0_1=0b101\nDDR_PR1_0=-1\nDDR_PR1_1=+6\n"
    "DDR_PR2_0=\"0x10\"\nDDR_PR2_1='8'\nDDR_PR3_0=  9\nDDR_PR3_1=4294967295\n"
    "DDR_PR133_0=-2147483648\nDDR_PR133_1=0\nDDR_PHY_CTRL=0xFFFFFFFF\nDDR_PHY_ADDR=010\n"
    "DDR_DDRC_WIDTH=16\nDDR_DDRC_SIZE=0x08000000\n";

class CheckCliTest : public BrantelFolderTest {
protected:
    // The findings of `text`, one per line of standard output, without the file name.
    std::vector<std::string> Findings(const std::string& text, int expectedExit) {
        dir.Write("ddr.ini", text);
        const RunResult r = Brantel({"check", "--config", "ddr.ini"});
        EXPECT_EQ(r.exitCode, expectedExit) << r.out << r.err;
        std::vector<std::string> lines;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);) {
            EXPECT_EQ(line.rfind("ddr.ini:", 0), 0u) << line;
            lines.push_back(line.substr(8));
        }
        return lines;
    }
};

TEST_F(CheckCliTest, CleanFileReportsNothing) {
    // Every accepted integer form, quotes, blanks, mixed case names, comments, other
    // sections and keys outside the DDR sections, CRLF and a UTF-8 mark.
    const std::string text = "\xEF\xBB\xBF; set-ups\r\n[General]\r\nVersion=2\r\nnote\r\n" +
                             std::string("[DDR_CONFIG_0001]\nDDR_NAME=One\n") + kAllRegisters +
                             "\n[ ddr_config_0256 ]\nddr_name = \"Last one\"\n" + kAllRegisters;
    dir.Write("ddr.ini", text);
    const RunResult r = Brantel({"check", "--config", "ddr.ini"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST_F(CheckCliTest, ReportsEveryKindOfFindingAtItsLine) {
    const std::string longName(1030, 'n');
    const std::string text = std::string("DDR_MODE=1\n")                      // 1
                             + "[DDR_CONFIG_0001]\n"                          // 2
                             + "DDR_NAME=Same\n"                              // 3
                             + kAllRegisters                                  // 4-19
                             + "[DDR_CONFIG_0002]\n"                          // 20
                             + "DDR_NAME=Same\n"                              // 21
                             + "DDR_MOD=1\n"                                  // 22
                             + "DDR_MRS=0X1F\n"                               // 23
                             + "DDR_MRS=3\n"                                  // 24
                             + "DDR_PR0_0=4294967296\n"                       // 25
                             + "DDR_PR0_1=12abc\n"                            // 26
                             + "DDR_PR1_0=7 ; note\n"                         // 27
                             + "DDR_PR1_1\n"                                  // 28
                             + "DDR_PR2_0=\n"                                 // 29
                             + "DDR_PR2_1=1.5\n"                              // 30
                             + "DDR_PR3_0=-2147483649\n"                      // 31
                             + "DDR_PR3_1=0000000000000000000000000000001\n"  // 32
                             + "DDR_PR133_0=0x\n"                             // 33
                             + "[DDR_CONFIG_0003]\n"                          // 34
                             + "DDR_MODE=3\n"                                 // 35
                             + "[DDR_CONFIG_0004]\n"                          // 36
                             + "DDR_NAME=" + longName + "\n"                  // 37
                             + kAllRegisters                                  // 38-53
                             + "[ddr_config_0002]\n"                          // 54
                             + "DDR_NAME=Again\n"                             // 55
                             + "[DDR_CONFIG_1]\n"                             // 56
                             + "[DDR_CONFIG_0257]\n"                          // 57
                             + "[DDR_CONFIG_0005]\n"                          // 58
                             + "DDR_NAME=Five\n"                              // 59
                             + kAllRegisters                                  // 60-75
                             + "[DDR_CONFIG_0016\n"                           // 76
                             + "DDR_MODE=16\n";                               // 77
    const std::vector<std::string> findings = Findings(text, 1);
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "DDR_MODE stands before the first section; it is never read"},
        {20,
         "[DDR_CONFIG_0002] has no DDR_MODE, DDR_PR133_1, DDR_PHY_CTRL, DDR_PHY_ADDR, "
         "DDR_DDRC_WIDTH, DDR_DDRC_SIZE: written as 0"},
        {21, "[DDR_CONFIG_0002] has the name 'Same' of DDR_CONFIG_0001"},
        {22, "unknown key DDR_MOD in [DDR_CONFIG_0002]; the closest known key is DDR_MODE"},
        {23, "DDR_MRS '0X1F' is not a whole integer; it reads as 0x00000000 (the prefixes"},
        {24, "duplicate key DDR_MRS in [DDR_CONFIG_0002] (first at line 23)"},
        {25, "DDR_PR0_0 '4294967296' does not fit in 32 bits; it reads as 0x00000000"},
        {26, "DDR_PR0_1 '12abc' is not a whole integer; it reads as 0x0000000C"},
        {27, "DDR_PR1_0 '7 ; note' is not a whole integer; it reads as 0x00000007"},
        {28, "DDR_PR1_1 has no '=', so it reads as missing: written as 0"},
        {29, "DDR_PR2_0 has an empty value: written as 0"},
        {30, "DDR_PR2_1 '1.5' is not a whole integer; it reads as 0x00000001"},
        {31, "DDR_PR3_0 '-2147483649' does not fit in 32 bits; it reads as 0x7FFFFFFF"},
        {32, "DDR_PR3_1 is 31 bytes long; the reader takes only '00000000000000000000000000000'"},
        {33, "DDR_PR133_0 '0x' is not a whole integer; it reads as 0x00000000"},
        {34, "[DDR_CONFIG_0003] has no DDR_MRS, DDR_PR0_0"},
        {34, "[DDR_CONFIG_0003] has registers but no DDR_NAME: it is never listed"},
        {37, "DDR_NAME is 1030 bytes long; only its first 1023 bytes are read"},
        {54, "[ddr_config_0002] repeats the section of line 20; only the first is read"},
        {56,
         "[DDR_CONFIG_1] is never read: the sections read are DDR_CONFIG_0001 to "
         "DDR_CONFIG_0256, with four digits; did you mean DDR_CONFIG_0001?"},
        {57, "[DDR_CONFIG_0257] is never read"},
        {76,
         "'[DDR_CONFIG_0016' has no ']', so it is no section header; it is read as a key "
         "of [DDR_CONFIG_0005]"},
        {77, "duplicate key DDR_MODE in [DDR_CONFIG_0005] (first at line 60)"},
    };
    ASSERT_EQ(findings.size(), expected.size()) << ::testing::PrintToString(findings);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string prefix = std::to_string(expected[i].first) + ": ";
        EXPECT_EQ(findings[i].rfind(prefix + expected[i].second, 0), 0u)
            << "want " << prefix << expected[i].second << "\n got " << findings[i];
    }
}

TEST_F(CheckCliTest, FindingsAgreeWithWhatIsWritten) {
    // The values check calls surprising are the values show prints and write writes.
    const std::string text = std::string("[DDR_CONFIG_0001]\nDDR_NAME=X\n") + kAllRegisters +
                             "[DDR_CONFIG_0001]\nDDR_MODE=99\n";
    const std::vector<std::string> findings = Findings(
        "[DDR_CONFIG_0001]\nDDR_NAME=X\nDDR_MODE=12abc\nDDR_MODE=5\nDDR_MRS\nDDR_MRS=4\n", 1);
    ASSERT_GE(findings.size(), 3u);
    const RunResult r = Brantel({"show", "X", "--config", "ddr.ini"});
    EXPECT_TRUE(Contains(r.out, "DDR_MODE = 0x0000000C\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "DDR_MRS = 0x00000000\n")) << r.out;

    // A repeated section is not read at all: only the first one's DDR_MODE counts.
    const std::vector<std::string> again = Findings(text, 1);
    ASSERT_EQ(again.size(), 1u) << ::testing::PrintToString(again);
    EXPECT_TRUE(Contains(again[0], "repeats the section of line 1")) << again[0];
    EXPECT_TRUE(
        Contains(Brantel({"show", "X", "--config", "ddr.ini"}).out, "DDR_MODE = 0x00000001\n"));
}

TEST_F(CheckCliTest, GbkNamesInFindingsAreUtf8) {
    // Two records named "内存" (memory), written in GBK.
    const std::string text = std::string("[DDR_CONFIG_0001]\nDDR_NAME=\xC4\xDA\xB4\xE6\n") +
                             kAllRegisters + "[DDR_CONFIG_0002]\nDDR_NAME=\xC4\xDA\xB4\xE6\n" +
                             kAllRegisters;
    const std::vector<std::string> findings = Findings(text, 1);
    ASSERT_EQ(findings.size(), 1u) << ::testing::PrintToString(findings);
    EXPECT_EQ(findings[0],
              "20: [DDR_CONFIG_0002] has the name '\xE5\x86\x85\xE5\xAD\x98' of "
              "DDR_CONFIG_0001; choosing that name writes both");
}

}  // namespace
