// ReplaceFileContent on real files: new and replaced content, what fails and leaves the old
// file, what is kept of the old file (owner, mode, the link to it), no file left behind.
#include "platform/filereplace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include "testfiles.h"

namespace {

namespace fs = std::filesystem;
using platform::ReplaceFileContent;
using testing_support::ReadBytes;

// Lists the direct entries of one folder, names beginning with a dot included, so a temporary file
// left behind shows up. A set makes the comparison independent of the order the folder is read in.
std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(FileReplaceTest, CreatesAndReplacesWholeContent) {
    testing_support::TempDir dir;
    const std::string path = dir.File("a.ini");
    struct Step {
        const char* name;
        std::string content;
    } steps[] = {
        {"a new file", "[s]\r\nk=v\r\n"},
        {"longer content", std::string(100000, 'x')},
        {"shorter content", "y"},
        {"no content", ""},
    };
    // The steps share one path and run in order: the first creates the file, the others replace
    // what the step before left. "y" after 100000 bytes shows that no tail of the longer content
    // survives.
    for (const Step& s : steps) {
        const platform::FileReplaceResult r = ReplaceFileContent(path, s.content);
        ASSERT_TRUE(r) << s.name << ": " << r.Describe();
        EXPECT_EQ(ReadBytes(path), s.content) << s.name;
        EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"a.ini"}) << s.name;
    }
}

TEST(FileReplaceTest, FailuresLeaveTheOldFile) {
    testing_support::TempDir dir;
    fs::create_directory(dir.File("folder"));
    dir.Write("folder/inside", "kept");
    dir.Write("ro.ini", "old");
    // fs::permissions replaces the mode here, so the file ends at 0440. Renaming over a file needs
    // write permission on the folder and not on the file, and the superuser passes permission
    // checks, so the refusal expected below has to come from the mode itself.
    fs::permissions(dir.File("ro.ini"), fs::perms::owner_read | fs::perms::group_read);
    struct Case {
        const char* name;
        std::string path;
        // An empty part is found at position 0 of any text, so the missing folder only has to give
        // some step and some cause; its wording may differ between systems.
        std::string causePart;  // part of the cause the result names
    } cases[] = {
        {"a folder", dir.File("folder"), "not a regular file"},
        {"a file nobody may write", dir.File("ro.ini"), "read-only"},
        {"a missing folder", dir.File("missing/a.ini"), ""},
    };
    // Taken once the scene is complete; the comparison after the loop then catches both a lost
    // entry and a temporary left by any of the three failures.
    const std::set<std::string> before = NamesIn(dir.Path());
    for (const Case& c : cases) {
        const platform::FileReplaceResult r = ReplaceFileContent(c.path, "new");
        EXPECT_FALSE(r) << c.name;
        EXPECT_FALSE(r.step.empty()) << c.name;
        EXPECT_FALSE(r.cause.empty()) << c.name;
        EXPECT_NE(r.Describe().find(c.causePart), std::string::npos)
            << c.name << ": " << r.Describe();
    }
    EXPECT_EQ(NamesIn(dir.Path()), before);
    EXPECT_EQ(ReadBytes(dir.File("ro.ini")), "old");
    EXPECT_EQ(ReadBytes(dir.File("folder/inside")), "kept");
    // Undone only after the checks, so that the test does not end with a read-only file, which
    // some systems refuse to delete.
    fs::permissions(dir.File("ro.ini"), fs::perms::owner_write, fs::perm_options::add);
}

#ifndef _WIN32
TEST(FileReplaceTest, KeepsOwnerModeAndTheLink) {
    testing_support::TempDir dir;
    fs::create_directory(dir.File("real"));
    const std::string file = dir.Write("real/a.ini", "old");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // Another owner and group where the run may give them (as root); otherwise the
    // caller's own, which must stay as well.
    const bool chowned = ::chown(file.c_str(), 1234, 5678) == 0;
    // A relative target is resolved from the folder that holds the link, here to real/a.ini. The
    // second link points at the first, so link2.ini reaches the file through two steps.
    fs::create_symlink("real/a.ini", dir.File("link.ini"));
    fs::create_symlink(dir.File("link.ini"), dir.File("link2.ini"));
    // Read after chmod and chown, so it holds the owner and group the file really has, whether or
    // not the chown was allowed.
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    for (const char* via : {"real/a.ini", "link.ini", "link2.ini"}) {
        // The content names the path used, so a pass that wrote nothing would still show the text
        // of the pass before and fail.
        const std::string content = std::string("new via ") + via;
        const platform::FileReplaceResult r = ReplaceFileContent(dir.File(via), content);
        ASSERT_TRUE(r) << via << ": " << r.Describe();
        EXPECT_EQ(ReadBytes(file), content) << via;
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        // 07777 keeps the permission bits with setuid, setgid and sticky, and drops the file type
        // that st_mode also carries.
        EXPECT_EQ(after.st_mode & 07777, 0640u) << via;
        EXPECT_EQ(after.st_uid, before.st_uid) << via;
        EXPECT_EQ(after.st_gid, before.st_gid) << via;
        if (chowned) {
            EXPECT_EQ(after.st_uid, 1234u) << via;
        }
        EXPECT_TRUE(fs::is_symlink(dir.File("link.ini"))) << via;
        EXPECT_TRUE(fs::is_symlink(dir.File("link2.ini"))) << via;
        // Looks in the folder of the target, not of the links: a temporary left beside the real
        // file would be a second name here.
        EXPECT_EQ(NamesIn(dir.File("real")), std::set<std::string>{"a.ini"}) << via;
    }
}

#ifndef _WIN32
// A member of the file's group who does not own it, in a folder the group may write:
// the new file keeps the group and the permissions, and its owner is the member (only the
// superuser may give a file away). Needs the superuser to set the scene.
TEST(FileReplaceTest, AGroupMemberReplacesAGroupWritableFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs the superuser to make files of other users";
    }
    testing_support::TempDir dir;
    constexpr uid_t kOwner = 23401, kMember = 23402;
    constexpr gid_t kGroup = 23403;
    // The child runs as another user and needs search permission on the outer folder to reach team
    // at all.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    fs::create_directory(dir.File("team"));
    ASSERT_EQ(::chown(dir.File("team").c_str(), kOwner, kGroup), 0);
    // Group write on the folder is what lets a member create a new file there and rename it over
    // the old one.
    ASSERT_EQ(::chmod(dir.File("team").c_str(), 0775), 0);
    const std::string file = dir.Write("team/ddr.ini", "old");
    ASSERT_EQ(::chown(file.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The replace runs in a child because setuid by the superuser cannot be taken back; the parent
    // stays the superuser for the checks and the other tests.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const gid_t groups[] = {kGroup};
        // setuid comes last, since the two calls before it need the privilege it gives up. The
        // file's group 23403 is only a supplementary group and the main one is 23404, so a new
        // file would normally get 23404 and the old group has to be set on it.
        if (::setgroups(1, groups) != 0 || ::setgid(kGroup + 1) != 0 || ::setuid(kMember) != 0) {
            _exit(3);
        }
        const platform::FileReplaceResult r = ReplaceFileContent(file, "new");
        const std::string why = r.Describe();
        (void)!::write(fds[1], why.data(), why.size());
        // Exit code 1 is a failed replace, 3 above a scene that could not be set. _exit skips the
        // exit handlers and destructors the child has copied from the parent.
        _exit(r ? 0 : 1);
    }
    ::close(fds[1]);
    // Zero-filled and read up to 511 bytes, so the text is terminated even when it fills the
    // buffer or nothing arrives.
    char why[512] = {};
    (void)!::read(fds[0], why, sizeof why - 1);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // WEXITSTATUS has a meaning only for a child that exited by itself; one ended by a signal
    // stops the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << why;
    EXPECT_EQ(ReadBytes(file), "new");
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, kMember);
    EXPECT_EQ(after.st_gid, kGroup);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
}
#endif

TEST(FileReplaceTest, DanglingLinkCreatesItsTarget) {
    testing_support::TempDir dir;
    // The target is relative and does not exist yet, so the replace must resolve it from the
    // link's folder and create made.ini there, instead of putting a file in the link's place.
    fs::create_symlink("made.ini", dir.File("link.ini"));
    ASSERT_TRUE(ReplaceFileContent(dir.File("link.ini"), "made"));
    EXPECT_TRUE(fs::is_symlink(dir.File("link.ini")));
    EXPECT_EQ(ReadBytes(dir.File("made.ini")), "made");
}

TEST(FileReplaceTest, NewFileTakesTheUmask) {
    testing_support::TempDir dir;
    // A new file asks for 0666, and 0666 without the bits of 027 is 0640. The umask belongs to the
    // whole process, so it is put back before an assertion can leave the test.
    const mode_t saved = ::umask(027);
    const platform::FileReplaceResult r = ReplaceFileContent(dir.File("new.ini"), "x");
    ::umask(saved);
    ASSERT_TRUE(r) << r.Describe();
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("new.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A process id that no longer runs: a child that has ended and been waited for.
pid_t EndedProcess() {
    // The child must be waited for: until then it stays a zombie, and its id still counts as an
    // existing process.
    const pid_t pid = ::fork();
    if (pid == 0) {
        _exit(0);
    }
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TEST(FileReplaceTest, RemovesTemporariesOfEndedProcessesOnly) {
    testing_support::TempDir dir;
    dir.Write("a.ini", "old");
    const std::string dead = std::to_string(EndedProcess()), alive = std::to_string(::getpid());
    // Serves as the list of files to make and as the names expected at the end. Each decoy differs
    // in one point from a name that may be removed: a live process, another file, an x before the
    // id, or no leading dot.
    const std::set<std::string> kept = {
        "a.ini",
        ".a.ini.brantel-" + alive + "-abcdef",  // a replace of a running process
        ".b.ini.brantel-" + dead + "-abcdef",   // another file's
        ".a.ini.brantel-x" + dead + "-abcdef",  // not a name of ours
        "a.ini.brantel-" + dead + "-abcdef",
    };
    for (const std::string& name : kept) {
        if (name != "a.ini") {
            dir.Write(name, "keep");
        }
    }
    // Two leftovers with different endings, so that removing just the first match is not enough.
    dir.Write(".a.ini.brantel-" + dead + "-abcdef", "stale");
    dir.Write(".a.ini.brantel-" + dead + "-zz9999", "stale");
    ASSERT_TRUE(ReplaceFileContent(dir.File("a.ini"), "new"));
    EXPECT_EQ(NamesIn(dir.Path()), kept);
    EXPECT_EQ(ReadBytes(dir.File("a.ini")), "new");
}
TEST(FileReplaceTest, KeepsExtendedAttributesAndTheAccessControlList) {
    testing_support::TempDir dir;
    const std::string path = dir.File("a.ini");
    dir.Write("a.ini", "old");
    if (::setxattr(path.c_str(), "user.origin", "bench", 5, 0) != 0) {
        GTEST_SKIP() << "no extended attributes here: " << std::strerror(errno);
    }
    // An access control list in the system's form: the owner rw, user 4242 r, the group r,
    // the mask r, others nothing.
    struct AclEntry {
        // Two 16-bit fields and one 32-bit field make 8 bytes without padding, so the array can be
        // copied as it lies in memory: 4 bytes of version and 5 entries give 44 bytes.
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    const std::uint32_t version = 2;
    // Only the entry for user 4242 names an id; 0xFFFFFFFF marks the entries that have none.
    const AclEntry entries[] = {{0x01, 6, 0xFFFFFFFF}, {0x02, 4, 4242}, {0x04, 4, 0xFFFFFFFF},
                                {0x10, 4, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}};
    std::string acl(reinterpret_cast<const char*>(&version), sizeof version);
    acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
    const bool hasAcl =
        ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    ASSERT_TRUE(ReplaceFileContent(path, "new"));
    EXPECT_EQ(ReadBytes(path), "new");
    char value[256];
    const ssize_t n = ::getxattr(path.c_str(), "user.origin", value, sizeof value);
    // A failed getxattr returns -1; taking that as length 0 gives an empty string that fails the
    // comparison, not a huge length.
    EXPECT_EQ(std::string(value, n > 0 ? static_cast<std::size_t>(n) : 0), "bench");
    if (hasAcl) {
        const ssize_t m = ::getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
        EXPECT_EQ(std::string(value, m > 0 ? static_cast<std::size_t>(m) : 0), acl);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // With a mask in the list, the group bits of the mode show the mask: owner 6, mask 4,
        // others 0 give 0640.
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
}
#endif

}  // namespace
