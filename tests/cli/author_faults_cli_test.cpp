// brantel set with system calls made to fail under it (the fault shim loaded with
// LD_PRELOAD): a replace that fails at any step, or is killed, keeps the old file, and a
// file that another writer changes between the replace and the check that follows is put
// back as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "injected_faults.h"
#include "runprogram.h"
#include "testfiles.h"

using testing_support::InjectedFaults;
using testing_support::ReadBytes;
using testing_support::RunProgram;
using testing_support::RunResult;

namespace {

namespace fs = std::filesystem;

constexpr unsigned kTimeoutSeconds = 40;

const char kDdr[] =
    "[DDR_CONFIG_0003]\r\nDDR_NAME=Three\r\nDDR_MODE=258\r\nDDR_DDRC_SIZE=0x08000000\r\n";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class AuthorFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(BRANTEL_EXE, dir.File("brantel"));
        dir.Write("ddr.ini", kDdr);
    }
    std::vector<std::string> SetArgs() const {
        return {dir.File("brantel"), "set",      "DDR_CONFIG_0003",
                "DDR_MODE=0x103",    "--config", "ddr.ini"};
    }
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    testing_support::TempDir dir;
};

TEST_F(AuthorFaultsTest, AFailedReplaceKeepsTheOldFile) {
    // The new content is an unnamed file ("#123 (deleted)") where the system makes one,
    // else one named ".ddr.ini.brantel-...".
    struct Case {
        const char* name;
        std::string rules;
        int exitCode;  // -1: killed
    } cases[] = {
        {"no space for the new content", "write:ENOSPC:(deleted);write:ENOSPC:.brantel-", 1},
        {"flush fails", "fsync:EIO:(deleted);fsync:EIO:.brantel-", 1},
        {"rename fails", "rename:EIO:ddr.ini;link:EIO:ddr.ini", 1},
        {"killed before the rename", "rename:kill:ddr.ini;link:kill:ddr.ini", -1},
    };
    const std::set<std::string> before = Names();
    for (const Case& c : cases) {
        RunResult r;
        {
            const InjectedFaults rules(c.rules);
            r = RunProgram(SetArgs(), dir.Path().string(), "", kTimeoutSeconds);
        }
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        if (c.exitCode == 1) {
            EXPECT_TRUE(Contains(r.err, "brantel: ddr.ini: not changed: "))
                << c.name << ": " << r.err;
        }
        EXPECT_EQ(ReadBytes(dir.File("ddr.ini")), kDdr) << c.name;
        // A run that was killed may leave its named new file; the next replace in the
        // folder removes it.
        if (c.exitCode == 1) {
            std::set<std::string> after = Names();
            after.erase(".stdin");
            after.erase(".stdout");
            after.erase(".stderr");
            EXPECT_EQ(after, before) << c.name;
        }
    }
    // Without faults the same command goes through.
    const RunResult r = RunProgram(SetArgs(), dir.Path().string(), "", kTimeoutSeconds);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Contains(ReadBytes(dir.File("ddr.ini")), "DDR_MODE=0x103\r\n"));
}

TEST_F(AuthorFaultsTest, AFileChangedAfterTheReplaceIsPutBack) {
    // Every open of ddr.ini waits for the test. Once the new content is in place (the
    // replace is done), another writer changes the file before brantel loads it again.
    const std::string mark = dir.File("waiting");
    const std::string other = "[DDR_CONFIG_0003]\r\nDDR_NAME=Other\r\n";
    std::future<RunResult> run;
    {
        const InjectedFaults rules("open:wait:ddr.ini", mark);
        run = std::async(std::launch::async, [this] {
            return RunProgram(SetArgs(), dir.Path().string(), "", kTimeoutSeconds);
        });
        // Let the child start with the rules before they are taken away.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(mark) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    bool changed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (run.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
        if (!fs::exists(mark))
            continue;
        if (!changed && ReadBytes(dir.File("ddr.ini")) != kDdr) {
            dir.Write("ddr.ini", other);
            changed = true;
        }
        fs::remove(mark);
    }
    const RunResult r = run.get();
    EXPECT_TRUE(changed) << "the replace was never seen";
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(Contains(r.err,
                         "brantel: ddr.ini: the file did not read back as written; the "
                         "old content is back"))
        << r.err;
    EXPECT_EQ(ReadBytes(dir.File("ddr.ini")), kDdr);
}

}  // namespace
