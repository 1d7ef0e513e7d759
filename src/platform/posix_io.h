// File system calls of the POSIX side, repeated when a signal interrupts them.
#pragma once

#include <unistd.h>

#include <cerrno>

namespace platform {

// fsync(fd), made again after EINTR: 0, or -1 with errno set.
inline int FsyncRepeated(int fd) {
    int rc = 0;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

}  // namespace platform
