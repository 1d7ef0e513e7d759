// TargetFile::Open on real files: why a file is refused, as OpenError and OpenErrorText
// give it for the front ends to name, and that a refusal leaves the file as it was.
#include "platform/targetfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

#include "testfiles.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;

#ifdef _WIN32
constexpr long kNotFound = ERROR_FILE_NOT_FOUND;
constexpr long kHeld = ERROR_SHARING_VIOLATION;
#else
constexpr long kNotFound = ENOENT;
// A lease, or where the file system has none, the locks, refuse the second opener.
constexpr long kHeld = EWOULDBLOCK;
#endif

TEST(TargetFileTest, RefusalsSayWhy) {
    testing_support::TempDir dir;
    dir.Write("ro.bin", "read-only");
    fs::permissions(dir.File("ro.bin"), fs::perms::owner_read | fs::perms::group_read);
    dir.Write("held.bin", "held");
    platform::TargetFile holder;
    ASSERT_TRUE(holder.Open(dir.File("held.bin")));
    EXPECT_EQ(holder.OpenError(), 0);
    EXPECT_EQ(holder.OpenErrorText(), "");

    struct Case {
        const char* name;
        std::string path;
        long error;        // 0: any error of the system
        std::string text;  // part of the text; empty: any text
    } cases[] = {
        {"missing", dir.File("missing.bin"), kNotFound, ""},
        {"a folder", dir.Path().string(), 0, ""},
#ifndef _WIN32
        // (Wine run as root opens a file with the read-only attribute for writing.)
        {"read-only", dir.File("ro.bin"), EACCES, "the file is read-only"},
#endif
        {"held by another opener", dir.File("held.bin"), kHeld, "another process"},
    };
    for (const Case& c : cases) {
        platform::TargetFile file;
        EXPECT_FALSE(file.Open(c.path)) << c.name;
        if (c.error != 0) {
            EXPECT_EQ(file.OpenError(), c.error) << c.name;
        } else {
            EXPECT_NE(file.OpenError(), 0) << c.name;
        }
        EXPECT_FALSE(file.OpenErrorText().empty()) << c.name;
        EXPECT_NE(file.OpenErrorText().find(c.text), std::string::npos)
            << c.name << ": " << file.OpenErrorText();
    }
    holder.Close();
    EXPECT_EQ(ReadBytes(dir.File("held.bin")), "held");
    EXPECT_EQ(ReadBytes(dir.File("ro.bin")), "read-only");

    // Once the other opener is gone the file opens, and a later Open clears the reason.
    platform::TargetFile file;
    EXPECT_FALSE(file.Open(dir.File("missing.bin")));
    ASSERT_TRUE(file.Open(dir.File("held.bin")));
    EXPECT_EQ(file.OpenError(), 0);
    EXPECT_EQ(file.OpenErrorText(), "");
    file.Close();
    fs::permissions(dir.File("ro.bin"), fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
