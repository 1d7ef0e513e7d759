#include "cli/commands.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/batch.h"
#include "app/settings.h"
#include "cli/options.h"
#include "platform/cmdline.h"
#include "version.h"

namespace {

constexpr const char* kCommandWords[] = {"use", "list", "show", "check", "write", "read"};

}  // namespace

const char kBrantelUsage[] =
    "usage: brantel FIRST,SECOND,SECTION,\n"
    "       brantel use FILE\n"
    "       brantel list [--config FILE] [--encoding E]\n"
    "       brantel show SET-UP [--config FILE] [--encoding E] [--json]\n"
    "       brantel check [--config FILE] [--encoding E]\n"
    "       brantel write SET-UP [--first F] [--second F] [--config FILE] [--dry-run | --verify]\n"
    "       brantel read FILE [--second] [--config FILE] [--encoding E]\n"
    "       brantel --help | --version\n"
    "\n"
    "FIRST,SECOND,SECTION,  the batch run: writes the 64-byte register block of SECTION\n"
    "    (DDR_CONFIG_0001 ... DDR_CONFIG_0256) of the remembered DDR configuration file at\n"
    "    byte 16 of FIRST and at byte 3840 of SECOND. Either name may be empty. Every field\n"
    "    ends with a comma. Exit codes: 0 written, 1 a target was not written, 2 not a\n"
    "    batch run.\n"
    "use FILE       remembers FILE's absolute path in BrantelCfg.ini beside brantel; only a\n"
    "               path that contains \"ini\" is loaded later.\n"
    "list           the set-ups that have a name: section and DDR_NAME, in table order.\n"
    "show SET-UP    the sixteen registers (KEY = 0x%08X) and the 64-byte block; --json\n"
    "               prints one JSON object. A name that several set-ups share shows each.\n"
    "check          reports, as FILE:LINE: text, what makes a write wrong or surprising:\n"
    "               unknown, missing, duplicate or malformed keys and values, shared or\n"
    "               missing or overlong names, sections that are never read. Exit 1 when\n"
    "               there is a finding.\n"
    "write SET-UP   the batch write: block at byte 16 of --first, at byte 3840 of --second.\n"
    "               --dry-run prints the old and new bytes and writes nothing; --verify\n"
    "               reads the blocks back and fails when they differ.\n"
    "read FILE      decodes the block at byte 16 of FILE (3840 with --second) and names the\n"
    "               set-ups whose block it is; exit 1 when none is.\n"
    "\n"
    "SET-UP is a section name (DDR_CONFIG_0003) or a display name (DDR_NAME).\n"
    "--config FILE  the DDR configuration file to use instead of the remembered one.\n"
    "--encoding E   how names are read: auto (default: a file that is valid UTF-8 is UTF-8,\n"
    "               any other is GBK), gbk or utf-8. Names are printed in UTF-8.\n"
    "\n"
    "Exit codes of the commands: 0 done, 1 failed (a file that cannot be read or written,\n"
    "an unknown set-up, a finding of check, no match for read), 2 usage error, also when\n"
    "no DDR configuration file is given or remembered.\n";

namespace {

// use FILE: remembers FILE's absolute path in the tool settings file.
int RunUse(std::span<char* const> args) {
    ParseResult parsed = ParseOptions("use", args, {}, 1, "FILE");
    if (!parsed.options) {
        return parsed.exitCode;
    }
    const std::string& given = parsed.options->positionals[0];
    if (given.find_first_of("\r\n") != std::string::npos) {
        std::fprintf(stderr, "brantel: a path with a line break cannot be remembered\n");
        return EXIT_FAILED;
    }
    std::error_code ec;
    const std::string path = std::filesystem::absolute(given, ec).lexically_normal().string();
    if (ec || path.empty()) {
        std::fprintf(stderr, "brantel: %s: cannot make an absolute path\n", given.c_str());
        return EXIT_FAILED;
    }
    // Only the first 259 bytes of a remembered path are read back: a longer one would
    // name another file at the next start, so it is refused instead of cut.
    if (path.size() >= TOOL_SETTINGS_PATH_SIZE) {
        std::fprintf(stderr,
                     "brantel: %s: the path is %zu bytes long; at most %u bytes can be "
                     "remembered\n",
                     path.c_str(), path.size(), TOOL_SETTINGS_PATH_SIZE - 1);
        return EXIT_FAILED;
    }
    InitModuleDir();
    CBrantelState state;
    state.m_strConfigFile = path;
    if (!SaveToolSettings(state)) {
        std::fprintf(stderr, "brantel: %s: cannot write the tool settings file\n",
                     ToolSettingsPath().c_str());
        return EXIT_FAILED;
    }
    if (!IsUsablePath(path)) {
        std::fprintf(stderr,
                     "brantel: warning: %s does not contain \"ini\"; it will not be loaded and "
                     "batch runs will not happen\n",
                     path.c_str());
    }
    if (!std::filesystem::is_regular_file(path, ec)) {
        std::fprintf(stderr, "brantel: warning: %s is not a file\n", path.c_str());
    }
    std::printf("%s remembers %s\n", ToolSettingsPath().c_str(), path.c_str());
    return EXIT_OK;
}

}  // namespace

bool IsExtendedCommand(std::string_view firstArgument) {
    if (!firstArgument.empty() && firstArgument.front() == '-') {
        return true;
    }
    for (const char* word : kCommandWords) {
        if (firstArgument == word) {
            return true;
        }
    }
    return false;
}

int RunExtendedCommand(int argc, char** args) {
    const std::string_view command = args[0];
    if (command == "--help" || command == "-h") {
        std::fputs(kBrantelUsage, stdout);
        return EXIT_OK;
    }
    if (command == "--version") {
        std::printf("brantel %s\n", BRANTEL_VERSION_STRING);
        return EXIT_OK;
    }
    const std::span<char* const> rest(args + 1, static_cast<std::size_t>(argc - 1));
    if (command == "use") {
        return RunUse(rest);
    }
    if (command == "list") {
        return RunList(rest);
    }
    if (command == "show") {
        return RunShow(rest);
    }
    if (command == "check") {
        return RunCheck(rest);
    }
    if (command == "write") {
        return RunWrite(rest);
    }
    if (command == "read") {
        return RunRead(rest);
    }
    std::fprintf(stderr, "brantel: unknown command '%s'\nTry 'brantel --help'.\n", args[0]);
    return EXIT_USAGE;
}

int RunBatchCommandLine() {
    CBrantelState state;
    const std::string text = platform::CommandLineText();
    switch (RunStartup(state, text, nullptr)) {
        case StartupOutcome::noCommandLine:
            break;
        case StartupOutcome::pathNotUsable:
            std::fprintf(stderr,
                         "brantel: no usable DDR configuration file is remembered in %s "
                         "(the path must contain \"ini\"; remember one with 'brantel use FILE')\n",
                         ToolSettingsPath().c_str());
            break;
        case StartupOutcome::noBatchSection:
            if (state.m_strBatchSection.empty()) {
                std::fprintf(stderr, "brantel: no section field in '%s'\n", text.c_str());
            } else {
                std::fprintf(stderr,
                             "brantel: '%s' is not a section name (DDR_CONFIG_0001 to "
                             "DDR_CONFIG_0256)\n",
                             state.m_strBatchSection.c_str());
            }
            break;
    }
    std::fputs("\n", stderr);
    std::fputs(kBrantelUsage, stderr);
    return EXIT_USAGE;
}
