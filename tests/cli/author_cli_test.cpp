// The real brantel binary on real DDR configuration files: diff, set and import.
#include "cli_fixture.h"

using testing_support::ReadBytes;
using testing_support::RunResult;

namespace {

const char kOld[] =
    "[DDR_CONFIG_0001]\r\nDDR_NAME=DDR2 64MB\r\nDDR_MODE=16\r\nDDR_MRS=0x20\r\n"
    "[DDR_CONFIG_0002]\r\nDDR_NAME=DDR3 128MB\r\nDDR_DDRC_SIZE=0x08000000\r\n";

// "内存" in GBK and in UTF-8.
const char kGbkName[] = "\xC4\xDA\xB4\xE6";
const char kUtf8Name[] = "\xE5\x86\x85\xE5\xAD\x98";

class AuthorCliTest : public BrantelFolderTest {};

TEST_F(AuthorCliTest, HelpNamesTheCommands) {
    const RunResult all = Brantel({"--help"});
    EXPECT_EQ(all.exitCode, 0);
    for (const std::string command : {"diff OLD NEW"}) {
        EXPECT_TRUE(Contains(all.out, "       brantel " + command)) << command;
        const std::string word = command.substr(0, command.find(' '));
        const RunResult one = Brantel({word, "--help"});
        EXPECT_EQ(one.exitCode, 0);
        EXPECT_EQ(one.out.rfind("usage: brantel " + command, 0), 0u) << one.out;
    }
}

TEST_F(AuthorCliTest, DiffComparesWhatTheLoaderReads) {
    dir.Write("old.ini", kOld);
    struct Case {
        const char* name;
        std::string newText;
        int exitCode;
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
    for (const Case& c : cases) {
        dir.Write("new.ini", c.newText);
        const RunResult r = Brantel({"diff", "old.ini", "new.ini"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
    EXPECT_EQ(ReadBytes(dir.File("old.ini")), kOld);

    const RunResult json = Brantel({"diff", "old.ini", "new.ini", "--json"});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(json.out,
              "{\"old\": \"old.ini\", \"new\": \"new.ini\", \"changes\": [{\"section\": "
              "\"DDR_CONFIG_0002\", \"change\": \"removed\", \"oldName\": \"DDR3 128MB\", "
              "\"newName\": \"\", \"registers\": [{\"key\": \"DDR_DDRC_SIZE\", \"old\": "
              "\"0x08000000\", \"new\": \"0x00000000\"}]}, {\"section\": \"DDR_CONFIG_0009\", "
              "\"change\": \"added\", \"oldName\": \"\", \"newName\": \"New\", \"registers\": "
              "[]}]}\n");
}

TEST_F(AuthorCliTest, DiffShowsNamesOfEachFileInUtf8) {
    dir.Write("gbk.ini",
              std::string("[DDR_CONFIG_0001]\r\nDDR_NAME=") + kGbkName + "\r\nDDR_MODE=1\r\n");
    dir.Write("utf8.ini",
              std::string("[DDR_CONFIG_0001]\nDDR_NAME=") + kUtf8Name + "\nDDR_MODE=1\n");
    const RunResult r = Brantel({"diff", "gbk.ini", "utf8.ini"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, std::string("DDR_CONFIG_0001: renamed \"") + kUtf8Name + "\" -> \"" +
                         kUtf8Name + "\" (the same text in another encoding)\n");
}

TEST_F(AuthorCliTest, DiffTroubleIsExitTwo) {
    dir.Write("old.ini", kOld);
    std::filesystem::create_directory(dir.File("folder.ini"));
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"diff", "old.ini", "missing.ini"}, "brantel: missing.ini: no such file\n"},
        {{"diff", "folder.ini", "old.ini"}, "brantel: folder.ini: not a regular file\n"},
        {{"diff", "old.ini"}, "missing OLD and NEW"},
        {{"diff", "old.ini", "old.ini", "--encoding", "latin"}, "--encoding takes"},
    };
    for (const Case& c : cases) {
        const RunResult r = Brantel(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.back();
        EXPECT_TRUE(Contains(r.err, c.err)) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
