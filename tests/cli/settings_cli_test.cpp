// Where the real brantel binary finds the tool settings file BrantelCfg.ini: beside the
// executable first, else the per-user one in $XDG_CONFIG_HOME/brantel/ (or
// ~/.config/brantel/), and where 'use' writes it.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <future>
#include <optional>

#include "cli_fixture.h"

using testing_support::ReadBytes;
using testing_support::RunResult;

namespace {

// Sets (or with nullopt removes) an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class SettingsCliTest : public BrantelFolderTest {
protected:
    void SetUp() override {
        BrantelFolderTest::SetUp();
        dir.Write("beside.ini", "[DDR_CONFIG_0001]\nDDR_NAME=Beside\n");
        dir.Write("user.ini", "[DDR_CONFIG_0002]\nDDR_NAME=User\n");
    }
    static std::string Settings(const std::string& path) {
        return "[BrantelCfgFile]\r\nPath=" + path + "\r\n";
    }
    std::string Beside() { return dir.File("BrantelCfg.ini"); }
};

TEST_F(SettingsCliTest, WhichFileIsRead) {
    struct Case {
        const char* name;
        std::optional<std::string> xdg;  // XDG_CONFIG_HOME; nullopt: unset
        bool beside;                     // a settings file beside the executable
        std::string userFile;            // a per-user settings file ("" none)
        const char* listed;              // what 'list' shows
    } cases[] = {
        {"beside only", dir.File("config"), true, "", "DDR_CONFIG_0001  Beside\n"},
        {"beside wins", dir.File("config"), true, "config/brantel/BrantelCfg.ini",
         "DDR_CONFIG_0001  Beside\n"},
        {"per-user only", dir.File("config"), false, "config/brantel/BrantelCfg.ini",
         "DDR_CONFIG_0002  User\n"},
        {"no XDG_CONFIG_HOME: ~/.config", std::nullopt, false, "home/.config/brantel/BrantelCfg.ini",
         "DDR_CONFIG_0002  User\n"},
        {"relative XDG_CONFIG_HOME is ignored", std::string("config"), false,
         "home/.config/brantel/BrantelCfg.ini", "DDR_CONFIG_0002  User\n"},
    };
    const ScopedEnv home("HOME", dir.File("home"));
    for (const Case& c : cases) {
        const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        std::filesystem::remove_all(dir.File("config"));
        std::filesystem::remove_all(dir.File("home"));
        std::filesystem::remove(Beside());
        if (c.beside)
            dir.Write("BrantelCfg.ini", Settings(dir.File("beside.ini")));
        if (!c.userFile.empty()) {
            std::filesystem::create_directories(
                std::filesystem::path(dir.File(c.userFile)).parent_path());
            dir.Write(c.userFile, Settings(dir.File("user.ini")));
        }
        const RunResult r = Brantel({"list"});
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.listed) << c.name;
    }
}

TEST_F(SettingsCliTest, UseWritesWhereTheFileWasFound) {
    const std::string perUser = dir.File("config/brantel/BrantelCfg.ini");
    // None anywhere: the per-user one, with its folder, although the executable's folder
    // takes files (as /usr/bin does for root); nothing appears beside the executable.
    RunResult r = Brantel({"use", "user.ini"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, perUser + " remembers " + dir.File("user.ini") + "\n");
    EXPECT_EQ(ReadBytes(perUser), Settings(dir.File("user.ini")));
    EXPECT_FALSE(std::filesystem::exists(Beside()));

    // One beside the executable (a portable copy the user made): it is replaced, and the
    // per-user one is left as it was.
    dir.Write("BrantelCfg.ini", Settings(dir.File("user.ini")));
    r = Brantel({"use", "beside.ini"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, Beside() + " remembers " + dir.File("beside.ini") + "\n");
    EXPECT_EQ(ReadBytes(Beside()), Settings(dir.File("beside.ini")));
    EXPECT_EQ(ReadBytes(perUser), Settings(dir.File("user.ini")));

    // Only the per-user one: it is replaced, and nothing appears beside the executable.
    std::filesystem::remove(Beside());
    r = Brantel({"use", "beside.ini"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, perUser + " remembers " + dir.File("beside.ini") + "\n");
    EXPECT_EQ(ReadBytes(perUser), Settings(dir.File("beside.ini")));
    EXPECT_FALSE(std::filesystem::exists(Beside()));

    // -q leaves out the line.
    r = Brantel({"use", "-q", "user.ini"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadBytes(perUser), Settings(dir.File("user.ini")));

    // The help of use and the full help tell the same choice.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"use", "--help"}, std::vector<std::string>{"--help"}}) {
        r = Brantel(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(Contains(r.out, "'use' writes the one that was found; with none, the per-user one"))
            << r.out;
        EXPECT_TRUE(Contains(r.out, "'use' never makes one beside the executable")) << r.out;
    }
}

TEST_F(SettingsCliTest, UseRefusesASettingsFileNoRunCouldReadBack) {
    // Sparse, so the test takes no disk. Past the readers' 64 MiB, or so near it that the
    // remembered path would take the file past it.
    for (const std::uintmax_t size : {(std::uintmax_t{64} << 20) + 1, (std::uintmax_t{64} << 20) - 8}) {
        dir.Write("BrantelCfg.ini", Settings(""));
        std::filesystem::resize_file(Beside(), size);
        const RunResult r = Brantel({"use", "user.ini"});
        EXPECT_EQ(r.exitCode, 1) << size;
        EXPECT_EQ(r.out, "") << size;
        EXPECT_TRUE(Contains(r.err, "brantel: " + Beside() + ": cannot write the tool settings file: "))
            << r.err;
        EXPECT_TRUE(Contains(r.err, "64 MiB")) << r.err;
        EXPECT_EQ(std::filesystem::file_size(Beside()), size);
    }
}

// Two first runs of use at once, with no settings file yet: both land, one after the other
// (the one that finds the file made meanwhile makes its edit again on it).
TEST_F(SettingsCliTest, ParallelFirstUsesBothLand) {
    const std::string perUser = dir.File("config/brantel/BrantelCfg.ini");
    int failed = 0;
    for (int round = 0; round < 30; ++round) {
        std::filesystem::remove_all(dir.File("config"));
        auto use = [this](const char* file) {
            return std::async(std::launch::async, [this, file] { return Brantel({"use", file}); });
        };
        auto first = use("user.ini");
        auto second = use("beside.ini");
        for (const RunResult& r : {first.get(), second.get()}) {
            failed += r.exitCode == 0 ? 0 : 1;
            EXPECT_EQ(r.exitCode, 0) << r.err;
        }
        const std::string settings = ReadBytes(perUser);
        EXPECT_TRUE(settings == Settings(dir.File("user.ini")) ||
                    settings == Settings(dir.File("beside.ini")))
            << settings;
    }
    EXPECT_EQ(failed, 0);
}

// A settings file that is there but is not read says why, instead of only asking for one.
TEST_F(SettingsCliTest, AnIgnoredSettingsFileSaysWhy) {
    namespace fs = std::filesystem;
    const std::string perUser = dir.File("config/brantel/BrantelCfg.ini");
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string why;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(perUser.c_str(), 0644), 0); }, "(not a regular file)"},
        {"a folder", [&] { fs::create_directory(perUser); }, "(Is a directory)"},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", perUser); },
         "(not a regular file)"},
        {"past 64 MiB", [&] {
             dir.Write("config/brantel/BrantelCfg.ini", "");
             fs::resize_file(perUser, (std::uintmax_t{64} << 20) + 1);
         }, "(larger than 64 MiB)"},
        {"no path in it", [&] { dir.Write("config/brantel/BrantelCfg.ini", "[Other]\n"); },
         "remembers none ([BrantelCfgFile] has no Path=)"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir.File("config"));
        fs::create_directories(dir.File("config/brantel"));
        c.make();
        const RunResult r = Brantel({"list"});
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_TRUE(Contains(r.err, "brantel: no DDR configuration file: the tool settings file " +
                                        perUser))
            << c.name << ": " << r.err;
        EXPECT_TRUE(Contains(r.err, c.why)) << c.name << ": " << r.err;
    }
}

TEST_F(SettingsCliTest, MessagesNameBothPlaces) {
    const RunResult r = Brantel({"list"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(Contains(r.err, Beside() + " or " + dir.File("config/brantel/BrantelCfg.ini")))
        << r.err;
}

}  // namespace
