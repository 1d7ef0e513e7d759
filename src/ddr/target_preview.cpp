#include "ddr/target_preview.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "ddr/ddrinfo.h"
#include "ddr/ddrwrite.h"
#include "platform/fileerror.h"
#include "platform/targetfile.h"
#include "text/escape.h"
#include "text/hex.h"

bool ReadBackTargetBlock(const std::string& name, long offset, std::string& bytes,
                         std::string& problem) {
    platform::TargetFile file;
    if (!file.Open(name)) {
        problem =
            "cannot open the file again to read the block back (" + file.OpenErrorText() + ")";
        return false;
    }
    if (const std::optional<platform::CFileException> e =
            file.ReadAt(static_cast<std::uint64_t>(offset), DDR_BLOCK_SIZE, bytes)) {
        problem = "cannot read the block back (" +
                  (e->m_lOsError != 0 ? platform::SystemErrorText(e->m_lOsError)
                                      : std::string("no cause given")) +
                  ")";
        return false;
    }
    return true;
}

TargetPreview PreviewTargetWrite(const std::string& name, long offset, const std::string& block,
                                 platform::TargetKinds kinds) {
    TargetPreview preview;
    platform::TargetFile file;
    if (!file.Open(name, kinds)) {
        preview.error = CouldNotOpenLine(name, file.OpenErrorText()) + "; the write would fail";
        return preview;
    }
    std::string old;
    if (const std::optional<platform::CFileException> e =
            file.ReadAt(static_cast<std::uint64_t>(offset), DDR_BLOCK_SIZE, old)) {
        preview.error = platform::DescribeFileErrorLine(*e);
        return preview;
    }
    file.Close();
    char line[256];
    std::snprintf(line, sizeof line, ": byte %ld (0x%lX), %d bytes\n", offset,
                  static_cast<unsigned long>(offset), DDR_BLOCK_SIZE);
    preview.text = Shown(name) + line;
    preview.text += "  old:\n" + FormatHexLines(old, "    ", DDR_BLOCK_SIZE);
    preview.text += "  new:\n" + FormatHexLines(block, "    ", DDR_BLOCK_SIZE);
    std::error_code ec;
    const auto size = std::filesystem::file_size(name, ec);
    const auto end = static_cast<std::uintmax_t>(offset + DDR_BLOCK_SIZE);
    if (!ec && size < end) {
        std::snprintf(line, sizeof line, "  the file would grow from %ju to %ju bytes\n", size,
                      end);
        preview.text += line;
    } else if (old == block) {
        preview.text += "  unchanged\n";
    }
    preview.ok = true;
    return preview;
}
