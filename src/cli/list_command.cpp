// list: the set-ups of a DDR configuration file.
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "ddr/config.h"
#include "frontend/common.h"
#include "frontend/output.h"
#include "frontend/print.h"
#include "platform/textconv.h"
#include "text/escape.h"

int RunList(const CommandRun& run) {
    const ParsedOptions& options = run.options;
    DdrConfig& config = run.config;
    const bool json = options.json;
    Utf8Text text = json ? "{\"config\": \"" + JsonFileName(config.Path()) +
                               "\", \"setups\": ["
                         : Utf8Text();
    int listed = 0;
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        if (config.Table()[i].szName[0] == '\0') {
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
    WarnTwoReadings(config);
    if (config.NamesLookLikeGbk()) {
        Note("warning: " + Shown(config.Path()) +
             ": the file is valid UTF-8, so its names are read as UTF-8, but each name that "
             "is not ASCII reads as Chinese in GBK (as the Windows tool shows it on a Chinese "
             "Windows); give --encoding gbk if the file is GBK");
    }
    if (listed == 0) {
        Note(Shown(config.Path()) + ": no set-up has a DDR_NAME");
    }
    return EXIT_OK;
}

namespace {

constexpr OptionSpec kOptions[] = {
    kConfigOption,
    kEncodingOption,
    kJsonOption.Help("print one JSON object: the file and its set-ups, each with section and name"),
};

}  // namespace

extern const Command kListCommand = {
    .name = "list",
    .run = RunList,
    .options = kOptions,
    .operands = "[FILE]",
    .configOperands = 1,
    .needs = Needs::table,
    .help =
        "    The set-ups that have a name: section and DDR_NAME, in table order. FILE is the\n"
        "    DDR configuration file, as --config gives it.\n",
    .summary = "the set-ups that have a name",
};
