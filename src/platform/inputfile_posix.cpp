#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/inputfile.h"

namespace platform {
namespace {

// Reads from `fd` until `size` bytes or the end; false on a read error.
bool ReadUpTo(int fd, std::size_t size, std::string& bytes) {
    char chunk[65536];
    while (bytes.size() < size) {
        // What is already in `bytes` counts: for 100000 bytes, a full first chunk of 65536 leaves
        // 34464 to ask for.
        const std::size_t want = size - bytes.size() < sizeof chunk ? size - bytes.size()
                                                                    : sizeof chunk;
        const ssize_t n = ::read(fd, chunk, want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        // Only zero means the end; a pipe may return less than asked while more is still to come,
        // so a short read loops again.
        if (n == 0) {
            return true;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

// Reads a stream: skips `offset` bytes, then up to `size`.
bool ReadStream(int fd, std::uint64_t offset, std::size_t size, std::string& bytes) {
    std::string skipped;
    while (offset > 0) {
        skipped.clear();
        // Skipping in steps keeps memory small however large the offset is: 70000 goes as 65536,
        // then 4464.
        const std::size_t step = offset < 65536 ? static_cast<std::size_t>(offset) : 65536;
        if (!ReadUpTo(fd, step, skipped)) {
            return false;
        }
        if (skipped.size() < step) {
            return true;  // ended before the offset
        }
        offset -= step;
    }
    return ReadUpTo(fd, size, bytes);
}

}  // namespace

bool StatReadable(int fd, struct stat& st, std::string& why) {
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        why = std::strerror(EISDIR);
        return false;
    }
    return true;
}

int OpenReadable(const std::string& path, struct stat& st, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    if (!StatReadable(fd, st, why)) {
        ::close(fd);
        return -1;
    }
    // Opened without waiting; read the ordinary way from here on.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}

bool ReadInputBytes(const std::string& path, std::uint64_t offset, std::size_t size,
                    std::string& bytes, std::string& why) {
    bytes.clear();
    why.clear();
    const bool standardInput = path == "-";
    struct stat st {};
    const int fd = standardInput ? (StatReadable(STDIN_FILENO, st, why) ? STDIN_FILENO : -1)
                                 : OpenReadable(path, st, why);
    if (fd < 0) {
        return false;
    }
    bool ok = false;
    if (S_ISREG(st.st_mode) && ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0) {
        ok = ReadUpTo(fd, size, bytes);
    } else {
        ok = ReadStream(fd, offset, size, bytes);
    }
    if (!ok) {
        why = std::strerror(errno);
    }
    if (!standardInput) {
        ::close(fd);
    }
    return ok;
}

bool ReadToEnd(int fd, std::string& bytes, std::size_t maxSize) {
    // Asking for one byte more tells a full result from an oversized one: with `maxSize` 10, ten
    // bytes pass and an eleventh gives EFBIG.
    if (!ReadUpTo(fd, maxSize + 1, bytes)) {
        return false;
    }
    if (bytes.size() > maxSize) {
        errno = EFBIG;
        return false;
    }
    return true;
}

}  // namespace platform
