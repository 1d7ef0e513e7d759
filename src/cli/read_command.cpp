// read: decodes a target's block and names the set-ups whose block it is.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "ddr/config.h"
#include "ddr/ddrwrite.h"
#include "ddr/imageblock.h"
#include "frontend/common.h"
#include "frontend/output.h"
#include "frontend/print.h"
#include "platform/textconv.h"
#include "text/escape.h"
#include "text/hex.h"
#include "text/utf8.h"

namespace {

// A set-up whose block differs from the one read in more registers than this is not
// named as the closest: the block is most likely of another board altogether.
constexpr std::size_t kCloseRegisters = 4;

// The record of the file whose block differs from `values` in the fewest registers (the
// first in table order among equals), and which registers those are; -1 when the file
// has no DDR section.
int ClosestSetUp(const DdrConfig& config, const std::uint32_t (&values)[DDR_REG_COUNT],
                 std::vector<int>& differing) {
    int best = -1;
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        if (!config.HasSection(i)) {
            continue;
        }
        std::vector<int> keys;
        for (int k = 0; k < DDR_REG_COUNT; ++k) {
            if (config.Table()[i].dwReg[k] != values[k]) {
                keys.push_back(k);
            }
        }
        if (best < 0 || keys.size() < differing.size()) {
            best = i;
            differing = std::move(keys);
        }
    }
    return best;
}

// Before the DDR configuration file is read: one standard input cannot be both.
int CheckRead(const ParsedOptions& options) {
    if (options.positionals[0] == "-" && options.config == "-") {
        return UsageError("read", "FILE and --config cannot both be standard input");
    }
    return EXIT_OK;
}

}  // namespace

int RunRead(const CommandRun& run) {
    const ParsedOptions& options = run.options;
    const std::string& name = options.positionals[0];
    // Without a DDR configuration file the block is still decoded; it just cannot be named.
    const DdrConfig& config = run.config;
    const long offset = options.secondBlock ? TARGET2_BLOCK_OFFSET : TARGET1_BLOCK_OFFSET;
    const Utf8Text shownName = ImageLabel(name);
    unsigned char block[DDR_BLOCK_SIZE];
    if (Utf8Text problem; !ReadImageBlock(name, offset, block, problem)) {
        Err("brantel: %s: %s\n", shownName, problem);
        return EXIT_FAILED;
    }
    const std::string bytes(reinterpret_cast<const char*>(block), sizeof block);
    std::uint32_t values[DDR_REG_COUNT];
    DecodeRegisterBlock(block, values);

    std::vector<int> matches;
    std::vector<int> differing;
    int closest = -1;
    if (config.Loaded()) {
        for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
            if (config.HasSection(i) && BlockOf(config.Table(), i) == bytes) {
                matches.push_back(i);
            }
        }
        if (matches.empty()) {
            closest = ClosestSetUp(config, values, differing);
            if (differing.size() > kCloseRegisters) {
                closest = -1;
            }
        }
    }

    if (options.json) {
        Utf8Text json = "{\"file\": \"" + JsonFileName(name) +
                        "\", \"offset\": " + Utf8Text::Number(offset) + ", \"registers\": {";
        for (int k = 0; k < DDR_REG_COUNT; ++k) {
            json += (k == 0 ? Utf8Text("\"") : Utf8Text(", \"")) + RegisterKeyName(k) + "\": " +
                    Utf8Text::Number(values[k]);
        }
        json += "}, \"block\": \"" + HexBytes(block, sizeof block, "") + "\", \"config\": ";
        json += config.Loaded() ? "\"" + JsonFileName(config.Path()) + "\""
                                : Utf8Text("null");
        json += ", \"matches\": [";
        for (std::size_t n = 0; n < matches.size(); ++n) {
            json += (n == 0 ? Utf8Text() : Utf8Text(", ")) + "{\"section\": \"" +
                    SectionName(matches[n]) + "\", \"name\": \"" +
                    JsonEscape(config.DisplayName(matches[n])) + "\"}";
        }
        json += "], \"closest\": ";
        if (closest >= 0) {
            json += "{\"section\": \"" +
                    SectionName(closest) +
                    "\", \"name\": \"" + JsonEscape(config.DisplayName(closest)) +
                    "\", \"differing\": [";
            for (std::size_t n = 0; n < differing.size(); ++n) {
                json += (n == 0 ? Utf8Text("\"") : Utf8Text(", \"")) +
                        RegisterKeyName(differing[n]) + "\"";
            }
            json += "]}";
        } else {
            json += "null";
        }
        Out("%s}\n", json);
    } else {
        Out("%s: block at byte %ld\n", shownName, offset);
        for (int k = 0; k < DDR_REG_COUNT; ++k) {
            Out("%s = 0x%08X\n", RegisterKeyName(k),
                static_cast<unsigned>(values[k]));
        }
        for (const int i : matches) {
            Out("matches %s\n", DescribeSetUp(config, i));
        }
        if (config.Loaded() && matches.empty()) {
            Out("matches none\n");
        }
    }

    if (!config.Loaded()) {
        Note(
            "no DDR configuration file given or remembered, so the set-up is not named "
            "(give --config FILE)");
        return EXIT_OK;
    }
    WarnTwoReadings(config, matches);
    if (!matches.empty()) {
        return EXIT_OK;
    }
    // Each register on a line of its own, so that the lines fit a terminal.
    Err("brantel: %s has no set-up with this block\n", Shown(config.Path()));
    if (closest < 0) {
        Err("brantel: none is close to it: each differs in more than %zu of the 16 "
            "registers\n",
            kCloseRegisters);
        return EXIT_FAILED;
    }
    Err("brantel: the closest is %s, which differs in %zu register%s:\n",
        DescribeSetUp(config, closest), differing.size(), differing.size() == 1 ? Utf8Text() : Utf8Text("s"));
    for (const int k : differing) {
        Err("  %s %s (set-up %s)\n", RegisterKeyName(k), Hex32(values[k]),
            Hex32(config.Table()[closest].dwReg[k]));
    }
    return EXIT_FAILED;
}

namespace {

constexpr OptionSpec kOptions[] = {
    FlagOption("--second", &ParsedOptions::secondBlock,
               "decode the block at byte 3840 (of a second target) instead of byte 16"),
    kConfigOption,
    kEncodingOption,
    kJsonOption.Help("print one JSON object: the registers, the block, the matching set-ups "
                     "and the closest one"),
};

}  // namespace

extern const Command kReadCommand = {
    .name = "read",
    .run = RunRead,
    .options = kOptions,
    .operands = "FILE",
    .operandCount = 1,
    .operandName = "FILE",
    .needs = Needs::tableIfAny,
    .check = CheckRead,
    .help =
        "    Decodes the block at byte 16 of FILE (3840 with --second; FILE - is standard\n"
        "    input; a FIFO or device is read as a stream) and names the set-ups whose block it\n"
        "    is; exit 1 when none is, naming the closest one and the registers that differ\n"
        "    (one that differs in at most 4 registers; else it matches none).\n"
        "    Without any DDR configuration file given or remembered it only decodes.\n",
    .summary = "name the set-up whose block a file holds",
};
