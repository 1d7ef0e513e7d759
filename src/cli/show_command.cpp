// show: one set-up's registers and block.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/common.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/print.h"
#include "ddr/config.h"
#include "platform/textconv.h"
#include "text/escape.h"
#include "text/hex.h"
#include "text/utf8.h"

namespace {

void PrintSetUpText(const DdrConfig& config, int index) {
    const DDR_INFO& info = g_DdrInfo[index];
    Out("%s", g_pszDdrSections[static_cast<std::size_t>(index)]);
    if (info.szName[0] != '\0') {
        Out("  %s", EscapeControlBytes(config.DisplayName(index)).c_str());
    }
    Out("\n");
    for (int k = 0; k < DDR_REG_COUNT; ++k) {
        Out("%s = 0x%08X\n", g_pszDdrRegKeys[static_cast<std::size_t>(k)],
            static_cast<unsigned>(info.dwReg[k]));
    }
    Out("block:\n%s", FormatHexLines(BlockOf(index), "  ").c_str());
}

std::string SetUpJson(const DdrConfig& config, int index) {
    const DDR_INFO& info = g_DdrInfo[index];
    std::string json = "{\"section\": \"";
    json += g_pszDdrSections[static_cast<std::size_t>(index)];
    json += "\", \"name\": \"" + JsonEscape(config.DisplayName(index)) + "\", \"registers\": {";
    for (int k = 0; k < DDR_REG_COUNT; ++k) {
        json += k == 0 ? "\"" : ", \"";
        json += g_pszDdrRegKeys[static_cast<std::size_t>(k)];
        json += "\": " + std::to_string(info.dwReg[k]);
    }
    const std::string block = BlockOf(index);
    json += "}, \"block\": \"" +
            HexBytes(reinterpret_cast<const unsigned char*>(block.data()), block.size(), "") +
            "\"}";
    return json;
}

}  // namespace

int RunShow(std::span<char* const> args) {
    static constexpr OptionSpec kSpecs[] = {kConfigOption, kEncodingOption, {"--json", false}};
    ParseResult parsed = ParseOptions("show", args, kSpecs, 1, "SET-UP");
    if (!parsed.options) {
        return parsed.exitCode;
    }
    const ParsedOptions& options = *parsed.options;
    DdrConfig config;
    if (const int rc = LoadConfig("show", options, config, true); rc != EXIT_OK) {
        return rc;
    }
    const std::string& setUp = options.positionals[0];
    const std::vector<int> found = config.FindSetUps(setUp);
    if (found.empty()) {
        Err("brantel: %s: no set-up '%s': it is neither a section name "
            "(DDR_CONFIG_0001 to DDR_CONFIG_0256) nor a DDR_NAME of the file\n",
            Shown(config.Path()).c_str(), Shown(setUp).c_str());
        return EXIT_FAILED;
    }
    for (const int index : found) {
        if (!config.HasSection(index)) {
            Note(Shown(config.Path()) + ": there is no section " +
                 g_pszDdrSections[static_cast<std::size_t>(index)] + "; its block is all zeros");
        }
    }
    if (options.Has("--json")) {
        std::string json = "{\"config\": \"" + JsonEscape(platform::NativeToUtf8(config.Path())) +
                           "\", \"setups\": [";
        for (std::size_t n = 0; n < found.size(); ++n) {
            json += (n == 0 ? "" : ", ") + SetUpJson(config, found[n]);
        }
        Out("%s]}\n", json.c_str());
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

