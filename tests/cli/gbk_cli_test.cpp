// GBK files read by the double-byte rules of code page 936 in every command of the real
// brantel binary: a lead byte takes the next byte with it, whatever it is, as the Windows
// products read the file on a Chinese system.
#include <string>
#include <vector>

#include "cli_fixture.h"

using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::RunResult;

namespace {

const char* const kRegKeys[] = {"DDR_MODE",    "DDR_MRS",      "DDR_PR0_0",      "DDR_PR0_1",
                                "DDR_PR1_0",   "DDR_PR1_1",    "DDR_PR2_0",      "DDR_PR2_1",
                                "DDR_PR3_0",   "DDR_PR3_1",    "DDR_PR133_0",    "DDR_PR133_1",
                                "DDR_PHY_CTRL", "DDR_PHY_ADDR", "DDR_DDRC_WIDTH", "DDR_DDRC_SIZE"};

// The sixteen registers 0x20 ... 0x2F, each line ended by `eol`.
std::string Registers(const std::string& eol) {
    std::string text;
    for (int k = 0; k < 16; ++k) {
        text += std::string(kRegKeys[k]) + "=0x2" + "0123456789ABCDEF"[k] + eol;
    }
    return text;
}

// The block of those registers: 20 00 00 00 21 00 00 00 ...
std::string Block() {
    std::string block;
    for (int k = 0; k < 16; ++k) block += std::string{static_cast<char>(0x20 + k), 0, 0, 0};
    return block;
}

// "第一" (first) in GBK.
const std::string kFirstGbk = "\xB5\xDA\xD2\xBB";

// A comment after the header ends in "乚" (GBK 81 5D), whose trail byte is ']': the
// header's ']' is the one before the comment, so the section is DDR_CONFIG_0001.
const std::string kHeaderComment = "[DDR_CONFIG_0001] ; \xB0\xE5\xD7\xD3\x81\x5D\r\nDDR_NAME=" +
                                   kFirstGbk + "\r\n" + Registers("\r\n");

// A lone lead byte (C3, from a UTF-8 name) before an LF: it takes the line break, and
// the DDR_MODE line becomes part of the name.
const std::string kLoneLead = "[DDR_CONFIG_0001]\nDDR_NAME=\xB5\xDA\xC3\n" + Registers("\n");

// Valid UTF-8 ("中" is E4 B8 AD) that --encoding gbk reads as GBK: AD takes the ']'.
const std::string kUtf8AsGbk = "[DDR_CONFIG_0001] ; \xE4\xB8\xAD]\r\nDDR_NAME=x\r\n" +
                               Registers("\r\n");

class GbkCliTest : public BrantelFolderTest {
protected:
    void SetUp() override {
        BrantelFolderTest::SetUp();
        dir.Write("hdr.ini", kHeaderComment);
        dir.Write("lone.ini", kLoneLead);
        dir.Write("utf8.ini", kUtf8AsGbk);
        dir.Write("a.bin", PatternBytes(4096, 5));
        dir.Write("b.bin", PatternBytes(8192, 6));
        Remember(dir.File("hdr.ini"));
    }

    std::string BlockAt(const std::string& name, std::size_t offset) {
        return ReadBytes(dir.File(name)).substr(offset, 64);
    }
};

TEST_F(GbkCliTest, EveryWriteTakesTheSectionAfterATrailByteBracket) {
    struct Case {
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {{"a.bin,b.bin,DDR_CONFIG_0001,"}},
        {{"a.bin,b.bin,DDR_CONFIG_0001,", "--config", "hdr.ini"}},
        {{"write", "DDR_CONFIG_0001", "--first", "a.bin", "--second", "b.bin"}},
        {{"write", "第一", "--first", "a.bin", "--second", "b.bin", "--config", "hdr.ini"}},
        {{"--encoding", "gbk", "a.bin,b.bin,DDR_CONFIG_0001,", "--config", "utf8.ini"}},
        {{"write", "DDR_CONFIG_0001", "--first", "a.bin", "--second", "b.bin", "--config",
          "utf8.ini", "--encoding", "gbk"}},
    };
    for (const Case& c : cases) {
        dir.Write("a.bin", PatternBytes(4096, 5));
        dir.Write("b.bin", PatternBytes(8192, 6));
        const RunResult r = Brantel(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.args[0] << " " << c.args.back() << ": " << r.err;
        EXPECT_EQ(BlockAt("a.bin", 16), Block()) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(BlockAt("b.bin", 3840), Block()) << c.args[0] << " " << c.args.back();
    }
}

TEST_F(GbkCliTest, ReadingCommandsSeeTheSectionsAsWindowsDoes) {
    dir.Write("a.bin", PatternBytes(16, 5) + Block() + PatternBytes(4096 - 80, 5));
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;  // a part of standard output
    };
    const Case cases[] = {
        {{"list"}, 0, "DDR_CONFIG_0001  第一\n"},
        {{"show", "DDR_CONFIG_0001", "--json"}, 0, "\"DDR_MODE\": 32, \"DDR_MRS\": 33"},
        {{"show", "第一"}, 0, "DDR_DDRC_SIZE = 0x0000002F\n"},
        {{"check"}, 0, ""},
        {{"read", "a.bin"}, 0, "matches DDR_CONFIG_0001 (第一)"},
        {{"diff", "hdr.ini", "utf8.ini", "--encoding", "gbk"}, 1, "renamed \"第一\" -> \"x\""},
        // The lone lead byte takes the line break: DDR_MODE is part of the name.
        {{"show", "DDR_CONFIG_0001", "--config", "lone.ini"}, 0, "DDR_MODE = 0x00000000\n"},
        {{"check", "--config", "lone.ini"}, 1, "has no DDR_MODE"},
        {{"show", "DDR_CONFIG_0001", "--config", "utf8.ini", "--encoding", "gbk"}, 0,
         "DDR_MODE = 0x00000020\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = Brantel(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " " << c.args.back() << ": " << r.err;
        EXPECT_TRUE(Contains(r.out, c.out)) << c.args[0] << " " << c.args.back() << ": " << r.out;
    }
}

TEST_F(GbkCliTest, EditsChangeTheSectionWindowsReads) {
    // set changes the key of the one section; it adds no second [DDR_CONFIG_0001].
    RunResult r = Brantel({"set", "DDR_CONFIG_0001", "DDR_MRS=5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string expected = kHeaderComment;
    expected.replace(expected.find("DDR_MRS=0x21"), 12, "DDR_MRS=5");
    EXPECT_EQ(ReadBytes(dir.File("hdr.ini")), expected);

    // import into it with --force replaces its registers in place as well.
    dir.Write("a.bin", PatternBytes(16, 5) + Block() + PatternBytes(4096 - 80, 5));
    r = Brantel({"import", "a.bin", "--section", "DDR_CONFIG_0001", "--force", "--name", "x"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string after = ReadBytes(dir.File("hdr.ini"));
    EXPECT_EQ(after.find("[DDR_CONFIG_0001]", 1), std::string::npos) << after;
    r = Brantel({"show", "DDR_CONFIG_0001", "--json"});
    EXPECT_TRUE(Contains(r.out, "\"name\": \"x\"") && Contains(r.out, "\"DDR_MRS\": 33")) << r.out;
}

}  // namespace
