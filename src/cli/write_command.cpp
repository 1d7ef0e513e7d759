// write: the batch write with named options.
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "ddr/config.h"
#include "frontend/common.h"
#include "frontend/write.h"

int RunWrite(const CommandRun& run) {
    const ParsedOptions& options = run.options;
    const DdrConfig& config = run.config;
    int index = -1;
    if (const int rc = FindOneSetUp(config, options.positionals[0], index); rc != EXIT_OK) {
        return rc;
    }
    if (const int rc = RequireOneReading(config, index); rc != EXIT_OK) {
        return rc;
    }
    if (const int rc = RequireSection(config, index); rc != EXIT_OK) {
        return rc;
    }
    return WriteSetUp(config, index, options.first.value_or(""), options.second.value_or(""),
                      options.dryRun, options.verify, TargetKindsOf(options.allowDevice));
}

namespace {

constexpr OptionSpec kOptions[] = {
    kFirstOption,
    kSecondOption,
    kConfigOption,
    kDryRunOption.Help("print the old and new bytes of each target and write nothing")
        .Excludes("v"),
    kVerifyOption,
    kAllowDeviceOption,
    kEncodingOption.Hidden(),
};

}  // namespace

extern const Command kWriteCommand = {
    .name = "write",
    .run = RunWrite,
    .options = kOptions,
    .operands = "SET-UP",
    .operandCount = 1,
    .operandName = "SET-UP",
    .needs = Needs::table,
    .help =
        "    The batch write with named options: the block at byte 16 of --first and at byte\n"
        "    3840 of --second. A set-up whose section is not in the file is refused.\n"
        "    --dry-run prints the old and new bytes and writes nothing; --verify reads the\n"
        "    blocks back and fails when they differ. A target that is not a regular file (a\n"
        "    device such as a card reader, a FIFO) is refused unless --allow-device is given.\n",
    .summary = "write a set-up into target files",
};
