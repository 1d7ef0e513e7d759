#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/filereplace.h"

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

}  // namespace

FileReplaceResult ReplaceFileContent(const std::string& path, std::string_view content) {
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
    }
    if (!WriteAll(temp.Fd(), content)) {
        const int error = errno;
        return FileReplaceFailure("write the new content of " + file, error);
    }
    if (::fsync(temp.Fd()) != 0) {
        const int error = errno;
        return FileReplaceFailure("flush the new content of " + file + " to the device", error);
    }
    if (!temp.GiveName(name)) {
        const int error = errno;
        return FileReplaceFailure("name the new file in " + folderName, error);
    }
    if (!temp.Close()) {
        const int error = errno;
        return FileReplaceFailure("close the new content of " + file, error);
    }
    if (!temp.RenameTo(name)) {
        const int error = errno;
        return FileReplaceFailure("rename the new file over " + file, error);
    }
    if (::fsync(folder.fd) != 0) {
        const int error = errno;
        return FileReplaceFailure("flush the folder " + folderName + " to the device (" + file +
                                      " has its new content, which may not survive a crash)",
                                  error);
    }
    FileReplaceResult done;
    done.ok = true;
    return done;
}

}  // namespace platform
