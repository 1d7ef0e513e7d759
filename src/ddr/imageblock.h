// The register block of a target image, read from any file a user names.
#pragma once

#include <string>

#include "ddr/ddrinfo.h"
#include "text/utf8.h"

// Reads the 64 bytes at `offset` of the file `name` ("-": standard input) into `block`,
// by platform::ReadInputBytes: a FIFO or device is read as a stream, and the open never
// waits for a writer. False with `problem` set when it cannot: "cannot read: CAUSE"
// (the system's words) or "the file ends before byte N, the end of its block".
bool ReadImageBlock(const std::string& name, long offset, unsigned char (&block)[DDR_BLOCK_SIZE],
                    Utf8Text& problem);

// `name` as messages show it: "standard input" for "-", else Shown(name).
Utf8Text ImageLabel(const std::string& name);
