/*
 * Fetches the 64-byte register block at a given offset of an image, telling a failed read from a
 * file that is too short; `block` is left untouched unless all 64 bytes arrived.
 */
#include "ddr/imageblock.h"

#include <cstdint>
#include <cstring>

#include "platform/inputfile.h"
#include "text/escape.h"

bool ReadImageBlock(const std::string& name, long offset, unsigned char (&block)[DDR_BLOCK_SIZE],
                    Utf8Text& problem) {
    std::string bytes, why;
    if (!platform::ReadInputBytes(name, static_cast<std::uint64_t>(offset), DDR_BLOCK_SIZE, bytes,
                                  why)) {
        problem = "cannot read: " + Shown(why);
        return false;
    }
    // For offset 3840 the message names byte 3904, the first one past the block.
    if (bytes.size() != DDR_BLOCK_SIZE) {
        problem = "the file ends before byte " + Utf8Text::Number(offset + DDR_BLOCK_SIZE) +
                  ", the end of its block";
        return false;
    }
    std::memcpy(block, bytes.data(), sizeof block);
    return true;
}

Utf8Text ImageLabel(const std::string& name) {
    return name == "-" ? Utf8Text("standard input") : Shown(name);
}
