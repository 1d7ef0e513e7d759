// The batch command line of the real brantel binary, run in a folder that holds a copy
// of it, its tool settings file, a DDR file and target images.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "runprogram.h"
#include "testfiles.h"

using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::RunProgram;
using testing_support::RunResult;

namespace {

// Both values show byte order in the written block: 258 is 0x00000102, stored as 02 01 00 00, and
// 0x08000000 is stored as 00 00 00 08. The register keys left out here are written as zeros.
const char kDdr[] =
    "[DDR_CONFIG_0003]\r\nDDR_NAME=Three\r\nDDR_MODE=258\r\nDDR_DDRC_SIZE=0x08000000\r\n";

class BatchCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(testing_support::BrantelUnderTest(BRANTEL_EXE), dir.File("brantel"));
        ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
        dir.Write("ddr.ini", kDdr);
        dir.Write("a.bin", image1);
        dir.Write("b.bin", image2);
    }
    RunResult Brantel(std::vector<std::string> args) {
        args.insert(args.begin(), dir.File("brantel"));
        return RunProgram(args, dir.Path().string());
    }
    void Remember(const std::string& path) {
        dir.Write("BrantelCfg.ini", "[BrantelCfgFile]\r\nPath=" + path + "\r\n");
    }

    testing_support::TempDir dir;
    // The reference for later comparisons and for restoring a target. Both are long enough for the
    // 64-byte block, which ends at byte 80 in the first target and at byte 3904 in the second.
    const std::string image1 = PatternBytes(4096, 1), image2 = PatternBytes(8192, 2);
};

TEST_F(BatchCliTest, WritesTheSectionIntoBothTargets) {
    // An ASSERT, because the batch run below finds the DDR file only through the path stored here.
    ASSERT_EQ(Brantel({"use", "ddr.ini"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(dir.File("config/brantel/BrantelCfg.ini")),
              "[BrantelCfgFile]\r\nPath=" + dir.File("ddr.ini") + "\r\n");
    const RunResult r = Brantel({"a.bin,b.bin,DDR_CONFIG_0003,"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Sixteen registers of 4 bytes: 4 + 56 + 4 = 64. The explicit lengths are needed, as a plain
    // literal would end at its first NUL.
    const std::string block =
        std::string("\x02\x01\0\0", 4) + std::string(56, '\0') + std::string("\0\0\0\x08", 4);
    std::string want1 = image1, want2 = image2;
    // The offset follows from the place in the argument: 16 for the first target, 3840 for the
    // second. Replacing 64 bytes by 64 keeps the size, so comparing whole files also catches a
    // stray byte elsewhere.
    want1.replace(16, 64, block);
    want2.replace(3840, 64, block);
    EXPECT_EQ(ReadBytes(dir.File("a.bin")), want1);
    EXPECT_EQ(ReadBytes(dir.File("b.bin")), want2);
}

TEST_F(BatchCliTest, ArgumentsAreJoinedWithBlanks) {
    Remember(dir.File("ddr.ini"));
    // "a.bin," "b.bin,DDR_CONFIG_0003," joins to "a.bin, b.bin,...": the second name
    // starts with a blank, so it names another file, which does not exist.
    const RunResult r = Brantel({"a.bin,", "b.bin,DDR_CONFIG_0003,"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "brantel: Could not open file. ( b.bin: No such file or directory)\n"
              "brantel: a.bin (byte 16): written\n"
              "brantel:  b.bin (byte 3840): not written\n");
    EXPECT_EQ(ReadBytes(dir.File("a.bin")).substr(16, 2), "\x02\x01");
    EXPECT_EQ(ReadBytes(dir.File("b.bin")), image2);
}

TEST_F(BatchCliTest, RunsThatAreNotBatchRuns) {
    struct Case {
        const char* name;
        const char* remembered;  // nullptr: no settings file
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {"no settings file", nullptr, {"a.bin,b.bin,DDR_CONFIG_0003,"}, "no usable DDR"},
        {"upper-case INI", "DDR.INI", {"a.bin,b.bin,DDR_CONFIG_0003,"}, "no usable DDR"},
        {"no closing comma", "ddr.ini", {"a.bin,b.bin,DDR_CONFIG_0003"}, "no section field"},
        {"lower-case section", "ddr.ini", {"a.bin,b.bin,ddr_config_0003,"}, "not a section"},
        {"section 257", "ddr.ini", {"a.bin,b.bin,DDR_CONFIG_0257,"}, "not a section"},
        {"empty section field", "ddr.ini", {"a.bin,b.bin,,"},
         "the section field, the third of 'a.bin,b.bin,,', is empty"},
        {"control bytes", "ddr.ini", {"a\x1b[2J,b.bin"}, "no section field in 'a\\x1B[2J,b.bin'"},
        {"no arguments", "ddr.ini", {}, "nothing to do"},
        {"line as several arguments", "ddr.ini", {"a.bin,", "b.bin,", "DDR_CONFIG_0003,"},
         "' DDR_CONFIG_0003' is not a section name: the line was given as 3 arguments, which "
         "are joined with a blank between them"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.File("BrantelCfg.ini"));
        if (c.remembered)
            Remember(dir.File(c.remembered));
        const RunResult r = Brantel(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
        // The reason and a one-line hint, not the whole help.
        EXPECT_NE(r.err.find("\nTry 'brantel --help'.\n"), std::string::npos) << c.name;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << c.name << ": " << r.err;
        EXPECT_EQ(ReadBytes(dir.File("a.bin")), image1) << c.name;
        EXPECT_EQ(ReadBytes(dir.File("b.bin")), image2) << c.name;
    }
}

TEST_F(BatchCliTest, FailedWritesEndWithExitCode1) {
    Remember(dir.File("ddr.ini"));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* err;
        bool secondWritten;
    } cases[] = {
        {"both names empty", {",,DDR_CONFIG_0003,"}, "brantel: File is  not found.\n", false},
        {"first missing",
         {"missing.bin,b.bin,DDR_CONFIG_0003,"},
         "brantel: Could not open file. (missing.bin: No such file or directory)\n"
         "brantel: missing.bin (byte 16): not written\n"
         "brantel: b.bin (byte 3840): written\n",
         true},
        {"disk full",
         {"/dev/full,b.bin,DDR_CONFIG_0003,", "--allow-device"},
         "brantel: The disk is full while writing /dev/full. (No space left on device)\n"
         "brantel: /dev/full (byte 16): not written\n"
         "brantel: b.bin (byte 3840): not written (the write stopped before it)\n",
         false},
    };
    for (const Case& c : cases) {
        dir.Write("b.bin", image2);
        const RunResult r = Brantel(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(ReadBytes(dir.File("b.bin")) != image2, c.secondWritten) << c.name;
    }
}

// A section the file does not have (a swapped digit) would write 64 zero bytes: refused as
// write refuses it, with or without -q or --dry-run, and nothing is written.
TEST_F(BatchCliTest, MissingSectionIsRefused) {
    // Number 100 lies within the valid range, but the DDR file holds only section 3. The empty
    // second field leaves a.bin as the one target.
    Remember(dir.File("ddr.ini"));
    const std::string before = ReadBytes(dir.File("a.bin"));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"a.bin,,DDR_CONFIG_0100,"},
          std::vector<std::string>{"a.bin,,DDR_CONFIG_0100,", "-q"},
          std::vector<std::string>{"--dry-run", "a.bin,,DDR_CONFIG_0100,"}}) {
        const RunResult r = Brantel(args);
        EXPECT_EQ(r.exitCode, 1) << args.back() << ": " << r.err;
        // The whole of standard error is compared, so -q must not silence this refusal.
        EXPECT_EQ(r.err, "brantel: " + dir.File("ddr.ini") +
                             " has no section DDR_CONFIG_0100; nothing is written\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ReadBytes(dir.File("a.bin")), before);
    }
}

}  // namespace
