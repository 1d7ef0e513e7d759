// list and show: the set-ups of a DDR configuration file.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/common.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/print.h"
#include "ddr/config.h"
#include "platform/textconv.h"
#include "text/escape.h"

namespace {

}  // namespace

int RunList(std::span<char* const> args) {
    static constexpr OptionSpec kSpecs[] = {kConfigOption, kEncodingOption, {"--json", false}};
    ParseResult parsed = ParseOptions("list", args, kSpecs, 0, "");
    if (!parsed.options) {
        return parsed.exitCode;
    }
    DdrConfig config;
    if (const int rc = LoadConfig("list", *parsed.options, config, true); rc != EXIT_OK) {
        return rc;
    }
    const bool json = parsed.options->Has("--json");
    Utf8Text text = json ? "{\"config\": \"" + JsonEscape(FromNative(config.Path())) +
                               "\", \"setups\": ["
                         : Utf8Text();
    int listed = 0;
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        if (g_DdrInfo[i].szName[0] == '\0') {
            continue;
        }
        const Utf8Text section = SectionName(i);
        if (json) {
            text += (listed == 0 ? Utf8Text() : Utf8Text(", ")) + "{\"section\": \"" + section +
                    "\", \"name\": \"" + JsonEscape(config.DisplayName(i)) + "\"}";
        } else {
            text += section + "  " + EscapeControlBytes(config.DisplayName(i)) + "\n";
        }
        ++listed;
    }
    OutText(json ? text + "]}\n" : text);
    if (listed == 0) {
        Note(Shown(config.Path()) + ": no set-up has a DDR_NAME");
    }
    return EXIT_OK;
}
