// The real brantel binary on targets and tool settings files that fail: pipes, links to
// folders, devices, locked files, full and read-only file systems, and settings files
// that are folders, huge, binary or hold overlong paths. Each run must end (never hang),
// with the expected message and exit code, and change no byte outside a block.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "runprogram.h"
#include "testfiles.h"
#include "tmpfs.h"

using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::Tmpfs;

namespace {

constexpr unsigned kTimeoutSeconds = 20;  // a run that takes longer hangs

const char kDdr[] =
    "[DDR_CONFIG_0003]\r\nDDR_NAME=Three\r\nDDR_MODE=258\r\nDDR_DDRC_SIZE=0x08000000\r\n";

// The block of DDR_CONFIG_0003 of kDdr.
std::string Block3() {
    return std::string("\x02\x01\0\0", 4) + std::string(56, '\0') + std::string("\0\0\0\x08", 4);
}

// Fills the file system of `folder` until it takes no more bytes.
void FillUp(const std::string& folder) {
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string chunk(4096, 'F');
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    ::close(fd);
}

class FaultsCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(BRANTEL_EXE, dir.File("brantel"));
        dir.Write("ddr.ini", kDdr);
        dir.Write("b.bin", image2);
        Remember(dir.File("ddr.ini"));
    }
    RunResult Brantel(std::vector<std::string> args, const std::string& exe = "") {
        args.insert(args.begin(), exe.empty() ? dir.File("brantel") : exe);
        return RunProgram(args, dir.Path().string(), "", kTimeoutSeconds);
    }
    void Remember(const std::string& path) { dir.Write("BrantelCfg.ini", Settings(path)); }
    static std::string Settings(const std::string& path) {
        return "[BrantelCfgFile]\r\nPath=" + path + "\r\n";
    }
    std::string Image2WithBlock() const {
        std::string want = image2;
        want.replace(3840, 64, Block3());
        return want;
    }

    testing_support::TempDir dir;
    const std::string image1 = PatternBytes(4096, 1), image2 = PatternBytes(8192, 2);
};

TEST_F(FaultsCliTest, TargetsThatAreNotPlainFiles) {
    struct Case {
        const char* name;
        std::function<std::string()> make;  // makes the first target, returns its name
        int exitCode;
        std::string err;
        bool secondWritten;  // a file error on the first target stops the run
    } cases[] = {
        {"FIFO without a reader",
         [&] {
             ::mkfifo(dir.File("fifo").c_str(), 0644);
             return std::string("fifo");
         },
         1, "brantel: The file position could not be set while writing fifo.\n(system error 29)\n",
         false},
        {"link to a folder",
         [&] {
             std::filesystem::create_directory(dir.File("folder"));
             std::filesystem::create_directory_symlink(dir.File("folder"), dir.File("link"));
             return std::string("link");
         },
         1, "brantel: Could not open file.\n", true},
        {"dangling link",
         [&] {
             std::filesystem::create_symlink(dir.File("nowhere"), dir.File("dangling"));
             return std::string("dangling");
         },
         1, "brantel: Could not open file.\n", true},
        {"character device that takes every write", [] { return std::string("/dev/null"); }, 0, "",
         true},
    };
    for (const Case& c : cases) {
        dir.Write("b.bin", image2);
        const std::string target = c.make();
        const RunResult r = Brantel({target + ",b.bin,DDR_CONFIG_0003,"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(ReadBytes(dir.File("b.bin")), c.secondWritten ? Image2WithBlock() : image2)
            << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere")));
}

TEST_F(FaultsCliTest, TargetLockedByAnotherProcess) {
    dir.Write("a.bin", image1);
    const int fd = ::open(dir.File("a.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const RunResult locked = Brantel({"a.bin,b.bin,DDR_CONFIG_0003,"});
    EXPECT_EQ(locked.exitCode, 1);
    EXPECT_EQ(locked.err, "brantel: Could not open file.\n");
    EXPECT_EQ(ReadBytes(dir.File("a.bin")), image1);
    EXPECT_EQ(ReadBytes(dir.File("b.bin")), Image2WithBlock());
    ::close(fd);  // releases the lock: now the same run succeeds
    const RunResult r = Brantel({"a.bin,,DDR_CONFIG_0003,"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string want1 = image1;
    want1.replace(16, 64, Block3());
    EXPECT_EQ(ReadBytes(dir.File("a.bin")), want1);
}

TEST_F(FaultsCliTest, FullFileSystem) {
    Tmpfs fs(dir.File("full"), "size=64k");
    if (!fs.Mounted())
        GTEST_SKIP() << fs.Why();
    dir.Write("full/empty.bin", "");
    dir.Write("full/sparse.bin", "");
    ASSERT_EQ(::truncate(dir.File("full/sparse.bin").c_str(), 8192), 0) << std::strerror(errno);
    dir.Write("full/whole.bin", image1);
    FillUp(dir.File("full"));

    struct Case {
        const char* name;
        std::string line;
        int exitCode;
        std::string err;
        const char* file;
        std::string after;
    } cases[] = {
        {"empty first target needs a new block", "full/empty.bin,b.bin,DDR_CONFIG_0003,", 1,
         "brantel: The disk is full while writing full/empty.bin.\n(system error 28)\n",
         "full/empty.bin", ""},
        {"sparse second target needs a new block", ",full/sparse.bin,DDR_CONFIG_0003,", 1,
         "brantel: The disk is full while writing full/sparse.bin.\n(system error 28)\n",
         "full/sparse.bin", std::string(8192, '\0')},
        {"a block within written bytes needs no space", "full/whole.bin,,DDR_CONFIG_0003,", 0, "",
         "full/whole.bin", std::string(image1).replace(16, 64, Block3())},
    };
    for (const Case& c : cases) {
        const RunResult r = Brantel({c.line});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(ReadBytes(dir.File(c.file)), c.after) << c.name;
    }
    EXPECT_EQ(ReadBytes(dir.File("b.bin")), image2);
}

TEST_F(FaultsCliTest, ReadOnlyFileSystem) {
    Tmpfs fs(dir.File("ro"), "size=256m");
    if (!fs.Mounted())
        GTEST_SKIP() << fs.Why();
    dir.Write("ro/a.bin", image1);
    // The tool itself and its settings file on the same read-only file system.
    dir.Write("ro/brantel", ReadBytes(BRANTEL_EXE));
    ASSERT_EQ(::chmod(dir.File("ro/brantel").c_str(), 0755), 0);
    dir.Write("ro/BrantelCfg.ini", Settings(dir.File("ddr.ini")));
    if (!fs.RemountReadOnly())
        GTEST_SKIP() << "cannot remount read-only: " << std::strerror(errno);

    const RunResult r = Brantel({"ro/a.bin,b.bin,DDR_CONFIG_0003,"}, dir.File("ro/brantel"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "brantel: Could not open file.\n");
    EXPECT_EQ(ReadBytes(dir.File("ro/a.bin")), image1);
    EXPECT_EQ(ReadBytes(dir.File("b.bin")), Image2WithBlock());

    // The settings folder takes no file: remembering fails and says so.
    const RunResult use = Brantel({"use", "ddr.ini"}, dir.File("ro/brantel"));
    EXPECT_EQ(use.exitCode, 1);
    EXPECT_NE(use.err.find("cannot write the tool settings file"), std::string::npos) << use.err;
    EXPECT_EQ(ReadBytes(dir.File("ro/BrantelCfg.ini")), Settings(dir.File("ddr.ini")));
}

TEST_F(FaultsCliTest, SettingsFileThatIsAFolder) {
    std::filesystem::remove(dir.File("BrantelCfg.ini"));
    std::filesystem::create_directory(dir.File("BrantelCfg.ini"));
    dir.Write("a.bin", image1);
    const RunResult batch = Brantel({"a.bin,b.bin,DDR_CONFIG_0003,"});
    EXPECT_EQ(batch.exitCode, 2);
    EXPECT_NE(batch.err.find("no usable DDR"), std::string::npos) << batch.err;
    const RunResult use = Brantel({"use", "ddr.ini"});
    EXPECT_EQ(use.exitCode, 1);
    EXPECT_NE(use.err.find("cannot write the tool settings file"), std::string::npos) << use.err;
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("BrantelCfg.ini")));
    EXPECT_EQ(ReadBytes(dir.File("a.bin")), image1);
    EXPECT_EQ(ReadBytes(dir.File("b.bin")), image2);
}

TEST_F(FaultsCliTest, HugeAndBinarySettingsFiles) {
    // Bytes of every value, NULs included, around the section; few line breaks, so the
    // junk makes long lines rather than many entries.
    std::string junk(8 << 20, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i) {
        junk[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    const std::string before = junk.substr(0, 4 << 20), after = junk.substr(4 << 20);
    const std::string settings =
        before + "\r\n[BrantelCfgFile]\r\nPath=" + dir.File("ddr.ini") + "\r\n" + after;
    dir.Write("BrantelCfg.ini", settings);
    dir.Write("a.bin", image1);
    const RunResult batch = Brantel({"a.bin,b.bin,DDR_CONFIG_0003,"});
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_EQ(ReadBytes(dir.File("a.bin")).substr(16, 64), Block3());

    // Remembering another file changes the value and keeps every other byte.
    dir.Write("other.ini", kDdr);
    const RunResult use = Brantel({"use", "other.ini"});
    EXPECT_EQ(use.exitCode, 0) << use.err;
    EXPECT_EQ(ReadBytes(dir.File("BrantelCfg.ini")),
              before + "\r\n[BrantelCfgFile]\r\nPath=" + dir.File("other.ini") + "\r\n" + after);
}

TEST_F(FaultsCliTest, PathsTooLongToRememberAreRefused) {
    // The absolute path of the DDR file is what gets remembered; it is read back with a
    // 260-byte buffer, so 259 bytes are the most that can be remembered.
    const std::string base = dir.File("");
    for (const std::size_t size : {259u, 260u, 4000u}) {
        const std::string name = std::string(size - base.size() - 4, 'n') + ".ini";
        const std::string path = base + name;
        ASSERT_EQ(path.size(), size);
        Remember(dir.File("ddr.ini"));
        const RunResult r = Brantel({"use", path});
        if (size < 260) {
            EXPECT_EQ(r.exitCode, 0) << size << ": " << r.err;
            EXPECT_EQ(ReadBytes(dir.File("BrantelCfg.ini")), Settings(path)) << size;
        } else {
            EXPECT_EQ(r.exitCode, 1) << size;
            EXPECT_NE(r.err.find("at most 259 bytes can be remembered"), std::string::npos)
                << size << ": " << r.err;
            EXPECT_EQ(ReadBytes(dir.File("BrantelCfg.ini")), Settings(dir.File("ddr.ini"))) << size;
        }
    }
}

}  // namespace
