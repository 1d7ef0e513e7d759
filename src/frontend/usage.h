// The exit codes of brantel and the usage error every front end of the command line
// ends with.
#pragma once

#include <string_view>

#include "text/utf8.h"

// Exit codes of brantel.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// Prints "brantel: COMMAND: PROBLEM" and the hint "Try 'brantel COMMAND --help'." on
// standard error and returns the usage exit code. An empty `command` leaves out both
// mentions of it.
int UsageError(std::string_view command, const Utf8Text& problem);
