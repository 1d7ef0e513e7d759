// GBK files read by the double-byte rules of code page 936 in every command of the real
// brantel binary: a lead byte takes the next byte with it, whatever it is, as the Windows
// products read the file on a Chinese system. Where that gives a set-up another block
// than the byte-by-byte reading of a Western Windows, a write under the detected reading
// is refused and --encoding chooses.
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

// A comment after the header ends in "乚" (GBK 81 5D), whose trail byte is ']': in code
// page 936 the header's ']' is the one before the comment, so the section is
// DDR_CONFIG_0001; read byte by byte, the name runs to the last ']' and the file has no
// DDR_CONFIG_0001.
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

TEST_F(GbkCliTest, EveryWriteWithGbkChosenTakesTheSectionAfterATrailByteBracket) {
    struct Case {
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {{"a.bin,b.bin,DDR_CONFIG_0001,", "--encoding", "gbk"}},
        {{"a.bin,b.bin,DDR_CONFIG_0001,", "--config", "hdr.ini", "--encoding=gbk"}},
        {{"write", "DDR_CONFIG_0001", "--first", "a.bin", "--second", "b.bin", "--encoding",
          "gbk"}},
        {{"write", "第一", "--first", "a.bin", "--second", "b.bin", "--config", "hdr.ini",
          "--encoding", "gbk"}},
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

// Under the detected reading every write of the set-up the readings part on is refused,
// naming the line and both readings; nothing is written.
TEST_F(GbkCliTest, EveryWriteOfASetUpTheReadingsPartOnIsRefused) {
    dir.Write("a.bin", PatternBytes(16, 5) + Block() + PatternBytes(4096 - 80, 5));
    const std::vector<std::vector<std::string>> cases = {
        {"a.bin,b.bin,DDR_CONFIG_0001,"},
        {"write", "DDR_CONFIG_0001", "--first", "a.bin", "--second", "b.bin"},
        {"write", "DDR_CONFIG_0001", "--first", "a.bin", "--dry-run"},
        {"set", "DDR_CONFIG_0001", "DDR_MRS=5"},
        {"import", "a.bin", "--section", "DDR_CONFIG_0001", "--force", "--name", "x"},
    };
    const std::string before = ReadBytes(dir.File("hdr.ini"));
    const std::string a = ReadBytes(dir.File("a.bin")), b = ReadBytes(dir.File("b.bin"));
    for (const std::vector<std::string>& args : cases) {
        const RunResult r = Brantel(args);
        EXPECT_EQ(r.exitCode, 1) << args[0] << ": " << r.err;
        EXPECT_TRUE(Contains(r.err, "DDR_CONFIG_0001 (第一) reads two ways: the byte 0x81 in "
                                    "line 1 takes the ']' after it with it in code page 936"))
            << args[0] << ": " << r.err;
        EXPECT_TRUE(Contains(r.err, "the set-up is there on a Windows in code page 936") ||
                    Contains(r.err, "the set-up is absent read byte by byte, there on a Windows "
                                    "in code page 936"))
            << r.err;
        EXPECT_TRUE(Contains(r.err, "--encoding gbk") && Contains(r.err, "--encoding utf-8"))
            << r.err;
        EXPECT_EQ(ReadBytes(dir.File("hdr.ini")), before) << args[0];
        EXPECT_EQ(ReadBytes(dir.File("a.bin")), a) << args[0];
        EXPECT_EQ(ReadBytes(dir.File("b.bin")), b) << args[0];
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
        {{"check"}, 1, "hdr.ini:1: the byte 0x81 in line 1 takes the ']'"},
        {{"read", "a.bin"}, 0, "matches DDR_CONFIG_0001 (第一)"},
        {{"diff", "hdr.ini", "utf8.ini", "--encoding", "gbk"}, 1, "renamed \"第一\" -> \"x\""},
        // The lone lead byte takes the line break: DDR_MODE is part of the name.
        {{"show", "DDR_CONFIG_0001", "--config", "lone.ini"}, 0, "DDR_MODE = 0x00000000\n"},
        {{"check", "--config", "lone.ini"}, 1, "has no DDR_MODE"},
        {{"check", "--config", "lone.ini"}, 1, "lone.ini:2: the byte 0xC3 at the end of line 2"},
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
    RunResult r = Brantel({"set", "DDR_CONFIG_0001", "DDR_MRS=5", "--encoding", "gbk"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string expected = kHeaderComment;
    expected.replace(expected.find("DDR_MRS=0x21"), 12, "DDR_MRS=5");
    EXPECT_EQ(ReadBytes(dir.File("hdr.ini")), expected);

    // import into it with --force replaces its registers in place as well.
    dir.Write("a.bin", PatternBytes(16, 5) + Block() + PatternBytes(4096 - 80, 5));
    r = Brantel({"import", "a.bin", "--section", "DDR_CONFIG_0001", "--force", "--name", "x",
                 "--encoding", "gbk"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string after = ReadBytes(dir.File("hdr.ini"));
    EXPECT_EQ(after.find("[DDR_CONFIG_0001]", 1), std::string::npos) << after;
    r = Brantel({"show", "DDR_CONFIG_0001", "--json", "--encoding", "gbk"});
    EXPECT_TRUE(Contains(r.out, "\"name\": \"x\"") && Contains(r.out, "\"DDR_MRS\": 33")) << r.out;
}

}  // namespace

namespace {

// The reduced files where the two readings of a file part: what each product writes
// depends on the machine, so a write under the detected reading is refused.
class TwoReadingsCliTest : public BrantelFolderTest {
protected:
    void SetUp() override {
        BrantelFolderTest::SetUp();
        // A UTF-8 name that ends in 0x97 before LF: in code page 936 DDR_MODE joins it.
        dir.Write("name.ini", "[DDR_CONFIG_0001]\nDDR_NAME=低功耗\nDDR_MODE=1\nDDR_MRS=2\n");
        // A UTF-8 comment that ends in 0xAD takes the next header.
        dir.Write("comment.ini",
                  "[DDR_CONFIG_0001]\nDDR_NAME=a\nDDR_MODE=1\n; 中\n[DDR_CONFIG_0002]\nDDR_NAME=b\n"
                  "DDR_MODE=0x10\n");
        // Code page 1252: a degree sign (0xB0) at the end of the name, before LF.
        dir.Write("degree.ini", "[DDR_CONFIG_0001]\r\nDDR_NAME=DDR3 85\xB0\nDDR_MODE=0x10\n");
        Remember(dir.File("name.ini"));
    }

    void FreshImages() {
        dir.Write("a.bin", PatternBytes(4096, 5));
        dir.Write("b.bin", PatternBytes(8192, 6));
    }

    std::string ModeWritten() { return ReadBytes(dir.File("a.bin")).substr(16, 4); }
};

TEST_F(TwoReadingsCliTest, WritesAreRefusedUnderTheDetectedReadingAndChosenOnesWrite) {
    struct Case {
        std::string file, section;
        std::string said;        // a part of the refusal
        std::string bytes, gbk;  // DDR_MODE written with --encoding utf-8 and gbk
    };
    const Case cases[] = {
        {"name.ini", "DDR_CONFIG_0001",
         "DDR_CONFIG_0001 (低功耗) reads two ways: the byte 0x97 at the end of line 2 takes the "
         "line break after it with it in code page 936, so the next line joins it; DDR_MODE is "
         "0x00000001 read byte by byte, absent (0) on a Windows in code page 936; this run reads "
         "it byte by byte, so nothing is written",
         std::string("\x01\0\0\0", 4), std::string(4, '\0')},
        {"comment.ini", "DDR_CONFIG_0002",
         "DDR_CONFIG_0002 (b) reads two ways: the byte 0xAD at the end of line 4 takes the line "
         "break after it with it in code page 936, so the next line joins it; the set-up is "
         "there read byte by byte, absent on a Windows in code page 936",
         std::string("\x10\0\0\0", 4), ""},
        {"degree.ini", "DDR_CONFIG_0001",
         "DDR_MODE is 0x00000010 read byte by byte, absent (0) on a Windows in code page 936; this "
         "run reads it in code page 936",
         std::string("\x10\0\0\0", 4), std::string(4, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.section);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"a.bin,b.bin," + c.section + ",", "--config", c.file},
              std::vector<std::string>{"write", c.section, "--first", "a.bin", "--config", c.file}}) {
            FreshImages();
            const RunResult r = Brantel(args);
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_TRUE(Contains(r.err, c.said)) << r.err;
            EXPECT_TRUE(Contains(r.err, "--encoding gbk (code page 936") &&
                        Contains(r.err, "--encoding utf-8 (byte by byte"))
                << r.err;
            EXPECT_EQ(ReadBytes(dir.File("a.bin")), PatternBytes(4096, 5));
        }
        FreshImages();
        RunResult r = Brantel({"a.bin,b.bin," + c.section + ",", "--config", c.file, "--encoding", "utf-8"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ModeWritten(), c.bytes);
        FreshImages();
        r = Brantel({"a.bin,b.bin," + c.section + ",", "--config", c.file, "--encoding", "gbk"});
        if (c.gbk.empty()) {  // no such section in that reading
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_TRUE(Contains(r.err, "has no section " + c.section)) << r.err;
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(ModeWritten(), c.gbk);
        }
    }
}

// show, list and read say it and go on; check reports each line that changes the reading
// as a finding of its own kind, at its line, and numbers the lines after it right.
TEST_F(TwoReadingsCliTest, ReadingCommandsWarnAndCheckReportsTheLine) {
    dir.Write("a.bin", PatternBytes(16, 5) + std::string("\x01\0\0\0\x02\0\0\0", 8) +
                           std::string(56, '\0') + PatternBytes(4096 - 80, 5));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"show", "DDR_CONFIG_0001"}, {"list"}, {"read", "a.bin"}}) {
        const RunResult r = Brantel(args);
        EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
        EXPECT_TRUE(Contains(r.err, "brantel: warning: ") && Contains(r.err, "reads two ways") &&
                    Contains(r.err, "shown as read byte by byte, and a write of it is refused"))
            << args[0] << ": " << r.err;
    }
    RunResult r = Brantel({"check", "--json"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Contains(r.out, "\"line\": 2, \"kind\": \"two-readings\", \"text\": \"the byte 0x97 "
                                "at the end of line 2"))
        << r.out;
    r = Brantel({"check", "--config", "comment.ini"});
    EXPECT_TRUE(Contains(r.out, "comment.ini:4: the byte 0xAD at the end of line 4 takes the line "
                                "break after it with it in code page 936, so the next line joins it: "
                                "DDR_CONFIG_0002 reads two ways, the set-up is there read byte by byte, "
                                "absent on a Windows in code page 936; --encoding gbk or --encoding "
                                "utf-8 chooses the reading"))
        << r.out;

    // Read in code page 936 (a GBK file), the lines after the lone lead byte keep their
    // numbers: the duplicate DDR_MRS is line 5, the unknown key line 6.
    dir.Write("lines.ini",
              "[DDR_CONFIG_0001]\nDDR_NAME=\xB5\xDA\xC3\nDDR_MODE=1\nDDR_MRS=2\nDDR_MRS=3\nDDR_BOGUS=1\n");
    r = Brantel({"check", "--config", "lines.ini"});
    EXPECT_TRUE(Contains(r.out, "lines.ini:2: the byte 0xC3 at the end of line 2")) << r.out;
    EXPECT_TRUE(Contains(r.out, "lines.ini:5: duplicate key DDR_MRS in [DDR_CONFIG_0001] (first at "
                                "line 4)"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "lines.ini:6: unknown key DDR_BOGUS")) << r.out;
}

// Files whose blocks read alike both ways meet no refusal: GBK and UTF-8 with CRLF line
// ends, a UTF-8 name whose last byte is no lead byte. A name before CRLF that takes the
// CR in code page 936 differs in its name alone: check reports it, a write goes on.
TEST_F(TwoReadingsCliTest, FilesThatReadAlikeAreWrittenAsBefore) {
    const struct {
        std::string text;
        std::string finding;  // the two-readings finding check gives, if any
    } files[] = {
        {"[DDR_CONFIG_0001]\r\nDDR_NAME=" + kFirstGbk + "\r\nDDR_MODE=1\r\n", ""},
        {"[DDR_CONFIG_0001]\nDDR_NAME=中文\n; 中文\nDDR_MODE=1\n", ""},
        {"[DDR_CONFIG_0001]\r\nDDR_NAME=低功耗\r\n; 中\r\nDDR_MODE=1\r\n",
         "\"line\": 2, \"kind\": \"two-readings\", \"text\": \"the byte 0x97 at the end of line 2 "
         "takes the line break after it with it in code page 936, so the next line joins it: "
         "DDR_CONFIG_0001 keeps its block, but its name is"},
    };
    for (const auto& file : files) {
        dir.Write("alike.ini", file.text);
        FreshImages();
        RunResult r = Brantel({"a.bin,b.bin,DDR_CONFIG_0001,", "--config", "alike.ini"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ModeWritten(), std::string("\x01\0\0\0", 4));
        r = Brantel({"check", "--config", "alike.ini", "--json"});
        if (file.finding.empty()) {
            EXPECT_FALSE(Contains(r.out, "two-readings")) << r.out;
        } else {
            EXPECT_TRUE(Contains(r.out, file.finding)) << r.out;
        }
    }
}

// GBK's user-defined areas are characters of the private use area, as Windows reads
// them, and the character after one is read as it stands; a GBK file that happens to be
// valid UTF-8 is read as UTF-8, and list and check say it may be GBK.
TEST_F(TwoReadingsCliTest, GbkNamesAsWindowsConvertsThem) {
    dir.Write("uda.ini", "[DDR_CONFIG_0001]\r\nDDR_NAME=A\xAA\xA1\xD6\xD0Z\r\nDDR_MODE=1\r\n");
    RunResult r = Brantel({"list", "--config", "uda.ini"});
    EXPECT_EQ(r.out, "DDR_CONFIG_0001  A\xEE\x80\x80中Z\n");
    FreshImages();
    r = Brantel({"write", "A\xEE\x80\x80中Z", "--first", "a.bin", "--config", "uda.ini", "--dry-run"});
    EXPECT_EQ(r.exitCode, 0) << r.err;

    dir.Write("moupin.ini", "[DDR_CONFIG_0001]\r\nDDR_NAME=\xC4\xAC\xC6\xB5\r\nDDR_MODE=1\r\n");
    r = Brantel({"list", "--config", "moupin.ini"});
    EXPECT_EQ(r.out, "DDR_CONFIG_0001  ĬƵ\n");
    EXPECT_TRUE(Contains(r.err, "warning: ") && Contains(r.err, "give --encoding gbk")) << r.err;
    r = Brantel({"check", "--config", "moupin.ini", "--json"});
    EXPECT_TRUE(Contains(r.out, "\"line\": 2, \"kind\": \"gbk-as-utf8\"") &&
                Contains(r.out, "in GBK it is '默频'"))
        << r.out;
    r = Brantel({"list", "--config", "moupin.ini", "--encoding", "gbk"});
    EXPECT_EQ(r.out, "DDR_CONFIG_0001  默频\n");
    EXPECT_EQ(r.err, "");
}

}  // namespace

namespace {

// An edit that would make a set-up read two ways (a UTF-8 name ending in a lead byte of
// code page 936 before an LF) is refused under the detected reading; chosen, it is made.
TEST_F(TwoReadingsCliTest, AnEditThatWouldMakeASetUpReadTwoWaysIsRefused) {
    const std::string text = "[DDR_CONFIG_0001]\nDDR_NAME=中文\nDDR_MODE=1\n";
    dir.Write("edit.ini", text);
    RunResult r = Brantel({"set", "DDR_CONFIG_0001", "--name", "低功耗", "--config", "edit.ini"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "not changed: the edited file would read two ways for "
                                "DDR_CONFIG_0001: the byte 0x97 at the end of line 2"))
        << r.err;
    EXPECT_EQ(ReadBytes(dir.File("edit.ini")), text);
    r = Brantel({"set", "DDR_CONFIG_0001", "--name", "内存", "--config", "edit.ini"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = Brantel({"set", "DDR_CONFIG_0001", "--name", "低功耗", "--config", "edit.ini", "--encoding",
                 "utf-8"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir.File("edit.ini")), "[DDR_CONFIG_0001]\nDDR_NAME=低功耗\nDDR_MODE=1\n");
}

}  // namespace
