// What the shell completions of brantel (packaging/completions) ask the program, so that
// they complete what the command rows declare and cannot drift from them:
//
//   brantel --complete commands           NAME<TAB>SUMMARY for every command
//   brantel --complete options [COMMAND]  one line per option:
//                                         NAME<TAB>VALUE<TAB>WORDS<TAB>EXCLUDES<TAB>HELP
//       VALUE is "-" for a flag, else text, file, section or choice (WORDS the choices);
//       EXCLUDES the options it excludes, blank-separated. Without COMMAND the options
//       that may start the command line; with "," those after a batch line.
//   brantel --complete operands COMMAND   the kind of each argument, one per line
//                                         (setup, file, register, command), "..." after
//                                         one that repeats
//   brantel --complete registers          the register keys
//   brantel --complete sections           DDR_CONFIG_0001 ... DDR_CONFIG_0256
//
// It is not in the help: it is no command a person types.
#pragma once

#include <span>
#include <string_view>

inline constexpr std::string_view kCompleteOption = "--complete";

// Answers `brantel --complete ARGS`; the exit code (2 for a question it does not know).
int RunCompletion(std::span<char* const> args);
