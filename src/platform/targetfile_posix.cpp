#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "platform/posix_io.h"
#include "platform/targetfile.h"

namespace platform {

namespace {

// The lease break signal (SIGIO) ends a process by default; while any lease is held it
// is ignored, and the disposition it had is restored after the last one goes.
int g_leasesHeld = 0;
struct sigaction g_savedSigio {};

void IgnoreLeaseBreaks() {
    if (g_leasesHeld++ == 0) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGIO, &ignore, &g_savedSigio);
    }
}

void RestoreLeaseBreaks() {
    if (--g_leasesHeld == 0) {
        ::sigaction(SIGIO, &g_savedSigio, nullptr);
    }
}

// What a file of mode `mode` is, for a refusal: "a character device".
const char* KindText(mode_t mode) {
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a plain file";
}

}  // namespace

TargetFile::~TargetFile() {
    Close();
}

TargetFile::TargetFile(TargetFile&& other) noexcept
    : m_strName(std::move(other.m_strName)),
      m_lOpenError(other.m_lOpenError),
      m_strOpenError(std::move(other.m_strOpenError)),
      m_bKindRefused(other.m_bKindRefused),
      m_kind(other.m_kind),
      m_nFd(std::exchange(other.m_nFd, -1)),
      m_bLease(std::exchange(other.m_bLease, false)) {}

TargetFile& TargetFile::operator=(TargetFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_strName = std::move(other.m_strName);
        m_lOpenError = other.m_lOpenError;
        m_strOpenError = std::move(other.m_strOpenError);
        m_bKindRefused = other.m_bKindRefused;
        m_kind = other.m_kind;
        m_nFd = std::exchange(other.m_nFd, -1);
        m_bLease = std::exchange(other.m_bLease, false);
    }
    return *this;
}

bool TargetFile::Open(const std::string& name, TargetKinds kinds) {
    Close();
    m_lOpenError = 0;
    m_strOpenError.clear();
    m_bKindRefused = false;
    // A device is not even opened when it is to be refused: opening some (a tape, a
    // modem line) already acts on them. A folder is left to the open, which names it.
    struct stat st {};
    if (kinds == TargetKinds::regularFiles && ::stat(name.c_str(), &st) == 0 &&
        !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        return RefuseKind(EINVAL, std::string(KindText(st.st_mode)) + ", not a regular file");
    }
    // O_NONBLOCK keeps the open of a FIFO from waiting for a peer; it is cleared again
    // before any write, so a device or a pipe is written the ordinary way.
    m_nFd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_nFd < 0) {
        // EWOULDBLOCK: another process holds a lease on the file, and O_NONBLOCK does not
        // wait for it.
        const int error = errno;
        return Refuse(error, error == EWOULDBLOCK ? "the file is open in another process"
                                                  : std::strerror(error));
    }
    m_strName = name;
    if (::fstat(m_nFd, &st) != 0) {
        const int error = errno;
        return Refuse(error, std::strerror(error));
    }
    // Checked again on what was opened: the name may have been pointed elsewhere since.
    if (kinds == TargetKinds::regularFiles && !S_ISREG(st.st_mode)) {
        return RefuseKind(EINVAL, std::string(KindText(st.st_mode)) + ", not a regular file");
    }
    m_kind = S_ISREG(st.st_mode) ? Kind::regular
             : S_ISBLK(st.st_mode) ? Kind::blockDevice
                                   : Kind::other;
    // A file without any write permission is read-only for everybody, the superuser
    // included, as a file with the read-only attribute is on Windows.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return Refuse(EACCES, "the file is read-only");
    }
    // Granted only while no other descriptor of the file is open. Not the owner (EACCES,
    // EPERM) or no leases on this file (EINVAL: a file system without them, not a
    // regular file): the locks below are all there is.
    IgnoreLeaseBreaks();
    if (::fcntl(m_nFd, F_SETLEASE, F_WRLCK) == 0) {
        m_bLease = true;
    } else {
        const int error = errno;
        RestoreLeaseBreaks();
        if (error == EAGAIN || error == EBUSY) {
            return Refuse(error, "the file is open in another process");
        }
    }
    if (::flock(m_nFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        return Refuse(error, error == EWOULDBLOCK ? "the file is locked by another process"
                                                  : std::strerror(error));
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;  // to the end, however far the file grows
    if (::fcntl(m_nFd, F_OFD_SETLK, &whole) != 0) {
        const int error = errno;
        // Files that take no record locks (some devices and network file systems) keep
        // the flock alone.
        if (error == EAGAIN || error == EACCES) {
            return Refuse(error, "the file is locked by another process");
        }
        if (error != EINVAL && error != ENOLCK && error != EOPNOTSUPP) {
            return Refuse(error, std::strerror(error));
        }
    }
    const int flags = ::fcntl(m_nFd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(m_nFd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return true;
}

CFileException TargetFile::Failure(long error) const {
    return CFileException(CFileException::CauseFromOsError(error), error, m_strName);
}

void TargetFile::Seek(std::uint64_t offset) {
    while (::lseek(m_nFd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(-1)) {
        if (errno != EINTR) {
            throw Failure(errno);
        }
    }
}

std::uint64_t TargetFile::Size() {
    struct stat st {};
    if (::fstat(m_nFd, &st) != 0) {
        throw Failure(errno);
    }
    return static_cast<std::uint64_t>(st.st_size);
}

void TargetFile::Truncate(std::uint64_t size) {
    while (::ftruncate(m_nFd, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) {
            throw Failure(errno);
        }
    }
}

void TargetFile::Write(const void* data, std::size_t size, std::size_t& written) {
    const char* bytes = static_cast<const char*>(data);
    while (written < size) {
        const ssize_t n = ::write(m_nFd, bytes + written, size - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Failure(errno);
        }
        if (n == 0) {
            throw CFileException(CFileException::diskFull, 0, m_strName);
        }
        written += static_cast<std::size_t>(n);
    }
}

std::size_t TargetFile::Read(void* data, std::size_t size) {
    char* bytes = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(m_nFd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Failure(errno);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void TargetFile::Flush() {
    // EINVAL: a pipe or device that has nothing to flush.
    if (FsyncRepeated(m_nFd) != 0 && errno != EINVAL) {
        throw Failure(errno);
    }
}

void TargetFile::FlushAndClose() {
    if (m_nFd < 0) {
        return;
    }
    int error = 0;
    try {
        Flush();
    } catch (const CFileException& e) {
        error = static_cast<int>(e.m_lOsError);
    }
    // The descriptor is gone after close, also when it reports an error; EINTR says
    // only that the close was interrupted after the flush.
    if (::close(std::exchange(m_nFd, -1)) != 0 && errno != EINTR && error == 0) {
        error = errno;
    }
    if (std::exchange(m_bLease, false)) {
        RestoreLeaseBreaks();
    }
    if (error != 0) {
        throw Failure(error);
    }
}

void TargetFile::Close() {
    if (m_nFd >= 0) {
        ::close(std::exchange(m_nFd, -1));  // also releases the lease and the locks
    }
    if (std::exchange(m_bLease, false)) {
        RestoreLeaseBreaks();
    }
}

}  // namespace platform
