// The front end of brantel: the batch command line and the extended commands.
#pragma once

#include <span>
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

// The extended commands; `args` are the arguments after the command word. Each returns
// EXIT_OK, EXIT_FAILED or EXIT_USAGE as the usage text describes.
int RunList(std::span<char* const> args);   // the named set-ups in table order
int RunShow(std::span<char* const> args);   // one set-up's registers and block
int RunCheck(std::span<char* const> args);  // findings in the DDR configuration file
int RunWrite(std::span<char* const> args);  // the batch write with named options
int RunRead(std::span<char* const> args);   // decode a target's block, name its set-up
