#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "platform/filereplace.h"
#include "platform/inputfile.h"
#include "platform/posix_io.h"

namespace platform {
namespace {

constexpr char kTempTag[] = ".brantel-";  // ".NAME.brantel-PID-XXXXXX"
constexpr int kMaxLinks = 40;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a chain of symbolic links at `path` ends in (it need not exist); false with
// errno set when a link cannot be read or the chain is too long.
bool FollowLinks(std::string path, std::string& file) {
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                return false;
            }
            file = path;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            file = path;
            return true;
        }
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0) {
            return false;
        }
        link.resize(static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

// The process id in a temporary's name ".NAME.brantel-PID-XXXXXX", or 0.
pid_t TemporaryOwner(const char* entry, const std::string& prefix) {
    if (std::strncmp(entry, prefix.c_str(), prefix.size()) != 0) {
        return 0;
    }
    const char* p = entry + prefix.size();
    long pid = 0;
    while (*p >= '0' && *p <= '9' && pid < 1L << 30) {
        pid = pid * 10 + (*p++ - '0');
    }
    return *p == '-' && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporaries of `name` that a replace left behind in the folder when its
// process was killed: those whose process no longer runs.
void RemoveStaleTemporaries(int folder, const std::string& name) {
    const int fd = ::dup(folder);
    if (fd < 0) {
        return;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    const std::string prefix = "." + name + kTempTag;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = TemporaryOwner(entry->d_name, prefix);
        if (pid != 0 && ::kill(pid, 0) != 0 && errno == ESRCH) {
            ::unlinkat(folder, entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// A fresh name for a temporary of `name`.
std::string TemporaryName(const std::string& name, unsigned attempt) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                              (static_cast<unsigned long long>(now.tv_sec) << 20) ^
                              (static_cast<unsigned long long>(attempt) * 0x9E3779B97F4A7C15ull);
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        suffix += kDigits[seed % 36];
        seed /= 36;
    }
    return "." + name + kTempTag + std::to_string(::getpid()) + "-" + suffix;
}

bool WriteAll(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The new file while it is made: unnamed (O_TMPFILE) or named in the folder. Whatever
// it still holds when it goes is removed.
class Temporary {
public:
    explicit Temporary(int folder) : m_folder(folder) {}
    ~Temporary() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        if (!m_name.empty()) {
            ::unlinkat(m_folder, m_name.c_str(), 0);
        }
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    // Makes the file; false with errno set.
    bool Create(const std::string& name) {
        m_fd = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            return true;
        }
        // Kernels and file systems without unnamed files say so in one of these ways.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return false;
        }
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::string candidate = TemporaryName(name, attempt);
            m_fd = ::openat(m_folder, candidate.c_str(),
                            O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (m_fd >= 0) {
                m_name = candidate;
                return true;
            }
            if (errno != EEXIST) {
                return false;
            }
        }
        return false;
    }

    int Fd() const { return m_fd; }

    // Gives an unnamed file a name in the folder; false with errno set.
    bool GiveName(const std::string& name) {
        if (!m_name.empty()) {
            return true;
        }
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::string candidate = TemporaryName(name, attempt);
            // Without /proc, linking by the descriptor itself needs more privileges.
            if (::linkat(AT_FDCWD, self.c_str(), m_folder, candidate.c_str(), AT_SYMLINK_FOLLOW) ==
                    0 ||
                (errno == ENOENT &&
                 ::linkat(m_fd, "", m_folder, candidate.c_str(), AT_EMPTY_PATH) == 0)) {
                m_name = candidate;
                return true;
            }
            if (errno != EEXIST) {
                return false;
            }
        }
        return false;
    }

    // Closes the file; false with errno set when the system reports an error.
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

    // Renames the named file to `name`; it is no longer removed.
    bool RenameTo(const std::string& name) {
        if (::renameat(m_folder, m_name.c_str(), m_folder, name.c_str()) != 0) {
            return false;
        }
        m_name.clear();
        return true;
    }

private:
    int m_folder;
    int m_fd = -1;
    std::string m_name;
};

// Closes a folder descriptor when it goes.
struct FolderFd {
    int fd;
    ~FolderFd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

FileStamp StampOf(const struct stat& st) {
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.file = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

// Extended attributes the new file must have to stand for the old one: its own ones
// (user.) and its access control lists. Other name spaces (security labels, trusted.)
// are copied where the caller may set them.
bool MustKeep(std::string_view name) {
    return name.rfind("user.", 0) == 0 || name.rfind("system.posix_acl_", 0) == 0;
}

// Copies the extended attributes of the file `from` to the open file `to`; false with
// errno set when one that must be kept cannot be. A file system without them is fine.
bool CopyExtendedAttributes(const std::string& from, int to) {
    std::vector<char> names;
    for (;;) {
        const ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
        if (size < 0) {
            return errno == ENOTSUP || errno == ENOSYS;
        }
        if (size == 0) {
            return true;
        }
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        ssize_t size = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (size >= 0) {
            value.resize(static_cast<std::size_t>(size));
            size = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        }
        if (size < 0 || ::fsetxattr(to, name.c_str(), value.data(),
                                    static_cast<std::size_t>(size), 0) != 0) {
            if (MustKeep(name)) {
                return false;
            }
        }
    }
    return true;
}

// Why the file must not be replaced now (empty: it may); asked just before the rename.
using ReplaceGuard = std::function<std::string(const std::string& file)>;

// `locked`: when not null, receives a descriptor of the new file that holds its edit
// lock from before it has its name (-1 when none could be had).
FileReplaceResult ReplaceGuarded(const std::string& path, std::string_view content,
                                 const ReplaceGuard& guard, FileStamp* made, int* locked);

}  // namespace

FileReplaceResult ReplaceFileContent(const std::string& path, std::string_view content) {
    return ReplaceGuarded(path, content, nullptr, nullptr, nullptr);
}

namespace {

FileReplaceResult ReplaceGuarded(const std::string& path, std::string_view content,
                                 const ReplaceGuard& guard, FileStamp* made, int* locked) {
    std::string file;
    if (path.empty()) {
        return FileReplaceFailure("replace a file without a name", ENOENT);
    }
    if (!FollowLinks(path, file)) {
        const int error = errno;
        return FileReplaceFailure("follow the link " + path, error);
    }
    struct stat old {};
    const bool exists = ::stat(file.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        const int error = errno;
        return FileReplaceFailure("look up " + file, error);
    }
    if (exists && !S_ISREG(old.st_mode)) {
        return FileReplaceFailure("replace " + file, 0, "not a regular file");
    }
    // A file without any write permission is read-only for everybody, the superuser
    // included, as a file with the read-only attribute is on Windows.
    if (exists && (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return FileReplaceFailure("write " + file, EACCES, "the file is read-only");
    }
    if (exists && ::access(file.c_str(), W_OK) != 0) {
        const int error = errno;
        return FileReplaceFailure("write " + file, error);
    }
    const std::string folderName = FolderOf(file), name = NameOf(file);
    if (name.empty()) {
        return FileReplaceFailure("replace " + file, EISDIR);
    }
    const FolderFd folder{::open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0) {
        const int error = errno;
        return FileReplaceFailure("open the folder " + folderName, error);
    }
    RemoveStaleTemporaries(folder.fd, name);

    Temporary temp(folder.fd);
    if (!temp.Create(name)) {
        const int error = errno;
        return FileReplaceFailure("create a new file in " + folderName, error);
    }
    if (exists) {
        struct stat now {};
        if (::fstat(temp.Fd(), &now) != 0) {
            const int error = errno;
            return FileReplaceFailure("look up the new file for " + file, error);
        }
        if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
            ::fchown(temp.Fd(), old.st_uid, old.st_gid) != 0) {
            const int error = errno;
            return FileReplaceFailure("keep the owner and group of " + file, error);
        }
        // After fchown, which may clear the set-id bits.
        if (::fchmod(temp.Fd(), old.st_mode & 07777) != 0) {
            const int error = errno;
            return FileReplaceFailure("keep the permissions of " + file, error);
        }
        // After fchmod: an access control list sets the group bits of its own.
        if (!CopyExtendedAttributes(file, temp.Fd())) {
            const int error = errno;
            return FileReplaceFailure("keep the extended attributes (access control lists) of " +
                                          file,
                                      error);
        }
    }
    if (!WriteAll(temp.Fd(), content)) {
        const int error = errno;
        return FileReplaceFailure("write the new content of " + file, error);
    }
    if (FsyncRepeated(temp.Fd()) != 0) {
        const int error = errno;
        return FileReplaceFailure("flush the new content of " + file + " to the device", error);
    }
    if (!temp.GiveName(name)) {
        const int error = errno;
        return FileReplaceFailure("name the new file in " + folderName, error);
    }
    if (made != nullptr) {
        struct stat st {};
        if (::fstat(temp.Fd(), &st) != 0) {
            const int error = errno;
            return FileReplaceFailure("look up the new file for " + file, error);
        }
        *made = StampOf(st);
    }
    // Locked before it takes the name, so that an edit that opens the name afterwards
    // waits until this one is done with it.
    FolderFd newLock{-1};
    if (locked != nullptr) {
        newLock.fd = ::fcntl(temp.Fd(), F_DUPFD_CLOEXEC, 0);
        if (newLock.fd >= 0) {
            ::flock(newLock.fd, LOCK_EX | LOCK_NB);
        }
    }
    if (!temp.Close()) {
        const int error = errno;
        return FileReplaceFailure("close the new content of " + file, error);
    }
    if (guard) {
        if (const std::string why = guard(file); !why.empty()) {
            return FileReplaceFailure("replace " + file, 0, why);
        }
    }
    if (!temp.RenameTo(name)) {
        const int error = errno;
        return FileReplaceFailure("rename the new file over " + file, error);
    }
    if (locked != nullptr) {
        *locked = newLock.fd;
        newLock.fd = -1;
    }
    if (FsyncRepeated(folder.fd) != 0) {
        const int error = errno;
        FileReplaceResult flushed = FileReplaceFailure(
            "flush the folder " + folderName + " to the device (" + file +
                " has its new content, which may not survive a crash)",
            error);
        flushed.replaced = true;
        return flushed;
    }
    FileReplaceResult done;
    done.ok = true;
    done.replaced = true;
    return done;
}

constexpr int kLockWaitMs = 20000;

std::string SizeLimitText(std::size_t maxSize) {
    return "larger than " + std::to_string(maxSize >> 20) + " MiB";
}

}  // namespace

struct FileEdit::State {
    std::string path;  // as given
    std::string file;  // the links followed
    int fd = -1;       // holds the lock
    bool exists = false;
    FileStamp read;  // of the file read (while it exists)
    FileStamp made;  // of the file Replace made
    std::string content;
    ~State() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

FileEdit::FileEdit() : m_state(std::make_unique<State>()) {}
FileEdit::~FileEdit() = default;

bool FileEdit::Exists() const {
    return m_state->exists;
}

std::string& FileEdit::Content() {
    return m_state->content;
}

FileReplaceResult FileEdit::Open(const std::string& path, std::size_t maxSize) {
    State& s = *m_state;
    s.path = path;
    if (!FollowLinks(path, s.file)) {
        const int error = errno;
        return FileReplaceFailure("follow the link " + path, error);
    }
    // The file at the name may be replaced while this run waits for its lock: then the
    // lock of the new file is taken.
    for (int waited = 0;;) {
        const int fd = ::open(s.file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            const int error = errno;
            if (error == ENOENT) {
                s.exists = false;
                return FileReplaceSuccess();
            }
            return FileReplaceFailure("open " + path, error);
        }
        if (s.fd >= 0) {
            ::close(s.fd);
        }
        s.fd = fd;
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            const int error = errno;
            return FileReplaceFailure("look up " + path, error);
        }
        if (!S_ISREG(st.st_mode)) {
            return FileReplaceFailure("edit " + path, 0, "not a regular file");
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK && waited < kLockWaitMs) {
                const timespec tick{0, 10 * 1000 * 1000};
                ::nanosleep(&tick, nullptr);
                waited += 10;
                continue;
            }
            // A file system without locks still gets the check before the replace.
            if (errno == EWOULDBLOCK) {
                return FileReplaceFailure("edit " + path, 0,
                                          "another run of brantel is editing it; try again");
            }
        }
        struct stat named {};
        if (::stat(s.file.c_str(), &named) != 0 || named.st_dev != st.st_dev ||
            named.st_ino != st.st_ino) {
            continue;  // replaced meanwhile: lock the new one
        }
        s.exists = true;
        s.read = StampOf(st);
        break;
    }
    s.content.clear();
    if (s.read.size <= maxSize) {
        s.content.reserve(static_cast<std::size_t>(s.read.size));
    }
    if (s.read.size > maxSize || !ReadToEnd(s.fd, s.content, maxSize)) {
        const int error = s.read.size > maxSize ? EFBIG : errno;
        s.content.clear();
        s.content.shrink_to_fit();
        return FileReplaceFailure("read " + path, error,
                                  error == EFBIG ? SizeLimitText(maxSize) : std::string());
    }
    struct stat after {};
    if (::fstat(s.fd, &after) != 0 || StampOf(after) != s.read ||
        s.content.size() != s.read.size) {
        return FileReplaceFailure("read " + path, 0,
                                  "it was changed by another program while it was read");
    }
    return FileReplaceSuccess();
}

FileReplaceResult FileEdit::Replace(std::string_view content) {
    State& s = *m_state;
    const ReplaceGuard guard = [&s](const std::string& file) -> std::string {
        struct stat st {};
        const bool there = ::stat(file.c_str(), &st) == 0;
        if (there != s.exists || (there && StampOf(st) != s.read)) {
            return "it was changed by another program since it was read";
        }
        return std::string();
    };
    int locked = -1;
    FileReplaceResult replaced =
        ReplaceGuarded(s.file.empty() ? s.path : s.file, content, guard, &s.made, &locked);
    if (locked >= 0) {
        // The old file's lock goes; the new file's is held until the edit ends.
        ::close(s.fd);
        s.fd = locked;
    }
    return replaced;
}

FileReplaceResult FileEdit::ReadBack(std::string_view content, bool& same, bool& ours) const {
    const State& s = *m_state;
    same = ours = false;
    const int fd = ::open(s.file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        return FileReplaceFailure("open " + s.path + " again", error);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return FileReplaceFailure("look up " + s.path, error);
    }
    ours = StampOf(st) == s.made;
    // Compared a piece at a time: no second copy of the file.
    same = static_cast<std::uint64_t>(content.size()) == static_cast<std::uint64_t>(st.st_size);
    char chunk[65536];
    std::size_t at = 0;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            same = false;
            return FileReplaceFailure("read " + s.path + " again", error);
        }
        if (n == 0) {
            break;
        }
        const auto got = static_cast<std::size_t>(n);
        if (same && (at + got > content.size() ||
                     std::memcmp(content.data() + at, chunk, got) != 0)) {
            same = false;
        }
        at += got;
    }
    ::close(fd);
    same = same && at == content.size();
    return FileReplaceSuccess();
}

}  // namespace platform
