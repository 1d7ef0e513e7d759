// What the fault tests of the real brantel share: the DDR configuration file their runs
// read, the block of its one set-up, how long a run may take, and a test for a part of
// a message.
#pragma once

#include <string>

namespace testing_support {

// A run that takes longer than this hangs.
constexpr unsigned kTimeoutSeconds = 40;

// One set-up, DDR_CONFIG_0003 "Three".
inline constexpr char kDdr[] =
    "[DDR_CONFIG_0003]\r\nDDR_NAME=Three\r\nDDR_MODE=258\r\nDDR_DDRC_SIZE=0x08000000\r\n";

// The block of DDR_CONFIG_0003 of kDdr.
inline std::string Block3() {
    return std::string("\x02\x01\0\0", 4) + std::string(56, '\0') + std::string("\0\0\0\x08", 4);
}

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace testing_support
