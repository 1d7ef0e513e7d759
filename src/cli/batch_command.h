// The batch line of brantel: "brantel FIRST,SECOND,SECTION, [options]".
#pragma once

#include <span>

#include "cli/options.h"

// The options of the batch line, before or after it. They may also stand before a
// command word, for a command that declares them.
inline constexpr OptionSpec kBatchOptions[] = {
    kConfigOption,
    kEncodingOption,
    kDryRunOption.Help("print the old and new bytes of each target and write nothing")
        .Excludes("v"),
    kVerifyOption,
    kAllowDeviceOption,
};

// The batch run: `args` holds the batch line (joined with single blanks up to the first
// later argument that starts with '-') and then its options (--config, --encoding,
// --dry-run, --verify, --help, -q); `globals` the global options given before it. An
// option inside the line's text after its last comma is refused. Returns the exit code:
// 0 written, 1 a target not written, the DDR configuration file unreadable or without
// the section, 2 not a batch run or a usage error (nothing written).
int RunBatchLine(std::span<char* const> args, std::span<char* const> globals);
