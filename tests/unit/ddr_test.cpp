// The DDR table loader and the target file patcher on real files.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>

#include "ddr/ddrinfo.h"
#include "ddr/ddrload.h"
#include "ddr/ddrwrite.h"
#include "ini/inifile.h"
#include "messages.h"
#include "testfiles.h"

using testing_support::MessageRecorder;
using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::TempDir;

namespace {

using Texts = std::vector<std::string>;

// Record index is section number minus one, so these are records 0, 2, 3 and 255. The values cover
// decimal, hexadecimal and negative numbers, and "ddr_name = Third" a key in lower case with
// blanks around the sign. DDR_CONFIG_256 lacks the leading zero and therefore matches no fixed
// name.
const char kConfig[] =
    "[DDR_CONFIG_0001]\r\n"
    "DDR_NAME=First\r\n"
    "DDR_MODE=258\r\n"
    "DDR_MRS=0x12345678\r\n"
    "DDR_DDRC_SIZE=-1\r\n"
    "[DDR_CONFIG_0003]\r\n"
    "ddr_name = Third\r\n"
    "DDR_PR0_0=7\r\n"
    "[DDR_CONFIG_0004]\r\n"
    "DDR_MODE=9\r\n"
    "[DDR_CONFIG_256]\r\n"
    "DDR_NAME=Never read\r\n"
    "[DDR_CONFIG_0256]\r\n"
    "DDR_NAME=Last\r\n"
    "DDR_PHY_ADDR=0xA0000000\r\n";

// Every byte of `after` equals `before` outside [offset, offset + 64); returns the block.
std::string BlockOnly(const std::string& before, const std::string& after, std::size_t offset) {
    // A file that ends before the block does must grow exactly to the block's end: 3 bytes with
    // offset 16 become 80.
    EXPECT_EQ(after.size(), std::max(before.size(), offset + 64));
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i >= offset && i < offset + 64)
            continue;
        if (i < before.size()) {
            EXPECT_EQ(after[i], before[i]) << "byte " << i;
        } else {
            // Bytes between the old end and the block are a gap the patcher skipped over, and they
            // must read as zero, such as bytes 3 to 15 of a 3-byte file.
            EXPECT_EQ(after[i], '\0') << "byte " << i;
        }
    }
    return after.substr(offset, 64);
}

// The register blocks of kConfig's records 0, 2 and 255, byte by byte: sixteen
// little-endian 32-bit values in register key order.
std::string Block(std::initializer_list<std::pair<int, const char*>> values) {
    std::string block(64, '\0');
    // The length 4 is given explicitly because the values contain NUL bytes, at which a plain C
    // string would end.
    for (const auto& [offset, bytes] : values) block.replace(offset, 4, bytes, 4);
    return block;
}
// The offset is four times the register index, so DDR_DDRC_SIZE, register 15, lies at 60. 258 is
// 0x102, hence 02 01 00 00, and -1 wraps to four FF bytes.
const std::string kBlock0 = Block({{0, "\x02\x01\x00\x00"},    // DDR_MODE=258
                                   {4, "\x78\x56\x34\x12"},    // DDR_MRS=0x12345678
                                   {60, "\xFF\xFF\xFF\xFF"}});  // DDR_DDRC_SIZE=-1
const std::string kBlock2 = Block({{8, "\x07\x00\x00\x00"}});  // DDR_PR0_0=7
const std::string kBlock255 = Block({{52, "\x00\x00\x00\xA0"}});  // DDR_PHY_ADDR=0xA0000000

class DdrTest : public ::testing::Test {
protected:
    void SetUp() override { table = LoadDdrInfo(dir.Write("ddr.ini", kConfig)); }
    TempDir dir;
    DdrTable table;
};

TEST_F(DdrTest, TablesHaveTheFixedNames) {
    EXPECT_STREQ(g_pszDdrSections[0], "DDR_CONFIG_0001");
    EXPECT_STREQ(g_pszDdrSections[99], "DDR_CONFIG_0100");
    EXPECT_STREQ(g_pszDdrSections[255], "DDR_CONFIG_0256");
    EXPECT_STREQ(g_pszDdrRegKeys[0], "DDR_MODE");
    EXPECT_STREQ(g_pszDdrRegKeys[10], "DDR_PR133_0");
    EXPECT_STREQ(g_pszDdrRegKeys[15], "DDR_DDRC_SIZE");
    EXPECT_EQ(FindDdrSection("DDR_CONFIG_0003"), 2);
    // The lookup is exact: another case, a number past 256 or a trailing blank gives -1, although
    // keys inside the file match in either case.
    EXPECT_EQ(FindDdrSection("ddr_config_0003"), -1);
    EXPECT_EQ(FindDdrSection("DDR_CONFIG_0257"), -1);
    EXPECT_EQ(FindDdrSection("DDR_CONFIG_0003 "), -1);
}

TEST_F(DdrTest, LoadFillsEveryRecord) {
    EXPECT_STREQ(table[0].szName, "First");
    EXPECT_EQ(table[0].dwReg[0], 258u);
    EXPECT_EQ(table[0].dwReg[1], 0x12345678u);
    EXPECT_EQ(table[0].dwReg[15], 0xFFFFFFFFu);
    EXPECT_EQ(table[0].dwReg[2], 0u);
    EXPECT_STREQ(table[1].szName, "");
    EXPECT_STREQ(table[2].szName, "Third");
    EXPECT_EQ(table[2].dwReg[2], 7u);
    EXPECT_STREQ(table[3].szName, "");  // registers but no name
    EXPECT_EQ(table[3].dwReg[0], 9u);
    EXPECT_STREQ(table[255].szName, "Last");
    EXPECT_EQ(table[255].dwReg[13], 0xA0000000u);
    EXPECT_EQ(BlockOf(table, 0), kBlock0);
    EXPECT_EQ(BlockOf(table, 2), kBlock2);
    EXPECT_EQ(BlockOf(table, 255), kBlock255);
}

TEST_F(DdrTest, SecondLoadReplacesEverything) {
    table = LoadDdrInfo(dir.Write("other.ini", "[DDR_CONFIG_0003]\nDDR_NAME=" + std::string(1500, 'n')));
    EXPECT_STREQ(table[0].szName, "");
    EXPECT_EQ(table[0].dwReg[0], 0u);
    EXPECT_EQ(std::strlen(table[2].szName), 1023u);
    table = LoadDdrInfo(dir.File("missing.ini"));
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        EXPECT_STREQ(table[i].szName, "") << "record " << i;
        EXPECT_EQ(BlockOf(table, i), std::string(64, '\0')) << "record " << i;
    }
    table = LoadDdrInfo(dir.Path().string());  // a directory reads as an empty file
    EXPECT_STREQ(table[2].szName, "");
}

TEST_F(DdrTest, OddFilesLoadWhatTheyHold) {
    std::string binary = PatternBytes(70000, 3);
    binary += "\n[DDR_CONFIG_0002]\nDDR_NAME=after junk\nDDR_MODE=5\n";
    std::string huge;
#ifdef _WIN32
    const int kOtherSections = 300;  // the Windows profile functions search linearly
#else
    const int kOtherSections = 200000;
#endif
    for (int i = 0; i < kOtherSections; ++i) huge += "[OTHER_" + std::to_string(i) + "]\nK=V\n";
    huge += "[DDR_CONFIG_0002]\nDDR_NAME=after junk\nDDR_MODE=5\n";
    const struct {
        const char* name;
        std::string bytes;
        const char* name2;
    } cases[] = {
        {"empty", "", ""},
        {"binary", binary, "after junk"},
        {"huge", huge, "after junk"},
    };
    for (const auto& c : cases) {
        table = LoadDdrInfo(dir.Write("odd.ini", c.bytes));
        EXPECT_STREQ(table[1].szName, c.name2) << c.name;
        EXPECT_STREQ(table[0].szName, "") << c.name;
        EXPECT_EQ(table[1].dwReg[0], *c.name2 ? 5u : 0u) << c.name;
    }
}

TEST_F(DdrTest, LoadFromAFileAlreadyReadGivesTheSameTable) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"the fixture", kConfig},
        {"duplicates, quotes, blanks, comments, a long name, junk",
         PatternBytes(300, 9) +
             "\n[DDR_CONFIG_0002]\nDDR_NAME = \"Quoted\" \nDDR_MODE=1\nDDR_MODE=2\n; DDR_MRS=3\n"
             "[ddr_config_0002]\nDDR_MRS=4\n[DDR_CONFIG_0005]\nDDR_MRS = 0x7fffffff\nDDR_MODE\n"
             "[DDR_CONFIG_0005]\nDDR_NAME=second copy\n[DDR_CONFIG_0009]\nDDR_NAME=" +
             std::string(1500, 'x')},
    };
    for (const auto& c : cases) {
        const std::string path = dir.Write("same.ini", c.bytes);
        table = LoadDdrInfo(path);
        std::vector<std::string> names;
        std::vector<std::string> blocks;
        for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
            names.emplace_back(table[i].szName);
            blocks.push_back(BlockOf(table, i));
        }
        table = LoadDdrInfo(platform::IniFile::FromFile(path));
        for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
            EXPECT_EQ(table[i].szName, names[static_cast<std::size_t>(i)])
                << c.name << ", record " << i;
            EXPECT_EQ(BlockOf(table, i), blocks[static_cast<std::size_t>(i)]) << c.name << ", record " << i;
        }
    }
}

// The loader reads a file nothing has looked into in one pass over its text, and one that
// has been looked into by lookups: every way must read the first section of a name and in
// it the first entry of a key, as the profile functions do.
TEST_F(DdrTest, EveryWayOfLoadingReadsTheFirstSectionAndTheFirstKey) {
    const std::string path = dir.Write(
        "first.ini",
        "DDR_NAME=before any section\r\n"
        "[DDR_CONFIG_0002]\r\nDDR_NAME = \"Quoted\" \r\nddr_mode=1\r\nDDR_MODE=2\r\n"
        "; DDR_MRS=3\r\nDDR_PR0_0=0x10\r\n"
        "[ddr_config_0002]\r\nDDR_MRS=4\r\n"
        "[ DDR_CONFIG_0005 ]\r\nDDR_MRS = 0x7fffffff\r\nDDR_MODE\r\nDDR_MODE=6\r\n"
        "DDR_PR0_1=12345678901234567890123456789\r\n"
        "[DDR_CONFIG_0005]\r\nDDR_NAME=second copy\r\n"
        "[DDR_CONFIG_0012]\r\n"
        "[DDR_CONFIG_0009]\r\nDDR_NAME=" +
            std::string(1500, 'x') +
            std::string("\r\n[DDR_CONFIG_0010]\r\nDDR_NAME=a\0b\r\nDDR_MODE=7\0 8", 48));
    const auto loaders = {
        +[](const std::string& p) { return LoadDdrInfo(p); },
        +[](const std::string& p) { return LoadDdrInfo(platform::IniFile::FromFile(p)); },
        +[](const std::string& p) {
            const platform::IniFile file = platform::IniFile::FromFile(p);
            file.FindSection("DDR_CONFIG_0001");  // looked into: answers by lookups
            return LoadDdrInfo(file);
        },
        +[](const std::string& p) { return LoadDdrFile(p).table; },
    };
    int way = 0;
    for (const auto& load : loaders) {
        table = load(path);
        EXPECT_STREQ(table[0].szName, "") << "way " << way;
        EXPECT_STREQ(table[1].szName, "Quoted") << "way " << way;
        EXPECT_EQ(table[1].dwReg[0], 1u) << "way " << way;     // the first DDR_MODE
        EXPECT_EQ(table[1].dwReg[1], 0u) << "way " << way;     // only in a later copy
        EXPECT_EQ(table[1].dwReg[2], 0x10u) << "way " << way;
        EXPECT_STREQ(table[4].szName, "") << "way " << way;   // only in a later copy
        EXPECT_EQ(table[4].dwReg[1], 0x7FFFFFFFu) << "way " << way;
        EXPECT_EQ(table[4].dwReg[0], 0u) << "way " << way;     // first DDR_MODE has no '='
        // A register is read with a 30-byte buffer: 29 digits, kept modulo 2^32.
        EXPECT_EQ(table[4].dwReg[3], 1849262357u) << "way " << way;
        EXPECT_EQ(std::string(table[8].szName), std::string(1023, 'x')) << "way " << way;
        EXPECT_STREQ(table[9].szName, "a") << "way " << way;  // cut at the NUL
        EXPECT_EQ(table[9].dwReg[0], 7u) << "way " << way;
        EXPECT_EQ(BlockOf(table, 2), std::string(64, '\0')) << "way " << way;
        ++way;
    }
    // The sections the file has come from the same reading, the one without entries too.
    DdrSectionSet expected;
    for (const int i : {1, 4, 8, 9, 11}) {
        expected.set(static_cast<std::size_t>(i));
    }
    for (const bool lookedInto : {false, true}) {
        const platform::IniFile file = platform::IniFile::FromFile(path);
        if (lookedInto) {
            file.FindSection("DDR_CONFIG_0001");
        }
        DdrSectionSet present;
        present.set(0);
        LoadDdrInfo(file, present);
        EXPECT_EQ(present, expected) << "looked into: " << lookedInto;
    }
}

// The states of a report, one entry per target in the order given.
using State = TargetWrite::State;
std::vector<State> StatesOf(const WriteReport& report) {
    std::vector<State> states;
    for (const TargetWrite& target : report.targets) states.push_back(target.state);
    return states;
}

// A load that gives no entry says why, naming the file; one that gives an entry says
// nothing. A record is not to be written when its section is missing or the file unread.
TEST_F(DdrTest, ALoadWithoutEntriesSaysWhy) {
    struct Case {
        const char* name;
        std::string bytes;  // "-": no file
        std::string why;    // after the path
        int named;
    } cases[] = {
        {"missing.ini", "-", ": cannot read the DDR configuration file: ", 0},
        {"empty.ini", "", " is empty.", 0},
        {"bom.ini", "\xEF\xBB\xBF", " is empty.", 0},
        {"binary.ini", std::string("\x7F" "ELF\x02\x01\0\0[x]\r\n", 12), " is not a text file.", 0},
        {"other.ini", "[General]\r\nKey=1\r\n", " has no section DDR_CONFIG_0001 to DDR_CONFIG_0256.", 0},
        {"unnamed.ini", "[DDR_CONFIG_0002]\r\nDDR_MODE=1\r\n[DDR_CONFIG_0007]\r\n",
         " has 2 sections DDR_CONFIG_..., none with a DDR_NAME.", 0},
        {"named.ini", "[DDR_CONFIG_0002]\r\nDDR_NAME=a\0b\r\n", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.bytes == "-" ? dir.File(c.name) : dir.Write(c.name, c.bytes);
        const DdrLoadResult load = LoadDdrFile(path);
        EXPECT_EQ(load.named, c.named);
        const std::string why = load.WhyNoEntry();
        if (c.why.empty()) {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_EQ(why.substr(0, path.size() + c.why.size()), path + c.why) << why;
        }
    }
    const DdrLoadResult load = LoadDdrFile(dir.Write("one.ini", "[DDR_CONFIG_0002]\r\n"));
    EXPECT_EQ(load.WhyNotWritten(1), "");
    EXPECT_EQ(load.WhyNotWritten(2), load.path + " has no section DDR_CONFIG_0003; nothing is written.");
    const DdrLoadResult gone = LoadDdrFile(dir.File("gone.ini"));
    EXPECT_FALSE(gone.read);
    EXPECT_NE(gone.WhyNotWritten(1).find(": cannot read the DDR configuration file: "), std::string::npos);
}

TEST_F(DdrTest, WritesTheBlockAtBothOffsetsAndNothingElse) {
    const std::string image1 = PatternBytes(4096, 1), image2 = PatternBytes(8192, 2);
    const std::string a = dir.Write("a.bin", image1), b = dir.Write("b.bin", image2);
    MessageRecorder messages;
    const WriteReport report = WriteDdrConfig(table, 0, DdrTargets(a, b));
    EXPECT_TRUE(report.AllWritten());
    EXPECT_EQ(StatesOf(report), (std::vector<State>{State::written, State::written}));
    EXPECT_EQ(report.targets[0].name, a);
    EXPECT_EQ(report.targets[0].offset, 16);
    EXPECT_EQ(report.targets[1].name, b);
    EXPECT_EQ(report.targets[1].offset, 3840);
    EXPECT_EQ(messages.Texts(), Texts{});  // the core shows nothing
    EXPECT_EQ(BlockOnly(image1, ReadBytes(a), 16), kBlock0);
    EXPECT_EQ(BlockOnly(image2, ReadBytes(b), 3840), kBlock0);
}

TEST_F(DdrTest, ShortTargetsGrowToTheEndOfTheBlock) {
    const std::string small = PatternBytes(100);
    const std::string a = dir.Write("a.bin", "abc"), b = dir.Write("b.bin", small);
    EXPECT_TRUE(WriteDdrConfig(table, 255, DdrTargets(a, b)).AllWritten());
    EXPECT_EQ(BlockOnly("abc", ReadBytes(a), 16), kBlock255);
    EXPECT_EQ(BlockOnly(small, ReadBytes(b), 3840), kBlock255);
}

TEST_F(DdrTest, SameFileTwiceGetsBothBlocks) {
    const std::string image = PatternBytes(5000);
    const std::string a = dir.Write("a.bin", image);
    EXPECT_TRUE(WriteDdrConfig(table, 2, DdrTargets(a, a)).AllWritten());
    const std::string after = ReadBytes(a);
    EXPECT_EQ(after.substr(16, 64), kBlock2);
    EXPECT_EQ(after.substr(3840, 64), kBlock2);
    EXPECT_EQ(after.substr(80, 3840 - 80), image.substr(80, 3840 - 80));
}

TEST_F(DdrTest, FailuresAreReportedPerTarget) {
    const std::string image = PatternBytes(4000);
    const std::string b = dir.Write("b.bin", image);
    struct Case {
        const char* name;
        std::string first, second;
        std::vector<State> states;
        bool secondWritten;
    } cases[] = {
        {"both empty", "", "", {State::notNamed, State::notNamed}, false},
        {"first missing", dir.File("missing.bin"), b, {State::couldNotOpen, State::written}, true},
        {"first a directory", dir.Path().string(), b, {State::couldNotOpen, State::written}, true},
        {"only blanks is a name", "   ", "", {State::couldNotOpen, State::notNamed}, false},
        {"both missing", dir.File("x"), dir.File("y"), {State::couldNotOpen, State::couldNotOpen},
         false},
        {"only the second", "", b, {State::notNamed, State::written}, true},
    };
    for (const Case& c : cases) {
        dir.Write("b.bin", image);
        MessageRecorder messages;
        const WriteReport report = WriteDdrConfig(table, 0, DdrTargets(c.first, c.second));
        EXPECT_EQ(StatesOf(report), c.states) << c.name;
        EXPECT_EQ(report.AllWritten(), c.name == std::string("only the second")) << c.name;
        EXPECT_EQ(report.NoneNamed(), c.name == std::string("both empty")) << c.name;
        EXPECT_FALSE(report.WriteFailed()) << c.name;
        EXPECT_EQ(messages.Texts(), Texts{}) << c.name;
        EXPECT_EQ(ReadBytes(b) == image, !c.secondWritten) << c.name;
        for (const TargetWrite& target : report.targets) {
            EXPECT_EQ(target.cause.empty(), target.state != State::couldNotOpen) << c.name;
        }
    }
}

#ifndef _WIN32
TEST_F(DdrTest, ReadOnlyTargetCannotBeOpened) {
    const std::string image = PatternBytes(200);
    const std::string a = dir.Write("a.bin", image);
    std::filesystem::permissions(a, std::filesystem::perms::owner_read);
    const WriteReport report = WriteDdrConfig(table, 0, DdrTargets(a, ""));
    EXPECT_EQ(StatesOf(report), (std::vector<State>{State::couldNotOpen, State::notNamed}));
    EXPECT_EQ(report.targets[0].cause, "the file is read-only");
    EXPECT_EQ(ReadBytes(a), image);
}

TEST_F(DdrTest, ADeviceIsRefusedWhereOnlyRegularFilesAreTaken) {
    const std::string image = PatternBytes(4000);
    const std::string b = dir.Write("b.bin", image);
    const WriteReport report =
        WriteDdrConfig(table, 0, DdrTargets("/dev/null", b), platform::TargetKinds::regularFiles);
    EXPECT_EQ(StatesOf(report), (std::vector<State>{State::refused, State::written}));
    EXPECT_EQ(report.targets[0].cause, "a character device, not a regular file");
}

TEST_F(DdrTest, AFailedWriteIsReportedAndTheSecondIsNotTried) {
    const std::string image = PatternBytes(4000);
    const std::string b = dir.Write("b.bin", image);
    const WriteReport report = WriteDdrConfig(table, 0, DdrTargets("/dev/full", b));
    EXPECT_EQ(StatesOf(report), (std::vector<State>{State::writeFailed, State::notTried}));
    EXPECT_TRUE(report.WriteFailed());
    EXPECT_FALSE(report.AllWritten());
    ASSERT_TRUE(report.targets[0].failure.has_value());
    const platform::CFileException& e = *report.targets[0].failure;
    EXPECT_EQ(e.m_cause, platform::CFileException::diskFull);
    EXPECT_NE(e.m_lOsError, 0);
    EXPECT_EQ(e.m_strFileName, "/dev/full");
    EXPECT_NE(platform::DescribeFileError(e).find("disk is full"), std::string::npos);
    EXPECT_EQ(ReadBytes(b), image);
}
#endif

}  // namespace
