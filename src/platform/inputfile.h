// Reading a few bytes from any file a user names: a regular file, a FIFO, a device, or
// standard input, without waiting for a peer to open the other end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace platform {

// Reads up to `size` bytes at byte `offset` of the file `path` ("-": standard input)
// into `bytes`; fewer when the file ends before. A regular file is read at the offset;
// anything else is read as a stream, its first `offset` bytes skipped. The open never
// waits (a FIFO without a writer reads as empty). False with the cause in the system's
// words in `why` when the file cannot be opened or read (a folder: "Is a directory").
bool ReadInputBytes(const std::string& path, std::uint64_t offset, std::size_t size,
                    std::string& bytes, std::string& why);

#ifdef _WIN32
// Opens the file `path` for reading, letting writers and a replace go ahead, as a reader
// of a file that another run may be replacing must: while the name leads nowhere for a
// moment (a replace under way) or to a file that is about to be deleted, in use or locked
// (a virus scanner, a share), the open is tried again for about two seconds, a missing
// file for a fifth of that. INVALID_HANDLE_VALUE with GetLastError set when it fails.
void* OpenForReading(const std::string& path);
#endif

#ifndef _WIN32
// Reads the descriptor `fd` to its end, appending to `bytes`: interrupted reads are
// repeated. False with errno set on a read error, or with EFBIG when there would be more
// than `maxSize` bytes in `bytes`.
bool ReadToEnd(int fd, std::string& bytes, std::size_t maxSize);

// The kind and size of the open descriptor `fd` in `st`; false with the cause in `why`
// in the system's words when fstat fails or `fd` is a folder ("Is a directory").
bool StatReadable(int fd, struct stat& st, std::string& why);

// Opens `path` for reading as every reader of a named file does: without waiting (a FIFO
// without a writer opens at once; a terminal does not become the controlling one), then
// blocking again for the reads, and a folder refused (StatReadable). The descriptor, for
// the caller to close, with what the file is in `st`; -1 with the cause in `why`.
int OpenReadable(const std::string& path, struct stat& st, std::string& why);
#endif

}  // namespace platform
