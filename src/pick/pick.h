// brantel pick: the interactive way in a terminal. The set-ups' names as radio entries
// under the root item "DDR 器件列表"; the selected one is written into the target files
// as the dialog's write command writes it.
#pragma once

#include <optional>
#include <string>

#include "app/brantelstate.h"

// Exit code of pick when the user leaves without writing.
constexpr int EXIT_LEFT_WITHOUT_WRITING = 3;

// What pick is given, as its command row (cli/pick_command.cpp) reads the options.
struct PickOptions {
    std::optional<std::string> config;    // --config FILE
    std::optional<std::string> encoding;  // --encoding E, the word as given
    std::string first, second;            // --first F, --second F (empty: not named)
    bool yes = false;                     // --yes
    bool allowDevice = false;             // --allow-device
};

// pick with its options. Exit codes: 0 a set-up was written into every named target; 1
// a target was not written (or the file of --config cannot be read, or the terminal
// cannot be driven); 2 usage error, also when standard input or output is not a
// terminal; 3 left without writing; 128 + N ended by signal N (SIGHUP also when the
// terminal went away), the terminal given back.
int RunPick(const PickOptions& options);

// pick for a batch command line without a section field: the target names of `state`
// in place of --first and --second, the --config and --encoding of the line in
// `options`, else the remembered DDR configuration file of `state`. The caller has
// checked that standard input and output are a terminal. Same exit codes as RunPick.
int RunPickForCommandLine(const CBrantelState& state, const PickOptions& options);

// True when standard input and standard output are both a terminal.
bool OnTerminal();

// Why pick cannot run in this build (it has no terminal library: the console tool on
// Windows), or null when it can. The help of such a build does not list pick.
extern const char* const kPickUnavailable;
