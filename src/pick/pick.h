// brantel pick: the interactive way in a terminal. The set-ups' names as radio entries
// under the root item "DDR 器件列表"; the selected one is written into the target files
// as the dialog's write command writes it.
#pragma once

#include <span>

#include "app/brantelstate.h"
#include "cli/options.h"

// Exit code of pick when the user leaves without writing.
constexpr int EXIT_LEFT_WITHOUT_WRITING = 3;

// pick with its options (cli/pick_command.cpp has them). Exit codes: 0 a
// set-up was written into every named target; 1 a target was not written (or the file
// of --config cannot be read, or the terminal cannot be driven); 2 usage error, also
// when standard input or output is not a terminal; 3 left without writing; 128 + N
// ended by signal N (SIGHUP also when the terminal went away), the terminal given back.
int RunPick(const ParsedOptions& options);

// pick for a batch command line without a section field, with its target names, the
// --config and --encoding of the line in `options`, else the remembered DDR
// configuration file in `state`. The caller has checked that standard input and output
// are a terminal. Same exit codes as RunPick.
int RunPickForCommandLine(const CBrantelState& state, const ParsedOptions& options);

// True when standard input and standard output are both a terminal.
bool OnTerminal();

// Why pick cannot run in this build (it has no terminal library: the console tool on
// Windows), or null when it can. The help of such a build does not list pick.
extern const char* const kPickUnavailable;
