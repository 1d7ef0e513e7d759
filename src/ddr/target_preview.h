// What a write would change in one target file, as `write --dry-run` shows it.
#pragma once

#include <string>

#include "platform/targetfile.h"
#include "text/utf8.h"

struct TargetPreview {
    bool ok = false;    // the file can be opened and read, so the write can happen
    Utf8Text text;      // "NAME: byte 16 (0x10), 64 bytes", the old and the new bytes, a note
    std::string error;  // why the write would fail, when it would (native code page)
};

// Opens `name` as a write does (exclusively, never creating it, refusing what `kinds`
// does not take), reads the up to 64 bytes at `offset` and describes them beside
// `block`: four lines of sixteen hex pairs each, "--" for bytes the file does not have
// yet, then "the file would grow ..." or "unchanged" where that is so. Writes nothing.
TargetPreview PreviewTargetWrite(const std::string& name, long offset, const std::string& block,
                                 platform::TargetKinds kinds);

// Opens the target `name` again (as any file the system opens) and reads the up to 64
// bytes at `offset` into `bytes`, as a write's read-back does. False with `problem` set
// when it cannot: "cannot open the file again to read the block back (CAUSE)" or
// "cannot read the block back (CAUSE)".
bool ReadBackTargetBlock(const std::string& name, long offset, std::string& bytes,
                         std::string& problem);
