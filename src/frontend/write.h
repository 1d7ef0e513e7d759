// The write of a set-up into target files, shared by write, the batch line and pick,
// and the words its report is told in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ddr/ddrwrite.h"
#include "platform/targetfile.h"
#include "text/utf8.h"

class DdrConfig;

// EXIT_OK when the file `config` read has the section of record `index`; else EXIT_FAILED
// after "FILE has no section ...; nothing is written": its block would be 64 zero bytes.
int RequireSection(const DdrConfig& config, int index);

// Writes the block of record `index` of config.Table() at byte 16 of `first` and at byte
// 3840 of `second` (an empty name is skipped) as the batch run does, with its messages
// (WriteMessages, on one line each) and, when a named target was not written, one line
// per named target saying whether it was (TargetSummary); with `dryRun` prints per target
// the old and new bytes and writes nothing; with `verify` reads the blocks back after the
// write. `kinds`: TargetKinds::regularFiles refuses a device, a FIFO or a socket as a
// target (as a file that cannot be opened, with a hint at --allow-device). Returns
// EXIT_OK, or EXIT_FAILED after a message.
int WriteSetUp(const DdrConfig& config, int index, const std::string& first,
               const std::string& second, bool dryRun, bool verify, platform::TargetKinds kinds);

// How a failed write's file error is told: on one line (a line on standard error), or
// on lines of their own (a box).
enum class FileErrorForm { oneLine, lines };

// A message of a write, in the native code page and without the program's name.
struct WriteMessage {
    std::string text;
    bool writeFailed = false;  // the file error of a write that failed (a stop icon)
};

// The messages of a write, in target order: "File is  not found." when no target is
// named, "Could not open file. (NAME: CAUSE)" for each target that could not be opened
// or was refused, and the file error of a write that failed (DescribeFileErrorLine or
// DescribeFileError, as `form` says).
std::vector<WriteMessage> WriteMessages(const WriteReport& report, FileErrorForm form);

// What became of a named target: "spl.bin (byte 3840): written", "... : not written", or
// "...: not written (the write stopped before it)".
Utf8Text TargetSummary(const TargetWrite& target);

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
