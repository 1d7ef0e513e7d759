#include "cli/commands.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/batch.h"
#include "app/settings.h"
#include "platform/cmdline.h"
#include "version.h"

namespace {

constexpr const char* kCommandWords[] = {"use", "list", "show", "check", "write", "read"};

constexpr char kUsage[] =
    "usage: brantel FIRST,SECOND,SECTION,\n"
    "       brantel use FILE\n"
    "       brantel --help | --version\n"
    "\n"
    "Writes the 64-byte register block of SECTION (DDR_CONFIG_0001 ... DDR_CONFIG_0256)\n"
    "of the remembered DDR configuration file at byte 16 of FIRST and at byte 3840 of\n"
    "SECOND. Either name may be empty. Every field ends with a comma.\n"
    "\n"
    "Exit codes: 0 written, 1 a target was not written, 2 not a batch run.\n";

// use FILE: remembers FILE's absolute path in the tool settings file.
int RunUse(int argc, char** args) {
    if (argc != 2) {
        std::fprintf(stderr, "brantel: use takes one FILE\n\n%s", kUsage);
        return EXIT_USAGE;
    }
    const std::string given = args[1];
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
        std::fputs(kUsage, stdout);
        return EXIT_OK;
    }
    if (command == "--version") {
        std::printf("brantel %s\n", BRANTEL_VERSION_STRING);
        return EXIT_OK;
    }
    if (command == "use") {
        return RunUse(argc, args);
    }
    std::fprintf(stderr, "brantel: unknown command '%s'\n\n%s", args[0], kUsage);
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
    std::fputs(kUsage, stderr);
    return EXIT_USAGE;
}
