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
    explicit Temporary(int folder) : m_nFolder(folder) {}
    ~Temporary() {
        if (m_nFd >= 0) {
            ::close(m_nFd);
        }
        if (!m_strName.empty()) {
            ::unlinkat(m_nFolder, m_strName.c_str(), 0);
        }
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    // Makes the file; false with errno set.
    bool Create(const std::string& name) {
        m_nFd = ::openat(m_nFolder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (m_nFd >= 0) {
            return true;
        }
        // Kernels and file systems without unnamed files say so in one of these ways.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return false;
        }
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::string candidate = TemporaryName(name, attempt);
            m_nFd = ::openat(m_nFolder, candidate.c_str(),
                            O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (m_nFd >= 0) {
                m_strName = candidate;
                return true;
            }
            if (errno != EEXIST) {
                return false;
            }
        }
        return false;
    }

    int Fd() const { return m_nFd; }

    // Gives an unnamed file a name in the folder; false with errno set.
    bool GiveName(const std::string& name) {
        if (!m_strName.empty()) {
            return true;
        }
        const std::string self = "/proc/self/fd/" + std::to_string(m_nFd);
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::string candidate = TemporaryName(name, attempt);
            // Without /proc, linking by the descriptor itself needs more privileges.
            if (::linkat(AT_FDCWD, self.c_str(), m_nFolder, candidate.c_str(), AT_SYMLINK_FOLLOW) ==
                    0 ||
                (errno == ENOENT &&
                 ::linkat(m_nFd, "", m_nFolder, candidate.c_str(), AT_EMPTY_PATH) == 0)) {
                m_strName = candidate;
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
        const int fd = m_nFd;
        m_nFd = -1;
        return ::close(fd) == 0;
    }

    // Renames the named file to `name`; it is no longer removed.
    bool RenameTo(const std::string& name) {
        if (::renameat(m_nFolder, m_strName.c_str(), m_nFolder, name.c_str()) != 0) {
            return false;
        }
        m_strName.clear();
        return true;
    }

    // Renames the named file to `name` only while nothing has that name; false with
    // errno set (EEXIST: something has; EINVAL: the file system cannot tell).
    bool RenameToFree(const std::string& name) {
        if (::renameat2(m_nFolder, m_strName.c_str(), m_nFolder, name.c_str(),
                        RENAME_NOREPLACE) != 0) {
            return false;
        }
        m_strName.clear();
        return true;
    }

    // Swaps the named file with the file at `name` in one step: the file that was at
    // `name` has the temporary's name afterwards (and is removed when this goes, unless
    // it is kept). False with errno set (EINVAL: the file system cannot swap).
    bool ExchangeWith(const std::string& name) {
        return ::renameat2(m_nFolder, m_strName.c_str(), m_nFolder, name.c_str(),
                           RENAME_EXCHANGE) == 0;
    }

    const std::string& Name() const { return m_strName; }

    // The file at the temporary's name is kept: it is no longer removed.
    void Keep() { m_strName.clear(); }

private:
    int m_nFolder;
    int m_nFd = -1;
    std::string m_strName;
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

// Whether the file open at `fd` holds exactly `bytes`, read from its start a piece at a
// time (no second copy); false with errno set when it cannot be read, errno 0 when it
// differs.
bool HoldsBytes(int fd, std::string_view bytes) {
    char chunk[65536];
    std::size_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        errno = 0;
        if (n == 0) {
            return at == bytes.size();
        }
        const auto got = static_cast<std::size_t>(n);
        if (got > bytes.size() - at || std::memcmp(bytes.data() + at, chunk, got) != 0) {
            return false;
        }
        at += got;
    }
}

// A name beside `name` for the content another program wrote: "NAME.other-DATE-TIME",
// then "-2", "-3" ... while one is taken.
std::string AsideName(const std::string& name, unsigned attempt) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return name + ".other-" + stamp + (attempt == 0 ? "" : "-" + std::to_string(attempt + 1));
}

// Gives the file at the temporary's name a name of its own beside `name`, which it keeps;
// that name, or empty with errno set.
std::string KeepAside(int folder, const std::string& from, const std::string& name) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string aside = AsideName(name, attempt);
        if (::renameat2(folder, from.c_str(), folder, aside.c_str(), RENAME_NOREPLACE) == 0) {
            return aside;
        }
        if (errno == EINVAL &&
            ::linkat(folder, from.c_str(), folder, aside.c_str(), 0) == 0) {
            ::unlinkat(folder, from.c_str(), 0);
            return aside;
        }
        if (errno != EEXIST) {
            return std::string();
        }
    }
    return std::string();
}

// Copies what the open file `fd` holds into a new file beside `name`; that file's name,
// or empty with errno set.
std::string CopyAside(int folder, int fd, const std::string& name) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return std::string();
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string aside = AsideName(name, attempt);
        const int out = ::openat(folder, aside.c_str(),
                                 O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW,
                                 st.st_mode & 0777);
        if (out < 0 && errno == EEXIST) {
            continue;
        }
        if (out < 0) {
            return std::string();
        }
        char chunk[65536];
        bool ok = true;
        for (off_t at = 0; ok;) {
            const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            ok = WriteAll(out, std::string_view(chunk, static_cast<std::size_t>(n)));
            at += n;
        }
        ok = ok && FsyncRepeated(out) == 0;
        const int error = errno;
        ::close(out);
        if (!ok) {
            ::unlinkat(folder, aside.c_str(), 0);
            errno = error;
            return std::string();
        }
        return aside;
    }
    errno = EEXIST;
    return std::string();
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

// The file an edit read, which the replace checks before and after the rename.
struct ReadFile {
    bool exists = false;
    FileStamp stamp;
    int fd = -1;  // open on it while it exists
    std::string_view bytes;
};

// Whether `st` (of the file at the name, or of the file `read.fd` is open on) is still the
// file that was read with the bytes that were read; errno set when it could not be read.
bool StillAsRead(const struct stat& st, const ReadFile& read) {
    errno = 0;
    return StampOf(st) == read.stamp && HoldsBytes(read.fd, read.bytes);
}

const char kChangedSinceRead[] = "it was changed by another program since it was read";

// `edit`: when not null, the file at `path` is replaced only while it is still that file
// as it was read, and the file the rename takes the name from is checked after it.
// `made` then receives the stamp of the new file and `locked` a descriptor of it that
// holds its edit lock from before it has its name.
FileReplaceResult ReplaceGuarded(const std::string& path, std::string_view content,
                                 const ReadFile* edit, FileStamp* made, int* locked);

}  // namespace

FileReplaceResult ReplaceFileContent(const std::string& path, std::string_view content) {
    return ReplaceGuarded(path, content, nullptr, nullptr, nullptr);
}

namespace {

// The rename of an edit, with its checks: before it, that the name still leads to the
// file read with the bytes read; in it, that a file that was missing still is; after it,
// that the file it took the name from is the one read, unchanged. A file another program
// wrote or put at the name in that moment is put back at the name (and the edit fails
// with changedMeanwhile, nothing changed) or, where it cannot be, kept beside it.
FileReplaceResult RenameChecked(int folder, Temporary& temp, const std::string& file,
                                const std::string& name, const ReadFile& edit,
                                const FileStamp& made) {
    const auto changed = [&file]() {
        FileReplaceResult r = FileReplaceFailure("replace " + file, 0, kChangedSinceRead);
        r.changedMeanwhile = true;
        return r;
    };
    struct stat st {};
    const bool there = ::stat(file.c_str(), &st) == 0;
    if (there != edit.exists) {
        return changed();
    }
    if (there && !StillAsRead(st, edit)) {
        if (errno != 0) {
            const int error = errno;
            return FileReplaceFailure("read " + file + " again before the replace", error);
        }
        return changed();
    }
    if (!edit.exists) {
        if (temp.RenameToFree(name)) {
            return FileReplaceSuccess();
        }
        if (errno == EEXIST) {
            return changed();
        }
        if (errno != EINVAL && errno != ENOSYS) {
            const int error = errno;
            return FileReplaceFailure("rename the new file to " + file, error);
        }
        // The file system cannot refuse a taken name in the rename: checked just before.
        if (!temp.RenameTo(name)) {
            const int error = errno;
            return FileReplaceFailure("rename the new file to " + file, error);
        }
        return FileReplaceSuccess();
    }
    const auto keptAside = [&file](const std::string& aside, bool replaced) {
        FileReplaceResult r = FileReplaceFailure(
            "replace " + file, 0, "another program wrote the file meanwhile");
        // Named as the file is: beside it.
        const std::size_t slash = file.rfind('/');
        r.keptAside = slash == std::string::npos ? aside : file.substr(0, slash + 1) + aside;
        r.replaced = replaced;
        return r;
    };
    const auto notKept = [&file](bool replaced, int error) {
        FileReplaceResult r = FileReplaceFailure(
            "keep beside " + file + " what another program wrote to it meanwhile", error);
        r.replaced = replaced;
        return r;
    };
    if (!temp.ExchangeWith(name)) {
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            const int error = errno;
            return FileReplaceFailure("rename the new file over " + file, error);
        }
        // A file system that cannot swap: renamed over, and the old file, still open,
        // checked after. A file another program renamed over it in that moment is gone
        // with the rename.
        if (!temp.RenameTo(name)) {
            const int error = errno;
            return FileReplaceFailure("rename the new file over " + file, error);
        }
        struct stat old {};
        if (::fstat(edit.fd, &old) == 0 && StillAsRead(old, edit)) {
            return FileReplaceSuccess();
        }
        const std::string aside = CopyAside(folder, edit.fd, name);
        if (aside.empty()) {
            return notKept(true, errno);
        }
        return keptAside(aside, true);
    }
    // The file that had the name has the temporary's name now.
    struct stat out {};
    if (::fstatat(folder, temp.Name().c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0 &&
        StillAsRead(out, edit)) {
        return FileReplaceSuccess();  // the old file goes with the temporary
    }
    // Another program wrote or replaced the file in the moment before the swap: its file
    // goes back to the name, unless what comes out is no longer the new file as made.
    if (temp.ExchangeWith(name)) {
        struct stat back {};
        if (::fstatat(folder, temp.Name().c_str(), &back, AT_SYMLINK_NOFOLLOW) == 0 &&
            StampOf(back) == made) {
            return changed();
        }
        // What came out was changed in that moment too: kept as well, the name left to
        // the file the other program made.
        const std::string from = temp.Name();
        temp.Keep();
        const std::string aside = KeepAside(folder, from, name);
        if (aside.empty()) {
            return notKept(false, errno);
        }
        return keptAside(aside, false);
    }
    const std::string from = temp.Name();
    temp.Keep();
    const std::string aside = KeepAside(folder, from, name);
    if (aside.empty()) {
        return notKept(true, errno);
    }
    return keptAside(aside, true);
}

FileReplaceResult ReplaceGuarded(const std::string& path, std::string_view content,
                                 const ReadFile* edit, FileStamp* made, int* locked) {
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
        // A writable file in a folder that takes no new file is not written in place
        // either: a crash in the middle would leave it part old, part new.
        if (exists && (error == EACCES || error == EPERM)) {
            return FileReplaceFailure(
                "create a new file in " + folderName, error,
                std::string(std::strerror(error)) +
                    " (the file is replaced whole, never written in place, so its folder "
                    "must let a new file be made)");
        }
        return FileReplaceFailure("create a new file in " + folderName, error);
    }
    if (exists) {
        struct stat now {};
        if (::fstat(temp.Fd(), &now) != 0) {
            const int error = errno;
            return FileReplaceFailure("look up the new file for " + file, error);
        }
        // The owner is kept where the caller may give the file away (the superuser); a
        // member of the file's group who may write it but does not own it makes the new
        // file its own, in the file's group.
        if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
            ::fchown(temp.Fd(), old.st_uid, old.st_gid) != 0 &&
            (errno != EPERM || now.st_uid == old.st_uid ||
             (now.st_gid != old.st_gid &&
              ::fchown(temp.Fd(), static_cast<uid_t>(-1), old.st_gid) != 0))) {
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
    FileReplaceResult renamed = FileReplaceSuccess();
    if (edit != nullptr) {
        renamed = RenameChecked(folder.fd, temp, file, name, *edit, *made);
    } else if (!temp.RenameTo(name)) {
        const int error = errno;
        return FileReplaceFailure("rename the new file over " + file, error);
    }
    if (!renamed && !renamed.replaced) {
        return renamed;
    }
    if (locked != nullptr) {
        *locked = newLock.fd;
        newLock.fd = -1;
    }
    if (!renamed) {
        FsyncRepeated(folder.fd);
        return renamed;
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

void EditAttemptPause(int attempt) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const unsigned long spread =
        (static_cast<unsigned long>(now.tv_nsec) ^ static_cast<unsigned long>(::getpid()) * 2654435761u) %
        4000000;
    const timespec pause{0, static_cast<long>(1000000L * (1 + (attempt < 8 ? attempt : 8)) + spread)};
    ::nanosleep(&pause, nullptr);
}

struct FileEdit::State {
    std::string path;  // as given
    std::string file;  // the links followed
    int fd = -1;       // holds the lock
    FileStamp read;  // of the file read (while it exists)
    FileStamp made;  // of the file Replace made
    ~State() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

void FileEdit::StateDeleter::operator()(State* state) const {
    delete state;
}

FileReplaceResult FileEdit::Open(const std::string& path, std::size_t maxSize) {
    m_state.reset(new State());
    ClearFound();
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
                m_bExists = false;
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
        int lockError = 0;
        do {
            lockError = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
        } while (lockError == EINTR);
        if (lockError == EWOULDBLOCK && waited < kLockWaitMs) {
            const timespec tick{0, 10 * 1000 * 1000};
            ::nanosleep(&tick, nullptr);
            waited += 10;
            continue;
        }
        if (lockError == EWOULDBLOCK) {
            return FileReplaceFailure("edit " + path, 0,
                                      "another run of brantel is editing it; try again");
        }
        // A file system without any locks still gets every check of the replace.
        m_bLocked = lockError == 0;
        if (lockError != 0 && lockError != EOPNOTSUPP && lockError != ENOSYS) {
            return FileReplaceFailure("cannot lock " + path, lockError);
        }
        struct stat named {};
        if (::stat(s.file.c_str(), &named) != 0 || named.st_dev != st.st_dev ||
            named.st_ino != st.st_ino) {
            continue;  // replaced meanwhile: lock the new one
        }
        m_bExists = true;
        s.read = StampOf(st);
        m_nLinks = static_cast<std::uint64_t>(st.st_nlink);
        break;
    }
    m_strContent.clear();
    if (s.read.size <= maxSize) {
        m_strContent.reserve(static_cast<std::size_t>(s.read.size));
    }
    if (s.read.size > maxSize || !ReadToEnd(s.fd, m_strContent, maxSize)) {
        const int error = s.read.size > maxSize ? EFBIG : errno;
        m_strContent.clear();
        m_strContent.shrink_to_fit();
        return FileReplaceFailure("read " + path, error,
                                  error == EFBIG ? SizeLimitText(maxSize) : std::string());
    }
    struct stat after {};
    if (::fstat(s.fd, &after) != 0 || StampOf(after) != s.read ||
        m_strContent.size() != s.read.size) {
        return FileReplaceFailure("read " + path, 0,
                                  "it was changed by another program while it was read");
    }
    return FileReplaceSuccess();
}

FileReplaceResult FileEdit::Replace(std::string_view content, std::string_view read) {
    State& s = *m_state;
    ReadFile was;
    was.exists = m_bExists;
    was.stamp = s.read;
    was.fd = s.fd;
    was.bytes = read;
    int locked = -1;
    FileReplaceResult replaced =
        ReplaceGuarded(s.file.empty() ? s.path : s.file, content, &was, &s.made, &locked);
    if (locked >= 0) {
        // The old file's lock goes; the new file's is held until the edit ends, and it is
        // the file a further replace checks against.
        if (s.fd >= 0) {
            ::close(s.fd);
        }
        s.fd = locked;
        if (replaced.ok) {
            m_bExists = true;
            s.read = s.made;
            m_nLinks = 1;
        }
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
    same = HoldsBytes(fd, content);
    const int error = errno;
    ::close(fd);
    if (!same && error != 0) {
        return FileReplaceFailure("read " + s.path + " again", error);
    }
    return FileReplaceSuccess();
}

}  // namespace platform
