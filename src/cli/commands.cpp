#include "cli/commands.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "build_commit.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/print.h"
#include "pick/pick.h"
#include "text/escape.h"
#include "version.h"

namespace {

// One command of brantel: its word, what runs it, its synopsis (after "brantel ") and
// its description, lines indented by four blanks. The full help lists them in this order.
struct Command {
    std::string_view name;
    int (*run)(std::span<char* const> args);
    std::string_view synopsis;
    std::string_view help;
};

constexpr Command kCommands[] = {
    {"use", RunUse, "use FILE",
     "    Remembers FILE's absolute path in the tool settings file as the DDR configuration\n"
     "    file of later runs. FILE must be a readable file; a path without \"ini\", a file\n"
     "    that is not text or has no DDR_CONFIG_ section is remembered with a warning. A\n"
     "    path that would not read back the same (a line break, blanks at its end, more\n"
     "    than 259 bytes) is refused. Prints the settings file it wrote.\n"},
    {"list", RunList, "list [--config FILE] [--encoding E] [--json]",
     "    The set-ups that have a name: section and DDR_NAME, in table order.\n"},
    {"show", RunShow, "show SET-UP [--config FILE] [--encoding E] [--json]",
     "    The sixteen registers (KEY = 0x%08X) and the 64-byte block; --json prints one\n"
     "    JSON object. A name that several set-ups share shows each.\n"},
    {"check", RunCheck, "check [--config FILE] [--encoding E] [--json]",
     "    Reports, as FILE:LINE: text, what makes a write wrong or surprising: unknown,\n"
     "    missing, duplicate or malformed keys and values, shared, missing or overlong\n"
     "    names, NUL bytes, sections never read, no set-up; --json. Exit 0 clean, 1\n"
     "    findings, 2 usage, a file it cannot read or output it cannot write.\n"},
    {"write", RunWrite,
     "write SET-UP [--first F] [--second F] [--config FILE] [--dry-run | --verify] "
     "[--allow-device]",
     "    The batch write with named options: the block at byte 16 of --first and at byte\n"
     "    3840 of --second. A set-up whose section is not in the file is refused.\n"
     "    --dry-run prints the old and new bytes and writes nothing; --verify reads the\n"
     "    blocks back and fails when they differ. A target that is not a regular file (a\n"
     "    device such as a card reader, a FIFO) is refused unless --allow-device is given.\n"},
    {"read", RunRead, "read FILE [--second] [--config FILE] [--encoding E] [--json]",
     "    Decodes the block at byte 16 of FILE (3840 with --second; FILE - is standard\n"
     "    input; a FIFO or device is read as a stream) and names the set-ups whose block it\n"
     "    is; exit 1 when none is, naming the closest one and the registers that differ.\n"
     "    Without any DDR configuration file given or remembered it only decodes.\n"},
    {"diff", RunDiff, "diff OLD NEW [--encoding E] [--json]",
     "    What the loader reads differently from the DDR configuration files OLD and NEW:\n"
     "    per set-up, in table order, added, removed, renamed (same section, another\n"
     "    DDR_NAME), and each register whose value changed, old -> new in hex. The order\n"
     "    of sections, the spelling of values (16 or 0x10), comments and copies of a\n"
     "    section that are never read make no difference. Exit 0 when they read the same,\n"
     "    1 when they differ, 2 on trouble (a file that cannot be read, a usage error,\n"
     "    output that cannot be written).\n"},
    {"set", RunSet, "set SET-UP KEY=VALUE... [--name NAME] [--config FILE] [--dry-run]",
     "    Changes registers (KEY is DDR_MODE ... DDR_DDRC_SIZE) and with --name the display\n"
     "    name of one set-up in the DDR configuration file, as the Windows profile writer\n"
     "    does: the first occurrence of a key gets the new value, a missing key or section\n"
     "    is appended, and every other byte of the file stays. A VALUE must be a whole\n"
     "    integer that fits in 32 bits (decimal, 0x, 0o or 0b, optional sign) and read\n"
     "    back as written; a name given in UTF-8 is written in the file's encoding. The\n"
     "    file is locked from the read to the replace, replaced whole only while it is\n"
     "    still the file read, and read back. Added lines end as the file's own do. Names\n"
     "    the file and prints the changes, once made, as diff does; --dry-run only prints\n"
     "    them. Exit 1 when the file cannot be read or written or the set-up is unknown,\n"
     "    2 for a bad KEY=VALUE or name.\n"},
    {"import", RunImport,
     "import IMAGE --section SECTION --name NAME [--second] [--force] [--dry-run | --print]",
     "    Takes the block at byte 16 of IMAGE (3840 with --second) and writes it into the\n"
     "    DDR configuration file as the set-up SECTION (DDR_CONFIG_0001 ... DDR_CONFIG_0256)\n"
     "    with the display name NAME, in the way set writes (--config FILE as there).\n"
     "    A section that already has registers is replaced only with --force. --dry-run\n"
     "    prints the change and writes nothing. --print prints the section as INI text\n"
     "    (the name in UTF-8, or in GBK with --encoding gbk) and writes nothing.\n"},
    {"pick", RunPick,
     "pick [--first F] [--second F] [--config FILE] [--encoding E] [--yes] [--allow-device]",
     "    Chooses the set-up in the terminal: the names under \"DDR \xE5\x99\xA8\xE4\xBB\xB6"
     "\xE5\x88\x97\xE8\xA1\xA8\" in\n"
     "    table order, the radio mark on the first. Arrows, Page Up/Down, Home/End move; /\n"
     "    filters by name (Enter keeps, Esc clears); Space moves the mark; Enter writes every\n"
     "    set-up of the selected name, after showing the old and new bytes of each target\n"
     "    (--yes does not ask; --allow-device as for write); o opens another DDR\n"
     "    configuration file and remembers it; ? shows the keys; q or Esc leaves. A batch\n"
     "    line without a section field opens it too when run on a terminal. Exit codes: 0\n"
     "    written, 1 a target was not written, 2 usage (also without a terminal), 3 left\n"
     "    without writing.\n"},
};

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
    "    --encoding E reads its names as for the commands, --dry-run, --verify and\n"
    "    --allow-device as for write, -q; --help after the line. Any other is a usage\n"
    "    error and nothing is written. A section that the file does not have is refused\n"
    "    and nothing is written. Exit codes: 0 written, 1 a target was not written, the\n"
    "    DDR configuration file cannot be read or has no such section, 2 not a batch run.\n";

constexpr char kSetUpHelp[] =
    "SET-UP is a section name (DDR_CONFIG_0003) or a display name (DDR_NAME).\n";

constexpr char kConfigHelp[] =
    "--config FILE  the DDR configuration file to use instead of the remembered one\n"
    "               (- is standard input).\n";

// For the commands that change the file or read the terminal.
constexpr char kConfigNotStandardInputHelp[] =
    "--config FILE  the DDR configuration file to use instead of the remembered one\n"
    "               (a file: standard input cannot be used here).\n";

constexpr char kCommonHelp[] =
    "--encoding E   how names are read: auto (default: a file that is valid UTF-8 is UTF-8,\n"
    "               any other is GBK), gbk or utf-8. Names are printed in UTF-8.\n"
    "-q, --quiet    print only errors on standard error, no warnings or notes.\n"
    "Global options (--config, --encoding, -q) may also come before the command.\n";

#ifdef _WIN32
constexpr char kSettingsHelp[] =
    "The remembered DDR configuration file is kept in the tool settings file BrantelCfg.ini\n"
    "beside Brantel.com, the one Brantel.exe reads and writes too.\n";
#else
constexpr char kSettingsHelp[] =
    "The remembered DDR configuration file is kept in the tool settings file BrantelCfg.ini:\n"
    "the one beside the brantel executable when there is one, else\n"
    "$XDG_CONFIG_HOME/brantel/BrantelCfg.ini (default ~/.config/brantel/BrantelCfg.ini).\n"
    "'use' writes the one that was found; with none, the one beside the executable when\n"
    "that folder takes new files, else the per-user one.\n";
#endif

constexpr char kExitHelp[] =
    "Exit codes of the commands: 0 done, 1 failed (a file that cannot be read or written,\n"
    "an unknown set-up, a finding of check, no match for read), 2 usage error, also when\n"
    "no DDR configuration file is given or remembered.\n";

const Command* FindCommand(std::string_view word) {
    for (const Command& command : kCommands) {
        if (command.name == word) {
            return &command;
        }
    }
    return nullptr;
}

// The edit distance of `a` and `b`: insertions, deletions, substitutions and swaps of
// two neighbouring characters each count one.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The global options: those that may stand before the command word.
bool IsGlobalOptionWithValue(std::string_view name) {
    return name == "--config" || name == "--encoding";
}

}  // namespace

void PrintHelp(std::string_view command) {
    if (const Command* found = FindCommand(command)) {
        // diff compares the two files it is given: it takes no --config.
        const std::string_view name = found->name;
        const Utf8Text config = name == "diff" ? Utf8Text()
                                : name == "set" || name == "import" || name == "pick"
                                    ? Utf8Text(kConfigNotStandardInputHelp)
                                    : Utf8Text(kConfigHelp);
        Out("usage: brantel %s\n\n%s\n%s%s%s", SanitizeUtf8(found->synopsis),
            SanitizeUtf8(found->help), kSetUpHelp, config, kCommonHelp);
        if (found->name == "use") {
            Out("\n%s", kSettingsHelp);
        }
        return;
    }
    Out("usage: brantel %s\n", kBatchSynopsis);
    for (const Command& c : kCommands) {
        Out("       brantel %s\n", SanitizeUtf8(c.synopsis));
    }
    Out("       brantel --help | --version | COMMAND --help\n\n");
    Out("FIRST,SECOND,SECTION,\n%s", kBatchHelp);
    for (const Command& c : kCommands) {
        Out("%s\n%s", SanitizeUtf8(c.synopsis), SanitizeUtf8(c.help));
    }
    Out("\n%s%s%s\n%s\n%s", kSetUpHelp, kConfigHelp, kCommonHelp, kSettingsHelp, kExitHelp);
    PrintConsoleHelp();
}

std::string_view ClosestCommand(std::string_view word) {
    const std::size_t allowed = word.size() >= 4 ? 2 : 1;
    std::string_view best;
    std::size_t bestDistance = allowed + 1;
    for (const Command& c : kCommands) {
        const std::size_t distance = EditDistance(word, c.name);
        if (distance < bestDistance) {
            best = c.name;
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
            return FinishOutput(command->run(commandArgs));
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
