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

}  // namespace

IniFile IniFile::FromFile(const std::string& path) {
    std::string bytes;
    bool exists = false;
    if (!ReadWholeFile(path, bytes, exists) || !exists) {
        return IniFile();
    }
    return FromOwnedBytes(std::move(bytes));
}

FileReplaceResult WriteIniFile(const std::string& path, std::string_view section,
                               std::string_view key, std::string_view value) {
    std::string bytes;
    bool exists = false;
    if (!ReadWholeFile(path, bytes, exists)) {
        const int error = errno;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            return FileReplaceFailure("replace " + path, 0, "not a regular file");
        }
        return FileReplaceFailure("read " + path, error);
    }
    const std::optional<std::string> content = ApplyProfileWrite(
        exists ? std::optional<std::string_view>(bytes) : std::nullopt, section, key, value);
    if (!content) {
        // Nothing to change; a file that could not be written still fails.
        struct stat st {};
        FileReplaceResult unchanged;
        unchanged.ok = !exists || (::stat(path.c_str(), &st) == 0 &&
                                   (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
                                   ::access(path.c_str(), W_OK) == 0);
        if (!unchanged.ok) {
            return FileReplaceFailure("write " + path, EACCES);
        }
        return unchanged;
    }
    return ReplaceFileContent(path, *content);
}

}  // namespace platform
