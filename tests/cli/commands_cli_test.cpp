// The extended commands of the real brantel binary: dispatch, help, use, list, show and
// the reading of GBK and UTF-8 names.
#include <cstring>
#include <filesystem>

#include "cli_fixture.h"
#include "version.h"

using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::RunResult;

namespace {

// Records out of order in the file, one without a name, two sharing one.
const char kDdr[] =
    "[DDR_CONFIG_0005]\r\nDDR_NAME=Five\r\nDDR_MODE=5\r\n"
    "[DDR_CONFIG_0002]\r\nDDR_NAME=Twin\r\nDDR_MODE=258\r\nDDR_DDRC_SIZE=0x08000000\r\n"
    "[DDR_CONFIG_0003]\r\nDDR_MODE=3\r\n"
    "[DDR_CONFIG_0007]\r\nDDR_NAME=Twin\r\nDDR_MRS=-1\r\n";

// Every test starts in a folder of its own that holds a copy of the binary and ddr.ini with the
// records of kDdr. That file is written but not yet remembered, so a test that wants it loaded
// calls Remember(), runs `use` or passes --config; otherwise a run has no configuration file.
class CommandsCliTest : public BrantelFolderTest {
protected:
    void SetUp() override {
        // The base step copies the binary into the folder and points XDG_CONFIG_HOME inside it.
        // Without this call Brantel() would have no program to start, and settings could come from
        // the account that runs the tests.
        BrantelFolderTest::SetUp();
        dir.Write("ddr.ini", kDdr);
    }
};

// Three ways to read the first argument are told apart here: a comma line is a batch run, a bare
// command word is the command, and anything else is refused with exit code 2.
TEST_F(CommandsCliTest, OnlyCommandWordsAndOptionsLeaveTheBatchCommandLine) {
    // The batch line carries no configuration file, so the section DDR_CONFIG_0002 can be looked
    // up just through the remembered path.
    Remember(dir.File("ddr.ini"));
    const std::string image = PatternBytes(4096, 3);
    // Both names are relative, which works because Brantel() runs the binary with the test folder
    // as its current folder.
    dir.Write("list", image);
    dir.Write("b.bin", image);
    // The first argument is "list,b.bin,...", not the word list: a batch run that writes
    // into the file named list.
    RunResult r = Brantel({"list,b.bin,DDR_CONFIG_0002,"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // DDR_MODE=258 is 0x00000102, stored low byte first as 02 01 00 00. It begins the block, which
    // lands at offset 16 in the file of the first field and at 3840 in that of the second. The
    // explicit length 4 is needed because a plain literal would end at the first zero byte.
    EXPECT_EQ(ReadBytes(dir.File("list")).substr(16, 4), std::string("\x02\x01\0\0", 4));
    EXPECT_EQ(ReadBytes(dir.File("b.bin")).substr(3840, 4), std::string("\x02\x01\0\0", 4));
    // The block replaces bytes in place, so the file must neither grow nor shrink.
    EXPECT_EQ(ReadBytes(dir.File("list")).size(), image.size());

    // The word alone is the command, even with a file of that name beside it.
    dir.Write("list", image);
    // The image was put back just before, so the comparison below would show a write by this run.
    r = Brantel({"list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "DDR_CONFIG_0005  Five")) << r.out;
    EXPECT_EQ(ReadBytes(dir.File("list")), image);

    // Another word without a comma is no batch line (it has no field) but an unknown
    // command; a leading '-' is always an option.
    r = Brantel({"listing"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(Contains(r.err, "unknown command 'listing' (the commands are")) << r.err;
    r = Brantel({"-x,b.bin,DDR_CONFIG_0002,"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(Contains(r.err, "unknown command")) << r.err;
    EXPECT_EQ(ReadBytes(dir.File("b.bin")).substr(3840, 4), std::string("\x02\x01\0\0", 4));
}

TEST_F(CommandsCliTest, HelpVersionAndUsageErrors) {
    // Help that was asked for goes to stdout with exit code 0 and leaves stderr empty, whereas the
    // usage errors further down go to stderr with exit code 2.
    RunResult r = Brantel({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    for (const char* word : {"use FILE", "list", "show SET-UP", "check", "write SET-UP", "--first",
                             "--second", "--dry-run", "--verify", "read FILE", "--config FILE",
                             "--encoding", "--json", "--version", "$XDG_CONFIG_HOME/brantel/BrantelCfg.ini"}) {
        EXPECT_TRUE(Contains(r.out, word)) << word;
    }
    // A command's help is its own, wherever --help stands.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"show", "--help"}, {"show", "Five", "-h"}}) {
        const RunResult help = Brantel(args);
        EXPECT_EQ(help.exitCode, 0);
        // rfind with position 0 can match at index 0 and nowhere else, so this checks that the
        // text starts with the usage line. The help of `show` must also not mix in that of
        // `write`.
        EXPECT_EQ(help.out.rfind("usage: brantel show SET-UP", 0), 0u) << help.out;
        EXPECT_FALSE(Contains(help.out, "write SET-UP")) << help.out;
    }

    // A build of a git checkout names its commit; one of exported sources (a release)
    // its version alone.
    r = Brantel({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    const std::string version = std::string("brantel ") + BRANTEL_VERSION_STRING;
    // The expected commit is asked of git itself. Its output ends in a newline, which is why the
    // first 12 characters are cut out below.
    const RunResult head = testing_support::RunProgram(
        {"/usr/bin/git", "-C", BRANTEL_SOURCE_DIR, "rev-parse", "--short=12", "HEAD"}, ".");
    // Both conditions are needed. Git searches parent folders too, so sources unpacked inside some
    // other repository would yield a commit that is not theirs; the .git entry shows that this
    // folder is the checkout. A failing git leads to the branch with the plain version.
    if (std::filesystem::exists(std::string(BRANTEL_SOURCE_DIR) + "/.git") && head.exitCode == 0) {
        const std::string commit = version + " (commit " + head.out.substr(0, 12);
        // Uncommitted changes add ", modified" to the same commit, and the test accepts either
        // form because it can run on a changed tree.
        EXPECT_TRUE(r.out == commit + ")\n" || r.out == commit + ", modified)\n") << r.out;
    } else {
        EXPECT_EQ(r.out, version + "\n");
    }

    // Nothing is remembered in this test, yet the `show` and `write` lines without --config must
    // fail for their arguments and not for the lack of a configuration file. The arguments are
    // therefore judged before that file is looked for.
    struct Case {
        std::vector<std::string> args;
        // A part of the expected message; it also labels the case when a check fails.
        const char* err;
    } cases[] = {
        {{"list", "--bogus"}, "unknown option '--bogus'"},
        {{"list", "a.ini", "b.ini"}, "takes one DDR configuration file, not 'b.ini' as well"},
        {{"list", "ddr.ini", "--config", "ddr.ini"}, "the DDR configuration file is given twice"},
        {{"show"}, "missing SET-UP"},
        {{"show", "a", "b", "c"}, "takes one DDR configuration file, not 'c' as well"},
        {{"show", "Five", "--config"}, "--config needs a value"},
        {{"show", "Five", "--json", "--json"}, "--json is given twice"},
        {{"list", "--config=ddr.ini", "--encoding", "latin1"}, "--encoding takes gbk, utf-8"},
        {{"write", "Five", "--first", "a", "--dry-run", "--verify"}, "nothing to --verify"},
        {{"read"}, "missing FILE"},
        {{"use"}, "missing FILE"},
        {{"--frobnicate"}, "unknown command"},
    };
    // A usage error has exit code 2 and prints nothing to stdout, so a caller that reads stdout
    // gets no partial output.
    for (const Case& c : cases) {
        r = Brantel(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_TRUE(Contains(r.err, c.err)) << c.err << ": " << r.err;
    }
}

TEST_F(CommandsCliTest, UseRemembersTheAbsolutePath) {
    // Starting from a subfolder makes the two possible bases differ: "../ddr.ini" means the test's
    // ddr.ini from sub, but a file outside the test folder if it were resolved from where the
    // executable lies.
    std::filesystem::create_directory(dir.File("sub"));
    // Relative to the current folder, not to the executable.
    RunResult r =
        testing_support::RunProgram({dir.File("brantel"), "use", "../ddr.ini"}, dir.File("sub"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // No BrantelCfg.ini lies beside the executable here, so `use` writes the per-user file under
    // XDG_CONFIG_HOME. When one does lie there, as after Remember() in the tests below, that one
    // is rewritten instead.
    const std::string settings = dir.File("config/brantel/BrantelCfg.ini");
    // The stored path is absolute and has its ".." resolved, so that it holds from whatever folder
    // a later run starts. The whole file is compared, CR LF line ends included.
    EXPECT_EQ(ReadBytes(settings), "[BrantelCfgFile]\r\nPath=" + dir.File("ddr.ini") + "\r\n");
    // This run starts in another folder than the one `use` ran in and still finds the file.
    EXPECT_EQ(Brantel({"list"}).exitCode, 0);

    // A path no later run would load is refused (upper-case INI too), saying that
    // lower-case "ini" is what is looked for; the remembered path stays.
    dir.Write("DDR.TXT", kDdr);
    // The content is the same valid configuration under both names, so the refusal can come from
    // the name alone.
    dir.Write("DDR.INI", kDdr);
    for (const char* given : {"DDR.TXT", "DDR.INI"}) {
        r = Brantel({"use", given});
        EXPECT_EQ(r.exitCode, 1) << given;
        EXPECT_TRUE(Contains(r.err, std::string(given) + " does not contain lower-case \"ini\""))
            << r.err;
        EXPECT_TRUE(Contains(r.err, "give --force")) << r.err;
        // The settings are compared after each refusal, since a write before the check would
        // already have lost the old path.
        EXPECT_EQ(ReadBytes(settings), "[BrantelCfgFile]\r\nPath=" + dir.File("ddr.ini") + "\r\n");
    }
    // --force remembers it with a warning, and it is not loaded afterwards.
    r = Brantel({"use", "DDR.TXT", "--force"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "warning: " + dir.File("DDR.TXT") +
                                    " does not contain lower-case \"ini\""))
        << r.err;
    EXPECT_TRUE(Contains(ReadBytes(settings), "Path=" + dir.File("DDR.TXT")));
    // --force changes what `use` stores, not what later runs accept: the name rule is applied
    // again on loading, and `list` ends with exit code 2.
    r = Brantel({"list"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(Contains(r.err, "does not contain \"ini\", so it is not loaded")) << r.err;

    // What cannot be read now is refused, and the remembered path stays.
    const std::string before = ReadBytes(settings);
    // The folder's name contains "ini", so it passes the name rule and fails where it should, at
    // the reading.
    std::filesystem::create_directory(dir.File("folder.ini"));
    struct Case {
        const char* given;
        // The system's own error text for the failed read, which ends the message.
        const char* cause;
    } cases[] = {
        {"missing.ini", "No such file or directory"},
        {"folder.ini", "Is a directory"},
    };
    for (const Case& c : cases) {
        r = Brantel({"use", c.given});
        EXPECT_EQ(r.exitCode, 1) << c.given;
        EXPECT_EQ(r.out, "") << c.given;
        // The argument was relative, but the message names the absolute path. The whole of stderr
        // is compared, so no second message may appear.
        EXPECT_EQ(r.err, "brantel: " + dir.File(c.given) +
                             ": cannot read the DDR configuration file: " + c.cause + "\n");
        EXPECT_EQ(ReadBytes(settings), before) << c.given;
    }
}

// The settings file has one line for the path and its reader trims blanks, so `use` must refuse a
// path that would come back different or cut off.
TEST_F(CommandsCliTest, UseRefusesPathsThatWouldNotComeBack) {
    Remember(dir.File("ddr.ini"));
    const std::string before = ReadBytes(dir.File("BrantelCfg.ini"));
    struct Case {
        // A line break would end the Path line early. The long case has 300 + 4 = 304 characters,
        // over the limit of 259. None of these first three files is created, so the refusal must
        // name the path's form and not a missing file.
        std::string path;
        std::string err;
    } cases[] = {
        {"a\nb.ini", "line break"},
        {"a\rb.ini", "line break"},
        {std::string(300, 'x') + ".ini", "at most 259"},
        // The reader trims blanks at the end of the value.
        {"trail.ini ", "would read the path back as '" + dir.File("trail.ini") + "'"},
        {"trail.ini\t", "would read the path back as"},
    };
    // All three files exist, so the cases with a trailing blank cannot fail for a missing file. If
    // the path were stored as given, a later run would quietly load the plain trail.ini instead.
    dir.Write("trail.ini", kDdr);
    dir.Write("trail.ini ", kDdr);
    dir.Write("trail.ini\t", kDdr);
    for (const Case& c : cases) {
        const RunResult r = Brantel({"use", c.path});
        EXPECT_EQ(r.exitCode, 1) << c.err;
        EXPECT_TRUE(Contains(r.err, c.err)) << r.err;
        // The settings file beside the executable must stay the same byte for byte after each
        // refusal.
        EXPECT_EQ(ReadBytes(dir.File("BrantelCfg.ini")), before) << c.err;
    }
}

// Doubtful content is no reason to refuse: `use` warns, ends with exit code 0 and remembers the
// path all the same. Each name in the table contains "ini", mini.bin too, so the name rule does
// not get in the way. The section name in lower.ini shows that case does not matter there.
TEST_F(CommandsCliTest, UseWarnsOfFilesThatAreNoDdrConfiguration) {
    struct Case {
        const char* name;
        // A std::string and not a C string, because the binary case contains zero bytes. In that
        // literal "\x7f" stands apart from "ELF" since the E would otherwise be read as another
        // hex digit.
        std::string content;
        const char* warning;  // "" none
    } cases[] = {
        {"ddr.ini", kDdr, ""},
        {"lower.ini", "[ddr_config_0009]\nDDR_NAME=Nine\n", ""},
        {"other.ini", "[Settings]\nPath=x\n", "has no DDR_CONFIG_ section"},
        {"empty.ini", "", "has no DDR_CONFIG_ section"},
        {"mini.bin", std::string("\x7f" "ELF\x02\x01\x01\0\0\0[DDR_CONFIG_0001]", 23),
         "is not a text file"},
    };
    Remember(dir.File("ddr.ini"));
    for (const Case& c : cases) {
        dir.Write(c.name, c.content);
        const RunResult r = Brantel({"use", c.name});
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        if (*c.warning == '\0') {
            EXPECT_EQ(r.err, "") << c.name;
        } else {
            // The text after the warning is taken from the output itself, so the comparison fixes
            // the start of the message through the warning and leaves the wording that follows
            // free.
            EXPECT_EQ(r.err, "brantel: warning: " + dir.File(c.name) + " " + c.warning +
                                 r.err.substr(r.err.find(c.warning) + std::strlen(c.warning)))
                << c.name;
        }
        // Each turn replaces the path stored by the turn before, whether or not there was a
        // warning.
        EXPECT_EQ(ReadBytes(dir.File("BrantelCfg.ini")),
                  "[BrantelCfgFile]\r\nPath=" + dir.File(c.name) + "\r\n")
            << c.name;
    }
}

TEST_F(CommandsCliTest, ListShowsNamedSetUpsInTableOrder) {
    Remember(dir.File("ddr.ini"));
    RunResult r = Brantel({"list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The file has the order 0005, 0002, 0003, 0007, while the output goes by section number.
    // DDR_CONFIG_0003 has no DDR_NAME and is left out; the two sections called Twin each keep a
    // line.
    EXPECT_EQ(r.out, "DDR_CONFIG_0002  Twin\nDDR_CONFIG_0005  Five\nDDR_CONFIG_0007  Twin\n");

    // --config wins over the remembered file.
    dir.Write("other.ini", "[DDR_CONFIG_0100]\nDDR_NAME=Hundred\n");
    r = Brantel({"list", "--config", "other.ini"});
    EXPECT_EQ(r.out, "DDR_CONFIG_0100  Hundred\n");
    // The value may follow as an argument of its own or after an equals sign, with the same
    // result.
    EXPECT_EQ(Brantel({"list", "--config=other.ini"}).out, r.out);

    // A file without names lists nothing and says so.
    dir.Write("empty.ini", "[DDR_CONFIG_0001]\nDDR_MODE=1\n");
    // Having nothing to list is a success: stdout stays empty and the note goes to stderr.
    r = Brantel({"list", "--config", "empty.ini"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Contains(r.err, "no set-up has a DDR_NAME")) << r.err;
}

// Exit code 2 means that no file was chosen or its name rules it out, 1 that the chosen file could
// not be read. The ddr.ini in the current folder is not picked up by itself, or the first cases
// would succeed.
TEST_F(CommandsCliTest, CommandsWithoutAReadableConfigurationFile) {
    struct Case {
        const char* name;
        // A name within the test folder. DDR.INI is not created here, so exit code 2 shows that
        // the name is judged before the file is opened; gone.ini passes the name rule and fails at
        // the reading with 1.
        const char* remembered;  // nullptr: no settings file
        std::vector<std::string> args;
        int exitCode;
        const char* err;
    } cases[] = {
        {"nothing remembered", nullptr, {"list"}, 2, "no DDR configuration file"},
        {"nothing remembered, show", nullptr, {"show", "Five"}, 2, "no DDR configuration file"},
        {"nothing remembered, check", nullptr, {"check"}, 2, "no DDR configuration file"},
        {"nothing remembered, write",
         nullptr,
         {"write", "Five", "--first", "a"},
         2,
         "no DDR configuration file"},
        {"upper-case INI", "DDR.INI", {"list"}, 2, "does not contain \"ini\""},
        {"remembered file missing",
         "gone.ini",
         {"list"},
         1,
         "gone.ini: cannot read the DDR configuration file: No such file or directory"},
        {"given file missing",
         nullptr,
         {"list", "--config", "gone.ini"},
         1,
         "gone.ini: cannot read the DDR configuration file: No such file or directory"},
        {"given folder", nullptr, {"show", "Five", "--config", "."}, 1, ".: cannot read the DDR "
         "configuration file: Is a directory"},
    };
    for (const Case& c : cases) {
        // Removes what the case before remembered. When there is no such file, remove() just
        // returns false, so the first case needs no exception.
        std::filesystem::remove(dir.File("BrantelCfg.ini"));
        if (c.remembered)
            Remember(dir.File(c.remembered));
        const RunResult r = Brantel(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_TRUE(Contains(r.err, c.err)) << c.name << ": " << r.err;
    }
}

TEST_F(CommandsCliTest, ShowPrintsRegistersAndBlock) {
    Remember(dir.File("ddr.ini"));
    // All 16 registers are printed, and a key that the section lacks counts as 0. The block has 16
    // * 4 = 64 bytes, shown as four rows of 16, and DDR_MODE=5 opens it as 05 00 00 00.
    const std::string five =
        "DDR_CONFIG_0005  Five\n"
        "DDR_MODE = 0x00000005\nDDR_MRS = 0x00000000\nDDR_PR0_0 = 0x00000000\n"
        "DDR_PR0_1 = 0x00000000\nDDR_PR1_0 = 0x00000000\nDDR_PR1_1 = 0x00000000\n"
        "DDR_PR2_0 = 0x00000000\nDDR_PR2_1 = 0x00000000\nDDR_PR3_0 = 0x00000000\n"
        "DDR_PR3_1 = 0x00000000\nDDR_PR133_0 = 0x00000000\nDDR_PR133_1 = 0x00000000\n"
        "DDR_PHY_CTRL = 0x00000000\nDDR_PHY_ADDR = 0x00000000\nDDR_DDRC_WIDTH = 0x00000000\n"
        "DDR_DDRC_SIZE = 0x00000000\n"
        "block:\n"
        "  05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
        "  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
        "  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
        "  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n";
    RunResult r = Brantel({"show", "Five"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, five);
    // The section name and the display name lead to the same record and to the same output.
    EXPECT_EQ(Brantel({"show", "DDR_CONFIG_0005"}).out, five);

    // A shared name shows both records, in table order.
    r = Brantel({"show", "Twin"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // An empty line parts the records, so this finds where the second one starts. It has to be an
    // ASSERT, because substr() below would throw if the position were npos.
    const std::size_t second = r.out.find("\n\nDDR_CONFIG_0007  Twin\n");
    ASSERT_NE(second, std::string::npos) << r.out;
    EXPECT_EQ(r.out.rfind("DDR_CONFIG_0002  Twin\nDDR_MODE = 0x00000102\n", 0), 0u) << r.out;
    EXPECT_TRUE(Contains(r.out, "DDR_DDRC_SIZE = 0x08000000\n"));
    // Both records have a DDR_MRS line, so the search starts at the second one. Its value -1 is
    // kept as 32 bits and shows as 0xFFFFFFFF.
    EXPECT_TRUE(Contains(r.out.substr(second), "DDR_MRS = 0xFFFFFFFF\n"));

    // A section without a name, and a section the file does not have.
    r = Brantel({"show", "DDR_CONFIG_0003"});
    EXPECT_EQ(r.exitCode, 0);
    // Without a name the heading is the bare section, with no blanks after it.
    EXPECT_EQ(r.out.rfind("DDR_CONFIG_0003\nDDR_MODE = 0x00000003\n", 0), 0u) << r.out;
    // A section the file lacks is refused, as write refuses it.
    r = Brantel({"show", "DDR_CONFIG_0200"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Contains(r.err, "ddr.ini has no section DDR_CONFIG_0200; write refuses it"))
        << r.err;
    EXPECT_EQ(Brantel({"write", "DDR_CONFIG_0200", "--first", "missing.bin"}).exitCode, 1);
}

TEST_F(CommandsCliTest, ShowJsonIsOneObject) {
    const RunResult r = Brantel({"show", "Twin", "--json", "--config", dir.File("ddr.ini")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string regs2, regs7;
    // The order is part of the check, since the whole output is compared as one string; it is the
    // order in which the text form prints the registers.
    const char* keys[] = {"DDR_MODE",     "DDR_MRS",      "DDR_PR0_0",      "DDR_PR0_1",
                          "DDR_PR1_0",    "DDR_PR1_1",    "DDR_PR2_0",      "DDR_PR2_1",
                          "DDR_PR3_0",    "DDR_PR3_1",    "DDR_PR133_0",    "DDR_PR133_1",
                          "DDR_PHY_CTRL", "DDR_PHY_ADDR", "DDR_DDRC_WIDTH", "DDR_DDRC_SIZE"};
    // JSON holds the registers as unsigned decimal numbers: 258 for DDR_MODE, 0x08000000 =
    // 134217728 for DDR_DDRC_SIZE, and 4294967295 for the DDR_MRS given as -1.
    for (int k = 0; k < 16; ++k) {
        const std::string sep = k ? ", " : "";
        regs2 += sep + "\"" + keys[k] + "\": " + (k == 0 ? "258" : k == 15 ? "134217728" : "0");
        regs7 += sep + "\"" + keys[k] + "\": " + (k == 1 ? "4294967295" : "0");
    }
    // The block is 64 bytes or 128 hex digits: 8 for the first register, 14 * 8 = 112 zeros, and 8
    // for the last. Low byte first, 258 becomes 02010000 and 0x08000000 becomes 00000008.
    const std::string block2 = "02010000" + std::string(112, '0') + "00000008";
    const std::string block7 = "00000000ffffffff" + std::string(112, '0');
    EXPECT_EQ(r.out, "{\"config\": \"" + dir.File("ddr.ini") + "\", \"setups\": [" +
                         "{\"section\": \"DDR_CONFIG_0002\", \"name\": \"Twin\", \"registers\": {" +
                         regs2 + "}, \"block\": \"" + block2 + "\"}, " +
                         "{\"section\": \"DDR_CONFIG_0007\", \"name\": \"Twin\", \"registers\": {" +
                         regs7 + "}, \"block\": \"" + block7 + "\"}]}\n");
}

// A name that names no set-up is said, with the set-up it most likely meant (a number
// form of a section, a display name in another case or one letter off) or else a
// pointer to list; write says the same.
TEST_F(CommandsCliTest, ShowNamesWhatItDidNotFindAndWhatWasMeant) {
    Remember(dir.File("ddr.ini"));
    // A shared name brings up each set-up that has it, as "twin" shows, and a section without a
    // name is suggested without the parentheses. "Six" is three edits away from "Five", too far
    // for a suggestion. DDR_CONFIG_0257 is treated as an unknown name, unlike DDR_CONFIG_0200 in
    // the test above, which is reported as a section that the file lacks.
    struct Case {
        const char* setUp;
        const char* hint;
    };
    const Case cases[] = {
        {"5", "did you mean DDR_CONFIG_0005 (Five)? (see 'brantel list')"},
        {"0005", "did you mean DDR_CONFIG_0005 (Five)?"},
        {"DDR_CONFIG_5", "did you mean DDR_CONFIG_0005 (Five)?"},
        {"ddr_config_0005", "did you mean DDR_CONFIG_0005 (Five)?"},
        {"ddr_config_0003", "did you mean DDR_CONFIG_0003?"},
        {"five", "did you mean DDR_CONFIG_0005 (Five)?"},
        {"twin", "did you mean DDR_CONFIG_0002 (Twin) or DDR_CONFIG_0007 (Twin)?"},
        {"Fiv", "did you mean DDR_CONFIG_0005 (Five)?"},
        {"Six", "see 'brantel list' for the set-ups of the file"},
        {"4", "see 'brantel list' for the set-ups of the file"},  // no such section
        {"DDR_CONFIG_0257", "see 'brantel list' for the set-ups of the file"},
        {"", "see 'brantel list' for the set-ups of the file"},
    };
    for (const Case& c : cases) {
        const RunResult shown = Brantel({"show", c.setUp});
        EXPECT_EQ(shown.exitCode, 1) << c.setUp;
        EXPECT_EQ(shown.out, "") << c.setUp;
        EXPECT_TRUE(Contains(shown.err, std::string("no set-up '") + c.setUp + "'")) << shown.err;
        EXPECT_TRUE(Contains(shown.err, c.hint)) << c.setUp << ": " << shown.err;
        // missing.bin does not exist, yet the hint about the set-up must still appear, so a
        // missing image may not hide it.
        const RunResult written = Brantel({"write", c.setUp, "--first", "missing.bin"});
        EXPECT_EQ(written.exitCode, 1) << c.setUp;
        EXPECT_TRUE(Contains(written.err, c.hint)) << c.setUp << ": " << written.err;
    }
    // Never a suggestion that is far off.
    const RunResult r = Brantel({"show", "Fxyz"});
    // "Fxyz" shares just its first letter with "Five"; three of the four would have to change.
    EXPECT_FALSE(Contains(r.err, "did you mean")) << r.err;
}

// A register key of set that is one letter off is named by the key it most likely is.
TEST_F(CommandsCliTest, SetSuggestsTheRegisterKeyOfAMisspelling) {
    Remember(dir.File("ddr.ini"));
    // A refused `set` must leave the configuration file as it was, which the last line of the test
    // compares.
    const std::string before = ReadBytes(dir.File("ddr.ini"));
    struct Case {
        const char* arg;
        const char* said;
    };
    // The first case has two neighbouring letters swapped, the next two lack one letter, and the
    // lower-case key shows that case is ignored. COLOUR is near no key, so the message lists the
    // keys instead.
    const Case cases[] = {
        {"DDR_MSR=1", "unknown register key 'DDR_MSR'; did you mean DDR_MRS?"},
        {"ddr_phy_ctl=1", "did you mean DDR_PHY_CTRL?"},
        {"DDR_DDRC_WITH=1", "did you mean DDR_DDRC_WIDTH?"},
        {"COLOUR=1", "unknown register key 'COLOUR'; the keys are DDR_MODE"},
    };
    for (const Case& c : cases) {
        const RunResult r = Brantel({"set", "Five", c.arg});
        // A wrong key is a usage error with exit code 2, whereas an unknown set-up in `show` or
        // `write` gives 1.
        EXPECT_EQ(r.exitCode, 2) << c.arg;
        EXPECT_TRUE(Contains(r.err, c.said)) << c.arg << ": " << r.err;
    }
    EXPECT_EQ(ReadBytes(dir.File("ddr.ini")), before);
}

// "测试" (test) and "内存" (memory) in GBK and in UTF-8.
const char kTestGbk[] = "\xB2\xE2\xCA\xD4";
const char kTestUtf8[] = "\xE6\xB5\x8B\xE8\xAF\x95";
const char kMemoryGbk[] = "\xC4\xDA\xB4\xE6";
const char kMemoryUtf8[] = "\xE5\x86\x85\xE5\xAD\x98";

TEST_F(CommandsCliTest, GbkNamesAreShownInUtf8) {
    dir.Write("gbk.ini", std::string("[DDR_CONFIG_0001]\r\nDDR_NAME=") + kTestGbk +
                             " 1\r\nDDR_MODE=1\r\n[DDR_CONFIG_0002]\r\nDDR_NAME=" + kMemoryGbk +
                             "\r\nDDR_MODE=2\r\n");
    // This file has no byte-order mark and is read without --encoding below, so the default has to
    // tell UTF-8 from GBK by the bytes.
    dir.Write("utf8.ini", std::string("[DDR_CONFIG_0001]\nDDR_NAME=") + kTestUtf8 + " 1\n");
    // The mark stands directly before the first section header and must be skipped, or
    // DDR_CONFIG_0001 would not be recognised.
    dir.Write("bom.ini",
              std::string("\xEF\xBB\xBF[DDR_CONFIG_0001]\nDDR_NAME=") + kTestUtf8 + "\n");
    // One replacement stands for each bad byte. In B2 E2 CA D4 no byte is followed by a fitting
    // continuation, which gives four; in C4 DA B4 E6 the pair DA B4 is valid, which leaves one on
    // either side.
    const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD
    const std::string gbkList =
        std::string("DDR_CONFIG_0001  ") + kTestUtf8 + " 1\nDDR_CONFIG_0002  " + kMemoryUtf8 + "\n";
    struct Case {
        const char* file;
        const char* encoding;  // nullptr: default
        std::string out;
    } cases[] = {
        {"gbk.ini", nullptr, gbkList},
        {"gbk.ini", "auto", gbkList},
        {"gbk.ini", "gbk", gbkList},
        // Read as UTF-8, the bytes that form no UTF-8 character show as U+FFFD; the
        // GBK bytes DA B4 happen to be a UTF-8 character and stay.
        {"gbk.ini", "utf-8",
         "DDR_CONFIG_0001  " + kBad + kBad + kBad + kBad + " 1\nDDR_CONFIG_0002  " + kBad +
             "\xDA\xB4" + kBad + "\n"},
        {"utf8.ini", nullptr, std::string("DDR_CONFIG_0001  ") + kTestUtf8 + " 1\n"},
        // A byte-order mark says UTF-8 whatever --encoding says.
        {"bom.ini", "gbk", std::string("DDR_CONFIG_0001  ") + kTestUtf8 + "\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"list", "--config", c.file};
        if (c.encoding) {
            args.push_back("--encoding");
            args.push_back(c.encoding);
        }
        const RunResult r = Brantel(args);
        EXPECT_EQ(r.exitCode, 0) << c.file << " " << (c.encoding ? c.encoding : "") << r.err;
        EXPECT_EQ(r.out, c.out) << c.file << " " << (c.encoding ? c.encoding : "");
    }

    // A GBK name is found by its UTF-8 spelling, as typed in a terminal.
    RunResult r = Brantel({"show", kMemoryUtf8, "--config", "gbk.ini"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind(
                  std::string("DDR_CONFIG_0002  ") + kMemoryUtf8 + "\nDDR_MODE = 0x00000002\n", 0),
              0u)
        << r.out;
    r = Brantel({"show", kMemoryUtf8, "--config", "gbk.ini", "--json"});
    EXPECT_TRUE(Contains(r.out, std::string("\"name\": \"") + kMemoryUtf8 + "\"")) << r.out;
}

TEST_F(CommandsCliTest, ListJsonAndNamesWithControlBytes) {
    // The names hold an escape sequence, a bell and a tab. Printed raw, the first would change the
    // terminal's colour and the tab would blur the columns.
    dir.Write("ctl.ini",
              "[DDR_CONFIG_0001]\r\nDDR_NAME=Red\x1b[31mAlert\x07\r\n"
              "[DDR_CONFIG_0002]\r\nDDR_NAME=Tab\there\r\n");
    RunResult r = Brantel({"list", "--config", "ctl.ini"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // In text each control byte becomes \x and two upper-case hex digits, so ESC shows as \x1B and
    // the tab as \x09. The printable "[31m" stays.
    EXPECT_EQ(r.out, "DDR_CONFIG_0001  Red\\x1B[31mAlert\\x07\nDDR_CONFIG_0002  Tab\\x09here\n");
    r = Brantel({"show", "DDR_CONFIG_0001", "--config", "ctl.ini"});
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "DDR_CONFIG_0001  Red\\x1B[31mAlert\\x07");
    r = Brantel({"list", "--config", "ctl.ini", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "{\"config\": \"ctl.ini\", \"setups\": [{\"section\": \"DDR_CONFIG_0001\", "
                     "\"name\": \"Red\\u001b[31mAlert\\u0007\"}, {\"section\": "
                     "\"DDR_CONFIG_0002\", \"name\": \"Tab\\there\"}]}\n");
    Remember(dir.File("ddr.ini"));
    r = Brantel({"list", "--json"});
    EXPECT_EQ(r.out, "{\"config\": \"" + dir.File("ddr.ini") +
                         "\", \"setups\": [{\"section\": \"DDR_CONFIG_0002\", \"name\": "
                         "\"Twin\"}, {\"section\": \"DDR_CONFIG_0005\", \"name\": \"Five\"}, "
                         "{\"section\": \"DDR_CONFIG_0007\", \"name\": \"Twin\"}]}\n");
}

}  // namespace

namespace {

// A file name with bytes that are not UTF-8 comes out of --json with every byte: each such
// byte as the escape of U+DC00 + the byte, the rest as it is.
TEST_F(CommandsCliTest, JsonKeepsEveryByteOfAFileName) {
    // On Linux a file name is a string of bytes that need not be UTF-8. E9 becomes U+DC00 + 0xE9 =
    // U+DCE9 and FF becomes U+DCFF, so a reader can win back the exact name.
    const std::string name = "caf\xE9\xFF.ini", escaped = "caf\\udce9\\udcff.ini";
    dir.Write(name, "[DDR_CONFIG_0001]\nDDR_NAME=One\nDDR_MODE=1\n");
    dir.Write("image.bin", std::string(4096, '\0'));
    // Each command that prints a file name in JSON here has to use the same escaping; `diff` gets
    // the same file twice. Exit codes are not compared, as just the spelling of the name matters.
    const std::vector<std::vector<std::string>> runs = {
        {"list", "--json", "--config", name},
        {"show", "DDR_CONFIG_0001", "--json", "--config", name},
        {"check", "--json", "--config", name},
        {"read", "image.bin", "--json", "--config", name},
        {"diff", name, name, "--json"},
    };
    for (const std::vector<std::string>& args : runs) {
        const RunResult r = Brantel(args);
        // The name may stand alone or end a longer path, so a quote or a slash is accepted before
        // it.
        EXPECT_TRUE(Contains(r.out, "\"" + escaped + "\"") || Contains(r.out, "/" + escaped + "\""))
            << args[0] << ": " << r.out << r.err;
        // U+FFFD would mean that a byte was replaced and the name could no longer be recovered.
        EXPECT_FALSE(Contains(r.out, "\xEF\xBF\xBD")) << args[0] << ": " << r.out;
    }
}

}  // namespace
