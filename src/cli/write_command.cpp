// write: the batch write with named options.
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "ddr/config.h"
#include "frontend/common.h"
#include "frontend/write.h"

int RunWrite(const CommandRun& run) {
    const ParsedOptions& options = run.options;
    if (const int rc = DryRunOrVerify("write", options); rc != EXIT_OK) {
        return rc;
    }
    DdrConfig config;
    if (const int rc = LoadConfig("write", options, config, true); rc != EXIT_OK) {
        return rc;
    }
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
    return WriteSetUp(config, index, options.Value("--first"), options.Value("--second"),
                      options.Has("--dry-run"), options.Has("--verify"),
                      TargetKindsOf(options.Has("--allow-device")));
}

namespace {

constexpr OptionSpec kOptions[] = {
    {"--first", true, "F"},
    {"--second", true, "F"},
    kConfigOption,
    {"--dry-run", false, {}, {}, InSynopsis::optional, 'v'},
    {"--verify", false, {}, {}, InSynopsis::optional, 'v'},
    {"--allow-device", false},
    kUnlistedEncodingOption,
};

}  // namespace

extern const Command kWriteCommand = {
    .name = "write",
    .run = RunWrite,
    .options = kOptions,
    .operands = "SET-UP",
    .operandCount = 1,
    .operandName = "SET-UP",
    .help =
        "    The batch write with named options: the block at byte 16 of --first and at byte\n"
        "    3840 of --second. A set-up whose section is not in the file is refused.\n"
        "    --dry-run prints the old and new bytes and writes nothing; --verify reads the\n"
        "    blocks back and fails when they differ. A target that is not a regular file (a\n"
        "    device such as a card reader, a FIFO) is refused unless --allow-device is given.\n",
};
