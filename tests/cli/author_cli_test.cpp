// The real brantel binary on real DDR configuration files: diff, set and import.
#include <sys/stat.h>

#include "cli_fixture.h"
#include "tmpfs.h"

using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::RunResult;
using testing_support::Tmpfs;

namespace {

// The tests write small configuration files and images into a test folder, run the built program
// there, and check its exit code, its output and the bytes left on disk. kOld is the starting file
// several of them share: two set-ups with CRLF line ends, one value in decimal and others in hex,
// and registers left out on purpose, since a register that is absent reads as 0. Refused edits are
// checked by comparing the file with kOld again, so changing its text also changes expected
// register values, output and one line number in the tests below.
const char kOld[] =
    "[DDR_CONFIG_0001]\r\nDDR_NAME=DDR2 64MB\r\nDDR_MODE=16\r\nDDR_MRS=0x20\r\n"
    "[DDR_CONFIG_0002]\r\nDDR_NAME=DDR3 128MB\r\nDDR_DDRC_SIZE=0x08000000\r\n";

// "内存" in GBK and in UTF-8.
const char kGbkName[] = "\xC4\xDA\xB4\xE6";
// The same two characters take four bytes in GBK and six here, so a byte comparison of a file or
// of the output tells which encoding was used.
const char kUtf8Name[] = "\xE5\x86\x85\xE5\xAD\x98";

class AuthorCliTest : public BrantelFolderTest {};

// Ties the general help to the help of single commands: the same usage text has to appear in both,
// so editing the usage of one of these commands in one place alone fails here.
TEST_F(AuthorCliTest, HelpNamesTheCommands) {
    const RunResult all = Brantel({"--help"});
    EXPECT_EQ(all.exitCode, 0);
    for (const std::string command : {"diff OLD NEW", "set SET-UP KEY=VALUE...",
                                      "import IMAGE --section SECTION --name NAME"}) {
        // The seven blanks are the width of "usage: ", so this matches a command listed on a
        // continuation line of the usage, aligned below the first one.
        EXPECT_TRUE(Contains(all.out, "       brantel " + command)) << command;
        // Cuts the usage text at its first blank to get the command word: "diff OLD NEW" gives
        // "diff".
        const std::string word = command.substr(0, command.find(' '));
        const RunResult one = Brantel({word, "--help"});
        EXPECT_EQ(one.exitCode, 0);
        // rfind with position 0 can match at the very start alone, which makes it a starts-with
        // test; the command's own help must open with its usage line.
        EXPECT_EQ(one.out.rfind("usage: brantel " + command, 0), 0u) << one.out;
    }
}

// diff works on the values read from the files, not on their text. Order, comments, spacing and
// number base do not count: 134217728 equals 0x08000000 and 32 equals 0x20, so the first case
// exits with 0 and prints nothing. Exit code 1 means the files differ.
TEST_F(AuthorCliTest, DiffComparesWhatTheLoaderReads) {
    dir.Write("old.ini", kOld);
    struct Case {
        const char* name;
        std::string newText;
        int exitCode;
        // The whole of standard output, compared exactly. A register missing on one side is shown
        // as 0: in the case with the copy put first, the section that is read has no DDR_MRS,
        // hence 0x00000020 -> 0x00000000.
        std::string out;
    } cases[] = {
        {"reordered, reformatted, commented",
         "; tuned on the bench\n[DDR_CONFIG_0002]\nDDR_DDRC_SIZE=134217728\nDDR_NAME=DDR3 128MB\n"
         "[DDR_CONFIG_0001]\nDDR_MRS = 32\nDDR_MODE=0x10 ; from the data sheet\n"
         "DDR_NAME=DDR2 64MB\n",
         0, ""},
        {"a changed register and a rename",
         "[DDR_CONFIG_0001]\r\nDDR_NAME=DDR2 64MB\r\nDDR_MODE=16\r\nDDR_MRS=0x21\r\n"
         "[DDR_CONFIG_0002]\r\nDDR_NAME=DDR3 128MB rev B\r\nDDR_DDRC_SIZE=0x08000000\r\n",
         1,
         "DDR_CONFIG_0001: changed \"DDR2 64MB\"\n  DDR_MRS 0x00000020 -> 0x00000021\n"
         "DDR_CONFIG_0002: renamed \"DDR3 128MB\" -> \"DDR3 128MB rev B\"\n"},
        {"a second copy of a section is never read",
         std::string(kOld) + "[DDR_CONFIG_0001]\r\nDDR_NAME=Tuned\r\nDDR_MODE=17\r\n", 0, ""},
        {"a copy put first is the one read",
         "[DDR_CONFIG_0001]\r\nDDR_NAME=Tuned\r\nDDR_MODE=17\r\n" + std::string(kOld), 1,
         "DDR_CONFIG_0001: renamed \"DDR2 64MB\" -> \"Tuned\"\n"
         "  DDR_MODE 0x00000010 -> 0x00000011\n  DDR_MRS 0x00000020 -> 0x00000000\n"},
        {"added and removed",
         "[DDR_CONFIG_0001]\r\nDDR_NAME=DDR2 64MB\r\nDDR_MODE=16\r\nDDR_MRS=0x20\r\n"
         "[DDR_CONFIG_0009]\r\nDDR_NAME=New\r\n",
         1,
         "DDR_CONFIG_0002: removed \"DDR3 128MB\"\n  DDR_DDRC_SIZE 0x08000000 -> 0x00000000\n"
         "DDR_CONFIG_0009: added \"New\"\n"},
    };
    // new.ini is written anew for each case, and the content of the last case stays on disk after
    // the loop. The JSON check below runs on that content, so a case added at the end would change
    // what it compares.
    for (const Case& c : cases) {
        dir.Write("new.ini", c.newText);
        const RunResult r = Brantel({"diff", "old.ini", "new.ini"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
    EXPECT_EQ(ReadBytes(dir.File("old.ini")), kOld);

    // Still the "added and removed" pair from the last case. JSON gives register values as decimal
    // numbers, so 0x08000000 appears as 134217728. The added section lists no registers because it
    // sets none: both sides read as 0 and nothing differs.
    const RunResult json = Brantel({"diff", "old.ini", "new.ini", "--json"});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(json.out,
              "{\"old\": \"old.ini\", \"new\": \"new.ini\", \"changes\": [{\"section\": "
              "\"DDR_CONFIG_0002\", \"change\": \"removed\", \"oldName\": \"DDR3 128MB\", "
              "\"newName\": \"\", \"registers\": [{\"key\": \"DDR_DDRC_SIZE\", \"old\": "
              "134217728, \"new\": 0}]}, {\"section\": \"DDR_CONFIG_0009\", "
              "\"change\": \"added\", \"oldName\": \"\", \"newName\": \"New\", \"registers\": "
              "[]}]}\n");
}

// The two names differ as bytes but decode to the same text. Both are printed in UTF-8, so without
// the note in brackets the rename would show two identical names and look like a mistake.
TEST_F(AuthorCliTest, DiffShowsNamesOfEachFileInUtf8) {
    dir.Write("gbk.ini",
              std::string("[DDR_CONFIG_0001]\r\nDDR_NAME=") + kGbkName + "\r\nDDR_MODE=1\r\n");
    dir.Write("utf8.ini",
              std::string("[DDR_CONFIG_0001]\nDDR_NAME=") + kUtf8Name + "\nDDR_MODE=1\n");
    const RunResult r = Brantel({"diff", "gbk.ini", "utf8.ini"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, std::string("DDR_CONFIG_0001: renamed \"") + kUtf8Name + "\" -> \"" +
                         kUtf8Name + "\" (the same text in another encoding)\n");
    // The JSON says so too; a rename of another text does not.
    dir.Write("other.ini", "[DDR_CONFIG_0001]\nDDR_NAME=x\nDDR_MODE=1\n");
    // The type of the first pair is spelled out because the element type of the list is deduced
    // from it; the second pair can then be plain braces.
    for (const auto& [other, encodingOnly] :
         {std::pair<const char*, const char*>{"utf8.ini", "true"}, {"other.ini", "false"}}) {
        const RunResult json = Brantel({"diff", "gbk.ini", other, "--json"});
        EXPECT_EQ(json.exitCode, 1) << json.err;
        // The first letter of the file name picks the expected new name: "utf8.ini" holds the two
        // characters again, "other.ini" holds x. The comma after encodingOnly is part of the
        // match, so true or false must be the complete value.
        EXPECT_TRUE(Contains(json.out, std::string("\"change\": \"renamed\", \"oldName\": \"") +
                                           kUtf8Name + "\", \"newName\": \"" +
                                           (other[0] == 'u' ? kUtf8Name : "x") +
                                           "\", \"encodingOnly\": " + encodingOnly + ","))
            << json.out;
    }
}

// For diff, exit code 1 already means that the files differ, so an unreadable file has to be 2,
// like a wrong command line. set and import report an unreadable file with 1 instead.
TEST_F(AuthorCliTest, DiffTroubleIsExitTwo) {
    dir.Write("old.ini", kOld);
    std::filesystem::create_directory(dir.File("folder.ini"));
    struct Case {
        std::vector<std::string> args;
        // Looked for within standard error. The entries that end in a line break spell out the
        // message to its end, the others are a telling fragment of it.
        std::string err;
    } cases[] = {
        {{"diff", "old.ini", "missing.ini"},
         "brantel: missing.ini: cannot read the DDR configuration file: "
         "No such file or directory\n"},
        {{"diff", "folder.ini", "old.ini"},
         "brantel: folder.ini: cannot read the DDR configuration file: "
         "Is a directory\n"},
        {{"diff"}, "brantel: diff: missing OLD and NEW\n"},
        {{"diff", "old.ini"}, "brantel: diff: missing NEW\n"},
        {{"diff", "old.ini", "old.ini", "x.ini"}, "not 'x.ini' as well"},
        {{"diff", "old.ini", "old.ini", "--encoding", "latin"}, "--encoding takes"},
    };
    for (const Case& c : cases) {
        const RunResult r = Brantel(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.back();
        EXPECT_TRUE(Contains(r.err, c.err)) << r.err;
        // Trouble with either file must not leave a partial comparison on standard output, where a
        // script could take it for a result.
        EXPECT_EQ(r.out, "");
    }
}

// An edit replaces the value and keeps the rest of the file byte for byte. In the first case
// "DDR_MODE = 16   " becomes "DDR_MODE = 0x20": the blanks around the equals sign stay, those
// after the old value go. The later DDR_MODE=99 stays as well, because the first of two equal keys
// is the one that is read.
TEST_F(AuthorCliTest, SetChangesOnlyTheBytesOfTheValue) {
    struct Case {
        const char* name;
        std::string before;
        std::vector<std::string> args;  // after "set"
        // The complete file after the edit. Added lines take the line end the file already uses,
        // and a last line without one gets it before a section is appended: "X=1" becomes "X=1"
        // with CRLF, then the new header follows.
        std::string after;
    } cases[] = {
        {"CRLF file, first key of a duplicate, others untouched",
         "; bench values\r\n[DDR_CONFIG_0001]\r\nDDR_NAME=One\r\nDDR_MODE = 16   \r\n"
         "DDR_MRS=1\r\nDDR_MODE=99\r\n\r\n[DDR_CONFIG_0002]\r\nDDR_MODE=16\r\n",
         {"DDR_CONFIG_0001", "DDR_MODE=0x20"},
         "; bench values\r\n[DDR_CONFIG_0001]\r\nDDR_NAME=One\r\nDDR_MODE = 0x20\r\n"
         "DDR_MRS=1\r\nDDR_MODE=99\r\n\r\n[DDR_CONFIG_0002]\r\nDDR_MODE=16\r\n"},
        {"LF file: added lines end in LF, the section's last line stays as it was",
         "[DDR_CONFIG_0003]\nDDR_NAME=Three\nDDR_MODE=1\n[DDR_CONFIG_0004]\nDDR_MODE=4",
         {"DDR_CONFIG_0003", "DDR_MRS=2", "DDR_PHY_CTRL=3"},
         "[DDR_CONFIG_0003]\nDDR_NAME=Three\nDDR_MODE=1\nDDR_MRS=2\nDDR_PHY_CTRL=3\n"
         "[DDR_CONFIG_0004]\nDDR_MODE=4"},
        {"LF file: a new section is LF too",
         "[DDR_CONFIG_0003]\nDDR_NAME=Three\n",
         {"DDR_CONFIG_0009", "DDR_MODE=1", "--name", "Nine", "--allow-missing"},
         "[DDR_CONFIG_0003]\nDDR_NAME=Three\n[DDR_CONFIG_0009]\nDDR_NAME=Nine\nDDR_MODE=1\n"},
        {"LF file, by display name, two keys, lower-case key given",
         "[DDR_CONFIG_0003]\nDDR_NAME=Three\nDDR_MODE=1\nDDR_DDRC_SIZE=0x08000000\n",
         {"Three", "ddr_ddrc_size=0x10000000", "DDR_MODE=-1"},
         "[DDR_CONFIG_0003]\nDDR_NAME=Three\nDDR_MODE=-1\nDDR_DDRC_SIZE=0x10000000\n"},
        {"a key without '=' gets the value, the later one stays",
         "[DDR_CONFIG_0003]\r\nDDR_NAME=Three\r\nDDR_MRS\r\nDDR_MRS=5\r\n",
         {"DDR_CONFIG_0003", "DDR_MRS=6"},
         "[DDR_CONFIG_0003]\r\nDDR_NAME=Three\r\nDDR_MRS=6\r\nDDR_MRS=5\r\n"},
        {"the first of two sections is the one changed",
         "[DDR_CONFIG_0003]\r\nDDR_NAME=Three\r\n[DDR_CONFIG_0003]\r\nDDR_MODE=7\r\n",
         {"DDR_CONFIG_0003", "DDR_MODE=8"},
         "[DDR_CONFIG_0003]\r\nDDR_NAME=Three\r\nDDR_MODE=8\r\n[DDR_CONFIG_0003]\r\nDDR_MODE="
         "7\r\n"},
        {"a missing key goes at the end of its section, a missing section at the end",
         "[DDR_CONFIG_0003]\r\nDDR_NAME=Three\r\n\r\n[OTHER]\r\nX=1",
         {"DDR_CONFIG_0009", "DDR_MODE=1", "--name", "Nine", "--allow-missing"},
         "[DDR_CONFIG_0003]\r\nDDR_NAME=Three\r\n\r\n[OTHER]\r\nX=1\r\n"
         "[DDR_CONFIG_0009]\r\nDDR_NAME=Nine\r\nDDR_MODE=1\r\n"},
        {"a GBK file gets the name in GBK",
         std::string("[DDR_CONFIG_0004]\r\nDDR_NAME=") + kGbkName + " A\r\nDDR_MODE=4\r\n",
         {"DDR_CONFIG_0004", "--name", std::string(kUtf8Name) + " B"},
         std::string("[DDR_CONFIG_0004]\r\nDDR_NAME=") + kGbkName + " B\r\nDDR_MODE=4\r\n"},
        {"an ASCII file gets the name in GBK, as its Windows readers read it",
         "[DDR_CONFIG_0004]\r\nDDR_NAME=x\r\n",
         {"DDR_CONFIG_0004", "--name", kUtf8Name},
         std::string("[DDR_CONFIG_0004]\r\nDDR_NAME=") + kGbkName + "\r\n"},
        {"an ASCII file with --encoding utf-8 gets UTF-8",
         "[DDR_CONFIG_0004]\r\nDDR_NAME=x\r\n",
         {"DDR_CONFIG_0004", "--name", kUtf8Name, "--encoding", "utf-8"},
         std::string("[DDR_CONFIG_0004]\r\nDDR_NAME=") + kUtf8Name + "\r\n"},
        {"a UTF-8 file without a mark stays UTF-8",
         std::string("[DDR_CONFIG_0003]\r\nDDR_NAME=") + kUtf8Name + "\r\n[DDR_CONFIG_0004]\r\nDDR_NAME=x\r\n",
         {"DDR_CONFIG_0004", "--name", std::string(kUtf8Name) + " B"},
         std::string("[DDR_CONFIG_0003]\r\nDDR_NAME=") + kUtf8Name +
             "\r\n[DDR_CONFIG_0004]\r\nDDR_NAME=" + kUtf8Name + " B\r\n"},
        {"a UTF-8 file with a mark keeps it",
         "\xEF\xBB\xBF[DDR_CONFIG_0004]\nDDR_NAME=x\n",
         {"DDR_CONFIG_0004", "--name", kUtf8Name},
         std::string("\xEF\xBB\xBF[DDR_CONFIG_0004]\nDDR_NAME=") + kUtf8Name + "\n"},
    };
    // Each case starts from its own file content, so the cases do not depend on their order.
    for (const Case& c : cases) {
        dir.Write("ddr.ini", c.before);
        std::vector<std::string> args = {"set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--config", "ddr.ini"});
        const RunResult r = Brantel(args);
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
        // Comparing whole files as bytes is what catches a changed line end, a lost UTF-8 mark or
        // a name written in the wrong encoding; reading the values back would not show the first
        // two.
        EXPECT_EQ(ReadBytes(dir.File("ddr.ini")), c.after) << c.name;
    }
}

// Follows one edit from the printed change to what show reads back, then checks a dry run and an
// edit through a symbolic link, all on the same ddr.ini, so later steps build on earlier ones.
TEST_F(AuthorCliTest, SetPrintsTheChangeAndTheLoaderReadsIt) {
    dir.Write("ddr.ini", kOld);
    // The set-up is named by its display name here. DDR_PHY_CTRL is not in kOld, so the change
    // printed for it starts from 0.
    RunResult r = Brantel({"set", "DDR2 64MB", "DDR_MRS=0x21", "DDR_PHY_CTRL=3", "--name",
                           "DDR2 64MB tuned", "--config", "ddr.ini"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The file is named, and the change printed once it is made.
    EXPECT_EQ(r.out,
              "changed ddr.ini:\n"
              "DDR_CONFIG_0001: renamed \"DDR2 64MB\" -> \"DDR2 64MB tuned\"\n"
              "  DDR_MRS 0x00000020 -> 0x00000021\n  DDR_PHY_CTRL 0x00000000 -> 0x00000003\n");
    // Asks by section name, since the old display name no longer exists after the rename.
    r = Brantel({"show", "DDR_CONFIG_0001", "--config", "ddr.ini"});
    EXPECT_TRUE(Contains(r.out,
                         "DDR_CONFIG_0001  DDR2 64MB tuned\nDDR_MODE = 0x00000010\n"
                         "DDR_MRS = 0x00000021\n"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "DDR_PHY_CTRL = 0x00000003\n")) << r.out;

    // --dry-run prints the same and leaves the file.
    const std::string before = ReadBytes(dir.File("ddr.ini"));
    // DDR_CONFIG_0002 has no DDR_MODE yet, so the old value printed is 0. The headline says
    // "changed", not "renamed", because no --name is given.
    r = Brantel({"set", "DDR_CONFIG_0002", "DDR_MODE=7", "--config", "ddr.ini", "--dry-run"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "would change ddr.ini (--dry-run):\n"
              "DDR_CONFIG_0002: changed \"DDR3 128MB\"\n  DDR_MODE 0x00000000 -> 0x00000007\n");
    EXPECT_EQ(ReadBytes(dir.File("ddr.ini")), before);

    // Through a link: the file it names changes, the link stays.
    std::filesystem::create_symlink("ddr.ini", dir.File("link.ini"));
    // The dry run left no DDR_MODE=7 behind and kOld has none, so finding it in ddr.ini below
    // proves that this run wrote through the link. A rename onto the link's own name would have
    // turned link.ini into a regular file and left ddr.ini alone.
    r = Brantel({"set", "DDR_CONFIG_0002", "DDR_MODE=7", "--config", "link.ini"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.ini")));
    EXPECT_TRUE(Contains(ReadBytes(dir.File("ddr.ini")), "DDR_MODE=7\r\n"));
}

// Checks that a refused edit explains itself and writes nothing. Values that would be read as
// something else are refused: "12abc" would give 12, which is 0x0000000C, and 4294967296 is 2 to
// the power of 32, whose low 32 bits are 0. Arguments that are wrong in themselves exit with 2; an
// unknown set-up or a file that cannot be edited exits with 1.
TEST_F(AuthorCliTest, SetRefusalsLeaveTheFileAsItWas) {
    const std::string gbk =
        std::string("[DDR_CONFIG_0001]\r\nDDR_NAME=") + kGbkName + "\r\nDDR_MODE=1\r\n";
    dir.Write("ddr.ini", kOld);
    dir.Write("gbk.ini", gbk);
    std::filesystem::create_directory(dir.File("folder.ini"));
    struct Case {
        std::vector<std::string> args;  // after "set"
        int exitCode;
        std::string err;
    } cases[] = {
        {{"DDR_CONFIG_0001", "DDR_MODE=0X10"},
         2,
         "DDR_MODE: '0X10' is not a whole integer; it reads as 0x00000000 (the prefixes 0x, 0o "
         "and 0b are lower case)"},
        {{"DDR_CONFIG_0001", "DDR_MODE=12abc"},
         2,
         "'12abc' is not a whole integer; it reads as 0x0000000C"},
        {{"DDR_CONFIG_0001", "DDR_MODE=4294967296"},
         2,
         "'4294967296' does not fit in 32 bits; it reads as 0x00000000"},
        {{"DDR_CONFIG_0001", "DDR_MODE=-2147483649"}, 2, "does not fit in 32 bits"},
        {{"DDR_CONFIG_0001", "DDR_MODE=0x00000000000000000000000000010"},
         2,
         "is 31 bytes long; the reader takes only '0x000000000000000000000000000', which "
         "reads as 0x00000000"},
        {{"DDR_CONFIG_0001", "DDR_MODE="}, 2, "'' is not a whole integer"},
        {{"DDR_CONFIG_0001", "DDR_MODE=\"16\""}, 2, "has quotes"},
        {{"DDR_CONFIG_0001", "DDR_MODE=1", "DDR_MODE=2"}, 2, "DDR_MODE is given twice"},
        {{"DDR_CONFIG_0001", "DDR_MOD=1"},
         2,
         "unknown register key 'DDR_MOD'; did you mean DDR_MODE? The keys are DDR_MODE"},
        // A set-up made with registers left out would write them as 0.
        {{"DDR_CONFIG_0009", "DDR_MODE=1", "--name", "Nine"},
         2,
         "it has no section DDR_CONFIG_0009, and the set-up made would read the 15 registers "
         "not given as 0 (DDR_MRS DDR_PR0_0"},
        {{"DDR_CONFIG_0001", "DDR_NAME=x"}, 2, "give the display name with --name"},
        {{"DDR_CONFIG_0001", "DDR_MODE"}, 2, "'DDR_MODE' is not KEY=VALUE"},
        {{"DDR_CONFIG_0001"}, 2, "nothing to set"},
        {{"DDR_CONFIG_0001", "--name", " padded"}, 2, "would read back as 'padded'"},
        {{"DDR_CONFIG_0001", "--name", "two\nlines"}, 2, "has a line break"},
        {{"DDR_CONFIG_0001", "--name", std::string(1024, 'n')},
         2,
         "is 1024 bytes long in the file; the reader keeps only the first 1023"},
        {{"Nobody", "DDR_MODE=1"}, 1, "no set-up 'Nobody'"},
        {{"DDR_CONFIG_0257", "DDR_MODE=1"}, 1, "no set-up 'DDR_CONFIG_0257'"},
    };
    // ddr.ini is not rewritten between cases. That works because the comparison at the end of each
    // round demands that it still equals kOld, so a case that slips through also spoils the ones
    // after it.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--config", "ddr.ini"});
        const RunResult r = Brantel(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.err << "\n" << r.err;
        EXPECT_TRUE(Contains(r.err, c.err)) << r.err;
        // set prints the change to standard output once it is made, so a refusal has to leave that
        // empty.
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(ReadBytes(dir.File("ddr.ini")), kOld) << c.err;
    }

    // A name GBK cannot hold is refused for a GBK file; files that cannot be read.
    RunResult r =
        Brantel({"set", "DDR_CONFIG_0001", "--name", "\xF0\x9F\x98\x80", "--config", "gbk.ini"});
    // The exit code is 2 because the name given is at fault, not the file. The same character
    // could be stored in a UTF-8 file.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(Contains(r.err, "its names are GBK, which has no such character")) << r.err;
    EXPECT_EQ(ReadBytes(dir.File("gbk.ini")), gbk);
    r = Brantel({"set", "DDR_CONFIG_0001", "DDR_MODE=1", "--config", "missing.ini"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "brantel: missing.ini: cannot read the DDR configuration file: No such file or "
              "directory\n");
    // A mistyped path must not leave a new, nearly empty configuration file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.ini")));
    r = Brantel({"set", "DDR_CONFIG_0001", "DDR_MODE=1", "--config", "folder.ini"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "brantel: folder.ini: cannot read the DDR configuration file: Is a directory\n");

    // Standard input can be compared but not edited.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"set", "DDR_CONFIG_0001", "DDR_MODE=1", "--config", "-"},
          {"import", "ddr.ini", "--section", "DDR_CONFIG_0001", "--name", "x", "--config", "-"}}) {
        r = Brantel(args);
        EXPECT_EQ(r.exitCode, 2) << args[0];
        EXPECT_TRUE(Contains(r.err, "standard input cannot be edited")) << r.err;
    }

    // A file nobody may write is refused whole, as the profile writer refuses it.
    ASSERT_EQ(::chmod(dir.File("ddr.ini").c_str(), 0444), 0);
    // Replacing a file by a rename needs write permission on the folder, not on the file, so the
    // system alone would let this edit through. The program has to honour the file's own mode.
    r = Brantel({"set", "DDR_CONFIG_0001", "DDR_MODE=2", "--config", "ddr.ini"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Contains(r.err, "brantel: ddr.ini: not changed: ")) << r.err;
    EXPECT_EQ(ReadBytes(dir.File("ddr.ini")), kOld);
}

// Both editing commands must fail cleanly when nothing in the folder can be written, neither the
// file itself nor a new one beside it. The test is skipped where the file system cannot be mounted
// or remounted.
TEST_F(AuthorCliTest, SetInAReadOnlyFolderLeavesTheFile) {
    Tmpfs fs(dir.File("ro"), "size=1m");
    if (!fs.Mounted())
        GTEST_SKIP() << fs.Why();
    // Has to be written before the remount, while the file system still accepts writes.
    dir.Write("ro/ddr.ini", kOld);
    if (!fs.RemountReadOnly())
        GTEST_SKIP() << "cannot remount read-only: " << std::strerror(errno);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"set", "DDR_CONFIG_0001", "DDR_MODE=2", "--config",
                                   "ro/ddr.ini"},
          {"import", "image.bin", "--section", "DDR_CONFIG_0009", "--name", "Nine", "--config",
           "ro/ddr.ini"}}) {
        // The image lies in the outer folder, which stays writable, so import can read it and
        // fails at the configuration file, as intended. set does not use it.
        dir.Write("image.bin", PatternBytes(4096, 1));
        const RunResult r = Brantel(args);
        EXPECT_EQ(r.exitCode, 1) << args[0];
        EXPECT_TRUE(Contains(r.err, "brantel: ro/ddr.ini: not changed: ")) << r.err;
        EXPECT_EQ(ReadBytes(dir.File("ro/ddr.ini")), kOld);
    }
}

// Writes the registers of one set-up into two images, imports each image under a new section, and
// expects the copies to show the same registers. An error in the layout that write and import do
// not share would appear as a difference.
TEST_F(AuthorCliTest, ImportRoundTripsAWrittenBlock) {
    dir.Write("ddr.ini", kOld);
    dir.Write("u-boot.bin", PatternBytes(4096, 7));
    dir.Write("spl.bin", PatternBytes(8192, 8));
    // Taken before anything is written, as the reference for both copies. The comparison below
    // starts at the first line break of each output, because the heading line holds the section
    // and name, which differ.
    const RunResult shown = Brantel({"show", "DDR_CONFIG_0002", "--config", "ddr.ini"});
    RunResult r = Brantel({"write", "DDR_CONFIG_0002", "--first", "u-boot.bin", "--second",
                           "spl.bin", "--config", "ddr.ini"});
    // Without the written blocks the imports below would read pattern bytes and fail for a
    // misleading reason, so the test stops here.
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // The first round imports from the image given to write as --first, the other from the one
    // given as --second, which import must be told with its own --second.
    for (const bool second : {false, true}) {
        const std::string section = second ? "DDR_CONFIG_0011" : "DDR_CONFIG_0010";
        std::vector<std::string> args = {"import",    second ? "spl.bin" : "u-boot.bin",
                                         "--section", section,
                                         "--name",    "Copy " + section,
                                         "--config",  "ddr.ini"};
        if (second)
            args.push_back("--second");
        r = Brantel(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(Contains(r.out, section + ": added \"Copy " + section + "\"\n")) << r.out;
        const RunResult copy = Brantel({"show", section, "--config", "ddr.ini"});
        EXPECT_EQ(copy.exitCode, 0) << copy.err;
        // The same registers and block as the set-up written, under the new name.
        EXPECT_EQ(copy.out.substr(copy.out.find('\n')), shown.out.substr(shown.out.find('\n')));
    }
    // The old set-ups read as before; only the two new ones differ.
    dir.Write("old.ini", kOld);
    r = Brantel({"diff", "old.ini", "ddr.ini"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.find("DDR_CONFIG_0010: added"), 0u) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nDDR_CONFIG_0011: added")) << r.out;
    // The new sections continue with "001" after the underscore, so this shorter text with "000"
    // matches just the old ones, DDR_CONFIG_0001 and DDR_CONFIG_0002. Neither may show up as
    // changed.
    EXPECT_FALSE(Contains(r.out, "DDR_CONFIG_000")) << r.out;
    const std::string written = ReadBytes(dir.File("ddr.ini"));
    // sizeof counts the closing NUL of the array, hence the minus 1. The old text must be an
    // unchanged prefix, with the imported sections appended behind it.
    EXPECT_EQ(written.substr(0, sizeof kOld - 1), kOld);
    EXPECT_TRUE(Contains(written,
                         "\r\n[DDR_CONFIG_0010]\r\nDDR_NAME=Copy DDR_CONFIG_0010\r\n"
                         "DDR_MODE=0x00000000\r\nDDR_MRS=0x00000000\r\n"))
        << written;
}

// import takes its image as read does: standard input, a pipe, a FIFO and a device are
// streams, an open never waits for a writer, and a file that cannot be read names why.
TEST_F(AuthorCliTest, ImportReadsItsImageAsReadDoes) {
    std::string image = PatternBytes(4096, 5);
    // A block is 64 bytes: 16 registers of 32 bits, lowest byte first. The first eight bytes give
    // DDR_MODE 0x10 and DDR_MRS 0x20, and the other 56 fill 14 registers. The length 8 must be
    // passed, because the text would otherwise end at its first NUL byte.
    const std::string block = std::string("\x10\0\0\0\x20\0\0\0", 8) + std::string(56, '\x02');
    // The block takes bytes 16 to 79, which is why the messages for short input speak of byte 80
    // as its end.
    image.replace(16, 64, block);
    dir.Write("image.bin", image);
    // No process opens this FIFO for writing, so an ordinary blocking open would hang. The program
    // must instead see an input that ends at once.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder"));
    const std::string exe = dir.File("brantel");
    // With --print no configuration file is needed, so the cases differ in their image alone. "$0"
    // is quoted for the shell in case the folder's path has blanks.
    const std::string import = "\"$0\" import --print --section DDR_CONFIG_0007 --name X ";
    struct Case {
        const char* name;
        std::string script;  // run by /bin/sh with $0 the binary
        int exitCode;
        std::string out, err;
    } cases[] = {
        {"standard input", import + "- < image.bin", 0, "DDR_MODE=0x00000010\n", ""},
        {"a pipe", "cat image.bin | " + import + "-", 0, "DDR_MRS=0x00000020\n", ""},
        {"a device", import + "/dev/zero --second", 0, "DDR_MODE=0x00000000\n", ""},
        {"a FIFO without a writer", import + "fifo", 1, "",
         "brantel: fifo: the file ends before byte 80, the end of its block\n"},
        {"a missing file", import + "nosuch.bin", 1, "",
         "brantel: nosuch.bin: cannot read: No such file or directory\n"},
        {"a folder", import + "folder", 1, "", "brantel: folder: cannot read: Is a directory\n"},
    };
    for (const Case& c : cases) {
        // Goes through a shell because redirections and pipes are the point here. The argument
        // after the script becomes $0, the binary. The limit of 20 seconds turns a hanging open or
        // an endless read from /dev/zero into a failure.
        const RunResult r =
            testing_support::RunProgram({"/bin/sh", "-c", c.script, exe}, dir.Path().string(), "", 20);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        EXPECT_TRUE(Contains(r.out, c.out)) << c.name << ": " << r.out;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
}

TEST_F(AuthorCliTest, ImportRefusesToReplaceRegistersWithoutForce) {
    dir.Write("ddr.ini", kOld);
    std::string image = PatternBytes(4096, 3);
    const std::string block = std::string("\x10\0\0\0\x20\0\0\0", 8) + std::string(56, '\x01');
    image.replace(16, 64, block);
    dir.Write("image.bin", image);
    // 70 bytes reach past the start of the block at 16 but not to its end at 80, so the image is
    // cut in the middle of the registers.
    dir.Write("short.bin", std::string(70, 'x'));
    struct Case {
        std::vector<std::string> args;  // after "import"
        int exitCode;
        std::string err;
    } cases[] = {
        {{"image.bin", "--section", "DDR_CONFIG_0001", "--name", "X"},
         1,
         "brantel: ddr.ini: DDR_CONFIG_0001 already has registers (DDR_MODE on line 3); give "
         "--force to replace them\n"},
        {{"image.bin", "--section", "DDR_CONFIG_1", "--name", "X"}, 2, "is not a section name"},
        {{"image.bin", "--name", "X"}, 2, "missing --section"},
        {{"image.bin", "--section", "DDR_CONFIG_0005"}, 2, "missing --name"},
        {{"short.bin", "--section", "DDR_CONFIG_0005", "--name", "X"},
         1,
         "brantel: short.bin: the file ends before byte 80, the end of its block\n"},
        {{"missing.bin", "--section", "DDR_CONFIG_0005", "--name", "X"},
         1,
         "brantel: missing.bin: cannot read: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"import"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--config", "ddr.ini"});
        const RunResult r = Brantel(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.err;
        EXPECT_TRUE(Contains(r.err, c.err)) << r.err;
        EXPECT_EQ(ReadBytes(dir.File("ddr.ini")), kOld);
    }
    // With --force the registers and name are replaced in place.
    RunResult r = Brantel({"import", "image.bin", "--section", "DDR_CONFIG_0001", "--name", "X",
                           "--config", "ddr.ini", "--force"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string written = ReadBytes(dir.File("ddr.ini"));
    // DDR_NAME, DDR_MODE and DDR_MRS keep their places with new values, and the registers the
    // section lacked follow them. Bytes of 1 make each of those 0x01010101.
    EXPECT_EQ(written.rfind("[DDR_CONFIG_0001]\r\nDDR_NAME=X\r\nDDR_MODE=0x00000010\r\n"
                            "DDR_MRS=0x00000020\r\nDDR_PR0_0=0x01010101\r\n",
                            0),
              0u)
        << written;
    EXPECT_TRUE(Contains(
        written, "[DDR_CONFIG_0002]\r\nDDR_NAME=DDR3 128MB\r\nDDR_DDRC_SIZE=0x08000000\r\n"));

    // --print writes nothing and needs no configuration file.
    r = Brantel(
        {"import", "image.bin", "--section", "DDR_CONFIG_0007", "--name", kUtf8Name, "--print"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string expected = std::string("[DDR_CONFIG_0007]\nDDR_NAME=") + kUtf8Name +
                           "\nDDR_MODE=0x00000010\nDDR_MRS=0x00000020\n";
    // Registers 0 and 1 are already in the expected text, so the loop starts at 2 and the table is
    // indexed with k - 2: k = 2 gives DDR_PR0_0 and k = 15 gives entry 13, DDR_DDRC_SIZE. The
    // names must stay in the order of the registers in the block.
    for (std::size_t k = 2; k < 16; ++k) {
        static const char* const kRest[] = {
            "DDR_PR0_0",    "DDR_PR0_1",    "DDR_PR1_0",      "DDR_PR1_1",    "DDR_PR2_0",
            "DDR_PR2_1",    "DDR_PR3_0",    "DDR_PR3_1",      "DDR_PR133_0",  "DDR_PR133_1",
            "DDR_PHY_CTRL", "DDR_PHY_ADDR", "DDR_DDRC_WIDTH", "DDR_DDRC_SIZE"};
        expected += std::string(kRest[k - 2]) + "=0x01010101\n";
    }
    // Printed text uses plain LF and, without --encoding, UTF-8 for the name, whereas set writes a
    // non-ASCII name into an ASCII file as GBK.
    EXPECT_EQ(r.out, expected);
    r = Brantel({"import", "image.bin", "--section", "DDR_CONFIG_0007", "--name", kUtf8Name,
                 "--print", "--encoding", "gbk"});
    EXPECT_TRUE(Contains(r.out, std::string("DDR_NAME=") + kGbkName + "\n")) << r.out;
    // A printed section is held to the same names as a written one.
    const struct {
        std::string name;
        const char* err;
    } refused[] = {
        {"a\nb", "has a line break"},
        {" padded", "would read back as 'padded'"},
        {std::string(1024, 'n'), "is 1024 bytes long"},
    };
    for (const auto& c : refused) {
        r = Brantel({"import", "image.bin", "--section", "DDR_CONFIG_0007", "--name", c.name,
                     "--print"});
        EXPECT_EQ(r.exitCode, 2) << c.err;
        // The name has to be checked before printing starts, or part of a section could already be
        // on standard output when the refusal comes.
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_TRUE(Contains(r.err, c.err)) << r.err;
    }
}

}  // namespace
