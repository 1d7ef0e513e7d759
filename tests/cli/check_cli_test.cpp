// 'brantel check' on real files: every kind of finding with its line, and a clean file.
#include <algorithm>
#include <regex>
#include <sstream>

#include "cli_fixture.h"

using testing_support::RunResult;

namespace {

constexpr char kAllRegisters[] =
    "DDR_MODE=1\nDDR_MRS=0x2\nDDR_PR0_0=0o7\nDDR_PR0_1=0b101\nDDR_PR1_0=-1\nDDR_PR1_1=+6\n"
    "DDR_PR2_0=\"0x10\"\nDDR_PR2_1='8'\nDDR_PR3_0=  9\nDDR_PR3_1=4294967295\n"
    "DDR_PR133_0=-2147483648\nDDR_PR133_1=0\nDDR_PHY_CTRL=0xFFFFFFFF\nDDR_PHY_ADDR=010\n"
    "DDR_DDRC_WIDTH=16\nDDR_DDRC_SIZE=0x08000000\n";

// Text with NUL bytes in it: the whole array but its closing NUL.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
    // N counts the closing NUL of the literal, so N - 1 is the length of the text:
    // "\0\0\x10\x20\r\n" has N = 7 and gives 6 bytes. Building the string from the pointer alone
    // would stop at the first NUL.
    return std::string(text, N - 1);
}

// Adds one helper to the shared folder fixture. It writes a DDR file, runs 'check' on it and hands
// back the findings in their printed order, so a test can compare them with a plain list.
class CheckCliTest : public BrantelFolderTest {
protected:
    // The findings of `text`, one per line of standard output, without the file name.
    std::vector<std::string> Findings(const std::string& text, int expectedExit) {
        // The file stays in the folder after the call, and tests rely on that to run 'show' or
        // 'check --json' on the same text. The next call overwrites it.
        dir.Write("ddr.ini", text);
        const RunResult r = Brantel({"check", "--config", "ddr.ini"});
        EXPECT_EQ(r.exitCode, expectedExit) << r.out << r.err;
        std::vector<std::string> lines;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);) {
            // A search backwards from position 0 can match only at the start, so this asks whether
            // the line begins with the file name.
            EXPECT_EQ(line.rfind("ddr.ini:", 0), 0u) << line;
            // 8 is the length of "ddr.ini:". What is left reads "20: text", or starts with a blank
            // when the finding belongs to the whole file and has no line number.
            lines.push_back(line.substr(8));
        }
        return lines;
    }
};

TEST_F(CheckCliTest, CleanFileReportsNothing) {
    // Every accepted integer form, quotes, blanks, mixed case names, comments (also
    // inside the DDR sections, and commented-out keys), other sections and keys outside
    // the DDR sections, CRLF and a UTF-8 mark.
    const std::string text = "\xEF\xBB\xBF; set-ups\r\n[General]\r\nVersion=2\r\nnote\r\n" +
                             std::string(
                                 "[DDR_CONFIG_0001]\n; the board's first set-up\n"
                                 "DDR_NAME=One\n# DDR_MODE=7\n;DDR_MRS\n") +
                             kAllRegisters + "  ; [DDR_CONFIG_0002]\n" +
                             "\n[ ddr_config_0256 ]\nddr_name = \"Last one\"\n" + kAllRegisters +
                             "#\n;\n";
    // Run by hand and not through Findings, because standard error matters too: with no findings,
    // not even a count is printed there. The text also shows that blanks inside the brackets of a
    // header, lower-case names and a line without '=' in an unrelated section are accepted.
    dir.Write("ddr.ini", text);
    const RunResult r = Brantel({"check", "--config", "ddr.ini"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST_F(CheckCliTest, ReportsEveryKindOfFindingAtItsLine) {
    // Seven bytes longer than the 1023 bytes the reader takes from a name.
    const std::string longName(1030, 'n');
    // The numbers at the right are the lines of the resulting file, and the expected findings
    // refer to them. A line added or removed shifts the numbers after it, both here and in that
    // list.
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
                             + "DDR_NAME=Five ; rev B\n"                      // 59
                             + kAllRegisters                                  // 60-75
                             + "[DDR_CONFIG_0016\n"                           // 76
                             + "DDR_MODE=16\n"                                // 77
                             + "[DDR CONFIG 0006]\n"                          // 78
                             + "DDR_MODE=6\n"                                 // 79
                             + "[DDR-CONFIG-0007]\n"                          // 80
                             + "[Board]\n"                                    // 81
                             + "Vendor=x ; y\n"                               // 82
                             + "DDR_MRS=4\n"                                  // 83
                             + "DDR_MODE=3\n";                                // 84
    const std::vector<std::string> findings = Findings(text, 1);
    // Each text is only the start of a finding. The values follow from how the reader parses:
    // '12abc' stops after 12, which is 0x0C; '0X1F' stops after the 0; 4294967296 is 2^32, whose
    // low 32 bits are zero; and -2147483649 wraps round to 0x7FFFFFFF. The last digit of the
    // 31-byte value lies beyond what the reader takes, so only zeros are left.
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
        {59,
         "DDR_NAME is 'Five ; rev B': '; rev B' is part of the name, as a value has no "
         "comments after it"},
        {76,
         "'[DDR_CONFIG_0016' has no ']', so it is no section header; it is read as a key "
         "of [DDR_CONFIG_0005]"},
        {77, "duplicate key DDR_MODE in [DDR_CONFIG_0005] (first at line 60)"},
        {78,
         "[DDR CONFIG 0006] is never read: the sections read are DDR_CONFIG_0001 to "
         "DDR_CONFIG_0256, with four digits; did you mean DDR_CONFIG_0006?"},
        {80, "[DDR-CONFIG-0007] is never read: the sections read are DDR_CONFIG_0001 to "
             "DDR_CONFIG_0256, with four digits; did you mean DDR_CONFIG_0007?"},
        {83,
         "DDR_MRS in [Board] is never read: DDR keys are read only in the sections "
         "DDR_CONFIG_0001 to DDR_CONFIG_0256"},
    };
    // The loop below indexes both lists with one counter, so a difference in length has to end the
    // test here. The message prints the whole list, which shows the finding that is extra or
    // absent.
    ASSERT_EQ(findings.size(), expected.size()) << ::testing::PrintToString(findings);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string prefix = std::to_string(expected[i].first) + ": ";
        EXPECT_EQ(findings[i].rfind(prefix + expected[i].second, 0), 0u)
            << "want " << prefix << expected[i].second << "\n got " << findings[i];
    }

    // The same findings in JSON, each with the word for its kind.
    const RunResult json = Brantel({"check", "--config", "ddr.ini", "--json"});
    EXPECT_EQ(json.exitCode, 1);
    // Runs parallel to the expected list: entry i is the kind of finding i, so a finding added
    // there needs its kind at the same place here.
    const std::vector<std::string> kinds = {
        "before-section", "missing-key",    "shared-name",    "unknown-key",       "not-an-integer",
        "duplicate-key",  "out-of-range",   "not-an-integer", "not-an-integer",    "no-value",
        "empty-value",    "not-an-integer", "out-of-range",   "too-long",          "not-an-integer",
        "missing-key",    "no-name",        "long-name",      "duplicate-section", "never-read",
        "never-read",     "comment-in-name", "not-a-header", "duplicate-key",     "never-read",
        "never-read",     "stray-register",
    };
    std::vector<std::string> lineAndKind;
    // Captures the line and the kind of each finding. The line has to be digits, so a finding for
    // the whole file, whose line is null, would not match and would show up as a difference in
    // size.
    const std::regex finding(
        "\\{\"file\": \"ddr\\.ini\", \"line\": (\\d+), \"kind\": \"([a-z-]+)\"");
    for (auto it = std::sregex_iterator(json.out.begin(), json.out.end(), finding);
         it != std::sregex_iterator(); ++it) {
        // Gives entries such as "20 missing-key", the form the comparison below builds from the
        // two lists.
        lineAndKind.push_back((*it)[1].str() + " " + (*it)[2].str());
    }
    ASSERT_EQ(lineAndKind.size(), expected.size()) << json.out;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lineAndKind[i], std::to_string(expected[i].first) + " " + kinds[i]);
    }

    // Every kind is listed in the manual page, as it spells a '-'.
    const std::string manual = testing_support::ReadBytes(BRANTEL_SOURCE_DIR "/packaging/brantel.1");
    // Repeated kinds stay in the list; they are only looked up more than once.
    std::vector<std::string> all = kinds;
    // Two kinds the text above cannot produce, because it has readable sections and no NUL bytes.
    all.insert(all.end(), {"no-set-up", "nul"});
    for (std::string kind : all) {
        // The search goes on two places further, past the backslash and the '-' just written;
        // starting at the same '-' again would never end. In 'no-set-up' the first '-' is at 2,
        // the text becomes 'no\-set-up', and the search resumes at 4, the 's'.
        for (std::size_t at = kind.find('-'); at != std::string::npos; at = kind.find('-', at + 2)) {
            kind.replace(at, 1, "\\-");
        }
        // The kind has to be the whole text of its .B line, directly after a .TP, so a mention in
        // running text is not enough.
        EXPECT_TRUE(Contains(manual, ".TP\n.B " + kind + "\n")) << kind;
    }
}

TEST_F(CheckCliTest, FindingsOfAHeaderComeBeforeItsLinesAndSharedNamesLastOnTheirLine) {
    // A name another set-up has, on a line with findings of its own, before more
    // findings in its section and at the very end of a section; a header's findings
    // before those of the lines under it, also in a section that is never read.
    const std::string longName(1030, 'n');
    // Section 2 repeats the name of section 1 on a line that a NUL byte also cuts, and section 4
    // repeats the long name of section 3 on its very last line. The last two headers stand in a
    // row, so the lines of the file end in a section that is never read.
    const std::string text = std::string("[DDR_CONFIG_0001]\nDDR_NAME=Same\n")   // 1-2
                             + kAllRegisters                                     // 3-18
                             + "[DDR_CONFIG_0002]\n"                             // 19
                             + "x=1\n"                                           // 20
                             + Bytes("DDR_NAME=Same\0tail\n")                    // 21
                             + "DDR_NAME=Other\n"                                // 22
                             + kAllRegisters                                     // 23-38
                             + "[DDR_CONFIG_0003]\nDDR_NAME=" + longName + "\n"  // 39-40
                             + kAllRegisters                                     // 41-56
                             + "[DDR_CONFIG_0004]\n"                             // 57
                             + kAllRegisters                                     // 58-73
                             + "DDR_NAME=" + longName + "\n"                     // 74
                             + "[DDR_CONFIG_0005]\n"                             // 75
                             + "[DDR_CONFIG_7]\n[DDR_CONFIG_0008\n";             // 76-77
    // The part of the long name the reader keeps. The shared-name finding quotes this cut form and
    // not the 1030 bytes in the file.
    const std::string cut(1023, 'n');
    // Whole texts this time, not beginnings. Section 5 has neither registers nor a name and gets
    // only the missing-key finding: the one about a missing name needs at least one register.
    // Section 3 is the first with the long name, so only section 4 is reported for sharing it.
    const std::vector<std::string> expected = {
        "20: unknown key x in [DDR_CONFIG_0002]; it is never read",
        "21: a NUL byte cuts the value of DDR_NAME: the reader sees only 'Same'",
        "21: [DDR_CONFIG_0002] has the name 'Same' of DDR_CONFIG_0001; choosing that name "
        "writes both",
        "22: duplicate key DDR_NAME in [DDR_CONFIG_0002] (first at line 21); only the first is "
        "read",
        "40: DDR_NAME is 1030 bytes long; only its first 1023 bytes are read",
        "74: DDR_NAME is 1030 bytes long; only its first 1023 bytes are read",
        "74: [DDR_CONFIG_0004] has the name '" + cut +
            "' of DDR_CONFIG_0003; choosing that name writes both",
        "75: [DDR_CONFIG_0005] has no DDR_MODE, DDR_MRS, DDR_PR0_0, DDR_PR0_1, DDR_PR1_0, "
        "DDR_PR1_1, DDR_PR2_0, DDR_PR2_1, DDR_PR3_0, DDR_PR3_1, DDR_PR133_0, DDR_PR133_1, "
        "DDR_PHY_CTRL, DDR_PHY_ADDR, DDR_DDRC_WIDTH, DDR_DDRC_SIZE: written as 0",
        "76: [DDR_CONFIG_7] is never read: the sections read are DDR_CONFIG_0001 to "
        "DDR_CONFIG_0256, with four digits; did you mean DDR_CONFIG_0007?",
        "77: '[DDR_CONFIG_0008' has no ']', so it is no section header; it is read as a key of "
        "[DDR_CONFIG_7]",
    };
    // Comparing the vectors as a whole checks the order, the number and the full text of the
    // findings at once.
    EXPECT_EQ(Findings(text, 1), expected);
}

TEST_F(CheckCliTest, EveryLineOfASectionOfJunkIsReportedInOrder) {
    // One-byte lines after a header, the shape with the most findings per byte: each is
    // a finding, none is dropped or moved, the count is right, quiet drops only the
    // count, and the JSON holds them all.
    constexpr int kLines = 3000;
    std::string text = "[DDR_CONFIG_0001]\n";
    for (int i = 0; i < kLines; ++i) {
        text += "a\n";
    }
    const std::vector<std::string> findings = Findings(text, 1);
    // One finding for each junk line and one for the header, whose section lacks all registers:
    // 3000 + 1 = 3001.
    ASSERT_EQ(findings.size(), kLines + 1u);
    EXPECT_EQ(findings[0].rfind("1: [DDR_CONFIG_0001] has no DDR_MODE, DDR_MRS", 0), 0u)
        << findings[0];
    // Findings[0] belongs to the header, hence the shift by one: i = 0 is compared with
    // findings[1], which starts with "2: ".
    for (int i = 0; i < kLines; ++i) {
        // An ASSERT, so that one shifted finding stops the loop and does not print thousands of
        // failures after it.
        ASSERT_EQ(findings[static_cast<std::size_t>(i) + 1],
                  std::to_string(i + 2) + ": unknown key a in [DDR_CONFIG_0001]; it is never read");
    }
    // The findings go to standard output and the count to standard error, so a pipe receives the
    // findings alone.
    const RunResult r = Brantel({"check", "--config", "ddr.ini"});
    EXPECT_EQ(r.err, "brantel: 3001 findings in ddr.ini\n");
    const RunResult quiet = Brantel({"check", "-q", "--config", "ddr.ini"});
    EXPECT_EQ(quiet.exitCode, 1);
    // Compared with the output of the run without -q, byte for byte.
    EXPECT_EQ(quiet.out, r.out);
    EXPECT_EQ(quiet.err, "");

    const RunResult json = Brantel({"check", "--json", "--config", "ddr.ini"});
    EXPECT_EQ(json.exitCode, 1);
    // The start and the end of the JSON are checked as exact text, and the number of separators in
    // between stands for the rest.
    EXPECT_EQ(json.out.rfind("{\"config\": \"ddr.ini\", \"findings\": [{\"file\": \"ddr.ini\", "
                             "\"line\": 1, \"kind\": \"missing-key\"",
                             0),
              0u);
    const std::string last = "{\"file\": \"ddr.ini\", \"line\": " + std::to_string(kLines + 1) +
                             ", \"kind\": \"unknown-key\", \"text\": \"unknown key a in "
                             "[DDR_CONFIG_0001]; it is never read\"}]}\n";
    // Sizes are unsigned: if the output were shorter than the expected end, the subtraction in the
    // next statement would wrap round to a huge position.
    ASSERT_GE(json.out.size(), last.size());
    EXPECT_EQ(json.out.substr(json.out.size() - last.size()), last);
    // Matches the seam between two findings. 3001 findings have 3000 seams, which is kLines.
    const std::regex separated("\\}, \\{\"file\": ");
    EXPECT_EQ(std::distance(std::sregex_iterator(json.out.begin(), json.out.end(), separated),
                            std::sregex_iterator()),
              kLines);
}

TEST_F(CheckCliTest, FindingsAgreeWithWhatIsWritten) {
    // The values check calls surprising are the values show prints and write writes.
    const std::string text = std::string("[DDR_CONFIG_0001]\nDDR_NAME=X\n") + kAllRegisters +
                             "[DDR_CONFIG_0001]\nDDR_MODE=99\n";
    // The first line with a key wins, even when its value is odd: 12abc stands before 5 and gives
    // 12, or 0x0C. The bare DDR_MRS before DDR_MRS=4 takes its place as well, so the register
    // reads as zero and not as 4.
    const std::vector<std::string> findings = Findings(
        "[DDR_CONFIG_0001]\nDDR_NAME=X\nDDR_MODE=12abc\nDDR_MODE=5\nDDR_MRS\nDDR_MRS=4\n", 1);
    ASSERT_GE(findings.size(), 3u);
    // Reads the file that Findings left in the folder and picks the set-up by its DDR_NAME.
    const RunResult r = Brantel({"show", "X", "--config", "ddr.ini"});
    EXPECT_TRUE(Contains(r.out, "DDR_MODE = 0x0000000C\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "DDR_MRS = 0x00000000\n")) << r.out;

    // A repeated section is not read at all: only the first one's DDR_MODE counts.
    const std::vector<std::string> again = Findings(text, 1);
    // One finding for the repeated header and none for the DDR_MODE=99 under it. The value printed
    // below is the 1 from the register block of the first section.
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
    // The 4 GBK bytes of the name come out as 6 bytes of UTF-8, so the output is readable on a
    // UTF-8 terminal whatever encoding the file has.
    EXPECT_EQ(findings[0],
              "20: [DDR_CONFIG_0002] has the name '\xE5\x86\x85\xE5\xAD\x98' of "
              "DDR_CONFIG_0001; choosing that name writes both");
}

TEST_F(CheckCliTest, AUtf8NameInAGbkFileIsReported) {
    // "内存" in GBK, then "中文" in UTF-8: the file mixes its encodings.
    const std::string text = std::string("[DDR_CONFIG_0001]\nDDR_NAME=\xC4\xDA\xB4\xE6\n") +
                             kAllRegisters + "[DDR_CONFIG_0002]\nDDR_NAME=\xE4\xB8\xAD\xE6\x96\x87\n" +
                             kAllRegisters;
    const std::vector<std::string> findings = Findings(text, 1);
    ASSERT_EQ(findings.size(), 1u) << ::testing::PrintToString(findings);
    EXPECT_EQ(findings[0].rfind("20: DDR_NAME '\xE4\xB8\xAD\xE6\x96\x87' is UTF-8, while the file's "
                                "other text is not (GBK)",
                                0),
              0u)
        << findings[0];
    // All UTF-8, or all GBK: nothing to report.
    EXPECT_EQ(Findings(std::string("[DDR_CONFIG_0002]\nDDR_NAME=\xE4\xB8\xAD\xE6\x96\x87\n") +
                           kAllRegisters,
                       0),
              std::vector<std::string>{});
    // The GBK half of the mixed file on its own. Together with the call before it, this shows that
    // the mixture is reported and not either encoding.
    EXPECT_EQ(Findings(std::string("[DDR_CONFIG_0001]\nDDR_NAME=\xC4\xDA\xB4\xE6\n") +
                           kAllRegisters,
                       0),
              std::vector<std::string>{});
}

TEST_F(CheckCliTest, UnknownKeysAreSuggestedOnlyAFewEditsAway) {
    // A key far longer than any known one: it gets no suggestion, and the message quotes all 5000
    // bytes of it.
    const std::string longKey(5000, 'D');
    const std::string text = "[DDR_CONFIG_0001]\nDDR_NAME=One\n" + std::string(kAllRegisters) +
                             "DDR_MOD=1\n"         // 19
                             "ddr_nam=x\n"         // 20
                             "DDR_PHYCTRL=1\n"     // 21
                             "DDR_DDRC_WITH=16\n"  // 22
                             "Vendor=Acme\n"       // 23
                             "NAME=One\n"          // 24
                             "MODE=1\n"            // 25
                             "X=1\n" +             // 26
                             longKey +
                             "=1\n";  // 27
    const std::vector<std::string> findings = Findings(text, 1);
    // The first four keys lack one character of a known key, and case does not count, as ddr_nam
    // shows. NAME and MODE would need the four characters 'DDR_' in front, which is too far for a
    // suggestion.
    const std::vector<std::string> expected = {
        "19: unknown key DDR_MOD in [DDR_CONFIG_0001]; the closest known key is DDR_MODE",
        "20: unknown key ddr_nam in [DDR_CONFIG_0001]; the closest known key is DDR_NAME",
        "21: unknown key DDR_PHYCTRL in [DDR_CONFIG_0001]; the closest known key is DDR_PHY_CTRL",
        "22: unknown key DDR_DDRC_WITH in [DDR_CONFIG_0001]; the closest known key is "
        "DDR_DDRC_WIDTH",
        "23: unknown key Vendor in [DDR_CONFIG_0001]; it is never read",
        "24: unknown key NAME in [DDR_CONFIG_0001]; it is never read",
        "25: unknown key MODE in [DDR_CONFIG_0001]; it is never read",
        "26: unknown key X in [DDR_CONFIG_0001]; it is never read",
        "27: unknown key " + longKey + " in [DDR_CONFIG_0001]; it is never read",
    };
    EXPECT_EQ(findings, expected);
}

TEST_F(CheckCliTest, FileWithoutSetUpsIsAFinding) {
    // Any bytes at all, as a --config that names the wrong file gives them.
    std::string noise;
    // A fixed seed makes the noise the same in each run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 8192; ++i) {
        // The unsigned product wraps modulo 2^32, which is well defined. The byte below is taken
        // from the top of the number, because the low bits of such a generator repeat after a
        // short cycle.
        seed = seed * 1103515245u + 12345u;
        noise += static_cast<char>(seed >> 24);
    }
    // The leading blank is what remains of "ddr.ini: no set-up" once Findings has cut off the file
    // name and its colon; there is no line number in between.
    const std::string noSetUp =
        " no set-up in ddr.ini: it has none of the sections DDR_CONFIG_0001 to DDR_CONFIG_0256";
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"blank lines", "\r\n\n \t \n"},
        {"a UTF-16 mark and nothing else", "\xFF\xFE"},
        {"only other sections and comments", "; DDR set-ups\n[General]\nDDR_CONFIG_0001=x\n"},
        {"section numbers never read", "[DDR_CONFIG_1]\nDDR_MODE=1\n"},
        {"an image", std::string(4096, '\xFF') + Bytes("\0\0\x10\x20\r\n")},
        {"noise", noise},
    };
    // The key DDR_CONFIG_0001=x in one of the cases is no header, and [DDR_CONFIG_1] lacks the
    // four digits, so neither counts as a set-up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> findings = Findings(c.text, 1);
        // front() on an empty vector is undefined, so the test has to stop here if nothing was
        // reported.
        ASSERT_FALSE(findings.empty());
        // The finding about the whole file comes before those that have a line. Others may follow,
        // such as the one for a header that is never read, so only its place and its count are
        // checked.
        EXPECT_EQ(findings.front(), noSetUp);
        EXPECT_EQ(std::count(findings.begin(), findings.end(), noSetUp), 1);
    }
    // A file with a single DDR section, even an empty one, has a set-up (with zeros).
    const std::vector<std::string> one = Findings("[DDR_CONFIG_0007]\n", 1);
    // The missing registers are the one finding: the section exists, so the finding about a file
    // without set-ups must not appear beside it.
    ASSERT_EQ(one.size(), 1u) << ::testing::PrintToString(one);
    EXPECT_EQ(one[0].rfind("1: [DDR_CONFIG_0007] has no DDR_MODE, DDR_MRS", 0), 0u) << one[0];
}

TEST_F(CheckCliTest, NulBytesThatCutWhatTheReaderSeesAreReported) {
    // Line 1 is the header, 2 the name, 3 the line under test, 4-19 the registers.
    const auto withLine = [](const std::string& line) {
        return "[DDR_CONFIG_0001]\nDDR_NAME=N\n" + line + "\n" + kAllRegisters;
    };
    const std::string duplicateMode =
        "4: duplicate key DDR_MODE in [DDR_CONFIG_0001] (first at line 3); only the first is "
        "read";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> expected;
        std::string shown;  // a line of 'show DDR_CONFIG_0001': what the loader read
    } cases[] = {
        {"a key cut to a known key",
         withLine(Bytes("DDR_MODE\0old=5")),
         {"3: a NUL byte cuts the key of this line: the reader sees only the key 'DDR_MODE'",
          duplicateMode},
         "DDR_MODE = 0x00000005"},
        {"a key cut to an unknown key",
         withLine(Bytes("DDR_MO\0DE=5")),
         {"3: a NUL byte cuts the key of this line: the reader sees only the key 'DDR_MO'",
          "3: unknown key DDR_MO in [DDR_CONFIG_0001]; the closest known key is DDR_MODE"},
         "DDR_MODE = 0x00000001"},
        {"a value cut",
         withLine(Bytes("DDR_MODE=12\0"
                        "3")),
         {"3: a NUL byte cuts the value of DDR_MODE: the reader sees only '12'", duplicateMode},
         "DDR_MODE = 0x0000000C"},
        {"a line that starts with a NUL",
         withLine(Bytes("\0DDR_MODE=9")),
         {"3: a NUL byte cuts the key of this line: the reader sees only the key ''"},
         "DDR_MODE = 0x00000001"},
        {"a name cut",
         Bytes("[DDR_CONFIG_0001]\nDDR_NAME=Ab\0cd\n") + kAllRegisters,
         {"2: a NUL byte cuts the value of DDR_NAME: the reader sees only 'Ab'"},
         "DDR_CONFIG_0001  Ab"},
        {"a section header cut",
         Bytes("[DDR_CONFIG_0001\0 old]\nDDR_NAME=N\n") + kAllRegisters,
         {"1: a NUL byte cuts this section header: the reader sees only the section "
          "[DDR_CONFIG_0001]"},
         "DDR_MODE = 0x00000001"},
        {"a comment", withLine(Bytes("; DDR_MODE\0=9")), {}, "DDR_MODE = 0x00000001"},
        // The blank before the NUL stays in the name, and no look-up matches it.
        {"a section header cut after a blank",
         Bytes("[DDR_CONFIG_0001\v\0 old]\nDDR_NAME=N\n") + kAllRegisters,
         {" no set-up in ddr.ini: it has none of the sections DDR_CONFIG_0001 to "
          "DDR_CONFIG_0256",
          "1: a NUL byte cuts this section header: the reader sees only the section "
          "[DDR_CONFIG_0001\\x0B]",
          "1: [DDR_CONFIG_0001\\x0B] is never read: a blank ends its name, which no look-up "
          "of a section matches"},
         ""},  // the section is never read: show refuses it as write does
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Findings(c.text, c.expected.empty() ? 0 : 1), c.expected);
        const RunResult shown = Brantel({"show", "DDR_CONFIG_0001", "--config", "ddr.ini"});
        if (c.shown.empty()) {
            EXPECT_EQ(shown.exitCode, 1);
            EXPECT_TRUE(Contains(shown.err, "has no section DDR_CONFIG_0001")) << shown.err;
        } else {
            EXPECT_TRUE(Contains(shown.out, c.shown + "\n")) << shown.out;
        }
    }
}

TEST_F(CheckCliTest, JsonFindingsCarryFileLineKindAndText) {
    // Here the whole output is compared, so the order of the fields, the blanks and the closing
    // newline are fixed as well. A clean file gives an empty array, and a finding for the whole
    // file has the line null and not 0.
    struct Case {
        const char* name;
        std::string text;
        int exitCode;
        std::string json;
    } cases[] = {
        {"clean", "[DDR_CONFIG_0001]\nDDR_NAME=One\n" + std::string(kAllRegisters), 0,
         "{\"config\": \"ddr.ini\", \"findings\": []}\n"},
        {"findings, escaped",
         "[DDR_CONFIG_0001]\nDDR_NAME=One\n" + std::string(kAllRegisters) +
             "DDR_MODE=2\nSay \"hi\"\\\t=1\n",
         1,
         "{\"config\": \"ddr.ini\", \"findings\": [{\"file\": \"ddr.ini\", \"line\": 19, "
         "\"kind\": \"duplicate-key\", \"text\": \"duplicate key DDR_MODE in [DDR_CONFIG_0001] "
         "(first at line 3); only the first is read\"}, {\"file\": \"ddr.ini\", \"line\": 20, "
         "\"kind\": \"unknown-key\", \"text\": \"unknown key Say \\\"hi\\\"\\\\ in "
         "[DDR_CONFIG_0001]; it is never read\"}]}\n"},
        {"the whole file", "", 1,
         "{\"config\": \"ddr.ini\", \"findings\": [{\"file\": \"ddr.ini\", \"line\": null, "
         "\"kind\": \"no-set-up\", \"text\": \"no set-up in ddr.ini: it has none of the "
         "sections DDR_CONFIG_0001 to DDR_CONFIG_0256\"}]}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the case with escapes the added lines are 19 and 20, after the header, the name and
        // 16 registers. The tab at the end of the key is trimmed, while its quotes and its
        // backslash each get a backslash in front.
        dir.Write("ddr.ini", c.text);
        const RunResult r = Brantel({"check", "--json", "--config", "ddr.ini"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, c.json);
        // With --json no count goes to standard error, even when there are findings.
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(CheckCliTest, ExitCodesAsLintersUseThem) {
    dir.Write("clean.ini", "[DDR_CONFIG_0001]\nDDR_NAME=One\n" + std::string(kAllRegisters));
    dir.Write("findings.ini", "[DDR_CONFIG_0001]\nDDR_NAME=One\n");
    std::filesystem::create_directory(dir.File("folder.ini"));
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* err;
    } cases[] = {
        {{"check", "--config", "clean.ini"}, 0, ""},
        {{"check", "--config", "findings.ini"}, 1, "1 finding in findings.ini"},
        {{"check", "--config", "findings.ini", "--json"}, 1, ""},
        {{"check", "--config", "gone.ini"}, 2, "gone.ini: cannot read the DDR configuration file"},
        {{"check", "--config", "gone.ini", "--json"},
         2,
         "gone.ini: cannot read the DDR configuration file"},
        {{"check", "--config", "folder.ini"}, 2, "folder.ini: cannot read the DDR configuration file: Is a directory"},
        {{"check", "--config", "clean.ini", "--encoding", "latin1"}, 2, "--encoding takes"},
        {{"check", "--config", "clean.ini", "--strict"}, 2, "unknown option '--strict'"},
        // Files as operands, as linters take them: each checked, the worst code kept.
        {{"check", "clean.ini"}, 0, ""},
        {{"check", "clean.ini", "findings.ini"}, 1, "1 finding in findings.ini"},
        {{"check", "findings.ini", "gone.ini", "clean.ini"}, 2, "1 finding in findings.ini"},
        {{"check", "gone.ini", "clean.ini"}, 2, "gone.ini: cannot read the DDR configuration file"},
        {{"check", "clean.ini", "--config", "findings.ini"},
         2,
         "the DDR configuration file is given twice, as 'clean.ini' and as --config findings.ini"},
    };
    for (const Case& c : cases) {
        const RunResult r = Brantel(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << ::testing::PrintToString(c.args) << r.err;
        EXPECT_TRUE(c.err[0] == '\0' ? r.err.empty() : Contains(r.err, c.err))
            << ::testing::PrintToString(c.args) << r.err;
    }
}

// Several files: each finding under the name of its file, in the order given; with
// --json one object a line per file; a file that cannot be read does not stop the
// others. list and show take the file as an operand too.
TEST_F(CheckCliTest, FilesGivenAsOperandsAreEachReportedWithTheirName) {
    dir.Write("clean.ini", "[DDR_CONFIG_0001]\nDDR_NAME=One\n" + std::string(kAllRegisters));
    dir.Write("a.ini", "[DDR_CONFIG_0001]\nDDR_NAME=One\n" + std::string(kAllRegisters) +
                           "DDR_MOD=1\n");
    dir.Write("b.ini", "[DDR_CONFIG_0002]\nDDR_NAME=Two\n");
    RunResult r = Brantel({"check", "a.ini", "gone.ini", "b.ini", "clean.ini"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    const std::size_t a = r.out.find("a.ini:");
    const std::size_t b = r.out.find("b.ini:");
    ASSERT_NE(a, std::string::npos) << r.out;
    ASSERT_NE(b, std::string::npos) << r.out;
    EXPECT_LT(a, b) << r.out;
    EXPECT_TRUE(Contains(r.out, "a.ini:19: unknown key DDR_MOD")) << r.out;
    EXPECT_FALSE(Contains(r.out, "clean.ini")) << r.out;
    EXPECT_TRUE(Contains(r.err, "gone.ini: cannot read")) << r.err;
    EXPECT_TRUE(Contains(r.err, "1 finding in a.ini")) << r.err;

    r = Brantel({"check", "a.ini", "clean.ini", "--json"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(r.out.starts_with("{\"config\": \"a.ini\", \"findings\": [{\"file\": \"a.ini\""))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "]}\n{\"config\": \"clean.ini\", \"findings\": []}\n")) << r.out;

    r = Brantel({"list", "b.ini"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "DDR_CONFIG_0002  Two\n");
    r = Brantel({"show", "One", "clean.ini"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("DDR_CONFIG_0001  One\n")) << r.out;
}

}  // namespace
