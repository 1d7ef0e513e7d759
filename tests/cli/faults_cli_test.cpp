// The real brantel binary on targets and tool settings files that fail: pipes, links to
// folders, devices, locked files, full and read-only file systems, and settings files
// that are folders, huge, binary or hold overlong paths. Each run must end (never hang),
// with the expected message and exit code, and change no byte outside a block.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "fault_runs.h"
#include "runprogram.h"
#include "testfiles.h"
#include "tmpfs.h"

using testing_support::Block3;
using testing_support::Contains;
using testing_support::kDdr;
using testing_support::kTimeoutSeconds;
using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::Tmpfs;

namespace {

// Fills the file system of `folder` until it takes no more bytes.
void FillUp(const std::string& folder) {
    // The filler file is left in place on purpose: deleting it would give the space back. It must
    // therefore run after every other file on that file system has been made.
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string chunk(4096, 'F');
    // A write that only partly fits returns a short count and the loop goes on; the next one then
    // fails with -1 (no space left), which ends the loop. Stopping at the first short count could
    // leave room behind.
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    ::close(fd);
}

// Gives each test its own folder with a copy of brantel, a DDR configuration file, a second target
// and a settings file that remembers the configuration. The members are public because
// RunOnHeldFile, a free function, reads dir and image1 through a reference to the fixture.
class FaultsCliTest : public ::testing::Test {
public:
    // The environment variable is set in the test process and inherited by the programs it starts,
    // so a per-user settings file lands under the temporary folder and not in the home of whoever
    // runs the tests.
    void SetUp() override {
        // A copy is run, not the built binary itself, because brantel keeps BrantelCfg.ini beside
        // its own executable; each test can then replace or break that file without touching the
        // build folder.
        std::filesystem::copy_file(BRANTEL_EXE, dir.File("brantel"));
        ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
        dir.Write("ddr.ini", kDdr);
        dir.Write("b.bin", image2);
        Remember(dir.File("ddr.ini"));
    }
    // Puts the program in front of the arguments and runs it with the temporary folder as working
    // directory, which is why the tests can name targets as plain "a.bin". Another `exe` selects a
    // copy elsewhere, and with it another settings file beside the tool.
    RunResult Brantel(std::vector<std::string> args, const std::string& exe = "") {
        args.insert(args.begin(), exe.empty() ? dir.File("brantel") : exe);
        return RunProgram(args, dir.Path().string(), "", kTimeoutSeconds);
    }
    // Writes the settings file directly instead of running "use", so tests can also plant paths
    // that "use" was never asked about, such as a missing file or a folder.
    void Remember(const std::string& path) { dir.Write("BrantelCfg.ini", Settings(path)); }
    // The exact bytes, CRLF line ends included, that "use" is expected to write for `path`; tests
    // compare whole files with it, so a change here changes what the tool must produce.
    static std::string Settings(const std::string& path) {
        return "[BrantelCfgFile]\r\nPath=" + path + "\r\n";
    }
    // The second target after a successful run: the block sits at byte 3840 and covers 3840 to
    // 3903, well inside the 8192 bytes, so the length stays the same and every other byte must
    // match.
    std::string Image2WithBlock() const {
        std::string want = image2;
        want.replace(3840, 64, Block3());
        return want;
    }

    testing_support::TempDir dir;
    // Both images are long enough that a block replaces existing bytes: the first target gets
    // bytes 16 to 79 of 4096, the second 3840 to 3903 of 8192. FileSizeLimit uses a shorter file
    // to get the growing case.
    const std::string image1 = PatternBytes(4096, 1), image2 = PatternBytes(8192, 2);
};

TEST_F(FaultsCliTest, TargetsThatAreNotPlainFiles) {
    // Two cases use the same FIFO name, and mkfifo fails if the name exists, so the old one is
    // removed first; removing a name that is not there is no error.
    const auto fifo = [&] {
        std::filesystem::remove(dir.File("fifo"));
        ::mkfifo(dir.File("fifo").c_str(), 0644);
        return std::string("fifo");
    };
    // The cases separate two kinds of failure. A target refused on opening is reported and the
    // other target is still written; an error once writing has begun, as with the allowed FIFO
    // that cannot seek, stops the run before b.bin.
    struct Case {
        const char* name;
        std::function<std::string()> make;  // makes the first target, returns its name
        int exitCode;
        std::string err;
        bool secondWritten;  // a file error on the first target stops the run
        bool allowDevice = false;
    } cases[] = {
        {"FIFO without a reader", fifo, 1,
         "brantel: Could not open file. (fifo: a FIFO, not a regular file)\n"
         "brantel: fifo is not a regular file; give --allow-device to write to it all the same\n"
         "brantel: fifo (byte 16): not written\n"
         "brantel: b.bin (byte 3840): written\n",
         true},
        {"FIFO without a reader, allowed", fifo, 1,
         "brantel: The file position could not be set while writing fifo. (Illegal seek)\n"
         "brantel: fifo (byte 16): not written\n"
         "brantel: b.bin (byte 3840): not written (the write stopped before it)\n",
         false, true},
        {"link to a folder",
         [&] {
             std::filesystem::create_directory(dir.File("folder"));
             std::filesystem::create_directory_symlink(dir.File("folder"), dir.File("link"));
             return std::string("link");
         },
         1,
         "brantel: Could not open file. (link: Is a directory)\n"
         "brantel: link (byte 16): not written\n"
         "brantel: b.bin (byte 3840): written\n",
         true},
        {"dangling link",
         [&] {
             std::filesystem::create_symlink(dir.File("nowhere"), dir.File("dangling"));
             return std::string("dangling");
         },
         1,
         "brantel: Could not open file. (dangling: No such file or directory)\n"
         "brantel: dangling (byte 16): not written\n"
         "brantel: b.bin (byte 3840): written\n",
         true},
        {"character device", [] { return std::string("/dev/null"); }, 1,
         "brantel: Could not open file. (/dev/null: a character device, not a regular file)\n"
         "brantel: /dev/null is not a regular file; give --allow-device to write to it all the "
         "same\n"
         "brantel: /dev/null (byte 16): not written\n"
         "brantel: b.bin (byte 3840): written\n",
         true},
        {"character device that takes every write, allowed",
         [] { return std::string("/dev/null"); }, 0, "", true, true},
    };
    for (const Case& c : cases) {
        // An earlier case may have put the block into b.bin; without this reset, a run that wrote
        // nothing could still pass as written.
        dir.Write("b.bin", image2);
        const std::string target = c.make();
        // The batch line holds the first target, the second target and the configuration name,
        // separated by commas. An empty field leaves that target out, as in "a.bin,," or ",b.bin,"
        // in later tests.
        std::vector<std::string> args = {target + ",b.bin,DDR_CONFIG_0003,"};
        if (c.allowDevice) {
            args.push_back("--allow-device");
        }
        const RunResult r = Brantel(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(ReadBytes(dir.File("b.bin")), c.secondWritten ? Image2WithBlock() : image2)
            << c.name;
    }
    // The option may stand before the line too.
    dir.Write("b.bin", image2);
    const RunResult before = Brantel({"--allow-device", "/dev/null,b.bin,DDR_CONFIG_0003,"});
    EXPECT_EQ(before.exitCode, 0) << before.err;
    EXPECT_EQ(ReadBytes(dir.File("b.bin")), Image2WithBlock());
    // The link led to this folder, so a file made through it would show up here.
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder")));
    // Opening a dangling link with a create flag would make the file it points to; its absence
    // shows that brantel does not create missing targets.
    EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere")));
}

TEST_F(FaultsCliTest, TargetLockedByAnotherProcess) {
    dir.Write("a.bin", image1);
    const int fd = ::open(dir.File("a.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // An exclusive flock needs no write access, so the read-only descriptor is enough. It belongs
    // to this open of the file, so brantel's own open of a.bin conflicts with it.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const RunResult locked = Brantel({"a.bin,b.bin,DDR_CONFIG_0003,"});
    EXPECT_EQ(locked.exitCode, 1);
    EXPECT_EQ(locked.err,
              "brantel: Could not open file. (a.bin: the file is open in another process)\n"
              "brantel: a.bin (byte 16): not written\n"
              "brantel: b.bin (byte 3840): written\n");
    EXPECT_EQ(ReadBytes(dir.File("a.bin")), image1);
    EXPECT_EQ(ReadBytes(dir.File("b.bin")), Image2WithBlock());
    ::close(fd);  // releases the lock: now the same run succeeds
    const RunResult r = Brantel({"a.bin,,DDR_CONFIG_0003,"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The first target's block starts at byte 16, so bytes 16 to 79 change and the rest of the
    // 4096 stay.
    std::string want1 = image1;
    want1.replace(16, 64, Block3());
    EXPECT_EQ(ReadBytes(dir.File("a.bin")), want1);
}

// Another process that holds `path` open, with a lock of one kind or none, until the
// object goes.
class Holder {
public:
    // The first two kinds only keep the file open; the other three also lock it, each through a
    // different system interface, so a check that looks at one interface alone would miss some of
    // them.
    enum Kind { openReadWrite, openReadOnly, flockLock, recordLock, ofdLock };

    // Forks a child that opens and locks the file, reports over `ready` with one byte, then sleeps
    // on `release`. The parent waits for that byte, so the file is already held when the
    // constructor returns and no delay has to be guessed. A real second process is needed because
    // record locks belong to a process.
    Holder(const std::string& path, Kind kind) {
        int ready[2], release[2];
        // Returning here leaves m_bHeld false, which callers must check through Held() before they
        // rely on the lock.
        if (::pipe(ready) != 0 || ::pipe(release) != 0) {
            return;
        }
        // If the fork fails, m_pid is -1 and no child answers: the read below meets the end of the
        // pipe, Held() is false and the destructor has nobody to wait for.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // Exclusive record locks and open file description locks need a descriptor open for
            // writing, so only the openReadOnly kind opens the file without write access.
            const int fd = ::open(path.c_str(), kind == openReadOnly ? O_RDONLY : O_RDWR);
            bool held = fd >= 0;
            // Zeroed start and length together with SEEK_SET mean the whole file, however long it
            // grows. The process id must be 0 too, or the open file description lock is rejected
            // as invalid.
            struct flock whole {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            if (held && kind == flockLock) {
                held = ::flock(fd, LOCK_EX) == 0;
            } else if (held && kind == recordLock) {
                // Length 0 locks from the current offset, still 0 after the open, to the end of
                // the file and beyond.
                held = ::lockf(fd, F_LOCK, 0) == 0;
            } else if (held && kind == ofdLock) {
                // Unlike the two calls above, this one does not wait: a conflicting lock makes it
                // fail at once, and the parent gets 'n'.
                held = ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
            }
            const char answer = held ? 'y' : 'n';
            [[maybe_unused]] ssize_t n = ::write(ready[1], &answer, 1);
            char c;
            // Blocks until every write end of the pipe is closed. The child has closed its own
            // copy of release[1] above; had it kept that copy, the end would never come and the
            // destructor would hang in waitpid.
            n = ::read(release[0], &c, 1);  // until the parent closes its end
            // Leaves without running destructors or test framework exit code; a normal exit in the
            // forked copy could run cleanup that belongs to the parent.
            _exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        // This open write end is what keeps the child, and so its lock, alive.
        m_release = release[1];
        char answer = 'n';
        // If the child dies before it answers, the read returns 0, because the parent has already
        // closed its own write end, and the file counts as not held.
        m_bHeld = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    // The order matters: closing the pipe lets the child go, and only then can waiting for it end.
    // Once waitpid returns, the child's descriptor and locks are gone, so the next user of the
    // file finds it free.
    ~Holder() {
        if (m_release >= 0) {
            ::close(m_release);
        }
        if (m_pid > 0) {
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // A copy would close the same descriptor and wait for the same child a second time.
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool Held() const { return m_bHeld; }

private:
    // These defaults tell the destructor that there is nothing to close or wait for when the
    // constructor gave up early.
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_bHeld = false;
};

// Runs brantel on a file that another process holds in each way, as the file's owner
// (who may take a write lease) or as another user (who may not: the locks alone).
void RunOnHeldFile(FaultsCliTest& t, bool asOwner) {
    // The two flags differ only where the file is merely open: a write lease cannot be had while
    // another process has the file open, so the owner's run is refused, while a run that has only
    // locks to go by sees no conflict and writes.
    struct Case {
        const char* name;
        std::optional<Holder::Kind> holder;
        bool refusedAsOwner, refusedAsOther;
    } cases[] = {
        {"nobody else", std::nullopt, false, false},
        {"open for reading and writing", Holder::openReadWrite, true, false},
        {"open for reading", Holder::openReadOnly, true, false},
        {"flock", Holder::flockLock, true, true},
        {"lockf record lock", Holder::recordLock, true, true},
        {"open file description lock", Holder::ofdLock, true, true},
    };
    const testing_support::TempDir& dir = t.dir;
    for (const Case& c : cases) {
        dir.Write("a.bin", t.image1);
        // The other user of the second variant needs write permission on the file, or every case
        // would fail for lack of access and say nothing about locks.
        ASSERT_EQ(::chmod(dir.File("a.bin").c_str(), 0666), 0);
        // Declared inside the loop so that it is destroyed at the end of each round; the child is
        // then gone before the next case rewrites the file.
        std::optional<Holder> holder;
        if (c.holder) {
            holder.emplace(dir.File("a.bin"), *c.holder);
            // Without a confirmed hold, a case that expects no refusal would pass without testing
            // anything.
            ASSERT_TRUE(holder->Held()) << c.name;
        }
        std::vector<std::string> args = {dir.File("brantel"), "a.bin,,DDR_CONFIG_0003,"};
        if (!asOwner) {
            // setpriv changes the user and group and then starts brantel. Going from root to an
            // ordinary user also drops the capability that would allow a lease on a file owned by
            // someone else, and clearing the groups removes root's group rights.
            args.insert(args.begin(),
                        {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        }
        const RunResult r = RunProgram(args, dir.Path().string(), "", kTimeoutSeconds);
        const bool refused = asOwner ? c.refusedAsOwner : c.refusedAsOther;
        EXPECT_EQ(r.exitCode, refused ? 1 : 0) << c.name << ": " << r.err;
        if (refused) {
            EXPECT_NE(r.err.find("Could not open file."), std::string::npos) << c.name << r.err;
            EXPECT_TRUE(ReadBytes(dir.File("a.bin")) == t.image1) << c.name << ": changed";
        } else {
            EXPECT_EQ(r.err, "") << c.name;
            // For the runs that go through it is enough that the 64 bytes at 16 hold the block;
            // the tests above compare whole files.
            EXPECT_TRUE(ReadBytes(dir.File("a.bin")).substr(16, 64) == Block3()) << c.name;
        }
    }
}

// brantel runs as the user who made a.bin, so the lease is open to it and even a plain reader
// elsewhere makes it refuse.
TEST_F(FaultsCliTest, TargetHeldByAnotherProcess) {
    RunOnHeldFile(*this, true);
}

TEST_F(FaultsCliTest, TargetHeldByAnotherProcessAsAnotherUser) {
    // Only root may switch to another user, so without root this variant is skipped and not
    // counted as a failure.
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
        GTEST_SKIP() << "running brantel as another user needs root and setpriv";
    }
    RunOnHeldFile(*this, false);
}

// The order of setup makes the test: the three files exist before the rest of the space is taken.
// The empty and the sparse one own no storage yet, so a write to them needs a new page and fails;
// the third already owns the page its block falls in.
TEST_F(FaultsCliTest, FullFileSystem) {
    Tmpfs fs(dir.File("full"), "size=64k");
    // Mounting takes privileges that many test environments do not give, so a failed mount skips
    // the test.
    if (!fs.Mounted())
        GTEST_SKIP() << fs.Why();
    dir.Write("full/empty.bin", "");
    dir.Write("full/sparse.bin", "");
    // Extending by truncate sets the length to 8192 without storing anything; the hole reads as
    // zero bytes.
    ASSERT_EQ(::truncate(dir.File("full/sparse.bin").c_str(), 8192), 0) << std::strerror(errno);
    dir.Write("full/whole.bin", image1);
    FillUp(dir.File("full"));

    struct Case {
        const char* name;
        std::string line;
        int exitCode;
        std::string err;
        const char* file;
        // The whole content expected afterwards, length included: a failed write must leave the
        // empty file empty and the sparse one at 8192 zero bytes.
        std::string after;
    } cases[] = {
        {"empty first target needs a new block", "full/empty.bin,b.bin,DDR_CONFIG_0003,", 1,
         "brantel: The disk is full while writing full/empty.bin. (No space left on device)\n"
         "brantel: full/empty.bin (byte 16): not written\n"
         "brantel: b.bin (byte 3840): not written (the write stopped before it)\n",
         "full/empty.bin", ""},
        {"sparse second target needs a new block", ",full/sparse.bin,DDR_CONFIG_0003,", 1,
         "brantel: The disk is full while writing full/sparse.bin. (No space left on device)\n"
         "brantel: full/sparse.bin (byte 3840): not written\n",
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
    // The first case names b.bin as its second target but stops before it, and the other cases do
    // not name it, so it must still be as SetUp wrote it.
    EXPECT_EQ(ReadBytes(dir.File("b.bin")), image2);
}

TEST_F(FaultsCliTest, FileSizeLimit) {
    // A limit below the block: nothing of it can be written. A limit of 3870 bytes: 30
    // bytes land, then the write fails. Either way brantel lives to report it, and the
    // file keeps its bytes and its length.
    const std::string small = PatternBytes(1000, 4);
    struct Case {
        const char* name;
        // One unit of ulimit -f is 512 or 1024 bytes depending on the shell; both are below 3840,
        // so the first case does not depend on which shell /bin/sh is.
        std::string limit;  // the shell command that sets the limit
        std::string err;
    } cases[] = {
        {"ulimit -f below the block", "ulimit -f 1; exec",
         "brantel: The file would become too large while writing b.bin. (File too large)\n"
         "brantel: b.bin (byte 3840): not written\n"},
        {"a limit inside the block", "exec prlimit --fsize=3870 --",
         "brantel: The file would become too large while writing b.bin. (File too large) 30 of "
         "the 64 bytes had been written; the old bytes are back, the file is as it was.\n"
         "brantel: b.bin (byte 3840): not written\n"},
    };
    for (const Case& c : cases) {
        dir.Write("b.bin", small);
        // The shell takes the argument after the script as $0 and the rest as $@, so paths need no
        // quoting of their own. Through exec, brantel replaces the shell and its exit code arrives
        // unchanged. Crossing the limit raises SIGXFSZ, which by default kills the process, so
        // exit code 1 also shows that brantel survived it.
        const RunResult r = RunProgram({"/bin/sh", "-c", c.limit + " \"$0\" \"$@\"",
                                        dir.File("brantel"), ",b.bin,DDR_CONFIG_0003,"},
                                       dir.Path().string(), "", kTimeoutSeconds);
        EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_TRUE(ReadBytes(dir.File("b.bin")) == small) << c.name;
    }
}

TEST_F(FaultsCliTest, ReadOnlyFileSystem) {
    Tmpfs fs(dir.File("ro"), "size=256m");
    if (!fs.Mounted())
        GTEST_SKIP() << fs.Why();
    dir.Write("ro/a.bin", image1);
    // The tool itself and its settings file on the same read-only file system.
    dir.Write("ro/brantel", ReadBytes(BRANTEL_EXE));
    // Must come before the remount, as must all writes to this file system; the copy has to be
    // executable to be run from there.
    ASSERT_EQ(::chmod(dir.File("ro/brantel").c_str(), 0755), 0);
    dir.Write("ro/BrantelCfg.ini", Settings(dir.File("ddr.ini")));
    if (!fs.RemountReadOnly())
        GTEST_SKIP() << "cannot remount read-only: " << std::strerror(errno);

    // Running the copy on the mount makes brantel use the settings file beside it. b.bin lies
    // outside the mount and can still be written, so one target fails and the other does not.
    const RunResult r = Brantel({"ro/a.bin,b.bin,DDR_CONFIG_0003,"}, dir.File("ro/brantel"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "brantel: Could not open file. (ro/a.bin: Read-only file system)\n"
              "brantel: ro/a.bin (byte 16): not written\n"
              "brantel: b.bin (byte 3840): written\n");
    EXPECT_EQ(ReadBytes(dir.File("ro/a.bin")), image1);
    EXPECT_EQ(ReadBytes(dir.File("b.bin")), Image2WithBlock());

    // The settings file there cannot be replaced: remembering fails and says so.
    RunResult use = Brantel({"use", "ddr.ini"}, dir.File("ro/brantel"));
    EXPECT_EQ(use.exitCode, 1);
    // rfind with position 0 matches only at the very start, so this checks the beginning of the
    // message and leaves the system's own reason after it open.
    EXPECT_EQ(use.err.rfind("brantel: " + dir.File("ro/BrantelCfg.ini") +
                                ": cannot write the tool settings file: ",
                            0),
              0u)
        << use.err;
    EXPECT_EQ(ReadBytes(dir.File("ro/BrantelCfg.ini")), Settings(dir.File("ddr.ini")));
}

TEST_F(FaultsCliTest, InstalledInAFolderTheUserCannotWrite) {
    // Unlike in the test above, no settings file is put beside the tool here; that is what lets
    // "use" turn to the per-user file and not fail.
    Tmpfs fs(dir.File("ro"), "size=256m");
    if (!fs.Mounted())
        GTEST_SKIP() << fs.Why();
    dir.Write("ro/brantel", ReadBytes(BRANTEL_EXE));
    ASSERT_EQ(::chmod(dir.File("ro/brantel").c_str(), 0755), 0);
    if (!fs.RemountReadOnly())
        GTEST_SKIP() << "cannot remount read-only: " << std::strerror(errno);
    // No settings file beside the tool, and its folder takes none: the per-user one,
    // its folder made, is written, and the batch line then finds it.
    const RunResult use = Brantel({"use", "ddr.ini"}, dir.File("ro/brantel"));
    EXPECT_EQ(use.exitCode, 0) << use.err;
    // Built on the XDG_CONFIG_HOME that SetUp sets; the config folder does not exist before this
    // run, so brantel has to make both levels.
    const std::string perUser = dir.File("config/brantel/BrantelCfg.ini");
    // "use" was given the relative name ddr.ini, but the absolute path is reported and stored, so
    // the remembered file is found from any working directory.
    EXPECT_EQ(use.out, perUser + " remembers " + dir.File("ddr.ini") + "\n");
    EXPECT_EQ(ReadBytes(perUser), Settings(dir.File("ddr.ini")));
    dir.Write("a.bin", image1);
    const RunResult r = Brantel({"a.bin,,DDR_CONFIG_0003,"}, dir.File("ro/brantel"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir.File("a.bin")).substr(16, 64), Block3());
    EXPECT_FALSE(std::filesystem::exists(dir.File("ro/BrantelCfg.ini")));
}

TEST_F(FaultsCliTest, DdrConfigurationFilesThatCannotBeRead) {
    std::filesystem::create_directory(dir.File("folder.ini"));
    // Opening a FIFO for reading normally blocks until a writer comes, and here none does; a tool
    // that opened it that way would hang until the timeout.
    ASSERT_EQ(::mkfifo(dir.File("fifo.ini").c_str(), 0600), 0);
    dir.Write("locked.ini", kDdr);
    ::chmod(dir.File("locked.ini").c_str(), 0);
    // Larger than the 64 MiB a DDR configuration file may have, without using the disk.
    dir.Write("huge.ini", kDdr);
    // 64 << 20 is 67108864 bytes; one more is the smallest size over the limit.
    ASSERT_EQ(::truncate(dir.File("huge.ini").c_str(), (64 << 20) + 1), 0);
    struct Case {
        const char* name;
        std::string remembered;
        const char* cause;
    } cases[] = {
        {"missing", dir.File("gone.ini"), "No such file or directory"},
        {"folder", dir.File("folder.ini"), "Is a directory"},
        {"FIFO", dir.File("fifo.ini"), "not a regular file"},
        {"unreadable", dir.File("locked.ini"), "Permission denied"},
        {"unexpanded tilde", "~/ddr.ini", "No such file or directory (\"~\" is not expanded"},
        {"larger than the limit", dir.File("huge.ini"), "larger than 64 MiB"},
    };
    // The batch line and the write command must fail in the same way, so each cause is tried with
    // both.
    const std::vector<std::vector<std::string>> runs = {
        {"a.bin,b.bin,DDR_CONFIG_0003,"},
        {"write", "DDR_CONFIG_0003", "--first", "a.bin", "--second", "b.bin"},
    };
    for (const Case& c : cases) {
        if (std::string(c.name) == "unreadable" && ::geteuid() == 0) {
            continue;  // the superuser reads any file
        }
        Remember(c.remembered);
        for (const std::vector<std::string>& args : runs) {
            // a.bin is written anew for each run, but b.bin is left as SetUp made it, so a write
            // by any of these runs would still show at the end.
            dir.Write("a.bin", image1);
            const RunResult r = Brantel(args);
            EXPECT_EQ(r.exitCode, 1) << c.name << " " << args[0];
            // The cause for the tilde case stops in the middle of its sentence; the rest is added
            // here, chosen by the "~" in the cause. The other causes end the line.
            EXPECT_EQ(r.err, "brantel: " + c.remembered +
                                 ": cannot read the DDR configuration file: " + c.cause +
                                 (Contains(c.cause, "~") ? " here: give the full path)\n" : "\n"))
                << c.name;
            EXPECT_EQ(ReadBytes(dir.File("a.bin")), image1) << c.name;
            EXPECT_EQ(ReadBytes(dir.File("b.bin")), image2) << c.name;
        }
    }
}

TEST_F(FaultsCliTest, DdrConfigurationFromStandardInput) {
    dir.Write("a.bin", image1);
    const std::string exe = dir.File("brantel");
    // "-" after --config stands for standard input, which here is fed with the text of the
    // configuration file.
    RunResult r = RunProgram({exe, "a.bin,,DDR_CONFIG_0003,", "--config", "-"},
                             dir.Path().string(), kDdr, kTimeoutSeconds);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir.File("a.bin")).substr(16, 64), Block3());

    // Through a pipe, and more than the limit: refused after 64 MiB, nothing written.
    dir.Write("a.bin", image1);
    // 67108865 is 64 MiB plus one byte. A pipe has no size to ask for beforehand, so the limit can
    // only be noticed while reading. The shell returns the status of the last command in the
    // pipeline, which is brantel.
    r = RunProgram({"/bin/sh", "-c", "head -c 67108865 /dev/zero | \"$0\" list --config -", exe},
                   dir.Path().string(), "", kTimeoutSeconds);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "brantel: standard input: cannot read the DDR configuration file: larger "
                     "than 64 MiB\n");
    // The doubled backslashes reach printf as \n, which turns them into line breaks. Here the
    // options come before the command, which must work as well.
    r = RunProgram({"/bin/sh", "-c", "printf '[DDR_CONFIG_0009]\\nDDR_NAME=Piped\\n' | \"$0\" -q "
                    "--config - list", exe},
                   dir.Path().string(), "", kTimeoutSeconds);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "DDR_CONFIG_0009  Piped\n");
}

TEST_F(FaultsCliTest, SettingsFileThatIsAFolder) {
    // SetUp has already made a file of this name, and create_directory could not put a folder in
    // its place.
    std::filesystem::remove(dir.File("BrantelCfg.ini"));
    std::filesystem::create_directory(dir.File("BrantelCfg.ini"));
    dir.Write("a.bin", image1);
    const RunResult batch = Brantel({"a.bin,b.bin,DDR_CONFIG_0003,"});
    // Exit code 2 sets a run without a usable configuration apart from one that failed on a file,
    // which gives 1.
    EXPECT_EQ(batch.exitCode, 2);
    EXPECT_NE(batch.err.find("no usable DDR"), std::string::npos) << batch.err;
    const RunResult use = Brantel({"use", "ddr.ini"});
    // Something of that name already stands beside the tool, so "use" reports the failure and does
    // not move on to the per-user file, as it does when there is nothing there.
    EXPECT_EQ(use.exitCode, 1);
    EXPECT_NE(use.err.find("cannot write the tool settings file"), std::string::npos) << use.err;
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("BrantelCfg.ini")));
    EXPECT_EQ(ReadBytes(dir.File("a.bin")), image1);
    EXPECT_EQ(ReadBytes(dir.File("b.bin")), image2);
}

TEST_F(FaultsCliTest, SettingsThroughALinkKeepOwnerAndMode) {
    std::filesystem::create_directory(dir.File("shared"));
    dir.Write("shared/cfg.ini", Settings(dir.File("ddr.ini")));
    // Set explicitly, because the umask commonly removes the group's write bit when a file is
    // made.
    ASSERT_EQ(::chmod(dir.File("shared/cfg.ini").c_str(), 0664), 0);
    // Another owner where the run may give one (as root); the caller's own otherwise.
    const bool chowned = ::chown(dir.File("shared/cfg.ini").c_str(), 1234, 5678) == 0;
    std::filesystem::remove(dir.File("BrantelCfg.ini"));
    // The target is relative and so is resolved from the folder that holds the link, not from the
    // working directory.
    std::filesystem::create_symlink("shared/cfg.ini", dir.File("BrantelCfg.ini"));
    // Taken after the mode and owner are set, so it is the state the run has to preserve.
    struct stat before {};
    ASSERT_EQ(::stat(dir.File("shared/cfg.ini").c_str(), &before), 0);

    dir.Write("other.ini", kDdr);
    const RunResult r = Brantel({"use", "other.ini"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Writing a new file and renaming it over the link's own name would replace the link and leave
    // shared/cfg.ini as it was; this and the next check rule that out.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("BrantelCfg.ini")));
    EXPECT_EQ(ReadBytes(dir.File("shared/cfg.ini")), Settings(dir.File("other.ini")));
    struct stat after {};
    ASSERT_EQ(::stat(dir.File("shared/cfg.ini").c_str(), &after), 0);
    // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type,
    // which st_mode holds too.
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    if (chowned) {
        EXPECT_EQ(after.st_uid, 1234u);
        EXPECT_EQ(after.st_gid, 5678u);
    }
    // One entry means that cfg.ini is alone: no temporary or backup file was left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("shared")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(FaultsCliTest, HugeAndBinarySettingsFiles) {
    // Bytes of every value, NULs included, around the section; few line breaks, so the
    // junk makes long lines rather than many entries.
    std::string junk(8 << 20, '\0');
    // A fixed formula and not a random source, so a failure can be repeated. For i = 0 the byte is
    // 0; for i = 1 the shift gives 324027, whose low byte is 187.
    for (std::size_t i = 0; i < junk.size(); ++i) {
        junk[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    const std::string before = junk.substr(0, 4 << 20), after = junk.substr(4 << 20);
    // The line break before the section makes its header start a line, whatever byte the junk ends
    // with. Joining std::string objects keeps the NULs, since their length is stored and not found
    // by a terminator.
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
    // Only the path differs from the file written above; the 4 MiB on either side must come back
    // byte for byte, NULs included.
    EXPECT_EQ(ReadBytes(dir.File("BrantelCfg.ini")),
              before + "\r\n[BrantelCfgFile]\r\nPath=" + dir.File("other.ini") + "\r\n" + after);
}

// Runs ./brantel with `args` in the folder reached from `base` through `components`,
// whose whole path may be longer than any path the system takes; output goes to files in
// `base`.
RunResult RunDeep(const std::string& base, const std::vector<std::string>& components,
                  const std::vector<std::string>& args) {
    // Kept in `base`, since the parent could not open files in the deep folder by their full path.
    const std::string outPath = base + "/.deep-out", errPath = base + "/.deep-err";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        // 126 and, after a failed exec, 127 mark a failed start, apart from the codes 0, 1 and 2
        // that the tests expect of brantel.
        if (out < 0 || err < 0 || in < 0 || ::chdir(base.c_str()) != 0) {
            _exit(126);
        }
        // One step per component: each name is short enough for the system, while a single chdir
        // with the joined path would fail for its length.
        for (const std::string& c : components) {
            if (::chdir(c.c_str()) != 0) {
                _exit(126);
            }
        }
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // The relative name lets exec find the program although its full path is too long. The
        // casts only satisfy the signature of execv; the strings belong to `args` and live until
        // the exec.
        std::vector<char*> argv = {const_cast<char*>("./brantel")};
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::alarm(kTimeoutSeconds);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    RunResult r;
    // A pending alarm survives the exec, so a hanging brantel is killed by SIGALRM; that is no
    // normal exit and gives -1, which no test expects.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadBytes(outPath);
    r.err = ReadBytes(errPath);
    return r;
}

// A copy of brantel whose own path is longer than PATH_MAX: the system does not say where
// it is, so there is no tool settings file to read or write (never /BrantelCfg.ini).
TEST_F(FaultsCliTest, BinaryPathLongerThanPathMax) {
    // Twenty components of 250 bytes and a slash make 20 * 251 = 5020 bytes, more than the 4096 of
    // PATH_MAX on Linux, while each name stays under the usual limit of 255.
    const std::vector<std::string> components(20, std::string(250, 'd'));
    std::string deep = dir.Path().string();
    {
        int folder = ::open(deep.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(folder, 0);
        for (const std::string& c : components) {
            // Works relative to the open parent folder, so the system never sees more than one
            // component at a time. The same goes for the files made below with openat.
            ASSERT_EQ(::mkdirat(folder, c.c_str(), 0755), 0) << std::strerror(errno);
            const int next = ::openat(folder, c.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(folder);
            ASSERT_GE(next, 0);
            folder = next;
            // Not used to open anything after this; it only measures the length that is checked
            // below.
            deep += "/" + c;
        }
        const std::string exe = ReadBytes(BRANTEL_EXE);
        const int fd = ::openat(folder, "brantel", O_WRONLY | O_CREAT | O_TRUNC, 0755);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, exe.data(), exe.size()), static_cast<ssize_t>(exe.size()));
        ::close(fd);
        // A settings file beside it that must not be found by any other way.
        const std::string settings = Settings(dir.File("ddr.ini"));
        const int cfg = ::openat(folder, "BrantelCfg.ini", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(cfg, 0);
        ASSERT_EQ(::write(cfg, settings.data(), settings.size()),
                  static_cast<ssize_t>(settings.size()));
        ::close(cfg);
        // A DDR configuration file to edit there.
        const int ddr = ::openat(folder, "deep.ini", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(ddr, 0);
        // sizeof counts the terminating NUL of the array, which must not end up in the file.
        ASSERT_EQ(::write(ddr, kDdr, sizeof kDdr - 1), static_cast<ssize_t>(sizeof kDdr - 1));
        ::close(ddr);
        ::close(folder);
    }
    // The 8 is the length of "/brantel", so this measures the path of the program itself.
    ASSERT_GT(deep.size() + 8, static_cast<std::size_t>(PATH_MAX));
    // The machine may have such a file already; comparing before and after shows whether brantel
    // made or removed it without requiring that there be none.
    const bool rootHadSettings = std::filesystem::exists("/BrantelCfg.ini");
    dir.Write("a.bin", image1);

    const RunResult batch =
        RunDeep(dir.Path().string(), components, {dir.File("a.bin") + ",,DDR_CONFIG_0003,"});
    EXPECT_EQ(batch.exitCode, 2) << batch.err;
    EXPECT_NE(batch.err.find("the path of this program is longer than the system can give"),
              std::string::npos)
        << batch.err;
    EXPECT_TRUE(ReadBytes(dir.File("a.bin")) == image1);

    // With no folder of its own to write beside, use writes the per-user settings file.
    const RunResult use = RunDeep(dir.Path().string(), components, {"use", dir.File("ddr.ini")});
    EXPECT_EQ(use.exitCode, 0) << use.err;
    EXPECT_EQ(ReadBytes(dir.File("config/brantel/BrantelCfg.ini")), Settings(dir.File("ddr.ini")));
    EXPECT_EQ(std::filesystem::exists("/BrantelCfg.ini"), rootHadSettings);

    // What needs no settings file still works.
    const RunResult list =
        RunDeep(dir.Path().string(), components, {"list", "--config", dir.File("ddr.ini")});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("DDR_CONFIG_0003"), std::string::npos) << list.out;

    // A file in the deep folder is edited, by its relative name.
    const RunResult set = RunDeep(dir.Path().string(), components,
                                  {"set", "DDR_CONFIG_0003", "DDR_MODE=0x77", "--config", "deep.ini"});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    const RunResult shown =
        RunDeep(dir.Path().string(), components, {"show", "DDR_CONFIG_0003", "--config", "deep.ini"});
    // The value set as 0x77 is shown with eight hexadecimal digits, so this proves the edit was
    // stored and read back, and is not just an echo of the argument.
    EXPECT_NE(shown.out.find("DDR_MODE = 0x00000077"), std::string::npos) << shown.out;

    // The folder is too deep for a plain remove_all of the temporary folder.
    std::string rm = "rm -rf '" + dir.File(components[0]) + "'";
    // Naming the first component is enough, since everything deep lies below it.
    EXPECT_EQ(std::system(rm.c_str()), 0);
}

TEST_F(FaultsCliTest, PathsTooLongToRememberAreRefused) {
    // The absolute path of the DDR file is what gets remembered; it is read back with a
    // 260-byte buffer, so 259 bytes are the most that can be remembered.
    const std::string base = dir.File("");
    for (const std::size_t size : {259u, 260u, 4000u}) {
        // The 4 is the length of ".ini". With a base of 20 bytes and size 259, the name is 235
        // times 'n' plus ".ini", 239 bytes, and 20 + 239 = 259.
        const std::string name = std::string(size - base.size() - 4, 'n') + ".ini";
        const std::string path = base + name;
        ASSERT_EQ(path.size(), size);
        if (size < 260)
            dir.Write(name, kDdr);
        // Puts the known old value back, so that a refused path can be seen to leave it alone.
        Remember(dir.File("ddr.ini"));
        const RunResult r = Brantel({"use", path});
        if (size < 260) {
            EXPECT_EQ(r.exitCode, 0) << size << ": " << r.err;
            EXPECT_EQ(ReadBytes(dir.File("BrantelCfg.ini")), Settings(path)) << size;
        } else {
            EXPECT_EQ(r.exitCode, 1) << size;
            // The longer files were never created, yet the complaint is about the length and not
            // about a missing file.
            EXPECT_NE(r.err.find("at most 259 bytes can be remembered"), std::string::npos)
                << size << ": " << r.err;
            EXPECT_EQ(ReadBytes(dir.File("BrantelCfg.ini")), Settings(dir.File("ddr.ini"))) << size;
        }
    }
}

}  // namespace
