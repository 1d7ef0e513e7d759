// 'brantel write' and 'brantel read' on real target files.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "cli_fixture.h"

using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::RunResult;

namespace {

// DDR_CONFIG_0003 and DDR_CONFIG_0010 hold the same registers, so one block matches two sections.
// DDR_CONFIG_0004 and DDR_CONFIG_0009 share the name Twin, so that name alone cannot pick a
// set-up. DDR_MODE is 258, that is 0x102, and shows up in the tests as the bytes 02 01 00 00.
// Changing a value or the order of sections changes the expected matches and closest set-ups
// below.
const char kDdr[] =
    "[DDR_CONFIG_0003]\r\nDDR_NAME=Three\r\nDDR_MODE=258\r\nDDR_DDRC_SIZE=0x08000000\r\n"
    "[DDR_CONFIG_0004]\r\nDDR_NAME=Twin\r\nDDR_MODE=4\r\n"
    "[DDR_CONFIG_0009]\r\nDDR_NAME=Twin\r\nDDR_MODE=9\r\n"
    "[DDR_CONFIG_0010]\r\nDDR_MODE=258\r\nDDR_DDRC_SIZE=0x08000000\r\n";

// The register block of DDR_CONFIG_0003 (and of the unnamed DDR_CONFIG_0010).
const std::string kBlock3 =
    std::string("\x02\x01\0\0", 4) + std::string(56, '\0') + std::string("\0\0\0\x08", 4);

// Gives each test a fresh folder state: the configuration above, remembered as the current one,
// and two target images. Googletest builds a new fixture object per test, so nothing a test does
// to these files reaches the next one.
class TargetCliTest : public BrantelFolderTest {
protected:
    // The base class is set up first because the writes below build on what it provides.
    void SetUp() override {
        BrantelFolderTest::SetUp();
        dir.Write("ddr.ini", kDdr);
        // Commands without --config depend on this remembered path. Tests that need brantel to
        // have no remembered configuration delete BrantelCfg.ini.
        Remember(dir.File("ddr.ini"));
        dir.Write("a.bin", image1);
        dir.Write("b.bin", image2);
    }
    // Builds the expected target file: a copy of the image in which the 64 bytes at `offset` are
    // swapped for the 64 bytes of kBlock3, so the length stays the same. The offset plus 64 must
    // lie inside the image; nearer the end, replace would make the string longer, and past the end
    // it throws. The image is taken by value, so image1 and image2 stay as they were.
    std::string Patched(std::string image, long offset) {
        return image.replace(static_cast<std::size_t>(offset), 64, kBlock3);
    }

    // Both images must reach past byte 3904, the end of a block at 3840 (3840 + 64), or the
    // expected results of Patched would grow. The smaller one, 4096 bytes, is also used as a
    // second target.
    const std::string image1 = PatternBytes(4096, 1), image2 = PatternBytes(8192, 2);
};

// A set-up can be given by section name or by its DDR_NAME, and both must put the same bytes at 16
// in the first target and at 3840 in the second.
TEST_F(TargetCliTest, WritesLikeTheBatchRun) {
    for (const char* setUp : {"DDR_CONFIG_0003", "Three"}) {
        // Both files are reset on each pass. Otherwise the second pass would start from files that
        // already hold the block and would succeed even if it wrote nothing.
        dir.Write("a.bin", image1);
        dir.Write("b.bin", image2);
        const RunResult r = Brantel({"write", setUp, "--first", "a.bin", "--second", "b.bin"});
        EXPECT_EQ(r.exitCode, 0) << setUp << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        // The whole file is compared, so a stray change outside the 64 bytes fails the test too.
        EXPECT_EQ(ReadBytes(dir.File("a.bin")), Patched(image1, 16)) << setUp;
        EXPECT_EQ(ReadBytes(dir.File("b.bin")), Patched(image2, 3840)) << setUp;
    }
    // One target alone; the unnamed section is reached by its section name; --config.
    dir.Write("a.bin", image1);
    dir.Write("other.ini", "[DDR_CONFIG_0010]\nDDR_MODE=258\nDDR_DDRC_SIZE=0x08000000\n");
    // With the remembered configuration gone, --config is the only place the set-up can come from.
    std::filesystem::remove(dir.File("BrantelCfg.ini"));
    const RunResult r =
        Brantel({"write", "DDR_CONFIG_0010", "--second=a.bin", "--config", "other.ini"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // a.bin is given as the second target here, so the block lands at 3840 and the bytes at 16
    // must still be those of image1.
    EXPECT_EQ(ReadBytes(dir.File("a.bin")), Patched(image1, 3840));
}

// Each case runs one failing command, then checks the exit code, a part of the error text and
// whether the second target was still written.
TEST_F(TargetCliTest, WriteFailuresGiveTheBatchMessagesAndExitCode1) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* err;
        // Tells apart failures that end the run from those that do not. A first target that cannot
        // be opened still lets b.bin be written, while a full disk on the first target stops the
        // run before b.bin.
        bool secondWritten;
    } cases[] = {
        {"no target", {"write", "Three"}, "brantel: File is  not found.\n", false},
        {"empty targets",
         {"write", "Three", "--first", "", "--second", ""},
         "brantel: File is  not found.\n",
         false},
        {"first missing",
         {"write", "Three", "--first", "missing.bin", "--second", "b.bin"},
         "brantel: Could not open file. (missing.bin: No such file or directory)\n",
         true},
        {"disk full",
         {"write", "Three", "--first", "/dev/full", "--second", "b.bin", "--allow-device"},
         "brantel: The disk is full while writing /dev/full. (No space left on device)\n",
         false},
        {"unknown set-up", {"write", "Four", "--second", "b.bin"}, "no set-up 'Four'", false},
        {"section not in the file",
         {"write", "DDR_CONFIG_0100", "--second", "b.bin"},
         "ddr.ini has no section DDR_CONFIG_0100; nothing is written",
         false},
        {"shared name",
         {"write", "Twin", "--second", "b.bin"},
         "belongs to more than one set-up (DDR_CONFIG_0004 DDR_CONFIG_0009)",
         false},
    };
    for (const Case& c : cases) {
        // Restored for each case, because the "first missing" case really changes b.bin and would
        // upset the comparison of the cases after it.
        dir.Write("b.bin", image2);
        const RunResult r = Brantel(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_TRUE(Contains(r.err, c.err)) << c.name << ": " << r.err;
        // Any difference from image2 counts as written; where the block lands is checked by the
        // tests of successful writes.
        EXPECT_EQ(ReadBytes(dir.File("b.bin")) != image2, c.secondWritten) << c.name;
    }
    // A failed write must not leave a new file behind: targets have to exist beforehand.
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.bin")));
}

// A write that fails for one target says what became of each: the other was written, so
// a script or a person knows what is now in which image. -q leaves none of it out.
TEST_F(TargetCliTest, AWriteWithOneTargetMissingSaysWhichWasWritten) {
    const std::string report =
        "brantel: Could not open file. (missing.bin: No such file or directory)\n"
        "brantel: missing.bin (byte 16): not written\n"
        "brantel: b.bin (byte 3840): written\n";
    const std::vector<std::string> runs[] = {
        {"write", "Three", "--first", "missing.bin", "--second", "b.bin"},
        {"write", "DDR_CONFIG_0003", "--first", "missing.bin", "--second", "b.bin", "-q"},
        {"missing.bin,b.bin,DDR_CONFIG_0003,", "--config", "ddr.ini"},
    };
    for (const std::vector<std::string>& args : runs) {
        dir.Write("b.bin", image2);
        const RunResult r = Brantel(args);
        EXPECT_EQ(r.exitCode, 1) << args[0];
        EXPECT_EQ(r.err, report) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_EQ(ReadBytes(dir.File("b.bin")), Patched(image2, 3840)) << args[0];
    }
}

TEST_F(TargetCliTest, WriteReadsTheConfigurationOnce) {
    // Standard input can be read only once: a second read would find nothing and write
    // zeros, and --verify would compare against those zeros.
    const RunResult r = testing_support::RunProgram(
        {dir.File("brantel"), "write", "Three", "--first", "a.bin", "--config", "-", "--verify"},
        dir.Path().string(), kDdr);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // This comparison is what catches a second read. The zeros it led to would agree with
    // themselves under --verify, and the exit code would still be 0.
    EXPECT_EQ(ReadBytes(dir.File("a.bin")), Patched(image1, 16));
}

TEST_F(TargetCliTest, DryRunShowsTheChangeAndWritesNothing) {
    // Three bytes end long before byte 3840, so the preview has no old bytes to show and must
    // announce the growth.
    dir.Write("short.bin", "abc");
    RunResult r =
        Brantel({"write", "Three", "--first", "a.bin", "--second", "short.bin", "--dry-run"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir.File("a.bin")), image1);
    EXPECT_EQ(ReadBytes(dir.File("short.bin")), "abc");
    // Formats 16 bytes as one preview line: four spaces, then two lower-case digits per byte with
    // a space between bytes. A byte 0x5A gives "5a". The string must hold at least from + 16
    // bytes, as the loop does not check.
    const auto hexRow = [](const std::string& bytes, std::size_t from) {
        std::string row = "    ";
        static const char* digits = "0123456789abcdef";
        for (std::size_t i = from; i < from + 16; ++i) {
            // Made unsigned before the shift. Where char is signed, a byte of 0x80 or more would
            // otherwise give a negative index into digits.
            const auto b = static_cast<unsigned char>(bytes[i]);
            row += (i > from ? " " : "") + std::string{digits[b >> 4], digits[b & 15]};
        }
        return row + "\n";
    };
    std::string oldRows, newRows;
    // Four rows of 16 make the 64-byte block. The old bytes are taken from the image at 16 + row,
    // file bytes 16 to 79, the new ones from the block itself at row.
    for (std::size_t row = 0; row < 64; row += 16) {
        oldRows += hexRow(image1, 16 + row);
        newRows += hexRow(kBlock3, row);
    }
    // The bytes the short file does not have show as "--".
    std::string missingRow = "    --";
    // The row starts with one "--", so fifteen more bring it to sixteen, the width of a hexRow
    // line.
    for (int i = 1; i < 16; ++i) missingRow += " --";
    const std::string unknownRows =
        missingRow + "\n" + missingRow + "\n" + missingRow + "\n" + missingRow + "\n";
    // The output is compared whole, so order and spacing count. Only short.bin has a growth line:
    // its block ends at 3840 + 64 = 3904, while the block in a.bin ends at 80, well inside its
    // 4096 bytes.
    EXPECT_EQ(r.out,
              "DDR_CONFIG_0003 (Three) would be written; nothing is written now.\n"
              "a.bin: byte 16 (0x10), 64 bytes\n  old:\n" +
                  oldRows + "  new:\n" + newRows +
                  "short.bin: byte 3840 (0xF00), 64 bytes\n  old:\n" + unknownRows + "  new:\n" +
                  newRows + "  the file would grow from 3 to 3904 bytes\n");

    // After the real write, a dry run says nothing would change; a target that cannot
    // be opened fails as the write would.
    ASSERT_EQ(Brantel({"write", "Three", "--first", "a.bin"}).exitCode, 0);
    // One run covers both outcomes: a.bin already holds the block and is reported as unchanged,
    // while the missing second target still turns the exit code to 1.
    r = Brantel({"write", "Three", "--first", "a.bin", "--second", "missing.bin", "--dry-run"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Contains(r.out, "  unchanged\n")) << r.out;
    EXPECT_TRUE(Contains(r.err, "Could not open file. (missing.bin: No such file or directory); "
                                "the write would fail"))
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.bin")));
    // Without a target the dry run fails with the same message as the real write, not with an
    // empty preview.
    r = Brantel({"write", "Three", "--dry-run"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "brantel: File is  not found.\n");
}

// With --verify each target gets a line on standard output, whereas a plain write prints nothing.
TEST_F(TargetCliTest, VerifyReadsTheBlocksBack) {
    RunResult r = Brantel({"write", "Three", "--first", "a.bin", "--second", "b.bin", "--verify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "a.bin: the block at byte 16 is DDR_CONFIG_0003\n"
              "b.bin: the block at byte 3840 is DDR_CONFIG_0003\n");
    // Checked apart from brantel's own report, so the test does not rest on --verify alone.
    EXPECT_EQ(ReadBytes(dir.File("b.bin")), Patched(image2, 3840));

    // /dev/null takes the write and gives nothing back.
    r = Brantel({"write", "Three", "--first", "/dev/null", "--verify", "--allow-device"});
    // The write itself succeeds, so the failure can come only from reading back: /dev/null is at
    // its end at once, hence 0 of 64 bytes.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "brantel: /dev/null: verify failed: only 0 of the 64 bytes at byte 16 could be read "
              "back\n");
}

TEST_F(TargetCliTest, ReadNamesTheSetUpsOfABlockWrittenByTheBatchRun) {
    // The batch form is a single argument: first target, second target, section name, each
    // followed by a comma. If it fails there is no block to read, so the test stops here.
    ASSERT_EQ(Brantel({"a.bin,b.bin,DDR_CONFIG_0003,"}).exitCode, 0);
    // Sixteen registers of four bytes fill the 64-byte block, lowest byte first: 02 01 00 00 reads
    // as 0x00000102, and the final 00 00 00 08 as 0x08000000.
    const std::string registers =
        "DDR_MODE = 0x00000102\nDDR_MRS = 0x00000000\nDDR_PR0_0 = 0x00000000\n"
        "DDR_PR0_1 = 0x00000000\nDDR_PR1_0 = 0x00000000\nDDR_PR1_1 = 0x00000000\n"
        "DDR_PR2_0 = 0x00000000\nDDR_PR2_1 = 0x00000000\nDDR_PR3_0 = 0x00000000\n"
        "DDR_PR3_1 = 0x00000000\nDDR_PR133_0 = 0x00000000\nDDR_PR133_1 = 0x00000000\n"
        "DDR_PHY_CTRL = 0x00000000\nDDR_PHY_ADDR = 0x00000000\nDDR_DDRC_WIDTH = 0x00000000\n"
        "DDR_DDRC_SIZE = 0x08000000\n";
    // Both sections with these registers are listed, in file order. The unnamed one has no
    // brackets after it.
    const std::string matches = "matches DDR_CONFIG_0003 (Three)\nmatches DDR_CONFIG_0010\n";
    RunResult r = Brantel({"read", "a.bin"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "a.bin: block at byte 16\n" + registers + matches);
    // For read, --second takes no value: it only moves the place to read from byte 16 to byte
    // 3840.
    r = Brantel({"read", "b.bin", "--second"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "b.bin: block at byte 3840\n" + registers + matches);
    // A read-only image can be read.
    std::filesystem::permissions(dir.File("a.bin"), std::filesystem::perms::owner_read);
    EXPECT_EQ(Brantel({"read", "a.bin"}).exitCode, 0);
}

TEST_F(TargetCliTest, ReadFailures) {
    // An all-zero block matches no section of the file, although every absent section
    // would write zeros.
    dir.Write("zero.bin", std::string(100, '\0'));
    // One byte too short: the first block ends at 16 + 64 = 80. zero.bin, with 100 bytes, holds a
    // first block but not a second.
    dir.Write("short.bin", std::string(79, '\0'));
    struct Case {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"read", "a.bin"}, "has no set-up with this block"},
        {{"read", "zero.bin"}, "has no set-up with this block"},
        {{"read", "short.bin"}, "short.bin: the file ends before byte 80"},
        {{"read", "zero.bin", "--second"}, "zero.bin: the file ends before byte 3904"},
        {{"read", "missing.bin"}, "brantel: missing.bin: cannot read: No such file or directory\n"},
        {{"read", "."}, "brantel: .: cannot read: Is a directory\n"},
        {{"read", "-", "--config", "-"}, "FILE and --config cannot both be standard input"},
    };
    for (const Case& c : cases) {
        const RunResult r = Brantel(c.args);
        // The expected exit code is derived from the number of arguments. Only the case with
        // standard input used twice has four, and it is a usage error with code 2; the others
        // expect 1. A new case with four arguments would be expected to give 2 as well.
        EXPECT_EQ(r.exitCode, c.args.size() == 4 ? 2 : 1) << c.err;
        EXPECT_TRUE(Contains(r.err, c.err)) << c.err << ": " << r.err;
    }
}

// A block of no set-up is named by the closest one when at most four registers differ,
// one register a line; a block far from every set-up matches none. No line is longer
// than a terminal.
TEST_F(TargetCliTest, ReadNamesTheClosestSetUpAndWhatDiffers) {
    struct Case {
        const char* name;
        std::string block;
        const char* err;
        const char* json;  // the end of the JSON object
    } cases[] = {
        {"one register off",
         std::string("\x03\x01\0\0", 4) + kBlock3.substr(4),
         "brantel: " /* config */ "%s has no set-up with this block\n"
         "brantel: the closest is DDR_CONFIG_0003 (Three), which differs in 1 register:\n"
         "  DDR_MODE 0x00000103 (set-up 0x00000102)\n",
         "\"closest\": {\"section\": \"DDR_CONFIG_0003\", \"name\": \"Three\", \"differing\": "
         "[\"DDR_MODE\"]}}\n"},
        {"nearest of several",
         std::string("\x04\0\0\0\x01\0\0\0", 8) + std::string(56, '\0'),
         "brantel: %s has no set-up with this block\n"
         "brantel: the closest is DDR_CONFIG_0004 (Twin), which differs in 1 register:\n"
         "  DDR_MRS 0x00000001 (set-up 0x00000000)\n",
         "\"differing\": [\"DDR_MRS\"]}}\n"},
        {"nothing alike",
         std::string(64, '\xff'),
         "brantel: %s has no set-up with this block\n"
         "brantel: none is close to it: each differs in more than 4 of the 16 registers\n",
         "\"matches\": [], \"closest\": null}\n"},
    };
    for (const Case& c : cases) {
        dir.Write("c.bin", std::string(16, 'h') + c.block);
        const RunResult r = Brantel({"read", "c.bin"});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        char want[512];
        std::snprintf(want, sizeof want, c.err, dir.File("ddr.ini").c_str());
        EXPECT_EQ(r.err, want) << c.name;
        EXPECT_EQ(Contains(r.out, "matches none\n"), true) << c.name << ": " << r.out;
        // Only the line that names the file is longer than a terminal's 80 columns, by
        // the length of its path.
        std::istringstream lines(r.err);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t path = Contains(line, dir.File("ddr.ini")) ? dir.File("ddr.ini").size() : 0;
            EXPECT_LE(line.size(), 80u + path) << line;
        }
        const RunResult json = Brantel({"read", "c.bin", "--json"});
        EXPECT_TRUE(Contains(json.out, c.json)) << c.name << ": " << json.out;
    }
}

TEST_F(TargetCliTest, ReadStreamsAndFilesThatAreNotPlain) {
    ASSERT_EQ(Brantel({"a.bin,,DDR_CONFIG_0003,"}).exitCode, 0);
    // These runs go through RunProgram and not the Brantel helper, so they name the program by its
    // path.
    const std::string exe = dir.File("brantel");
    // Standard input as a file, and through a pipe.
    RunResult r = testing_support::RunProgram({exe, "read", "-"}, dir.Path().string(),
                                              ReadBytes(dir.File("a.bin")), 20);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "standard input: block at byte 16\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "matches DDR_CONFIG_0003 (Three)\n")) << r.out;
    // After -c and the script, the shell takes the next argument as $0, so the program path needs
    // no quoting inside the script. The status of a pipeline is that of its last command, so the
    // exit code below is brantel's, not cat's.
    r = testing_support::RunProgram({"/bin/sh", "-c", "cat a.bin | \"$0\" read -", exe},
                                    dir.Path().string(), "", 20);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "matches DDR_CONFIG_0003 (Three)\n")) << r.out;
    // A device is read as a stream: /dev/zero gives the all-zero block, at either offset.
    r = testing_support::RunProgram({exe, "read", "/dev/zero", "--second"}, dir.Path().string(),
                                    "", 20);
    // The block is printed although the exit code is 1: finding no set-up comes after decoding the
    // registers.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Contains(r.out, "/dev/zero: block at byte 3840\nDDR_MODE = 0x00000000\n"));
    EXPECT_TRUE(Contains(r.err, "no set-up with this block")) << r.err;
    // A FIFO nobody writes to: the open does not wait, and it holds no block.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    r = testing_support::RunProgram({exe, "read", "fifo"}, dir.Path().string(), "", 20);
    EXPECT_EQ(r.exitCode, 1);
    // With no writer the FIFO reads as empty, so the result is the same as for a file that is too
    // short: 16 + 64 = 80 bytes were needed.
    EXPECT_EQ(r.err, "brantel: fifo: the file ends before byte 80, the end of its block\n");
}

TEST_F(TargetCliTest, ReadWithoutAConfigurationFile) {
    // Has to come before the removal below, since the batch line finds its set-up through the
    // remembered configuration.
    ASSERT_EQ(Brantel({"a.bin,,DDR_CONFIG_0003,"}).exitCode, 0);
    std::filesystem::remove(dir.File("BrantelCfg.ini"));
    RunResult r = Brantel({"read", "a.bin"});
    // Having no configuration is not a failure: the registers are still shown, with a note on
    // standard error. A configuration without a matching set-up gives exit code 1 instead.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "DDR_MODE = 0x00000102\n")) << r.out;
    EXPECT_FALSE(Contains(r.out, "matches"));
    EXPECT_TRUE(Contains(r.err, "the set-up is not named")) << r.err;
    // -q removes the note; in the JSON, a null config still tells that nothing was looked up.
    r = Brantel({"read", "a.bin", "--json", "-q"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(Contains(r.out, "\"config\": null, \"matches\": [], \"closest\": null}\n")) << r.out;
}

TEST_F(TargetCliTest, ReadJson) {
    ASSERT_EQ(Brantel({"a.bin,,DDR_CONFIG_0003,"}).exitCode, 0);
    const RunResult r = Brantel({"read", "a.bin", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The whole object is compared. Registers are decimal here, so 0x08000000 appears as
    // 134217728, while "block" keeps the raw bytes in file order: 8 digits, 112 zeros for the 56
    // middle bytes, then 8 digits. A section without a name gets an empty string, and closest is
    // null because there are exact matches.
    EXPECT_EQ(r.out,
              "{\"file\": \"a.bin\", \"offset\": 16, \"registers\": {\"DDR_MODE\": 258, "
              "\"DDR_MRS\": 0, \"DDR_PR0_0\": 0, \"DDR_PR0_1\": 0, \"DDR_PR1_0\": 0, "
              "\"DDR_PR1_1\": 0, \"DDR_PR2_0\": 0, \"DDR_PR2_1\": 0, \"DDR_PR3_0\": 0, "
              "\"DDR_PR3_1\": 0, \"DDR_PR133_0\": 0, \"DDR_PR133_1\": 0, \"DDR_PHY_CTRL\": 0, "
              "\"DDR_PHY_ADDR\": 0, \"DDR_DDRC_WIDTH\": 0, \"DDR_DDRC_SIZE\": 134217728}, "
              "\"block\": \"02010000" + std::string(112, '0') + "00000008\", \"config\": \"" +
                  dir.File("ddr.ini") +
                  "\", \"matches\": [{\"section\": \"DDR_CONFIG_0003\", \"name\": \"Three\"}, "
                  "{\"section\": \"DDR_CONFIG_0010\", \"name\": \"\"}], \"closest\": null}\n");
}

TEST_F(TargetCliTest, AWriteThatGrowsAFileSaysSo) {
    dir.Write("short.bin", "abc");
    RunResult r = Brantel({"write", "Three", "--first", "a.bin", "--second", "short.bin"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // a.bin is written in the same run but is long enough already, so only short.bin is mentioned.
    EXPECT_EQ(r.err, "brantel: short.bin grew from 3 to 3904 bytes\n");
    EXPECT_EQ(ReadBytes(dir.File("short.bin")).size(), 3904u);
    // The batch line says the same; -q leaves it out; a file that does not grow says nothing.
    dir.Write("short.bin", "abc");
    r = Brantel({",short.bin,DDR_CONFIG_0003,"});
    EXPECT_EQ(r.err, "brantel: short.bin grew from 3 to 3904 bytes\n");
    dir.Write("short.bin", "abc");
    // short.bin was cut back to three bytes just before, so the file does grow and the silence is
    // due to -q.
    r = Brantel({",short.bin,DDR_CONFIG_0003,", "-q"});
    EXPECT_EQ(r.err, "");
    // The file is not reset here on purpose: the run before left it at 3904 bytes, so this write
    // fits and there is nothing to report.
    r = Brantel({",short.bin,DDR_CONFIG_0003,"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
}

}  // namespace

// A name that would clear the screen, start a forged line, send CSI as one C1 character
// and turn the rest of the line around, as brantel must show it wherever it prints it.
const char kEvil[] = "evil\x1b[2J\nfake\xc2\x9b\xe2\x80\xaeline\x7f\xff.bin";
const char kEvilShown[] = "evil\\x1B[2J\\x0Afake\\u{9B}\\u{202E}line\\x7F\\xFF.bin";

TEST_F(TargetCliTest, NamesInMessagesAreEscaped) {
    const std::string shown = kEvilShown;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool makeFile;    // the evil name is a 10-byte file
        std::string out;  // standard output
        std::string err;  // the whole of standard error
    } cases[] = {
        {"a target that cannot be opened",
         {std::string(kEvil) + ",b.bin,DDR_CONFIG_0003,"},
         false,
         "",
         "brantel: Could not open file. (" + shown + ": No such file or directory)\n"
         "brantel: " + shown + " (byte 16): not written\n"
         "brantel: b.bin (byte 3840): written\n"},
        {"a target that grows, read back",
         {"write", "Three", "--first", kEvil, "--verify"},
         true,
         shown + ": the block at byte 16 is DDR_CONFIG_0003\n",
         "brantel: " + shown + " grew from 10 to 80 bytes\n"},
        {"the preview of a write",
         {"write", "Three", "--second", "missing" + std::string(kEvil), "--dry-run"},
         false,
         "DDR_CONFIG_0003 (Three) would be written; nothing is written now.\n",
         "brantel: Could not open file. (missing" + shown +
             ": No such file or directory); the write would fail\n"},
        {"a file read cannot open",
         {"read", kEvil},
         false,
         "",
         "brantel: " + shown + ": cannot read: No such file or directory\n"},
        {"a DDR configuration file that cannot be read",
         {"list", "--config", kEvil},
         false,
         "",
         "brantel: " + shown +
             ": cannot read the DDR configuration file: No such file or "
             "directory\n"},
        {"an unknown option",
         {"list", std::string("--") + kEvil},
         false,
         "",
         "brantel: list: unknown option '--" + shown + "'\nTry 'brantel list --help'.\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.File(kEvil));
        if (c.makeFile) {
            dir.Write(kEvil, "0123456789");
        }
        const RunResult r = Brantel(c.args);
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
}

TEST_F(TargetCliTest, SetUpNamesWithControlCharactersAreEscaped) {
    // UTF-8 throughout, so the names are read as UTF-8.
    dir.Write("evil.ini",
              "[DDR_CONFIG_0003]\r\nDDR_NAME=Ev\x1b[2J\xc2\x9b\xe2\x80\xaeil\xe2\x81\xa6"
              "\r\nDDR_MODE=1\r\n");
    RunResult r = Brantel({"list", "--config", "evil.ini"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "DDR_CONFIG_0003  Ev\\x1B[2J\\u{9B}\\u{202E}il\\u{2066}\n");
    // The name is printed by a different command here, so the escaping is checked again; --dry-run
    // leaves a.bin alone.
    r = Brantel(
        {"write", "DDR_CONFIG_0003", "--first", "a.bin", "--config", "evil.ini", "--dry-run"});
    EXPECT_TRUE(Contains(r.out, "DDR_CONFIG_0003 (Ev\\x1B[2J\\u{9B}\\u{202E}il\\u{2066}) would be"))
        << r.out;
}

TEST_F(TargetCliTest, DevicesAreWrittenOnlyWhenAllowed) {
    const std::string hint =
        "brantel: /dev/zero is not a regular file; give --allow-device to write to it all the "
        "same\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string err;
        bool secondWritten;
    } cases[] = {
        {"write",
         {"write", "Three", "--first", "/dev/zero", "--second", "b.bin"},
         1,
         "brantel: Could not open file. (/dev/zero: a character device, not a regular file)\n" +
             hint +
             "brantel: /dev/zero (byte 16): not written\n"
             "brantel: b.bin (byte 3840): written\n",
         true},
        {"a dry run",
         {"write", "Three", "--first", "/dev/zero", "--dry-run"},
         1,
         "brantel: Could not open file. (/dev/zero: a character device, not a regular file); "
         "the write would fail\n" +
             hint,
         false},
        {"a dry run, allowed",
         {"write", "Three", "--first", "/dev/zero", "--dry-run", "--allow-device"},
         0,
         "",
         false},
        {"write, allowed",
         {"write", "Three", "--first", "/dev/zero", "--second", "b.bin", "--allow-device"},
         0,
         "",
         true},
    };
    for (const Case& c : cases) {
        dir.Write("b.bin", image2);
        const RunResult r = Brantel(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(ReadBytes(dir.File("b.bin")) != image2, c.secondWritten) << c.name;
    }
    // A block device is refused before it is opened: nothing is read from or written to it.
    for (const char* device : {"/dev/loop0", "/dev/sda", "/dev/vda"}) {
        if (std::filesystem::is_block_file(device)) {
            const RunResult r = Brantel({"write", "Three", "--first", device});
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_TRUE(Contains(r.err, std::string("Could not open file. (") + device +
                                            ": a block device, not a regular file)"))
                << r.err;
        }
    }
}
