// The tool settings file read back with its 260-byte buffer: remembered paths of 259,
// 260 and 4000 bytes, written by SaveToolSettings or by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/settings.h"
#include "testfiles.h"

namespace {

class SettingsLengthTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_strSavedDir = g_strModuleDir;
        g_strModuleDir = dir.Path().string();
    }
    void TearDown() override { g_strModuleDir = m_strSavedDir; }

    // A path of exactly `size` bytes that contains "ini" and ends in a known pattern.
    static std::string PathOf(std::size_t size) {
        std::string path = "/data/ini/";
        for (std::size_t i = 0; path.size() < size; ++i) {
            path += static_cast<char>('a' + i % 26);
        }
        return path;
    }

    testing_support::TempDir dir;
    std::string m_strSavedDir;
};

TEST_F(SettingsLengthTest, RememberedPathsAreCutTo259Bytes) {
    for (const std::size_t size : {259u, 260u, 4000u}) {
        const std::string path = PathOf(size);
        const std::string want = path.substr(0, TOOL_SETTINGS_PATH_SIZE - 1);
        std::filesystem::remove(ToolSettingsPath());

        CBrantelState saved;
        saved.m_strConfigFile = path;
        ASSERT_TRUE(SaveToolSettings(saved)) << size;
        EXPECT_EQ(testing_support::ReadBytes(ToolSettingsPath()),
                  "[BrantelCfgFile]\r\nPath=" + path + "\r\n")
            << size;
        CBrantelState loaded;
        LoadToolSettings(loaded);
        EXPECT_EQ(loaded.m_strConfigFile, want) << size;

        // A quoted value is unquoted before it is cut, as the profile reader does it.
        // (Only well beyond the buffer: one reader cuts a byte more off a quoted value
        // whose unquoted length just fills it.)
        if (size < 1000)
            continue;
        dir.Write(TOOL_SETTINGS_FILE, "[BrantelCfgFile]\nPath=\"" + path + "\"\n");
        CBrantelState quoted;
        LoadToolSettings(quoted);
        EXPECT_EQ(quoted.m_strConfigFile, want) << size;
    }
}

TEST_F(SettingsLengthTest, MissingKeyKeepsALongCurrentPath) {
    // The current path is the default of the lookup, and it is cut like a value.
    dir.Write(TOOL_SETTINGS_FILE, "[BrantelCfgFile]\nOther=1\n");
    CBrantelState state;
    state.m_strConfigFile = PathOf(4000);
    LoadToolSettings(state);
    EXPECT_EQ(state.m_strConfigFile, PathOf(259));
}

// A path with a line break is never written: read back it would be another path, and
// what follows the break a line of its own.
TEST_F(SettingsLengthTest, PathWithALineBreakIsRefusedAndTheFileKept) {
    const std::string before = "[BrantelCfgFile]\r\nPath=/data/ini/good.ini\r\n";
    for (const char* path : {"/data/ini/a\nb.ini", "/data/ini/a\rb.ini", "/data/ini/a\r\n"}) {
        dir.Write(TOOL_SETTINGS_FILE, before);
        CBrantelState state;
        state.m_strConfigFile = path;
        const platform::FileReplaceResult saved = SaveToolSettings(state);
        EXPECT_FALSE(saved);
        EXPECT_NE(saved.Describe().find("line break"), std::string::npos) << saved.Describe();
        EXPECT_EQ(testing_support::ReadBytes(ToolSettingsPath()), before);
    }
}

}  // namespace
