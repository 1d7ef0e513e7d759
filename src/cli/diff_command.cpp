// diff: what the loader reads differently from two DDR configuration files.
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/commands.h"
#include "cli/config_options.h"
#include "cli/options.h"
#include "ddr/config.h"
#include "ddr/setupdiff.h"
#include "frontend/common.h"
#include "frontend/output.h"
#include "frontend/print.h"
#include "platform/textconv.h"
#include "text/escape.h"

namespace {

// Loads the file `path` as `command` loads its --config file, with the other options
// (--encoding) as given, and takes the records the loader read from it.
int LoadSetUps(std::string_view command, const ParsedOptions& options, const std::string& path,
               DdrConfig& config, SetUpTable& table) {
    ParsedOptions withPath = options;
    withPath.config = path;
    if (const int rc = LoadConfig(command, withPath, config, true); rc != EXIT_OK) {
        return rc;
    }
    table = SetUpsOf(config.Table());
    return EXIT_OK;
}

}  // namespace

int RunDiff(const CommandRun& run) {
    const ParsedOptions& options = run.options;
    if (options.positionals.size() < 2) {
        return UsageError("diff",
                          options.positionals.empty() ? Utf8Text("missing OLD and NEW")
                                                      : Utf8Text("missing NEW"));
    }
    if (options.positionals.size() > 2) {
        return UsageError("diff", "compares two files, OLD and NEW, not '" +
                                      Shown(options.positionals[2]) + "' as well");
    }
    DdrConfig oldConfig, newConfig;
    SetUpTable oldTable, newTable;
    // Any trouble is exit 2, since 1 means that the files differ.
    if (LoadSetUps("diff", options, options.positionals[0], oldConfig, oldTable) != EXIT_OK ||
        LoadSetUps("diff", options, options.positionals[1], newConfig, newTable) != EXIT_OK) {
        return EXIT_USAGE;
    }
    const std::vector<SetUpChange> changes = DiffSetUps(oldTable, newTable);
    if (options.json) {
        OutText(FormatSetUpChangesJson(changes, oldConfig.Path(), newConfig.Path(),
                                       JsonNamesOf(oldConfig), JsonNamesOf(newConfig)));
    } else {
        OutText(FormatSetUpChanges(changes, NamesOf(oldConfig), NamesOf(newConfig)));
    }
    return changes.empty() ? EXIT_OK : EXIT_FAILED;
}

namespace {

constexpr OptionSpec kOptions[] = {
    kEncodingOption,
    kJsonOption.Help("print one JSON object: both files and the changes"),
};

}  // namespace

extern const Command kDiffCommand = {
    .name = "diff",
    .run = RunDiff,
    .options = kOptions,
    .operands = "OLD NEW",
    .operandCount = kAnyPositionalCount,
    .outputFailureExit = EXIT_USAGE,
    .help =
        "    What the loader reads differently from the DDR configuration files OLD and NEW:\n"
        "    per set-up, in table order, added, removed, renamed (same section, another\n"
        "    DDR_NAME), and each register whose value changed, old -> new in hex. The order\n"
        "    of sections, the spelling of values (16 or 0x10), comments and copies of a\n"
        "    section that are never read make no difference. Exit 0 when they read the same,\n"
        "    1 when they differ, 2 on trouble (a file that cannot be read, a usage error,\n"
        "    output that cannot be written).\n",
    .summary = "what the loader reads differently from two files",
};
