#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/targetfile.h"

namespace platform {

CFileException::Cause CFileException::CauseFromOsError(long osError) {
    switch (osError) {
        case 0:
            return none;
        case ENOENT:
            return fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return badPath;
        case EMFILE:
        case ENFILE:
            return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return accessDenied;
        case EBADF:
            return invalidFile;
        case ESPIPE:
        case EINVAL:
        case EOVERFLOW:
            return badSeek;
        case EIO:
            return hardIO;
        case EWOULDBLOCK:
            return lockViolation;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return diskFull;
        default:
            return genericException;
    }
}

TargetFile::~TargetFile() {
    Close();
}

TargetFile::TargetFile(TargetFile&& other) noexcept
    : m_strName(std::move(other.m_strName)), m_fd(std::exchange(other.m_fd, -1)) {}

TargetFile& TargetFile::operator=(TargetFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_strName = std::move(other.m_strName);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool TargetFile::Open(const std::string& name) {
    Close();
    // O_NONBLOCK keeps the open of a FIFO from waiting for a peer; it is cleared again
    // before any write, so a device or a pipe is written the ordinary way.
    const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    // A file without any write permission is read-only for everybody, the superuser
    // included, as a file with the read-only attribute is on Windows.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        ::close(fd);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    m_fd = fd;
    m_strName = name;
    return true;
}

bool TargetFile::IsOpen() const {
    return m_fd >= 0;
}

void TargetFile::Seek(std::uint64_t offset) {
    if (::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(-1)) {
        const int error = errno;
        throw CFileException(CFileException::CauseFromOsError(error), error, m_strName);
    }
}

void TargetFile::Write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            throw CFileException(CFileException::CauseFromOsError(error), error, m_strName);
        }
        if (n == 0) {
            throw CFileException(CFileException::diskFull, 0, m_strName);
        }
        done += static_cast<std::size_t>(n);
    }
}

std::size_t TargetFile::Read(void* data, std::size_t size) {
    char* bytes = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(m_fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void TargetFile::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);  // also releases the lock
        m_fd = -1;
    }
}

}  // namespace platform
