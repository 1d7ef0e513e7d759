// use: remembers a DDR configuration file in the tool settings file.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/settings.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/print.h"
#include "cli/toolsettings.h"
#include "platform/fullpath.h"
#include "platform/inifile.h"

int RunUse(std::span<char* const> args) {
    ParseResult parsed = ParseOptions("use", args, {}, 1, "FILE");
    if (!parsed.options) {
        return parsed.exitCode;
    }
    const std::string& given = parsed.options->positionals[0];
    if (given.find_first_of("\r\n") != std::string::npos) {
        Err("brantel: a path with a line break cannot be remembered\n");
        return EXIT_FAILED;
    }
    const std::string path = platform::AbsolutePath(given);
    if (path.empty()) {
        Err("brantel: %s: cannot make an absolute path\n", Shown(given).c_str());
        return EXIT_FAILED;
    }
    // Only the first 259 bytes of a remembered path are read back: a longer one would
    // name another file at the next start, so it is refused instead of cut.
    if (path.size() >= TOOL_SETTINGS_PATH_SIZE) {
        Err("brantel: %s: the path is %zu bytes long; at most %u bytes can be "
            "remembered\n",
            Shown(path).c_str(), path.size(), TOOL_SETTINGS_PATH_SIZE - 1);
        return EXIT_FAILED;
    }
    // A file that cannot be read now would fail every later run: refuse it here.
    std::string why;
    if (!platform::IniFile::FromFile(path, why).Exists()) {
        Err("brantel: %s: cannot read the DDR configuration file: %s\n", Shown(path).c_str(),
            why.c_str());
        return EXIT_FAILED;
    }
    const std::string settings = ToolSettingsFileToWrite();
    if (settings.empty()) {
        return EXIT_FAILED;
    }
    CBrantelState state;
    state.m_strConfigFile = path;
    if (const platform::FileReplaceResult saved = SaveToolSettings(state, settings); !saved) {
        Err("brantel: %s: cannot write the tool settings file: %s\n", Shown(settings).c_str(),
            Shown(saved.Describe()).c_str());
        return EXIT_FAILED;
    }
    if (!IsUsablePath(path)) {
        Note("warning: " + Shown(path) +
             " does not contain \"ini\"; it will not be loaded and batch runs will not happen");
    }
    if (!IsQuiet()) {
        Out("%s remembers %s\n", Shown(settings).c_str(), Shown(path).c_str());
    }
    return EXIT_OK;
}
