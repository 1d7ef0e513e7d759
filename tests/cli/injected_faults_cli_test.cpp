// The real brantel binary with system calls made to fail under it (the fault shim loaded
// with LD_PRELOAD): target writes whose write, flush or close fails, settings writes that
// fail at every step, runs killed in the middle, and a target held by a lease while
// another process tries to open it. Each failure must say what failed and keep the old
// bytes; nothing may be left behind in the folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "fault_runs.h"
#include "injected_faults.h"
#include "runprogram.h"
#include "testfiles.h"

using testing_support::Block3;
using testing_support::Contains;
using testing_support::InjectedFaults;
using testing_support::kDdr;
using testing_support::kTimeoutSeconds;
using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::RunProgram;
using testing_support::RunResult;

namespace {

namespace fs = std::filesystem;

// Gives each test its own folder with a copy of the program, two section files and a settings
// file. A test writes its targets, builds an InjectedFaults object from a rule string, runs the
// program through Brantel() and then compares exit code, messages and file contents with what
// WithBlock() and the images predict. The rules count only while that object lives, so its scope
// decides which runs see them. The settings tests also compare Names() before and after a run,
// which shows a temporary that was left over.
class InjectedFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(BRANTEL_EXE, dir.File("brantel"));
        dir.Write("ddr.ini", kDdr);
        dir.Write("other.ini", kDdr);
        dir.Write("BrantelCfg.ini", settings);
    }
    // Runs with the folder as working directory, so plain names such as a.bin mean the files
    // written through dir. The call returns only when the run has ended; a test that must act
    // during a run needs a thread.
    RunResult Brantel(std::vector<std::string> args) {
        args.insert(args.begin(), dir.File("brantel"));
        return RunProgram(args, dir.Path().string(), "", kTimeoutSeconds);
    }
    // Looks at the folder itself, without subfolders. The set makes two listings comparable,
    // because directory_iterator gives its entries in no fixed order. A file whose content changed
    // under the same name does not show here, so contents need their own check.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    // Works on its own copy of the image. The offset must not lie past the end, or replace throws
    // std::out_of_range. With offset 16, bytes 16 to 79 become the block.
    std::string WithBlock(std::string image, std::size_t offset) const {
        return image.replace(offset, 64, Block3());
    }

    testing_support::TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    const std::string settings = "[BrantelCfgFile]\r\nPath=" + dir.File("ddr.ini") + "\r\n";
    // Both images reach past byte 3840 + 64 = 3904, the end of the block in a second target, so a
    // complete write does not change their length.
    const std::string image1 = PatternBytes(4096, 1), image2 = PatternBytes(8192, 2);
};

TEST_F(InjectedFaultsTest, TargetWriteFlushAndCloseErrorsFail) {
    struct Case {
        const char* name;
        std::string rules;
        std::string err;    // what the message must hold
        bool firstWritten;  // the bytes reached the file before the error
    } cases[] = {
        {"write: no space", "write:ENOSPC:a.bin",
         "The disk is full while writing a.bin. (No space left on device)", false},
        {"write: quota", "write:EDQUOT:a.bin",
         "The disk is full while writing a.bin. (Disk quota exceeded)", false},
        {"flush to the device", "fsync:EIO:a.bin",
         "A hardware input/output error occurred while writing a.bin. "
         "(Input/output error)", true},
        {"close", "close:EIO:a.bin",
         "A hardware input/output error occurred while writing a.bin. "
         "(Input/output error)", true},
    };
    for (const Case& c : cases) {
        dir.Write("a.bin", image1);
        dir.Write("b.bin", image2);
        const InjectedFaults faults(c.rules);
        const RunResult r = Brantel({"a.bin,b.bin,DDR_CONFIG_0003,"});
        EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
        EXPECT_TRUE(Contains(r.err, c.err)) << c.name << ": " << r.err;
        // Compared as a whole: a difference shows as false, not as 8 KB of bytes.
        EXPECT_TRUE(ReadBytes(dir.File("a.bin")) ==
                    (c.firstWritten ? WithBlock(image1, 16) : image1))
            << c.name;
        EXPECT_TRUE(ReadBytes(dir.File("b.bin")) == image2) << c.name << ": second file not tried";
    }
    // The same error on the second file: the first keeps its block, the run fails.
    dir.Write("a.bin", image1);
    dir.Write("b.bin", image2);
    // The rule matches b.bin only, so the fault strikes when the first target is complete. There
    // is no undo across the two targets.
    const InjectedFaults faults("fsync:EIO:b.bin");
    const RunResult r =
        Brantel({"write", "DDR_CONFIG_0003", "--first", "a.bin", "--second", "b.bin", "--verify"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "while writing b.bin")) << r.err;
    EXPECT_TRUE(ReadBytes(dir.File("a.bin")) == WithBlock(image1, 16));
}

TEST_F(InjectedFaultsTest, APartWrittenBlockIsPutBack) {
    const std::string short1 = PatternBytes(3000, 3);  // ends before the block at 3840
    // The file when the undo fails as well: 16 old bytes, 7 new ones at 16 to 22, then the old
    // bytes from 16 + 7 = 23 on.
    const std::string torn = image1.substr(0, 16) + Block3().substr(0, 7) + image1.substr(23);
    struct Case {
        const char* name;
        // Rules for the same call are used up in order, and *1 limits a rule to one call. In the
        // first case one write takes 7 bytes, the next fails with ENOSPC, and the undo then meets
        // no rule and succeeds. In the second case EIO has no limit, so it also stops the undo.
        std::string rules;
        std::string second;  // the second target's bytes before the run
        std::string err;     // what the message must hold
        std::string first;   // a.bin after the run
    } cases[] = {
        {"7 bytes, then no space", "write:short*1:a.bin;write:ENOSPC*1:a.bin", image2,
         "brantel: The disk is full while writing a.bin. (No space left on device) 7 of the 64 "
         "bytes had been written; the old bytes are back, the file is as it was.\n"
         "brantel: a.bin (byte 16): not written\n"
         "brantel: b.bin (byte 3840): not written (the write stopped before it)\n",
         image1},
        {"7 bytes, then a write error, and the old bytes cannot be written either",
         "write:short*1:a.bin;write:EIO:a.bin", image2,
         "brantel: A hardware input/output error occurred while writing a.bin. (Input/output "
         "error) 7 of the 64 bytes had been written and the old bytes could not be put back: "
         "the block in the file is part new, part old.\n"
         "brantel: a.bin (byte 16): not written\n"
         "brantel: b.bin (byte 3840): not written (the write stopped before it)\n",
         torn},
        {"7 bytes, then no space, and no more than those 7 can be written back (a file "
         "size limit): the undo puts back the 7",
         "write:short*1:a.bin;write:ENOSPC*1:a.bin;write:short*1:a.bin;write:EFBIG:a.bin", image2,
         "brantel: The disk is full while writing a.bin. (No space left on device) 7 of the 64 "
         "bytes had been written; the old bytes are back, the file is as it was.\n"
         "brantel: a.bin (byte 16): not written\n"
         "brantel: b.bin (byte 3840): not written (the write stopped before it)\n",
         image1},
        {"the old bytes cannot be read: nothing is written", "read:EIO:a.bin", image2,
         "brantel: A hardware input/output error occurred while writing a.bin. (Input/output "
         "error)\n"
         "brantel: a.bin (byte 16): not written\n"
         "brantel: b.bin (byte 3840): not written (the write stopped before it)\n",
         image1},
        {"a file the write grew goes back to its old length",
         "write:short*1:b.bin;write:ENOSPC*1:b.bin", short1,
         "brantel: The disk is full while writing b.bin. (No space left on device) 7 of the 64 "
         "bytes had been written; the old bytes are back, the file is as it was.\n"
         "brantel: a.bin (byte 16): written\n"
         "brantel: b.bin (byte 3840): not written\n",
         WithBlock(image1, 16)},
    };
    for (const Case& c : cases) {
        dir.Write("a.bin", image1);
        dir.Write("b.bin", c.second);
        const InjectedFaults faults(c.rules);
        const RunResult r = Brantel({"a.bin,b.bin,DDR_CONFIG_0003,"});
        EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_TRUE(ReadBytes(dir.File("a.bin")) == c.first) << c.name;
        // The second target ends as it began in each case. For the 3000-byte file that includes
        // the length: 7 bytes written at 3840 made it 3847 bytes long, and the undo has to cut it
        // back to 3000.
        EXPECT_TRUE(ReadBytes(dir.File("b.bin")) == c.second) << c.name;
    }
}

// EINTR means that a signal interrupted the call, not that the file has a problem. Each rule fails
// one call, so making the same call again is enough, and the run must end with 0 and without a
// message.
TEST_F(InjectedFaultsTest, InterruptedCallsAreRepeated) {
    for (const char* rules : {"lseek:EINTR*1:a.bin", "fsync:EINTR*1:a.bin", "read:EINTR*1:a.bin",
                              "write:EINTR*1:a.bin"}) {
        dir.Write("a.bin", image1);
        const InjectedFaults faults(rules);
        const RunResult r = Brantel({"write", "DDR_CONFIG_0003", "--first", "a.bin", "--verify"});
        EXPECT_EQ(r.exitCode, 0) << rules << ": " << r.err;
        EXPECT_EQ(r.err, "") << rules;
        EXPECT_TRUE(ReadBytes(dir.File("a.bin")) == WithBlock(image1, 16)) << rules;
    }
    // The new content of a replaced file is flushed the same way.
    const InjectedFaults faults("fsync:EINTR*1:(deleted)");
    const RunResult r = Brantel({"use", "other.ini"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir.File("BrantelCfg.ini")),
              "[BrantelCfgFile]\r\nPath=" + dir.File("other.ini") + "\r\n");
}

TEST_F(InjectedFaultsTest, VerifySaysWhyTheBlockWasNotReadBack) {
    struct Case {
        const char* name;
        std::string rules;  // the write's own open and read pass; the verify's fail
        std::string err;
    } cases[] = {
        {"the open again", "open:EACCES+1:a.bin",
         "brantel: a.bin: verify failed: cannot open the file again to read the block back "
         "(Permission denied)\n"},
        {"the read", "read:EIO+1:a.bin",
         "brantel: a.bin: verify failed: cannot read the block back (Input/output error)\n"},
    };
    for (const Case& c : cases) {
        dir.Write("a.bin", image1);
        // The +1 lets one matching call pass before the rule takes effect. For reads, the call
        // that passes is the one that saves the old block before the write.
        const InjectedFaults faults(c.rules);
        const RunResult r = Brantel({"write", "DDR_CONFIG_0003", "--first", "a.bin", "--verify"});
        EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, c.err) << c.name;
        // A failed verify is no reason for an undo: the write itself succeeded, so the block stays
        // and only the exit code and message tell of the problem.
        EXPECT_TRUE(ReadBytes(dir.File("a.bin")) == WithBlock(image1, 16)) << c.name;
    }
}

// The new settings go into a temporary, which is written, flushed, given a name and renamed over
// the old file. Until the rename the old file is untouched, so a failure at any of these steps
// must leave its exact bytes.
TEST_F(InjectedFaultsTest, SettingsWriteFailuresKeepTheOldSettings) {
    const std::string folder = dir.Path().string();
    struct Case {
        const char* name;
        std::string rules;
        std::string err;  // part of the cause that `use` must name
    } cases[] = {
        {"the folder takes no new file", "tmpfile:EACCES",
         "create a new file in " + folder + ": Permission denied"},
        {"the folder takes no new file, without unnamed files",
         "tmpfile:EOPNOTSUPP;open:EACCES:.brantel-",
         "create a new file in " + folder + ": Permission denied"},
        {"no space for a new file", "tmpfile:ENOSPC", "No space left on device"},
        {"write", "write:ENOSPC:(deleted)",
         "write the new content of " + folder + "/BrantelCfg.ini: No space left on device"},
        {"write of a named temporary", "tmpfile:EOPNOTSUPP;write:EIO:.brantel-",
         "Input/output error"},
        {"flush to the device", "fsync:EIO:(deleted)",
         "flush the new content of " + folder +
             "/BrantelCfg.ini to the device: Input/output error"},
        {"naming the new file", "link:EIO", "name the new file in " + folder},
        {"close", "close:EIO:" + folder + "/",
         "close the new content of " + folder + "/BrantelCfg.ini: Input/output error"},
        {"rename", "rename:EIO", "rename the new file over " + folder + "/BrantelCfg.ini"},
    };
    const std::set<std::string> before = Names();
    for (const Case& c : cases) {
        const InjectedFaults faults(c.rules);
        const RunResult r = Brantel({"use", "other.ini"});
        EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
        EXPECT_TRUE(Contains(r.err, "cannot write the tool settings file")) << c.name << r.err;
        EXPECT_TRUE(Contains(r.err, c.err)) << c.name << ": " << r.err;
        EXPECT_EQ(ReadBytes(dir.File("BrantelCfg.ini")), settings) << c.name;
        // Once the temporary has a name, as when the rename fails, it has to be removed again
        // before the run ends.
        EXPECT_EQ(Names(), before) << c.name;
    }
    // Without unnamed files the named temporary does the same work.
    const InjectedFaults faults("tmpfile:EOPNOTSUPP");
    const RunResult r = Brantel({"use", "other.ini"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir.File("BrantelCfg.ini")),
              "[BrantelCfgFile]\r\nPath=" + dir.File("other.ini") + "\r\n");
    EXPECT_EQ(Names(), before);
}

// A killed process cannot clean up. An unnamed file vanishes with its last descriptor, but a named
// one stays in the folder, so the next run has to remove it.
TEST_F(InjectedFaultsTest, KilledUseLeavesNoTemporary) {
    struct Case {
        const char* name;
        std::string rules;
        bool leftUntilNextRun;  // a named temporary stays until the next replace
    } cases[] = {
        {"while writing an unnamed file", "write:kill:(deleted)", false},
        {"while flushing an unnamed file", "fsync:kill:(deleted)", false},
        {"while writing a named temporary", "tmpfile:EOPNOTSUPP;write:kill:.brantel-", true},
        {"between naming the new file and the rename", "rename:kill", true},
    };
    const std::set<std::string> before = Names();
    for (const Case& c : cases) {
        {
            // The inner scope ends the rules before the second run below, which would otherwise be
            // killed too.
            const InjectedFaults faults(c.rules);
            const RunResult killed = Brantel({"use", "other.ini"});
            EXPECT_EQ(killed.exitCode, -1) << c.name << ": not killed: " << killed.err;
        }
        EXPECT_EQ(ReadBytes(dir.File("BrantelCfg.ini")), settings) << c.name;
        if (c.leftUntilNextRun) {
            // Only the number of names is compared: one more than before, whatever the temporary
            // is called.
            EXPECT_EQ(Names().size(), before.size() + 1) << c.name;
        } else {
            EXPECT_EQ(Names(), before) << c.name;
        }
        // The next run cleans up after the killed one.
        const RunResult next = Brantel({"use", "other.ini"});
        EXPECT_EQ(next.exitCode, 0) << c.name << ": " << next.err;
        EXPECT_EQ(ReadBytes(dir.File("BrantelCfg.ini")),
                  "[BrantelCfgFile]\r\nPath=" + dir.File("other.ini") + "\r\n")
            << c.name;
        EXPECT_EQ(Names(), before) << c.name;
        // The second run changed the settings; the next case needs the old ones to show that its
        // killed run kept them.
        dir.Write("BrantelCfg.ini", settings);
    }
}

TEST_F(InjectedFaultsTest, OpenerWaitsWhileTheTargetIsWritten) {
    dir.Write("a.bin", image1);
    // The lease is for the file's owner: the test's own file in its own folder.
    {
        // Tries out whether a write lease can be had here. The descriptor must be closed again
        // before brantel starts, since a write lease is granted only while nobody else has the
        // file open.
        const int fd = ::open(dir.File("a.bin").c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
            // Saved before close, which may change errno.
            const int error = errno;
            ::close(fd);
            GTEST_SKIP() << "no write lease on this file system: " << std::strerror(error);
        }
        ::close(fd);
    }
    const std::string mark = dir.File("writing");
    RunResult r;
    {
        const InjectedFaults faults("write:wait:a.bin", mark);
        // Brantel() blocks until the run ends, so it needs its own thread while this one tests the
        // file. The result r may be read only after join.
        std::thread run([&] { r = Brantel({"a.bin,,DDR_CONFIG_0003,"}); });
        bool marked = false;
        // Waits at most 2000 times 10 ms, about 20 seconds, for the mark that shows brantel has
        // reached its write.
        for (int i = 0; i < 2000 && !marked; ++i) {
            marked = fs::exists(mark);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Must not be an ASSERT: returning here would destroy a thread that is still joinable,
        // which calls std::terminate.
        EXPECT_TRUE(marked) << "brantel never reached its write";
        // brantel holds the file: another opener would wait; one that may not wait is refused.
        const int fd = ::open(dir.File("a.bin").c_str(), O_RDONLY | O_NONBLOCK);
        const int error = errno;
        EXPECT_LT(fd, 0) << "opened while brantel writes";
        EXPECT_EQ(error, EWOULDBLOCK);
        if (fd >= 0) {
            ::close(fd);
        }
        // The held write goes on when the mark is gone, so this has to come before join, or join
        // would wait for a run that cannot proceed.
        fs::remove(mark);
        run.join();
    }
    // The lease break signal the refused open raised did not end brantel.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(ReadBytes(dir.File("a.bin")) == WithBlock(image1, 16));
    // Again without waiting, so a lease that was still held would fail the test rather than hang
    // it.
    const int fd = ::open(dir.File("a.bin").c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(fd, 0) << "still held after brantel ended";
    if (fd >= 0) {
        ::close(fd);
    }
}

}  // namespace
