// A command of brantel: its row of the command table, defined in the command's own file
// (cli/NAME_command.cpp; help and version in cli/commands.cpp). The dispatcher (RunBrantel) parses
// the options the row names, loads what the row needs, and runs it.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "cli/commands.h"
#include "cli/options.h"

class DdrConfig;

// What a command needs before it runs.
enum class Needs {
    nothing,     // it finds and checks what it needs itself
    file,        // the DDR configuration file read (--config or the remembered one)
    table,       // the file read and its set-up table loaded
    tableIfAny,  // the same, but no file given or remembered is no error (config.Loaded())
};

// What the dispatcher hands a command: its options and, as the row asks, the loaded
// DDR configuration file.
struct CommandRun {
    const ParsedOptions& options;
    DdrConfig& config;
};

// A row names only what differs from these defaults.
struct Command {
    std::string_view name;
    int (*run)(const CommandRun& run) = nullptr;
    std::span<const OptionSpec> options = {};
    std::string_view operands = {};     // the synopsis between the word and the options
    std::size_t operandCount = 0;       // kAnyPositionalCount: the command checks them
    std::string_view operandName = {};  // what "missing ..." names
    // How many DDR configuration files may follow the operands above, each in place of
    // --config (0 none; kAnyPositionalCount any number, run once for each, the worst
    // exit code kept). The row's `operands` names them ("[FILE]", "[FILE...]").
    std::size_t configOperands = 0;
    Needs needs = Needs::nothing;
    bool ParsedOptions::*needsNothingWith = nullptr;  // a flag that makes it need nothing
    // The checks of its arguments that come before anything is read: EXIT_OK, or a
    // usage error after its message.
    int (*check)(const ParsedOptions& options) = nullptr;
    int loadFailureExit = EXIT_FAILED;    // when the file cannot be read (a usage error is
                                          // always EXIT_USAGE)
    int outputFailureExit = EXIT_FAILED;  // when standard output fails
    std::string_view help = {};  // its description, lines indented by four blanks
    std::string_view summary = {};  // a few words, for the shell completions
    std::string_view notes = {};    // a paragraph of its help after the options
};

// The rows, in the order of the full help.
extern const Command kUseCommand;
extern const Command kListCommand;
extern const Command kShowCommand;
extern const Command kCheckCommand;
extern const Command kWriteCommand;
extern const Command kReadCommand;
extern const Command kDiffCommand;
extern const Command kSetCommand;
extern const Command kImportCommand;
extern const Command kPickCommand;
extern const Command kHelpCommand;
extern const Command kVersionCommand;

// Every row, in the order of the full help (pick only where the build has it, see
// InThisBuild).
std::span<const Command* const> AllCommands();

// Whether this build can run `command`: the full help, the completions and the search
// for a mistyped command word take only those.
bool InThisBuild(const Command& command);

// The row of the command word `word`, or null.
const Command* FindCommand(std::string_view word);

// What operand word of a synopsis ("SET-UP", "FILE", "KEY=VALUE...") an argument is, for
// the shell completions: "setup", "file", "register", "command"; repeated for every later
// argument when `repeats` is set. Empty for a word this table does not know.
struct OperandKind {
    std::string_view kind;
    bool repeats = false;
};
OperandKind OperandKindOf(std::string_view word);
