// Writing a set-up's register block into the target files, in place, and the report of
// what became of each target.
//
// Rendering a report: it holds one entry per target, in the order the targets were
// given; a front end says what each state means in its own words.
//   written       the block is in the file, flushed to the device
//   notNamed      the name is empty: no file was meant, none was touched
//   couldNotOpen  the file cannot be opened; `cause` in the system's words ("Permission
//                 denied", "the file is open in another process")
//   refused       the file is of a kind the write does not take (TargetKinds::
//                 regularFiles and a device, a FIFO, a socket); `cause` says which
//   writeFailed   positioning, writing, flushing or closing failed: `failure` has the
//                 cause, the system's error code, how many of the bytes had landed and
//                 whether the old bytes are back (platform::DescribeFileError words it)
//   notTried      an earlier target's write failed, and the write stopped there
// NoneNamed() is the case of no target at all; AllWritten() says that every named
// target received its block; WriteFailed() that the write stopped at a target.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ddr/ddrinfo.h"
#include "platform/fileerror.h"
#include "platform/targetfile.h"

constexpr long TARGET1_BLOCK_OFFSET = 16;    // bytes 16..79 of the first target file
constexpr long TARGET2_BLOCK_OFFSET = 3840;  // bytes 3840..3903 of the second

// A target file of a write: its name (empty: not named) and the offset of the block.
struct DdrTarget {
    std::string name;
    long offset = 0;
};

// The two targets of every write: `first` at byte 16, `second` at byte 3840.
std::array<DdrTarget, 2> DdrTargets(std::string first, std::string second);

// What became of one target (see the top of this file).
struct TargetWrite {
    enum class State { written, notNamed, couldNotOpen, refused, writeFailed, notTried };

    std::string name;
    long offset = 0;
    State state = State::notNamed;
    std::string cause;                                // couldNotOpen and refused
    std::optional<platform::CFileException> failure;  // writeFailed
};

struct WriteReport {
    std::vector<TargetWrite> targets;

    // True when no target is named: nothing was touched.
    bool NoneNamed() const;
    // True when at least one target is named and every named one was written.
    bool AllWritten() const;
    // True when the write of a target failed (and the write stopped there).
    bool WriteFailed() const;
};

// The words every front end gives: for no target named, for a target that cannot be
// opened (a message box's text), and that one on one line with its name and cause:
// "Could not open file. (spl.bin: Permission denied)".
inline constexpr char kNoTargetText[] = "File is  not found.\n";
inline constexpr char kCouldNotOpenText[] = "Could not open file.\n";
std::string CouldNotOpenLine(const std::string& name, const std::string& cause);

// What a target holds after the write, as every front end words it: "written", "not
// written", or "not written (the write stopped before it)".
const char* TargetOutcome(const TargetWrite& target);

// Writes the register block of record `index` of `table` into each target at its
// offset; a target whose name is empty is skipped. Each file is opened for exclusive
// read and write access, never created or truncated; a file shorter than the end of its
// block grows to it. `kinds` says whether a target that is not a regular file may be
// opened. The busy cursor shows while this runs. Shows no message: the report says what
// became of each target.
//
// A target that cannot be opened leaves the others to be written. A write that fails
// (positioning, writing, flushing, closing) ends the write there: the targets after it
// are notTried, and a block already written into an earlier target stays. A write that
// fails part-way puts the old bytes of its block back (TargetFile::WriteBlock), so a
// block is never left part old, part new when that works. `index` must be 0..255.
WriteReport WriteDdrConfig(const DdrTable& table, int index, std::span<const DdrTarget> targets,
                           platform::TargetKinds kinds = platform::TargetKinds::any);
