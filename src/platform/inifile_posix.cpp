#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/inifile.h"

namespace platform {
namespace {

bool ReadWholeFile(const std::string& path, std::string& bytes, bool& exists) {
    exists = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return errno == ENOENT;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    exists = true;
    return true;
}

bool WriteAll(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

IniFile IniFile::FromFile(const std::string& path) {
    std::string bytes;
    bool exists = false;
    if (!ReadWholeFile(path, bytes, exists) || !exists) {
        return IniFile();
    }
    return FromOwnedBytes(std::move(bytes));
}

bool WriteIniFile(const std::string& path, std::string_view section, std::string_view key,
                  std::string_view value) {
    std::string bytes;
    bool exists = false;
    if (!ReadWholeFile(path, bytes, exists)) {
        return false;
    }
    // Replace the file a link points to, not the link.
    std::string target = path;
    mode_t mode = 0644;
    if (exists) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) {
            target = resolved;
        }
        struct stat st {};
        if (::stat(target.c_str(), &st) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
            ::access(target.c_str(), W_OK) != 0) {
            return false;
        }
        mode = st.st_mode & 07777;
    }
    const std::optional<std::string> content = ApplyProfileWrite(
        exists ? std::optional<std::string_view>(bytes) : std::nullopt, section, key, value);
    if (!content) {
        return true;
    }

    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd >= 0) {
        const bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, *content) && ::fsync(fd) == 0;
        const bool closed = ::close(fd) == 0;
        if (written && closed && ::rename(temp.c_str(), target.c_str()) == 0) {
            return true;
        }
        ::unlink(temp.c_str());
        return false;
    }
    if (!exists) {
        return false;
    }
    // The folder takes no new file, but the file itself may be written: edit it in place.
    const int inPlace = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (inPlace < 0) {
        return false;
    }
    const bool ok = WriteAll(inPlace, *content) &&
                    ::ftruncate(inPlace, static_cast<off_t>(content->size())) == 0;
    return ::close(inPlace) == 0 && ok;
}

}  // namespace platform
