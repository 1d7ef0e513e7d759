#include "ddr/imageblock.h"

#include <cstdint>
#include <cstring>

#include "platform/inputfile.h"

bool ReadImageBlock(const std::string& name, long offset, unsigned char (&block)[DDR_BLOCK_SIZE],
                    std::string& problem) {
    std::string bytes, why;
    if (!platform::ReadInputBytes(name, static_cast<std::uint64_t>(offset), DDR_BLOCK_SIZE, bytes,
                                  why)) {
        problem = "cannot read: " + why;
        return false;
    }
    if (bytes.size() != DDR_BLOCK_SIZE) {
        problem = "the file ends before byte " + std::to_string(offset + DDR_BLOCK_SIZE) +
                  ", the end of its block";
        return false;
    }
    std::memcpy(block, bytes.data(), sizeof block);
    return true;
}

std::string ImageLabel(const std::string& name) {
    return name == "-" ? std::string("standard input") : name;
}
