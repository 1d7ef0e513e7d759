/*
 * Puts one record's register block into up to two target files. The block is encoded once from
 * g_DdrInfo, which must be loaded by then, and WriteBlock stores the same bytes in each named file
 * at that file's own offset.
 */
#include "ddr/ddrwrite.h"

#include "ddr/ddrinfo.h"
#include "platform/cursor.h"
#include "platform/message.h"
#include "platform/targetfile.h"

namespace {

// Opens `name` and writes `block` at `offset`; false after the message when the file
// cannot be opened.
bool WriteBlock(platform::WindowHandle owner, const std::string& name, long offset,
                const unsigned char (&block)[DDR_BLOCK_SIZE], platform::TargetKinds kinds) {
    platform::TargetFile file;
    if (!file.Open(name, kinds)) {
        platform::ShowMessage(owner, "Could not open file.\n", platform::MessageIcon::none,
                              "Could not open file. (" + name + ": " + file.OpenErrorText() + ")");
        return false;
    }
    file.WriteBlock(static_cast<std::uint64_t>(offset), block, sizeof block);
    // Closed here rather than left to the destructor, so that a failed flush is raised before
    // success is returned.
    file.FlushAndClose();
    return true;
}

}  // namespace

int WriteDdrConfig(platform::WindowHandle owner, int index, std::string first, std::string second,
                   platform::TargetKinds kinds) {
    const platform::BusyCursor busy;
    int result = 1;
    if (first.empty() && second.empty()) {
        platform::ShowMessage(owner, "File is  not found.\n");
        return 0;
    }
    unsigned char block[DDR_BLOCK_SIZE];
    EncodeRegisterBlock(g_DdrInfo[index], block);
    // A failed open only lowers the result and does not return, so the second file still gets its
    // turn.
    if (!first.empty() && !WriteBlock(owner, first, TARGET1_BLOCK_OFFSET, block, kinds)) {
        result = 0;
    }
    if (!second.empty() && !WriteBlock(owner, second, TARGET2_BLOCK_OFFSET, block, kinds)) {
        result = 0;
    }
    return result;
}
