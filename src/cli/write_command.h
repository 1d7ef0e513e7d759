// The write of a set-up into target files, shared by write and the batch line.
#pragma once

#include <string>

class DdrConfig;

// EXIT_OK when the file `config` read has the section of record `index`; else EXIT_FAILED
// after "FILE has no section ...; nothing is written": its block would be 64 zero bytes.
int RequireSection(const DdrConfig& config, int index);

// Writes the block of record `index` of g_DdrInfo at byte 16 of `first` and at byte
// 3840 of `second` (an empty name is skipped) as the batch run does, with its messages;
// with `dryRun` prints per target the old and new bytes and writes nothing; with `verify`
// reads the blocks back after the write. Returns EXIT_OK, or EXIT_FAILED after a message.
int WriteSetUp(const DdrConfig& config, int index, const std::string& first,
               const std::string& second, bool dryRun, bool verify);
