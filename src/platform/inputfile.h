// Reading a few bytes from any file a user names: a regular file, a FIFO, a device, or
// standard input, without waiting for a peer to open the other end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Reads up to `size` bytes at byte `offset` of the file `path` ("-": standard input)
// into `bytes`; fewer when the file ends before. A regular file is read at the offset;
// anything else is read as a stream, its first `offset` bytes skipped. The open never
// waits (a FIFO without a writer reads as empty). False with the cause in the system's
// words in `why` when the file cannot be opened or read (a folder: "Is a directory").
bool ReadInputBytes(const std::string& path, std::uint64_t offset, std::size_t size,
                    std::string& bytes, std::string& why);

#ifndef _WIN32
// Reads the descriptor `fd` to its end, appending to `bytes`: interrupted reads are
// repeated. False with errno set on a read error, or with EFBIG when there would be more
// than `maxSize` bytes in `bytes`.
bool ReadToEnd(int fd, std::string& bytes, std::size_t maxSize);
#endif

}  // namespace platform
