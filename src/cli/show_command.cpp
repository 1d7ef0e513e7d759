// show: one set-up's registers and block.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "ddr/config.h"
#include "frontend/common.h"
#include "frontend/output.h"
#include "frontend/print.h"
#include "platform/textconv.h"
#include "text/escape.h"
#include "text/hex.h"
#include "text/utf8.h"

namespace {

void PrintSetUpText(const DdrConfig& config, int index) {
    const DDR_INFO& info = config.Table()[index];
    Out("%s", SectionName(index));
    if (info.szName[0] != '\0') {
        Out("  %s", EscapeControlBytes(config.DisplayName(index)));
    }
    Out("\n");
    for (int k = 0; k < DDR_REG_COUNT; ++k) {
        Out("%s = 0x%08X\n", RegisterKeyName(k),
            static_cast<unsigned>(info.dwReg[k]));
    }
    Out("block:\n%s", FormatHexLines(BlockOf(config.Table(), index), "  "));
}

Utf8Text SetUpJson(const DdrConfig& config, int index) {
    const DDR_INFO& info = config.Table()[index];
    Utf8Text json = "{\"section\": \"" + SectionName(index) + "\", \"name\": \"" +
                    JsonEscape(config.DisplayName(index)) + "\", \"registers\": {";
    for (int k = 0; k < DDR_REG_COUNT; ++k) {
        json += (k == 0 ? Utf8Text("\"") : Utf8Text(", \"")) + RegisterKeyName(k) + "\": " +
                Utf8Text::Number(info.dwReg[k]);
    }
    const std::string block = BlockOf(config.Table(), index);
    json += "}, \"block\": \"" +
            HexBytes(reinterpret_cast<const unsigned char*>(block.data()), block.size(), "") +
            "\"}";
    return json;
}

}  // namespace

int RunShow(const CommandRun& run) {
    const ParsedOptions& options = run.options;
    DdrConfig& config = run.config;
    const std::string& setUp = options.positionals[0];
    const std::vector<int> found = config.FindSetUps(setUp);
    if (found.empty()) {
        return NoSuchSetUp(config, setUp);
    }
    // A section the file does not have is refused as write refuses it, so that show
    // can check a name before a write.
    for (const int index : found) {
        if (!config.HasSection(index)) {
            Err("brantel: %s has no section %s; write refuses it (a batch line of "
                "Brantel.exe would write 64 zero bytes)\n",
                Shown(config.Path()), SectionName(index));
            Err("brantel: see 'brantel list' for the set-ups of the file\n");
            return EXIT_FAILED;
        }
    }
    WarnTwoReadings(config, found);
    if (options.json) {
        Utf8Text json =
            "{\"config\": \"" + JsonFileName(config.Path()) + "\", \"setups\": [";
        for (std::size_t n = 0; n < found.size(); ++n) {
            json += (n == 0 ? Utf8Text() : Utf8Text(", ")) + SetUpJson(config, found[n]);
        }
        Out("%s]}\n", json);
        return EXIT_OK;
    }
    for (std::size_t n = 0; n < found.size(); ++n) {
        if (n > 0) {
            Out("\n");
        }
        PrintSetUpText(config, found[n]);
    }
    return EXIT_OK;
}

namespace {

constexpr OptionSpec kOptions[] = {
    kConfigOption,
    kEncodingOption,
    kJsonOption.Help("print one JSON object: the file and each set-up shown, with its "
                     "registers and block"),
};

}  // namespace

extern const Command kShowCommand = {
    .name = "show",
    .run = RunShow,
    .options = kOptions,
    .operands = "SET-UP [FILE]",
    .operandCount = 1,
    .operandName = "SET-UP",
    .configOperands = 1,
    .needs = Needs::table,
    .help =
        "    The sixteen registers (KEY = 0x%08X) and the 64-byte block. A name that several\n"
        "    set-ups share shows each; a section the file lacks is refused, as write refuses\n"
        "    it. FILE is the DDR configuration file, as --config gives it.\n",
    .summary = "the registers and the block of a set-up",
};
