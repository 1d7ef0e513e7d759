#include "cli/commands.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "build_commit.h"
#include "cli/batch_command.h"
#include "cli/command.h"
#include "cli/options.h"
#include "ddr/config.h"
#include "frontend/common.h"
#include "frontend/output.h"
#include "frontend/print.h"
#include "pick/pick.h"
#include "text/editdistance.h"
#include "text/escape.h"
#include "version.h"

namespace {

// The command table: one row per command, each defined in the command's own file.
constexpr const Command* kCommands[] = {
    &kUseCommand,   &kListCommand, &kShowCommand, &kCheckCommand,  &kWriteCommand,
    &kReadCommand,  &kDiffCommand, &kSetCommand,  &kImportCommand, &kPickCommand,
};

// "NAME OPERANDS [options]": what follows "brantel " in a usage line.
Utf8Text SynopsisOf(const Command& command) {
    std::string text(command.name);
    if (!command.operands.empty()) {
        text += " " + std::string(command.operands);
    }
    return SanitizeUtf8(text + OptionSynopsis(command.options));
}

// The help paragraph of the command's --config, if it takes one.
Utf8Text ConfigHelpOf(const Command& command) {
    for (const OptionSpec& spec : command.options) {
        if (spec.name == "--config") {
            return SanitizeUtf8(spec.help);
        }
    }
    return Utf8Text();
}

// Parses the arguments of `command` as its row says, loads what it needs, and runs it.
int RunCommand(const Command& command, std::span<char* const> args) {
    SetOutputFailureExitCode(command.outputFailureExit);
    ParseResult parsed =
        ParseOptions(command.name, args, command.options, command.operandCount, command.operandName);
    if (!parsed.options) {
        return parsed.exitCode;
    }
    // Before anything is read or written.
    if (const int rc = CheckArgumentsInCodePage(command.name); rc != EXIT_OK) {
        return rc;
    }
    DdrConfig config;
    if (command.needs != Needs::nothing) {
        const bool table = command.needs != Needs::file;
        if (const int rc = LoadConfig(command.name, *parsed.options, config, table,
                                      command.needs == Needs::tableIfAny);
            rc != EXIT_OK) {
            return rc == EXIT_FAILED ? command.loadFailureExit : rc;
        }
    }
    return command.run(CommandRun{*parsed.options, config});
}

constexpr char kBatchSynopsis[] =
    "FIRST,SECOND,SECTION, [--config FILE] [--encoding E] [--dry-run | --verify] "
    "[--allow-device] [-q]";

constexpr char kBatchHelp[] =
    "    The batch run: writes the 64-byte register block of SECTION (DDR_CONFIG_0001 ...\n"
    "    DDR_CONFIG_0256) of the DDR configuration file at byte 16 of FIRST and at byte\n"
    "    3840 of SECOND. Either name may be empty. Every field ends with a comma; text\n"
    "    after the last comma is ignored, but an option there (\"...,SECTION, --dry-run\"\n"
    "    in one argument) is a usage error and nothing is written. Options, before or\n"
    "    after the line: --config FILE uses FILE in place of the remembered file,\n"
    "    --encoding E chooses the reading of the file as for the commands, --dry-run,\n"
    "    --verify and --allow-device as for write, -q; --help after the line. Any other\n"
    "    is a usage error and nothing is written. A section that the file does not have,\n"
    "    or one that the file gives another block in code page 936 than byte by byte\n"
    "    (unless --encoding chooses), is refused and nothing is written. Exit codes: 0 written, 1 a target was not written, the\n"
    "    DDR configuration file cannot be read or has no such section, 2 not a batch run.\n";

constexpr char kSetUpHelp[] =
    "SET-UP is a section name (DDR_CONFIG_0003) or a display name (DDR_NAME).\n";

constexpr char kCommonHelp[] =
    "--encoding E   the reading of the file, its structure and names: gbk (code page 936,\n"
    "               as a Chinese Windows reads it), utf-8 (byte by byte, as a Western\n"
    "               Windows reads it) or auto (default: valid UTF-8 byte by byte, any other\n"
    "               as GBK). A set-up the two give another block is written only with\n"
    "               gbk or utf-8. Names are printed in UTF-8.\n"
    "-q, --quiet    print only errors on standard error, no warnings or notes.\n"
    "Global options (--config, --encoding, -q) may also come before the command, and\n"
    "--dry-run and --verify for a command that has them.\n";

#ifdef _WIN32
constexpr char kSettingsHelp[] =
    "The remembered DDR configuration file is kept in the tool settings file BrantelCfg.ini\n"
    "beside Brantel.com, the one Brantel.exe reads and writes too.\n";
#else
constexpr char kSettingsHelp[] =
    "The remembered DDR configuration file is kept in the tool settings file BrantelCfg.ini:\n"
    "the one beside the brantel executable when there is one, else\n"
    "$XDG_CONFIG_HOME/brantel/BrantelCfg.ini (default ~/.config/brantel/BrantelCfg.ini).\n"
    "'use' writes the one that was found; with none, the per-user one (its folder is\n"
    "made), for root too: 'use' never makes one beside the executable.\n";
#endif

constexpr char kExitHelp[] =
    "Exit codes of the commands: 0 done, 1 failed (a file that cannot be read or written,\n"
    "an unknown set-up, a finding of check, no match for read), 2 usage error, also when\n"
    "no DDR configuration file is given or remembered.\n";

// Whether this build can run `command`: the full help lists only those.
bool InThisBuild(const Command& command) {
    return &command != &kPickCommand || kPickUnavailable == nullptr;
}

const Command* FindCommand(std::string_view word) {
    for (const Command* command : kCommands) {
        if (command->name == word) {
            return command;
        }
    }
    return nullptr;
}

// The global options: those that may stand before the command word.
bool IsGlobalOptionWithValue(std::string_view name) {
    return name == "--config" || name == "--encoding";
}

}  // namespace

void PrintHelp(std::string_view command) {
    if (const Command* found = FindCommand(command); found != nullptr && !InThisBuild(*found)) {
        Out("brantel: %s\n", Utf8Text::Ascii(kPickUnavailable));
        return;
    }
    if (const Command* found = FindCommand(command)) {
        Out("usage: brantel %s\n\n%s\n%s%s%s", SynopsisOf(*found), SanitizeUtf8(found->help),
            kSetUpHelp, ConfigHelpOf(*found), kCommonHelp);
        if (found->name == "use") {
            Out("\n%s", kSettingsHelp);
        }
        return;
    }
    Out("usage: brantel %s\n", kBatchSynopsis);
    for (const Command* c : kCommands) {
        if (InThisBuild(*c)) {
            Out("       brantel %s\n", SynopsisOf(*c));
        }
    }
    Out("       brantel --help | --version | COMMAND --help\n\n");
    Out("FIRST,SECOND,SECTION,\n%s", kBatchHelp);
    for (const Command* c : kCommands) {
        if (InThisBuild(*c)) {
            Out("%s\n%s", SynopsisOf(*c), SanitizeUtf8(c->help));
        }
    }
    Out("\n%s%s%s\n%s\n%s", kSetUpHelp, SanitizeUtf8(kConfigOption.help), kCommonHelp,
        kSettingsHelp, kExitHelp);
    PrintConsoleHelp();
}

std::string_view ClosestCommand(std::string_view word) {
    const std::size_t allowed = word.size() >= 4 ? 2 : 1;
    std::string_view best;
    std::size_t bestDistance = allowed + 1;
    for (const Command* c : kCommands) {
        if (!InThisBuild(*c)) {
            continue;
        }
        const std::size_t distance = EditDistance(word, c->name, allowed);
        if (distance < bestDistance) {
            best = c->name;
            bestDistance = distance;
        }
    }
    return best;
}

int RunBrantel(int argc, char** argv) {
    const std::span<char* const> args(argv + 1, argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
    std::size_t i = 0;
    std::vector<char*> globals;
    for (; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg.size() < 2 || arg.front() != '-') {
            break;
        }
        if (arg == "--help" || arg == "-h") {
            PrintHelp("");
            return FinishOutput(EXIT_OK);
        }
        if (arg == "--version") {
            Out("brantel %s%s\n", BRANTEL_VERSION_STRING, BRANTEL_BUILD_COMMIT);
            return FinishOutput(EXIT_OK);
        }
        // The batch run's own flags may stand before its line as well; a command that
        // has no such option refuses them as any option it does not know.
        if (arg == "-q" || arg == "--quiet" || arg == "--dry-run" || arg == "--verify" ||
            arg == "--allow-device") {
            globals.push_back(args[i]);
            continue;
        }
        const std::string_view name = arg.substr(0, arg.find('='));
        if (!IsGlobalOptionWithValue(name)) {
            return UsageError("", "unknown command or option '" + Shown(arg) + "'");
        }
        globals.push_back(args[i]);
        if (name.size() == arg.size()) {
            if (i + 1 == args.size()) {
                return UsageError("", Shown(name) + " needs a value");
            }
            globals.push_back(args[++i]);
        }
    }
    const std::span<char* const> rest = args.subspan(i);
    if (rest.empty() && !globals.empty()) {
        return UsageError("", "a command or a batch line must follow the options");
    }
    if (!rest.empty()) {
        if (const Command* command = FindCommand(rest[0])) {
            std::vector<char*> commandArgs = globals;
            commandArgs.insert(commandArgs.end(), rest.begin() + 1, rest.end());
            return FinishOutput(RunCommand(*command, commandArgs));
        }
        // A first word without a comma that is close to a command word is a mistyped
        // command, whatever follows it. (A batch line whose first target name has a blank
        // and starts with such a word is given as one argument, which has a comma.)
        const std::string_view word = rest[0];
        if (word.find(',') == std::string_view::npos) {
            if (const std::string_view guess = ClosestCommand(word); !guess.empty()) {
                return UsageError("", "unknown command '" + Shown(word) + "'; did you mean '" +
                                          Utf8Text::Ascii(guess) + "'?");
            }
        }
    }
    return FinishOutput(RunBatchLine(rest, globals));
}
