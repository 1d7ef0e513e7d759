// The front end of brantel: the batch command line and the extended commands.
#pragma once

#include <string_view>

// Exit codes of brantel.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// True for a first argument that selects an extended command: one of the command words
// or anything starting with '-'.
bool IsExtendedCommand(std::string_view firstArgument);

// Runs the extended command args[0] with its arguments; returns the exit code.
int RunExtendedCommand(int argc, char** args);

// The batch run with the command line text of this process. Ends the process when the
// third field names a section; otherwise prints why there was no batch run and the
// usage on standard error and returns EXIT_USAGE.
int RunBatchCommandLine();
