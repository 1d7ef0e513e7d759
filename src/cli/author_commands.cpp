// diff, set and import: reviewing and editing DDR configuration files, judged by what
// the loader reads from them.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/setupdiff.h"
#include "cli/setups.h"

namespace {

// Loads the file `path` as `command` loads its --config file, with the other options
// (--encoding) as given, and takes the records the loader read from it.
int LoadSetUps(std::string_view command, const ParsedOptions& options, const std::string& path,
               DdrConfig& config, SetUpTable& table) {
    ParsedOptions withPath = options;
    withPath.values.insert_or_assign("--config", path);
    if (const int rc = config.Load(command, withPath, true); rc != EXIT_OK) {
        return rc;
    }
    table = LoadedSetUps();
    return EXIT_OK;
}

// Names as the text output shows them: UTF-8, control bytes escaped.
NameToUtf8 NamesOf(const DdrConfig& config) {
    return [&config](std::string_view raw) { return EscapeControlBytes(config.ToUtf8(raw)); };
}

// Names as JSON strings hold them (JsonEscape escapes the rest).
NameToUtf8 JsonNamesOf(const DdrConfig& config) {
    return [&config](std::string_view raw) { return config.ToUtf8(raw); };
}

}  // namespace

int RunDiff(std::span<char* const> args) {
    static constexpr OptionSpec kSpecs[] = {kEncodingOption, {"--json", false}};
    ParseResult parsed = ParseOptions("diff", args, kSpecs, 2, "OLD and NEW");
    if (!parsed.options) {
        return parsed.exitCode;
    }
    const ParsedOptions& options = *parsed.options;
    DdrConfig oldConfig, newConfig;
    SetUpTable oldTable, newTable;
    // Any trouble is exit 2, since 1 means that the files differ.
    if (LoadSetUps("diff", options, options.positionals[0], oldConfig, oldTable) != EXIT_OK ||
        LoadSetUps("diff", options, options.positionals[1], newConfig, newTable) != EXIT_OK) {
        return EXIT_USAGE;
    }
    const std::vector<SetUpChange> changes = DiffSetUps(oldTable, newTable);
    if (options.Has("--json")) {
        std::fputs(FormatSetUpChangesJson(changes, oldConfig.Path(), newConfig.Path(),
                                          JsonNamesOf(oldConfig), JsonNamesOf(newConfig))
                       .c_str(),
                   stdout);
    } else {
        std::fputs(FormatSetUpChanges(changes, NamesOf(oldConfig), NamesOf(newConfig)).c_str(),
                   stdout);
    }
    return changes.empty() ? EXIT_OK : EXIT_FAILED;
}
