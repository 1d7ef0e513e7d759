// Writing a set-up's register block into the target files, in place.
#pragma once

#include <string>

#include "platform/fileerror.h"
#include "platform/targetfile.h"
#include "platform/window.h"

constexpr long TARGET1_BLOCK_OFFSET = 16;    // bytes 16..79 of the first target file
constexpr long TARGET2_BLOCK_OFFSET = 3840;  // bytes 3840..3903 of the second

// Writes the register block of g_DdrInfo[index] at byte 16 of `first` and at byte 3840
// of `second`; an empty name is skipped. Each file is opened for exclusive read and
// write access, never created or truncated; a file shorter than the end of its block
// grows to it. `kinds` says whether a target that is not a regular file may be opened
// (refused as a file that cannot be opened). The busy cursor shows while this runs.
//
// Messages, owned by `owner`: "File is  not found.\n" when both names are empty (no
// file touched), "Could not open file.\n" for each file that cannot be opened (the
// other is still written); its one-line form adds the file name and the system's cause:
// "Could not open file. (spl.bin: Permission denied)".
//
// Returns 1 when every named file received its block, flushed to the device, 0
// otherwise. A failure to position in, write to, flush or close an opened file raises
// platform::CFileException: the file is closed, and the second file is not attempted
// when the first failed; a block already written into the first file stays. A write that
// fails part-way puts the old bytes of its block back (TargetFile::WriteBlock), so a
// block is never left part old, part new when that works. `index` must be 0..255.
int WriteDdrConfig(platform::WindowHandle owner, int index, std::string first, std::string second,
                   platform::TargetKinds kinds = platform::TargetKinds::any);
