// use: remembers a DDR configuration file in the tool settings file.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/settings.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "frontend/output.h"
#include "frontend/print.h"
#include "frontend/toolsettings.h"
#include "ini/inifile.h"
#include "platform/fullpath.h"

int RunUse(const CommandRun& run) {
    const ParsedOptions& options = run.options;
    const PathToRemember check =
        CheckPathToRemember(options.positionals[0], options.force);
    if (!check.error.empty()) {
        Err("%s\n", check.error);
        return EXIT_FAILED;
    }
    const std::string& path = check.path;
    Utf8Text problem;
    const std::string settings = ToolSettingsFileToWrite(problem);
    if (settings.empty()) {
        Err("brantel: %s\n", problem);
        return EXIT_FAILED;
    }
    CBrantelState state;
    state.m_strConfigFile = path;
    if (const platform::FileReplaceResult saved = SaveToolSettings(state, settings); !saved) {
        if (saved.replaced) {
            // The new settings are in place; only their lasting through a crash is in doubt.
            Err("brantel: %s remembers %s, but could not %s\n", Shown(settings),
                Shown(path), Shown(saved.Describe()));
            return EXIT_FAILED;
        }
        Err("brantel: %s: cannot write the tool settings file: %s\n", Shown(settings),
            Shown(saved.Describe()));
        return EXIT_FAILED;
    }
    for (const Utf8Text& warning : check.warnings) {
        Note(warning);
    }
    if (!IsQuiet()) {
        Out("%s remembers %s\n", Shown(settings), Shown(path));
    }
    return EXIT_OK;
}

namespace {

constexpr OptionSpec kOptions[] = {
    FlagOption("--force", &ParsedOptions::force,
               "remember a path without lower-case \"ini\" all the same (later runs do not "
               "load it)"),
};

}  // namespace

extern const Command kUseCommand = {
    .name = "use",
    .run = RunUse,
    .options = kOptions,
    .operands = "FILE",
    .operandCount = 1,
    .operandName = "FILE",
    .help =
        "    Remembers FILE's absolute path in the tool settings file as the DDR configuration\n"
        "    file of later runs. FILE must be a readable file; a file that is not text or has\n"
        "    no DDR_CONFIG_ section is remembered with a warning. A path without lower-case\n"
        "    \"ini\" (later runs load no other; DDR.INI is not one) is refused unless --force,\n"
        "    and so is a path that would not read back the same (a line break, blanks at its\n"
        "    end, more than 259 bytes). Prints the settings file it wrote.\n",
    .summary = "remember the DDR configuration file of later runs",
    .notes = kToolSettingsNote,
};
