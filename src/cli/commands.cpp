#include "cli/commands.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "build_commit.h"
#include "cli/batch_command.h"
#include "cli/command.h"
#include "cli/completion.h"
#include "cli/config_options.h"
#include "cli/options.h"
#include "ddr/config.h"
#include "frontend/common.h"
#include "frontend/output.h"
#include "frontend/print.h"
#include "frontend/toolsettings.h"
#include "pick/pick.h"
#include "platform/codepage.h"
#include "text/escape.h"
#include "version.h"

namespace {

// The command table: one row per command, each defined in the command's own file.
constexpr const Command* kCommands[] = {
    &kUseCommand,  &kListCommand, &kShowCommand,   &kCheckCommand, &kWriteCommand, &kReadCommand,
    &kDiffCommand, &kSetCommand,  &kImportCommand, &kPickCommand,  &kHelpCommand,  &kVersionCommand,
};

// "NAME OPERANDS [options]": what follows "brantel " in a usage line.
Utf8Text SynopsisOf(const Command& command) {
    // For a row without operands, such as check, the option synopsis follows the name directly;
    // nothing is put between them here, so OptionSynopsis has to bring its own leading blank.
    std::string text(command.name);
    if (!command.operands.empty()) {
        text += " " + std::string(command.operands);
    }
    return SanitizeUtf8(text + OptionSynopsis(command.options));
}

// Parses the arguments of `command` as its row says, loads what it needs, and runs it.
// Loads what `command` needs as `options` say and runs it once.
int LoadAndRun(const Command& command, const ParsedOptions& options) {
    DdrConfig config;
    const bool needsNothing =
        command.needsNothingWith != nullptr && options.*command.needsNothingWith;
    if (command.needs != Needs::nothing && !needsNothing) {
        const bool table = command.needs != Needs::file;
        if (const int rc = LoadConfig(command.name, options, config, table,
                                      command.needs == Needs::tableIfAny);
            rc != EXIT_OK) {
            return rc == EXIT_FAILED ? command.loadFailureExit : rc;
        }
    }
    return command.run(CommandRun{options, config});
}

int RunCommand(const Command& command, std::span<char* const> args) {
    SetOutputFailureExitCode(command.outputFailureExit);
    const std::size_t count =
        command.configOperands != 0 ? kAnyPositionalCount : command.operandCount;
    ParseResult parsed =
        ParseOptions(command.name, args, command.options, count, command.operandName);
    if (!parsed.options) {
        return parsed.exitCode;
    }
    ParsedOptions& options = *parsed.options;
    // The DDR configuration files given as operands after the command's own.
    std::vector<std::string> files;
    if (command.configOperands != 0) {
        if (options.positionals.size() < command.operandCount) {
            return UsageError(command.name,
                              "missing " + Utf8Text::Ascii(command.operandName));
        }
        files.assign(options.positionals.begin() +
                         static_cast<std::ptrdiff_t>(command.operandCount),
                     options.positionals.end());
        options.positionals.resize(command.operandCount);
        if (command.configOperands != kAnyPositionalCount &&
            files.size() > command.configOperands) {
            return UsageError(command.name,
                              "takes one DDR configuration file, not '" +
                                  Shown(files[command.configOperands]) + "' as well");
        }
        // One file named two ways: which of them was meant cannot be told.
        if (!files.empty() && options.config) {
            return UsageError(command.name,
                              "the DDR configuration file is given twice, as '" +
                                  Shown(files.front()) + "' and as --config " +
                                  Shown(*options.config) + ": give it once");
        }
    }
    // Before anything is read or written.
    if (const int rc = CheckArgumentsInCodePage(command.name); rc != EXIT_OK) {
        return rc;
    }
    if (command.check != nullptr) {
        if (const int rc = command.check(options); rc != EXIT_OK) {
            return rc;
        }
    }
    if (files.empty()) {
        return LoadAndRun(command, options);
    }
    // Each file on its own, all of them even after one that fails.
    int worst = EXIT_OK;
    for (const std::string& file : files) {
        options.config = file;
        worst = std::max(worst, LoadAndRun(command, options));
    }
    return worst;
}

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
    "    (unless --encoding chooses), is refused and nothing is written. Exit codes: 0\n"
    "    written, 1 a target was not written, the DDR configuration file cannot be read\n"
    "    or has no such section, 2 not a batch run.\n";

constexpr char kSetUpHelp[] =
    "SET-UP is a section name (DDR_CONFIG_0003) or a display name (DDR_NAME).\n";

constexpr char kExitHelp[] =
    "Exit codes of the commands: 0 done, 1 failed (a file that cannot be read or written,\n"
    "an unknown set-up, a finding of check, no match for read), 2 usage error, also when\n"
    "no DDR configuration file is given or remembered.\n";

// The lines of the options every command takes besides its own.
struct OptionLine {
    std::string_view left;
    std::string_view help;
};
constexpr OptionLine kQuietLine{"-q, --quiet", kQuietHelp};
constexpr OptionLine kHelpLine{"-h, --help", kHelpHelp};

// "  LEFT            HELP", the help wrapped at 80 columns under itself.
Utf8Text FormatOptionLine(std::string_view left, std::string_view help) {
    constexpr std::size_t kIndent = 18;
    constexpr std::size_t kWidth = 80;
    std::string line = "  " + std::string(left);
    std::string out;
    if (line.size() + 1 >= kIndent) {
        out = line + "\n";
        line.clear();
    }
    std::size_t pos = 0;
    while (pos < help.size()) {
        std::size_t end = help.find(' ', pos);
        if (end == std::string_view::npos) {
            end = help.size();
        }
        const std::string_view word = help.substr(pos, end - pos);
        if (line.size() <= kIndent) {
            line.resize(kIndent, ' ');
        } else if (line.size() + 1 + word.size() > kWidth) {
            out += line + "\n";
            line.assign(kIndent, ' ');
        } else {
            line += ' ';
        }
        line += word;
        pos = end + 1;
    }
    return SanitizeUtf8(out + line + "\n");
}

Utf8Text FormatOption(const OptionSpec& spec) {
    std::string left(spec.name);
    if (spec.TakesValue()) {
        left += " " + std::string(spec.metavar);
    }
    return FormatOptionLine(left, spec.help);
}

// The options of the batch line that may also stand before a command word, as those of
// `command` has them: "--config, --encoding, -q".
Utf8Text GlobalOptionsOf(const Command& command) {
    std::vector<std::string_view> names;
    for (const OptionSpec& spec : command.options) {
        if (FindOption(kBatchOptions, spec.name) != nullptr) {
            names.push_back(spec.name);
        }
    }
    names.push_back("-q");
    Utf8Text list;
    for (std::size_t n = 0; n < names.size(); ++n) {
        list += (n == 0                  ? Utf8Text()
                 : n + 1 == names.size() ? Utf8Text(" and ")
                                         : Utf8Text(", ")) +
                Utf8Text::Ascii(names[n]);
    }
    return list;
}

void PrintCommandHelp(const Command& command) {
    if (!InThisBuild(command)) {
        Out("brantel: %s\n", Utf8Text::Ascii(kPickUnavailable));
        return;
    }
    Out("usage: brantel %s\n\n%s\nOptions:\n", SynopsisOf(command), SanitizeUtf8(command.help));
    for (const OptionSpec& spec : command.options) {
        Out("%s", FormatOption(spec));
    }
    Out("%s%s", FormatOptionLine(kQuietLine.left, kQuietLine.help),
        FormatOptionLine(kHelpLine.left, kHelpLine.help));
    Out("\n");
    if (command.operands.find("SET-UP") != std::string_view::npos) {
        Out("%s", Utf8Text(kSetUpHelp));
    }
    Out("%s may also come before the command word.\n", GlobalOptionsOf(command));
    if (!command.notes.empty()) {
        Out("\n%s", SanitizeUtf8(command.notes));
    }
}

int RunHelp(const CommandRun& run) {
    const std::vector<std::string>& words = run.options.positionals;
    if (words.size() > 1) {
        return UsageError("help", "takes one COMMAND, not '" + Shown(words[1]) + "' as well");
    }
    if (words.empty()) {
        PrintHelp("");
        return EXIT_OK;
    }
    const Command* command = FindCommand(words[0]);
    if (command == nullptr) {
        return UnknownCommand("help", words[0]);
    }
    PrintHelp(command->name);
    return EXIT_OK;
}

int RunVersion(const CommandRun&) {
    Out("brantel %s%s\n", BRANTEL_VERSION_STRING, BRANTEL_BUILD_COMMIT);
    return EXIT_OK;
}

// The command words of this build.
std::vector<std::string_view> CommandWords() {
    std::vector<std::string_view> names;
    for (const Command* c : kCommands) {
        if (InThisBuild(*c)) {
            names.push_back(c->name);
        }
    }
    return names;
}

// The text of the batch line that `args` starts with: the arguments joined with single
// blanks up to the first later one that starts with '-'.
std::string BatchLineText(std::span<char* const> args) {
    std::string text;
    for (std::size_t i = 0; i < args.size() && (i == 0 || args[i][0] != '-'); ++i) {
        text += (i == 0 ? "" : " ") + std::string(args[i]);
    }
    return text;
}

}  // namespace

extern const Command kHelpCommand = {
    .name = "help",
    .run = RunHelp,
    .operands = "[COMMAND]",
    .operandCount = kAnyPositionalCount,
    .help =
        "    Prints the usage of brantel (as --help does), or that of COMMAND (as COMMAND\n"
        "    --help does).\n",
    .summary = "print the usage of brantel or of a command",
};

extern const Command kVersionCommand = {
    .name = "version",
    .run = RunVersion,
    .help =
        "    Prints the version of brantel (as --version does); built from a git checkout,\n"
        "    also the commit.\n",
    .summary = "print the version",
};

std::span<const Command* const> AllCommands() {
    return kCommands;
}

// Whether this build can run `command`: the full help lists only those.
bool InThisBuild(const Command& command) {
    // Rows are told apart by address. Only pick can be left out, and a non-null kPickUnavailable
    // is then the reason that PrintHelp shows.
    return &command != &kPickCommand || kPickUnavailable == nullptr;
}

// The match is exact and case-sensitive. Pick is found even in a build that cannot run it, so its
// word is still taken as a command and not as a batch line.
const Command* FindCommand(std::string_view word) {
    for (const Command* command : kCommands) {
        if (command->name == word) {
            return command;
        }
    }
    return nullptr;
}

OperandKind OperandKindOf(std::string_view word) {
    if (word.starts_with('[') && word.ends_with(']')) {
        word = word.substr(1, word.size() - 2);
    }
    const bool repeats = word.ends_with("...");
    if (repeats) {
        word.remove_suffix(3);
    }
    if (word == "SET-UP") {
        return {"setup", repeats};
    }
    if (word == "KEY=VALUE") {
        return {"register", repeats};
    }
    if (word == "COMMAND") {
        return {"command", repeats};
    }
    if (word == "FILE" || word == "IMAGE" || word == "OLD" || word == "NEW") {
        return {"file", repeats};
    }
    return {};
}

void PrintHelp(std::string_view command) {
    if (const Command* found = FindCommand(command)) {
        PrintCommandHelp(*found);
        return;
    }
    Out("usage: brantel FIRST,SECOND,SECTION,%s [-q]\n",
        SanitizeUtf8(OptionSynopsis(kBatchOptions)));
    for (const Command* c : kCommands) {
        if (InThisBuild(*c)) {
            Out("       brantel %s\n", SynopsisOf(*c));
        }
    }
    Out("       brantel --help | --version | COMMAND --help\n\n");
    Out("FIRST,SECOND,SECTION,\n%s", Utf8Text(kBatchHelp));
    for (const Command* c : kCommands) {
        if (InThisBuild(*c)) {
            Out("%s\n%s", SynopsisOf(*c), SanitizeUtf8(c->help));
        }
    }
    Out("\n%s%s%s%s", Utf8Text(kSetUpHelp), FormatOption(kConfigOption),
        FormatOption(kEncodingOption), FormatOptionLine(kQuietLine.left, kQuietLine.help));
    Out("Global options (--config, --encoding, -q) may also come before the command, and\n"
        "--dry-run and --verify for a command that has them. 'brantel COMMAND --help' (or\n"
        "'brantel help COMMAND') describes each option of COMMAND.\n");
    Out("\n%s\n%s", SanitizeUtf8(kToolSettingsNote), Utf8Text(kExitHelp));
    PrintConsoleHelp();
}

int UnknownCommand(std::string_view context, std::string_view word) {
    const std::vector<std::string_view> names = CommandWords();
    Utf8Text list;
    for (const std::string_view name : names) {
        list += (list.empty() ? Utf8Text() : Utf8Text(" ")) + Utf8Text::Ascii(name);
    }
    Utf8Text problem = "unknown command '" + Shown(word) + "'";
    if (const Utf8Text guess = DidYouMean(word, names); !guess.empty()) {
        return UsageError(context, problem + "; " + guess);
    }
    problem += " (the commands are " + list + ")";
    if (context.empty()) {
        problem += "; a batch line has a comma after each field: FIRST,SECOND,SECTION,";
    }
    return UsageError(context, problem);
}

int RunBrantel(int argc, char** argv) {
    const std::span<char* const> args(argv + 1, argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
    if (!args.empty() && std::string_view(args[0]) == kCompleteOption) {
        return FinishOutput(RunCompletion(args.subspan(1)));
    }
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
            return FinishOutput(RunCommand(kVersionCommand, {}));
        }
        if (arg == "-q" || arg == "--quiet") {
            globals.push_back(args[i]);
            continue;
        }
        // The batch run's options may stand before its line or a command word; a command
        // that has no such option refuses it as any option it does not know.
        const std::string_view name = arg.substr(0, arg.find('='));
        const OptionSpec* spec = FindOption(kBatchOptions, name);
        if (spec == nullptr) {
            std::vector<std::string_view> names = {"--help", "--version", "--quiet"};
            for (const OptionSpec& s : kBatchOptions) {
                names.push_back(s.name);
            }
            Utf8Text problem = "unknown command or option '" + Shown(arg) + "'";
            if (const Utf8Text guess = DidYouMean(name, names); !guess.empty()) {
                problem += "; " + guess;
            }
            return UsageError("", problem);
        }
        globals.push_back(args[i]);
        if (spec->TakesValue() && name.size() == arg.size()) {
            if (i + 1 == args.size()) {
                return UsageError("", Shown(name) + " needs a value");
            }
            if (const Utf8Text problem = NextArgumentAsValue(name, args[i + 1]); !problem.empty()) {
                return UsageError("", problem);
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
        // and starts with such a word is given as one argument, which has a comma.) A
        // line without any comma has no field at all: not a batch line either.
        const std::string_view word = rest[0];
        const std::string text = BatchLineText(rest);
        const bool hasField =
            platform::CodePage::Active().FindLast(text, ',') != std::string_view::npos;
        if (!word.empty() && word.find(',') == std::string_view::npos) {
            if (!hasField || !DidYouMean(word, CommandWords()).empty()) {
                return UnknownCommand("", word);
            }
        }
    }
    return FinishOutput(RunBatchLine(rest, globals));
}
