// Reading a DDR configuration file from disk with the cause of a failure: missing files,
// folders, files over the size limit, and a file that reads.
#include <gtest/gtest.h>

#include <filesystem>

#include "ini/inifile.h"
#include "testfiles.h"

namespace {

TEST(IniFileReadTest, FilesThatCannotBeReadSayWhy) {
    testing_support::TempDir dir;
    std::filesystem::create_directory(dir.File("folder.ini"));
    dir.Write("huge.ini", "[DDR_CONFIG_0001]\nDDR_NAME=Huge\n");
    std::filesystem::resize_file(dir.File("huge.ini"), platform::IniFile::kMaxFileSize + 1);
    dir.Write("limit.ini", "[DDR_CONFIG_0001]\nDDR_NAME=AtTheLimit\n");
    std::filesystem::resize_file(dir.File("limit.ini"), platform::IniFile::kMaxFileSize);
    struct Case {
        const char* name;
        bool read;
        const char* why;  // a part of the cause; "" when read
    } cases[] = {
        {"missing.ini", false, ""},
        {"folder.ini", false, ""},
        {"huge.ini", false, "larger than 64 MiB"},
        {"limit.ini", true, ""},
    };
    for (const Case& c : cases) {
        std::string why = "left over";
        const platform::IniFile file = platform::IniFile::FromFile(dir.File(c.name), why);
        EXPECT_EQ(file.Exists(), c.read) << c.name;
        if (c.read) {
            EXPECT_EQ(why, "") << c.name;
            EXPECT_EQ(file.GetString("DDR_CONFIG_0001", "DDR_NAME", "", 64), "AtTheLimit");
        } else {
            EXPECT_NE(why, "") << c.name;
            EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        }
        // The form without a cause reads the same (on Windows without the size limit, as the
        // profile functions read).
#ifdef _WIN32
        const bool plainRead = c.read || std::string(c.name) == "huge.ini";
#else
        const bool plainRead = c.read;
#endif
        EXPECT_EQ(platform::IniFile::FromFile(dir.File(c.name)).Exists(), plainRead) << c.name;
    }
}

}  // namespace
