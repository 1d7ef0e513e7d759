// One temporary file for a whole fuzzing run, rewritten with each input: in memory
// (/dev/shm) where the system has it. Kept open, removed at exit.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

struct FuzzTempFile {
    std::string path;
    int fd = -1;
    explicit FuzzTempFile(const char* suffix = "") {
        path = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        path += "/brantel-fuzz-XXXXXX";
        path += suffix;
        fd = ::mkstemps(path.data(), static_cast<int>(std::string(suffix).size()));
        if (fd < 0)
            std::abort();
    }
    ~FuzzTempFile() {
        ::close(fd);
        ::unlink(path.c_str());
    }
    FuzzTempFile(const FuzzTempFile&) = delete;
    FuzzTempFile& operator=(const FuzzTempFile&) = delete;
    void Write(const void* data, std::size_t size) const {
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0 ||
            (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
            std::abort();
    }
};
