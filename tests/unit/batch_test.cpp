// Command line text and fields, the usable-path test, the module directory, and the
// batch write with its exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/batch.h"
#include "app/settings.h"
#include "ddr/ddrinfo.h"
#include "messages.h"
#include "platform/cmdline.h"
#include "platform/targetfile.h"
#include "testfiles.h"

using platform::CodePage;

namespace {

// A field is stored only once its comma is reached, so "a.bin,b.bin,DDR_CONFIG_0003" sets both
// targets and leaves the section alone. Blanks and quotes stay part of a field, and text after the
// third comma is ignored.
TEST(SplitCommandLineTest, FieldsEndWithAComma) {
    struct Case {
        const char* text;
        const char* first;
        const char* second;
        const char* section;
    } cases[] = {
        {"a.bin,b.bin,DDR_CONFIG_0003,", "a.bin", "b.bin", "DDR_CONFIG_0003"},
        {"a.bin,b.bin,DDR_CONFIG_0003", "a.bin", "b.bin", "-"},
        {"no comma at all", "-", "-", "-"},
        {",,DDR_CONFIG_0001,", "", "", "DDR_CONFIG_0001"},
        {"a, b,c,", "a", " b", "c"},
        {"\"a b\",b,c,", "\"a b\"", "b", "c"},
        {"a,b,c,d,e,", "a", "b", "c"},
        {"a,b,c,   ", "a", "b", "c"},
        {",", "", "-", "-"},
        {"", "-", "-", "-"},
    };
    for (const Case& c : cases) {
        CBrantelState state;
        // The "-" marks a field the split did not touch: "," stores an empty first target and
        // leaves the other two at "-".
        state.m_strTargetFile1 = state.m_strTargetFile2 = state.m_strBatchSection = "-";
        SplitCommandLine(state, c.text);
        EXPECT_EQ(state.m_strTargetFile1, c.first) << c.text;
        EXPECT_EQ(state.m_strTargetFile2, c.second) << c.text;
        EXPECT_EQ(state.m_strBatchSection, c.section) << c.text;
    }
}

// A quote may open in the middle of the name and protects the blanks up to its partner. Blanks and
// tabs after the name are dropped, while those at the end of the text stay.
TEST(CommandLineTextTest, SkipsTheProgramName) {
    struct Case {
        const char* line;
        unsigned cp;
        const char* text;
    } cases[] = {
        {"Brantel.exe a,b,c,", 1252, "a,b,c,"},
        {"Brantel.exe", 1252, ""},
        {"\"C:\\Program Files\\Brantel.exe\"   a,b,c,  ", 1252, "a,b,c,  "},
        {"C:\\x\\\"a b\"c.exe d", 1252, "d"},
        {"prog\t\tx \"y\"", 1252, "x \"y\""},
        // A GBK character whose trail byte is a blank-looking byte does not end the name:
        // 0x81 0x20 is not valid GBK, but the lead byte takes the next byte all the same.
        {"p\x81 q r", 936, "r"},
        {"p\x81 q r", 1252, "q r"},
    };
    for (const Case& c : cases) {
        // In 936 the name is p, the pair 81 20, then q, which leaves "r"; in 1252 the blank after
        // 0x81 already ends the name, which leaves "q r".
        EXPECT_EQ(platform::SkipProgramName(c.line, CodePage(c.cp)), c.text) << c.line;
    }
}

// The second path passes despite its .cfg ending because "initial" holds the lower-case letters
// "ini"; "DDR.INI" fails for its case. A program name without a separator gives an empty module
// directory.
TEST(SettingsTest, UsablePathAndModuleDirectory) {
    EXPECT_TRUE(IsUsablePath("/home/x/ddr.ini"));
    EXPECT_TRUE(IsUsablePath("/home/x/initial/ddr.cfg"));
    EXPECT_FALSE(IsUsablePath("/home/x/DDR.INI"));
    EXPECT_FALSE(IsUsablePath(""));
    EXPECT_EQ(ModuleDirOf("C:\\tools\\Brantel.exe", '\\'), "C:\\tools");
    EXPECT_EQ(ModuleDirOf("Brantel.exe", '\\'), "");
    EXPECT_EQ(ModuleDirOf("/opt/brantel/brantel", '/'), "/opt/brantel");
}

TEST(BatchTest, WritesTheNamedSectionAndGivesTheExitCode) {
    testing_support::TempDir dir;
    const DdrTable table =
        LoadDdrInfo(dir.Write("ddr.ini", "[DDR_CONFIG_0003]\nDDR_NAME=x\nDDR_MODE=0x01020304\n"));
    const std::string image = testing_support::PatternBytes(4000);
    const std::string a = dir.Write("a.bin", image), b = dir.Write("b.bin", image);

    CBrantelState state;
    SplitCommandLine(state, a + "," + b + ",ddr_config_0003,");
    EXPECT_EQ(RunBatchWrite(state, table, nullptr), std::nullopt);
    EXPECT_EQ(testing_support::ReadBytes(a), image);

    SplitCommandLine(state, a + "," + b + ",DDR_CONFIG_0003,");
    EXPECT_EQ(RunBatchWrite(state, table, nullptr), BATCH_EXIT_WRITTEN);
    EXPECT_EQ(testing_support::ReadBytes(a).substr(16, 4), "\x04\x03\x02\x01");
    EXPECT_EQ(testing_support::ReadBytes(b).substr(3840, 4), "\x04\x03\x02\x01");

    testing_support::MessageRecorder messages;
    state.m_strTargetFile1 = dir.File("missing.bin");
    EXPECT_EQ(RunBatchWrite(state, table, nullptr), BATCH_EXIT_FAILED);
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0].rfind("Could not open file.\n\n" + state.m_strTargetFile1 + ": ", 0), 0u);
}

// Why a target name cannot be opened, in the system's words.
std::string CauseOf(const std::string& name) {
    platform::TargetFile file;
    file.Open(name);
    return file.OpenErrorText();
}

// The messages the dialog and its batch run show for a write, in target order.
TEST(BatchTest, TheMessagesOfAWriteFollowItsTargets) {
    testing_support::TempDir dir;
    const std::string image = testing_support::PatternBytes(4000);
    const std::string b = dir.Write("b.bin", image);
    const std::string missing = dir.File("missing.bin");
    // The box of a file that cannot be opened names it and the cause; the last box of a
    // write that missed a target says what each named file holds.
    const std::string notOpened = "Could not open file.\n\n" + missing + ": " + CauseOf(missing) + "\n";
    const std::string first = missing + " (byte 16): not written";
    struct Case {
        const char* name;
        std::string first, second;
        std::vector<std::string> messages;
        int exitCode;
    } cases[] = {
        {"none named", "", "", {"File is  not found.\n"}, BATCH_EXIT_FAILED},
        {"first missing", missing, b, {notOpened + "\n" + first + "\n" + b + " (byte 3840): written"},
         BATCH_EXIT_FAILED},
        {"both missing", missing, missing,
         {notOpened, notOpened + "\n" + first + "\n" + missing + " (byte 3840): not written"},
         BATCH_EXIT_FAILED},
        {"only the second", "", b, {}, BATCH_EXIT_WRITTEN},
    };
    const DdrTable table;
    for (const Case& c : cases) {
        CBrantelState state;
        SplitCommandLine(state, c.first + "," + c.second + ",DDR_CONFIG_0001,");
        testing_support::MessageRecorder messages;
        EXPECT_EQ(RunBatchWrite(state, table, nullptr), c.exitCode) << c.name;
        EXPECT_EQ(messages.Texts(), c.messages) << c.name;
    }
}

// The start-up sequence of the dialog, up to the point where a batch run would end the
// process: the load comes after the settings and before the fields, and only for a
// usable path. It reads the tool settings file beside this test program.
TEST(StartupTest, LoadsAUsablePathBeforeTheFieldsAndSaysWhyNoBatchRan) {
    struct Case {
        const char* remembered;
        const char* commandLine;
        bool loads;
        StartupOutcome outcome;
    };
    const Case cases[] = {
        {"/data/ddr.ini", "", true, StartupOutcome::noCommandLine},
        {"/data/ddr.ini", "a.bin,b.bin,", true, StartupOutcome::noBatchSection},
        {"/data/ddr.ini", "a.bin,b.bin,ddr_config_0001,", true, StartupOutcome::noBatchSection},
        {"/data/DDR.INI", "a.bin,b.bin,DDR_CONFIG_0001,", false, StartupOutcome::pathNotUsable},
        {"/data/DDR.INI", "", false, StartupOutcome::noCommandLine},
    };
    InitModuleDir();
    const std::string settings = ToolSettingsPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.remembered) + " / " + c.commandLine);
        {
            std::ofstream out(settings, std::ios::binary | std::ios::trunc);
            out << "[BrantelCfgFile]\r\nPath=" << c.remembered << "\r\n";
        }
        CBrantelState state;
        int loads = 0;
        std::string pathAtLoad = "-", targetAtLoad = "-";
        const DdrTable table;
        const StartupOutcome outcome = RunStartup(state, c.commandLine, nullptr, table, [&] {
            ++loads;
            pathAtLoad = state.m_strConfigFile;
            targetAtLoad = state.m_strTargetFile1;
            return DdrLoadResult();
        });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(loads, c.loads ? 1 : 0);
        if (c.loads) {
            EXPECT_EQ(pathAtLoad, c.remembered);
            EXPECT_EQ(targetAtLoad, "") << "the fields are split after the load";
        }
        EXPECT_EQ(state.m_strConfigFile, c.remembered);
        EXPECT_EQ(state.m_strTargetFile1, std::string(c.commandLine).empty() ? "" : "a.bin");
    }
    std::filesystem::remove(settings);
}

// A batch line whose file cannot be read, or does not hold the section named, writes
// nothing: the message names the file and the section or the cause, and the start-up goes
// on to the dialog.
TEST(StartupTest, ABatchLineOfASectionTheFileLacksWritesNothing) {
    testing_support::TempDir dir;
    const std::string target = dir.Write("a.bin", std::string(100, 'a'));
    const std::string ddr = dir.Write("ddr.ini", "[DDR_CONFIG_0002]\nDDR_NAME=x\nDDR_MODE=7\n");
    struct Case {
        std::string file;
        const char* section;
        std::string message;  // "": written
    } cases[] = {
        {ddr, "DDR_CONFIG_0003", ddr + " has no section DDR_CONFIG_0003; nothing is written."},
        {dir.File("gone.ini"), "DDR_CONFIG_0002",
         dir.File("gone.ini") + ": cannot read the DDR configuration file: "},
        {ddr, "DDR_CONFIG_0002", ""},
    };
    InitModuleDir();
    const std::string settings = ToolSettingsPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.section);
        {
            std::ofstream out(settings, std::ios::binary | std::ios::trunc);
            out << "[BrantelCfgFile]\r\nPath=" << c.file << "\r\n";
        }
        dir.Write("a.bin", std::string(100, 'a'));
        CBrantelState state;
        testing_support::MessageRecorder messages;
        const std::string line = target + ",," + c.section + ",";
        if (c.message.empty()) {
            // The write itself ends the process; the file's section is there to write.
            EXPECT_TRUE(LoadDdrFile(c.file).WhyNotWritten(FindDdrSection(c.section)).empty());
            continue;
        }
        DdrTable table;
        const StartupOutcome outcome = RunStartup(state, line, nullptr, table, [&] {
            DdrLoadResult loaded = LoadDdrFile(state.m_strConfigFile);
            table = loaded.table;
            return loaded;
        });
        EXPECT_EQ(outcome, StartupOutcome::batchRefused);
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].icon, platform::MessageIcon::stop);
        EXPECT_EQ(messages.Messages()[0].text.rfind(c.message, 0), 0u) << messages.Messages()[0].text;
        EXPECT_EQ(testing_support::ReadBytes(target), std::string(100, 'a'));
    }
    std::filesystem::remove(settings);
}

#ifndef _WIN32
TEST(BatchTest, FileErrorIsReportedWithStopIconAndFails) {
    CBrantelState state;
    SplitCommandLine(state, "/dev/full,,DDR_CONFIG_0001,");
    const DdrTable table;
    testing_support::MessageRecorder messages;
    EXPECT_EQ(RunBatchWrite(state, table, nullptr), BATCH_EXIT_FAILED);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].icon, platform::MessageIcon::stop);
    EXPECT_NE(messages.Messages()[0].text.find("/dev/full"), std::string::npos);
}
#endif

}  // namespace
