// The write of a set-up into target files, shared by write and the batch line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/utf8.h"

#include "platform/targetfile.h"

class DdrConfig;

// EXIT_OK when the file `config` read has the section of record `index`; else EXIT_FAILED
// after "FILE has no section ...; nothing is written": its block would be 64 zero bytes.
int RequireSection(const DdrConfig& config, int index);

// Writes the block of record `index` of g_DdrInfo at byte 16 of `first` and at byte
// 3840 of `second` (an empty name is skipped) as the batch run does, with its messages;
// with `dryRun` prints per target the old and new bytes and writes nothing; with `verify`
// reads the blocks back after the write. `kinds`: TargetKinds::regularFiles refuses a
// device, a FIFO or a socket as a target (as a file that cannot be opened, with a hint at
// --allow-device). Returns EXIT_OK, or EXIT_FAILED after a message.
int WriteSetUp(const DdrConfig& config, int index, const std::string& first,
               const std::string& second, bool dryRun, bool verify, platform::TargetKinds kinds);

// The targets an --allow-device option lets be written.
platform::TargetKinds TargetKindsOf(bool allowDevice);

// When `name` is there but is not a regular file (nor a folder), tells on standard error
// that --allow-device writes it; for after a write that refused it.
void HintAtAllowDevice(const std::string& name);

// The size of each file in `names` (std::uintmax_t(-1) for one that cannot be measured).
std::vector<std::uintmax_t> FileSizes(const std::vector<std::string>& names);

// A note for each file of `names` that is larger now than its size in `before` (from
// FileSizes): "NAME grew from 3000 to 3904 bytes".
std::vector<Utf8Text> GrowthNotes(const std::vector<std::string>& names,
                                  const std::vector<std::uintmax_t>& before);
