// Reading a block of bytes from a file a user names: at an offset, short files, and files
// that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/inputfile.h"
#include "testfiles.h"

namespace {

TEST(InputFileTest, ReadsUpToSizeBytesAtTheOffset) {
    testing_support::TempDir dir;
    const std::string bytes = testing_support::PatternBytes(5000, 4);
    dir.Write("image.bin", bytes);
    std::filesystem::create_directory(dir.File("folder"));
    // Every read asks for 64 bytes of a 5000-byte file. At offset 4970 only 30 are left, and that
    // short read is still a success; offset 9000 lies past the end and gives a success with no
    // bytes.
    struct Case {
        const char* name;
        std::uint64_t offset;
        bool ok;
        std::string want;
    } cases[] = {
        {"image.bin", 16, true, bytes.substr(16, 64)},
        {"image.bin", 3840, true, bytes.substr(3840, 64)},
        {"image.bin", 4970, true, bytes.substr(4970)},
        {"image.bin", 9000, true, ""},
        {"missing.bin", 16, false, ""},
        {"folder", 16, false, ""},
    };
    for (const Case& c : cases) {
        // Both outputs start filled, so the checks prove that a success clears the old reason and
        // that a read past the end empties the buffer.
        std::string got = "left over", why = "left over";
        EXPECT_EQ(platform::ReadInputBytes(dir.File(c.name), c.offset, 64, got, why), c.ok)
            << c.name << " at " << c.offset;
        if (c.ok) {
            EXPECT_TRUE(got == c.want) << c.name << " at " << c.offset << ": " << got.size();
            EXPECT_EQ(why, "");
        } else {
            // After a failure only the reason is checked, not what got holds.
            EXPECT_NE(why, "") << c.name;
        }
    }
}

}  // namespace
