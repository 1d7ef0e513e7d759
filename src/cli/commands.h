// The front end of brantel: dispatch of the command line to the batch run or a command,
// the help texts, and the commands themselves.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "frontend/usage.h"

// Runs brantel with the arguments of main() (argv[0] is the program) and returns the
// exit code, after standard output was closed and checked (FinishOutput):
//  - leading global options (--config FILE, --encoding E, -q/--quiet, and the batch run's
//    --dry-run and --verify) apply to what follows; --help and --version print and end;
//  - a command word then selects that command, which gets the global options before its
//    own arguments;
//  - anything else is the batch line (RunBatchLine) when its text has a comma (a field);
//    a first word without a comma that is close to a command word is taken for a
//    mistyped command instead, whatever follows, and a line without any comma is an
//    unknown command.
int RunBrantel(int argc, char** argv);

// Prints the help of `command` on standard output: the whole usage for "" (the batch
// line and every command), else the synopsis and description of that command.
void PrintHelp(std::string_view command);

// The usage error for a first word (or help's COMMAND, `context` "help") that names no
// command: the nearest command words when it is a typing error away from one, else the
// list of them. Returns EXIT_USAGE.
int UnknownCommand(std::string_view context, std::string_view word);
