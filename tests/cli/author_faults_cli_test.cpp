// brantel set with system calls made to fail under it (the fault shim loaded with
// LD_PRELOAD): a replace that fails at any step, or is killed, keeps the old file; a
// file that another writer changes between the replace and the check that follows is
// left as that writer made it, and said so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "fault_runs.h"
#include "injected_faults.h"
#include "runprogram.h"
#include "testfiles.h"

using testing_support::Contains;
using testing_support::InjectedFaults;
using testing_support::kDdr;
using testing_support::kTimeoutSeconds;
using testing_support::ReadBytes;
using testing_support::RunProgram;
using testing_support::RunResult;

namespace {

namespace fs = std::filesystem;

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

    // Runs `args` with the fault `rules` (one of which waits), and once the run waits,
    // calls `meanwhile` and lets it go on.
    RunResult RunWaiting(const std::vector<std::string>& args, const std::string& rules,
                         const std::function<void()>& meanwhile) {
        const std::string mark = dir.File("waiting");
        std::future<RunResult> run;
        const InjectedFaults faults(rules, mark);
        run = std::async(std::launch::async, [this, args] {
            return RunProgram(args, dir.Path().string(), "", kTimeoutSeconds);
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(mark) && std::chrono::steady_clock::now() < deadline &&
               run.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
        }
        const bool waited = fs::exists(mark);
        if (waited) {
            meanwhile();
            fs::remove(mark);
        }
        RunResult r = run.get();
        EXPECT_TRUE(waited) << "the run never waited: " << r.err;
        return r;
    }

    testing_support::TempDir dir;
};

// What another program does to ddr.ini while brantel edits it.
struct OtherWriter {
    const char* name;
    std::function<void(const testing_support::TempDir&)> write;
    std::string content;  // what ddr.ini holds after it
};

// Writes `bytes` over the start of the file in place and puts its old time of change
// back: on a file system with a coarse clock (FAT, HFS+, some network file systems) a
// save within the same tick looks just so.
void WriteInPlaceKeepingTheTime(const std::string& path, const std::string& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The file the writers start from: kDdr and a set-up the other program edits.
const std::string kBoth = std::string(kDdr) + "[DDR_CONFIG_0009]\r\nDDR_NAME=Nine\r\n";
const char kTen[] = "[DDR_CONFIG_0010]\r\nDDR_NAME=Ten\r\n";

std::vector<OtherWriter> OtherWriters() {
    // Same size: "Nine" becomes "Nein".
    std::string same = kBoth;
    same.replace(same.find("Nine"), 4, "Nein");
    return {
        {"in place, same size, the old time put back",
         [same](const testing_support::TempDir& d) {
             WriteInPlaceKeepingTheTime(d.File("ddr.ini"), same);
         },
         same},
        {"appended in place",
         [](const testing_support::TempDir& d) {
             std::FILE* f = std::fopen(d.File("ddr.ini").c_str(), "ab");
             std::fputs(kTen, f);
             std::fclose(f);
         },
         kBoth + kTen},
        {"written beside and renamed over",
         [](const testing_support::TempDir& d) {
             d.Write("other.tmp", kBoth + kTen);
             fs::rename(d.File("other.tmp"), d.File("ddr.ini"));
         },
         kBoth + kTen},
    };
}

// Another program's save between the read and the replace, or in the moment of the
// rename itself: the edit is made again on the other program's file, and both changes
// are in the file.
TEST_F(AuthorFaultsTest, AnotherProgramsSaveDuringAnEditIsKept) {
    const struct {
        const char* when;
        const char* rules;
    } moments[] = {
        {"before the check that precedes the rename", "tmpfile:wait*1"},
        {"between that check and the rename", "rename:wait*1:ddr.ini"},
    };
    for (const auto& moment : moments) {
        for (const OtherWriter& other : OtherWriters()) {
            dir.Write("ddr.ini", kBoth);
            fs::remove(dir.File("other.tmp"));
            const RunResult r =
                RunWaiting(SetArgs(), moment.rules, [&] { other.write(dir); });
            const std::string both = [&] {
                std::string text = other.content;
                text.replace(text.find("DDR_MODE=258"), 12, "DDR_MODE=0x103");
                return text;
            }();
            EXPECT_EQ(r.exitCode, 0) << moment.when << ", " << other.name << ": " << r.err;
            EXPECT_EQ(ReadBytes(dir.File("ddr.ini")), both) << moment.when << ", " << other.name;
            std::set<std::string> names = Names();
            for (const char* own : {"brantel", "ddr.ini", ".stdin", ".stdout", ".stderr"})
                names.erase(own);
            EXPECT_EQ(names, std::set<std::string>{}) << moment.when << ", " << other.name;
        }
    }
}

// Where the file system cannot swap two files, the rename replaces the file and the old
// one, still open, is checked after: what another program wrote into it in that moment is
// kept beside the file and named.
TEST_F(AuthorFaultsTest, AnInPlaceSaveDuringARenameThatCannotSwapIsKeptBeside) {
    const std::string other = std::string(kDdr) + "[DDR_CONFIG_0009]\r\nDDR_NAME=Nine\r\n";
    const RunResult r = RunWaiting(SetArgs(), "rename:EINVAL*1:ddr.ini;rename:wait*1:ddr.ini", [&] {
        std::FILE* f = std::fopen(dir.File("ddr.ini").c_str(), "ab");
        std::fputs("[DDR_CONFIG_0009]\r\nDDR_NAME=Nine\r\n", f);
        std::fclose(f);
    });
    EXPECT_EQ(r.exitCode, 1) << r.err;
    std::string aside;
    for (const std::string& name : Names())
        if (name.rfind("ddr.ini.other-", 0) == 0)
            aside = name;
    ASSERT_FALSE(aside.empty()) << r.err;
    EXPECT_EQ(r.err, "brantel: ddr.ini: changed, but another program wrote the file meanwhile: "
                     "its change is in " + aside + "\n");
    EXPECT_EQ(ReadBytes(dir.File(aside)), other);
    EXPECT_TRUE(Contains(ReadBytes(dir.File("ddr.ini")), "DDR_MODE=0x103\r\n"));
}

// A file with two names: an edit would give one of them a new file and leave the other
// with the old content, so it is refused unless --force, which says what it did.
TEST_F(AuthorFaultsTest, AFileWithOtherHardLinksIsRefusedUnlessForced) {
    fs::create_hard_link(dir.File("ddr.ini"), dir.File("copy.ini"));
    RunResult r = RunProgram(SetArgs(), dir.Path().string(), "", kTimeoutSeconds);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "brantel: ddr.ini: not changed: the file has 2 names (hard links); the "
                     "edit would give this name a new file and leave the old content to the "
                     "others. Give --force to do so\n");
    EXPECT_EQ(ReadBytes(dir.File("ddr.ini")), kDdr);
    EXPECT_EQ(fs::hard_link_count(dir.File("ddr.ini")), 2u);

    std::vector<std::string> forced = SetArgs();
    forced.push_back("--force");
    r = RunProgram(forced, dir.Path().string(), "", kTimeoutSeconds);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "brantel: ddr.ini is a new file now; the other 1 names (hard links) of "
                     "the old file keep its old content (--force)\n");
    EXPECT_TRUE(Contains(ReadBytes(dir.File("ddr.ini")), "DDR_MODE=0x103\r\n"));
    EXPECT_EQ(ReadBytes(dir.File("copy.ini")), kDdr);
}

TEST_F(AuthorFaultsTest, ALockThatCannotBeTakenIsAnError) {
    const InjectedFaults rules("flock:ENOLCK:ddr.ini");
    const RunResult r = RunProgram(SetArgs(), dir.Path().string(), "", kTimeoutSeconds);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "brantel: ddr.ini: not changed: cannot lock ddr.ini: No locks available\n");
    EXPECT_EQ(ReadBytes(dir.File("ddr.ini")), kDdr);
}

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

TEST_F(AuthorFaultsTest, AFileChangedAfterTheReplaceIsLeftToTheOtherWriter) {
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
    // The old content is never put back over what another program wrote.
    EXPECT_EQ(r.err,
              "brantel: ddr.ini: changed, but another program has replaced or written it "
              "since; it is left as that program made it\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadBytes(dir.File("ddr.ini")), other);
}

TEST_F(AuthorFaultsTest, AnEditBetweenTheFirstReadAndTheLockIsKeptOrRefused) {
    // The run reads the file, then waits before it opens it again to edit it; meanwhile
    // another run edits the same set-up, or another one.
    struct Case {
        const char* name;
        std::vector<std::string> other;  // after "set"
        int exitCode;
        std::vector<std::string> inFile;
    } cases[] = {
        {"another set-up: both edits land",
         {"DDR_CONFIG_0005", "DDR_MODE=5", "--allow-missing"},
         0,
         {"DDR_MODE=0x103\r\n", "[DDR_CONFIG_0005]\r\nDDR_MODE=5\r\n"}},
        {"the same set-up: the later run is refused",
         {"DDR_CONFIG_0003", "DDR_MRS=7"},
         1,
         {"DDR_MODE=258\r\n", "DDR_MRS=7\r\n"}},
    };
    for (const Case& c : cases) {
        dir.Write("ddr.ini", kDdr);
        const std::string mark = dir.File("waiting");
        std::future<RunResult> run;
        {
            const InjectedFaults rules("open:wait@2:ddr.ini", mark);
            run = std::async(std::launch::async, [this] {
                return RunProgram(SetArgs(), dir.Path().string(), "", kTimeoutSeconds);
            });
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!fs::exists(mark) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(fs::exists(mark)) << c.name;
        std::vector<std::string> args = {dir.File("brantel"), "set"};
        args.insert(args.end(), c.other.begin(), c.other.end());
        args.insert(args.end(), {"--config", dir.File("ddr.ini")});
        fs::create_directories(dir.File("other"));
        const RunResult other = RunProgram(args, dir.File("other"), "", kTimeoutSeconds);
        EXPECT_EQ(other.exitCode, 0) << c.name << ": " << other.err;
        fs::remove(mark);
        const RunResult r = run.get();
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        if (c.exitCode != 0) {
            EXPECT_EQ(r.err,
                      "brantel: ddr.ini: not changed: DDR_CONFIG_0003 was changed by another "
                      "edit or program after this run read the file; run the command again\n");
            EXPECT_EQ(r.out, "");
        }
        const std::string after = ReadBytes(dir.File("ddr.ini"));
        for (const std::string& part : c.inFile) {
            EXPECT_TRUE(Contains(after, part)) << c.name << ": " << after;
        }
    }
}

// A file of many set-ups, so that it is read in several pieces.
std::string LargeDdr() {
    std::string text;
    for (int i = 1; i <= 212; ++i) {
        char header[64];
        std::snprintf(header, sizeof header, "[DDR_CONFIG_%04d]\r\nDDR_NAME=Set-up %d\r\n", i, i);
        text += header;
        for (const char* key : {"DDR_MODE", "DDR_MRS", "DDR_PR0_0", "DDR_PR0_1", "DDR_PR1_0",
                                "DDR_PR1_1", "DDR_PR2_0", "DDR_PR2_1", "DDR_PR3_0", "DDR_PR3_1",
                                "DDR_PR133_0", "DDR_PR133_1", "DDR_PHY_CTRL", "DDR_PHY_ADDR",
                                "DDR_DDRC_WIDTH", "DDR_DDRC_SIZE"}) {
            text += std::string(key) + "=0x" + std::to_string(10000000 + i) + "\r\n";
        }
    }
    return text;
}

TEST_F(AuthorFaultsTest, AFailedReadNeverCutsTheFile) {
    const std::string before = LargeDdr();
    ASSERT_GT(before.size(), 65536u);
    const std::vector<std::string> args = {
        dir.File("brantel"), "set", "DDR_CONFIG_0001", "DDR_MODE=2", "--config", "ddr.ini"};
    // What the run makes of the file when no read fails.
    dir.Write("ddr.ini", before);
    ASSERT_EQ(RunProgram(args, dir.Path().string(), "", kTimeoutSeconds).exitCode, 0);
    const std::string edited = ReadBytes(dir.File("ddr.ini"));
    ASSERT_NE(edited, before);
    // Every read of the file in turn fails, once or from then on.
    for (const char* onwards : {"", "+"}) {
        for (int nth = 1; nth <= 10; ++nth) {
            const std::string rule = "read:EIO@" + std::to_string(nth) + onwards + ":ddr.ini";
            dir.Write("ddr.ini", before);
            RunResult r;
            {
                const InjectedFaults rules(rule);
                r = RunProgram(args, dir.Path().string(), "", kTimeoutSeconds);
            }
            const std::string after = ReadBytes(dir.File("ddr.ini"));
            if (after == before) {
                // Refused: an error that names the file and the cause.
                EXPECT_EQ(r.exitCode, 1) << rule;
                EXPECT_TRUE(Contains(r.err, "brantel: ddr.ini: ")) << rule << ": " << r.err;
                EXPECT_TRUE(Contains(r.err, "Input/output error")) << rule << ": " << r.err;
                EXPECT_EQ(r.out, "") << rule;
            } else {
                // Made: whole, and said so; a failure after it says that the file is new.
                EXPECT_EQ(after, edited) << rule << ": the file is " << after.size() << " bytes";
                if (r.exitCode == 0) {
                    EXPECT_TRUE(Contains(r.out, "changed ddr.ini:\n")) << rule;
                } else {
                    EXPECT_EQ(r.exitCode, 1) << rule;
                    EXPECT_TRUE(Contains(r.err, "brantel: ddr.ini: changed, but")) << rule << ": "
                                                                                  << r.err;
                }
            }
            EXPECT_FALSE(Contains(r.err, "old content is back")) << rule << ": " << r.err;
        }
    }
}

TEST_F(AuthorFaultsTest, AFolderThatCannotBeFlushedIsReportedWithTheFileNew) {
    // The first flush is the new content's, the second the folder's.
    RunResult r;
    {
        const InjectedFaults rules("fsync:EIO@2");
        r = RunProgram(SetArgs(), dir.Path().string(), "", kTimeoutSeconds);
    }
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(Contains(ReadBytes(dir.File("ddr.ini")), "DDR_MODE=0x103\r\n"));
    EXPECT_TRUE(Contains(r.err, "brantel: ddr.ini: changed, but could not flush the folder "))
        << r.err;
    EXPECT_TRUE(Contains(r.err, "Input/output error")) << r.err;
    EXPECT_FALSE(Contains(r.err, "not changed")) << r.err;
    // What was changed is printed, since it was.
    EXPECT_TRUE(Contains(r.out, "changed ddr.ini:\nDDR_CONFIG_0003: changed \"Three\"\n")) << r.out;

    // The same for the settings file that use writes.
    dir.Write("BrantelCfg.ini", "[BrantelCfgFile]\r\nPath=" + dir.File("ddr.ini") + "\r\n");
    dir.Write("other.ini", kDdr);
    {
        const InjectedFaults rules("fsync:EIO@2");
        r = RunProgram({dir.File("brantel"), "use", "other.ini"}, dir.Path().string(), "",
                       kTimeoutSeconds);
    }
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(Contains(ReadBytes(dir.File("BrantelCfg.ini")), "Path=" + dir.File("other.ini")));
    EXPECT_TRUE(Contains(r.err, "remembers " + dir.File("other.ini") + ", but could not flush"))
        << r.err;
}

TEST_F(AuthorFaultsTest, AnEditPastTheReadersLimitNamesTheCause) {
    // Sparse, so the test takes no disk: a set-up, then NUL bytes up to 8 bytes short
    // of 64 MiB. The edit adds more than 8.
    dir.Write("ddr.ini", kDdr);
    ASSERT_EQ(::truncate(dir.File("ddr.ini").c_str(), (64 << 20) - 8), 0);
    const RunResult r = RunProgram({dir.File("brantel"), "set", "DDR_CONFIG_0003",
                                    "DDR_PHY_CTRL=0x12345678", "--config", "ddr.ini"},
                                   dir.Path().string(), "", kTimeoutSeconds);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Contains(r.err, "brantel: ddr.ini: not changed: the edited file would be "))
        << r.err;
    EXPECT_TRUE(Contains(r.err, "more than the 64 MiB")) << r.err;
    EXPECT_EQ(fs::file_size(dir.File("ddr.ini")), (64u << 20) - 8);
}

// Two runs that edit two set-ups of one file at the same moment: each edit that reports
// success is in the file afterwards, and a run that fails says so. On a file system
// without locks too, where the edits check each other before and after the rename.
TEST_F(AuthorFaultsTest, ParallelEditsOfOneFileAreNeverLost) {
    std::string text;
    for (int i = 1; i <= 40; ++i) {
        char section[64];
        std::snprintf(section, sizeof section, "[DDR_CONFIG_%04d]\r\nDDR_NAME=S%d\r\nDDR_MODE=1\r\n",
                      i, i);
        text += section;
    }
    constexpr int kRounds = 40;
    for (const bool locks : {true, false}) {
        const InjectedFaults rules(locks ? "" : "flock:EOPNOTSUPP:ddr.ini");
        int lost = 0, refused = 0;
        for (int round = 0; round < kRounds; ++round) {
            dir.Write("ddr.ini", text);
            const std::string value = "0x" + std::to_string(1000 + round);
            // Each in a folder of its own, for its own output files.
            auto edit = [&](const char* section) {
                return std::async(std::launch::async, [this, section, value] {
                    return RunProgram({dir.File("brantel"), "set", section, "DDR_MODE=" + value,
                                       "--config", dir.File("ddr.ini")},
                                      dir.File(section), "", kTimeoutSeconds);
                });
            };
            fs::create_directories(dir.File("DDR_CONFIG_0007"));
            fs::create_directories(dir.File("DDR_CONFIG_0031"));
            auto first = edit("DDR_CONFIG_0007");
            auto second = edit("DDR_CONFIG_0031");
            const RunResult a = first.get(), b = second.get();
            const std::string after = ReadBytes(dir.File("ddr.ini"));
            const std::pair<const RunResult*, std::string> runs[] = {
                {&a, "[DDR_CONFIG_0007]\r\nDDR_NAME=S7\r\nDDR_MODE=" + value + "\r\n"},
                {&b, "[DDR_CONFIG_0031]\r\nDDR_NAME=S31\r\nDDR_MODE=" + value + "\r\n"}};
            for (const auto& [run, edited] : runs) {
                if (!locks) {
                    EXPECT_TRUE(Contains(run->err, "its file system takes no locks")) << run->err;
                }
                if (run->exitCode == 0) {
                    lost += Contains(after, edited) ? 0 : 1;
                } else {
                    ++refused;
                    EXPECT_EQ(run->exitCode, 1) << run->err;
                    // Refused, or made and then replaced by the other run's edit.
                    EXPECT_TRUE(Contains(run->err, "not changed") ||
                                Contains(run->err, "changed, but another program has "
                                                   "replaced or written it since"))
                        << run->err;
                }
            }
        }
        EXPECT_EQ(lost, 0) << (locks ? "with" : "without") << " locks, of " << 2 * kRounds
                           << " edits; " << refused << " refused";
        // Without locks the runs make their edits again on each other's file: most land
        // (a run whose check met the other run's swap may still report its edit replaced).
        EXPECT_LE(refused, kRounds / 2) << (locks ? "with" : "without") << " locks";
    }
}

}  // namespace
