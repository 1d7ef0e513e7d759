// A library loaded into a real program with LD_PRELOAD that makes chosen system calls
// fail, end the process, or wait, so tests can see what the program does when the system
// fails where it cannot be made to fail on its own.
//
// BRANTEL_FAULT holds rules separated by ';', each "CALL:ACTION" or "CALL:ACTION:MATCH".
//  CALL    open     open/openat of a path (not O_TMPFILE) that contains MATCH
//          tmpfile  an open with O_TMPFILE of a folder whose path contains MATCH
//          write, read (also pread), lseek, fsync, close
//                   on a descriptor whose path (as /proc/self/fd shows it: an unnamed
//                   file reads "/folder/#123 (deleted)") contains MATCH
//          link     linkat whose new name contains MATCH
//          rename   rename/renameat/renameat2 whose new name contains MATCH
//          flock    flock on a descriptor whose path contains MATCH
//  ACTION  an errno name (EIO, ENOSPC, EACCES, EPERM, EROFS, EDQUOT, EOPNOTSUPP, EINTR,
//          EFBIG): the call fails with it; close still closes, as the system does;
//          kill:  the process sends itself SIGKILL instead of making the call;
//          wait:  creates the file named by BRANTEL_FAULT_MARK and waits (at most 30 s)
//                 until somebody removes it, then makes the call;
//          short: (write) writes only the first 7 bytes and reports 7.
//          An action may end in "*N": the rule then holds for its first N matching
//          calls and is passed over after them ("write:short*1:a.bin;write:ENOSPC:a.bin":
//          7 bytes land, then the disk is full); or in "+N": the rule is passed over for
//          its first N matching calls and holds after them.
//          An ACTION may end in "@N": it is taken only at the Nth call the rule matches
//          (counted from 1), or with "@N+" at that call and every later one; the other
//          calls go through.
// Without MATCH a rule matches every call of its kind. The first rule that matches
// decides.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

enum class Action { none, fail, kill, wait, shortWrite };

struct Decision {
    Action action = Action::none;
    int error = 0;
};

int ErrnoByName(std::string_view name) {
    static const struct {
        const char* name;
        int value;
    } kErrors[] = {
        {"EIO", EIO},     {"ENOSPC", ENOSPC}, {"EACCES", EACCES},        {"EPERM", EPERM},
        {"EROFS", EROFS}, {"EDQUOT", EDQUOT}, {"EOPNOTSUPP", EOPNOTSUPP},
        {"EINTR", EINTR}, {"EFBIG", EFBIG}, {"ENOLCK", ENOLCK}, {"EINVAL", EINVAL}};
    for (const auto& e : kErrors) {
        if (name == e.name) {
            return e.value;
        }
    }
    return 0;
}

// The rule of BRANTEL_FAULT for a call `call` on `subject` (a path).
Decision Decide(std::string_view call, std::string_view subject) {
    const char* env = std::getenv("BRANTEL_FAULT");
    if (env == nullptr) {
        return {};
    }
    // How many matching calls each rule with a count has seen, by its place in the list.
    static int seen[64];
    // How many calls each rule with a place ("@N") has matched.
    static unsigned placed[64];
    std::string_view rules(env);
    for (std::size_t index = 0; !rules.empty(); ++index) {
        const std::size_t end = rules.find(';');
        std::string_view rule = rules.substr(0, end);
        rules = end == std::string_view::npos ? std::string_view() : rules.substr(end + 1);
        const std::size_t c1 = rule.find(':');
        if (c1 == std::string_view::npos || rule.substr(0, c1) != call) {
            continue;
        }
        std::string_view action = rule.substr(c1 + 1), match;
        if (const std::size_t c2 = action.find(':'); c2 != std::string_view::npos) {
            match = action.substr(c2 + 1);
            action = action.substr(0, c2);
        }
        if (!match.empty() && subject.find(match) == std::string_view::npos) {
            continue;
        }
        if (const std::size_t at = action.find('@'); at != std::string_view::npos) {
            std::string_view nth = action.substr(at + 1);
            action = action.substr(0, at);
            const bool onwards = !nth.empty() && nth.back() == '+';
            if (onwards) {
                nth.remove_suffix(1);
            }
            const unsigned wanted = static_cast<unsigned>(std::atoi(std::string(nth).c_str()));
            const unsigned count = index < std::size(placed) ? ++placed[index] : 0;
            if (onwards ? count < wanted : count != wanted) {
                return {};
            }
        }
        if (const std::size_t mark = action.find_first_of("*+"); mark != std::string_view::npos) {
            const bool first = action[mark] == '*';
            const int count = std::atoi(std::string(action.substr(mark + 1)).c_str());
            action = action.substr(0, mark);
            if (index >= std::size(seen)) {
                continue;
            }
            if (++seen[index] > count ? first : !first) {
                continue;
            }
        }
        if (action == "kill") {
            return {Action::kill, 0};
        }
        if (action == "wait") {
            return {Action::wait, 0};
        }
        if (action == "short") {
            return {Action::shortWrite, 0};
        }
        if (const int error = ErrnoByName(action)) {
            return {Action::fail, error};
        }
    }
    return {};
}

std::string PathOfFd(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[8192];
    const ssize_t n = ::readlink(link, path, sizeof path);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// Carries out a kill or wait; true when the call must fail with `d.error`.
bool Apply(const Decision& d) {
    switch (d.action) {
        case Action::none:
        case Action::shortWrite:
            return false;
        case Action::fail:
            return true;
        case Action::kill:
            ::kill(::getpid(), SIGKILL);
            return false;
        case Action::wait:
            if (const char* mark = std::getenv("BRANTEL_FAULT_MARK")) {
                using OpenFn = int (*)(const char*, int, ...);
                static const auto realOpen = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
                const int fd = realOpen(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    ::close(fd);
                }
                struct stat st {};
                for (int i = 0; i < 3000 && ::stat(mark, &st) == 0; ++i) {
                    const timespec tick{0, 10 * 1000 * 1000};
                    ::nanosleep(&tick, nullptr);
                }
            }
            return false;
    }
    return false;
}

template <typename Fn>
Fn Real(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

int OpenAt(const char* real, int dirfd, const char* path, int flags, mode_t mode) {
    using Fn = int (*)(int, const char*, int, ...);
    const Fn fn = Real<Fn>(real);
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    std::string subject = path;
    if (unnamed && dirfd != AT_FDCWD && std::strcmp(path, ".") == 0) {
        subject = PathOfFd(dirfd);
    }
    const Decision d = Decide(unnamed ? "tmpfile" : "open", subject);
    if (Apply(d)) {
        errno = d.error;
        return -1;
    }
    return fn(dirfd, path, flags, mode);
}

mode_t ModeOf(int flags, va_list args) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
               ? static_cast<mode_t>(va_arg(args, int))
               : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt("openat", AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt("openat64", AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt("openat64", dirfd, path, flags, mode);
}

// The checked forms the compiler calls for open without a mode.
int __open_2(const char* path, int flags) {
    return OpenAt("openat", AT_FDCWD, path, flags, 0);
}

int __open64_2(const char* path, int flags) {
    return OpenAt("openat64", AT_FDCWD, path, flags, 0);
}

int __openat_2(int dirfd, const char* path, int flags) {
    return OpenAt("openat", dirfd, path, flags, 0);
}

int __openat64_2(int dirfd, const char* path, int flags) {
    return OpenAt("openat64", dirfd, path, flags, 0);
}

ssize_t write(int fd, const void* data, size_t size) {
    using Fn = ssize_t (*)(int, const void*, size_t);
    static const Fn fn = Real<Fn>("write");
    if (fd > 2) {
        const Decision d = Decide("write", PathOfFd(fd));
        if (d.action == Action::shortWrite && size > 7) {
            return fn(fd, data, 7);
        }
        if (Apply(d)) {
            errno = d.error;
            return -1;
        }
    }
    return fn(fd, data, size);
}

ssize_t read(int fd, void* data, size_t size) {
    using Fn = ssize_t (*)(int, void*, size_t);
    static const Fn fn = Real<Fn>("read");
    if (fd > 2) {
        const Decision d = Decide("read", PathOfFd(fd));
        if (Apply(d)) {
            errno = d.error;
            return -1;
        }
    }
    return fn(fd, data, size);
}

ssize_t pread(int fd, void* data, size_t size, off_t offset) {
    using Fn = ssize_t (*)(int, void*, size_t, off_t);
    static const Fn fn = Real<Fn>("pread");
    if (fd > 2) {
        const Decision d = Decide("read", PathOfFd(fd));
        if (Apply(d)) {
            errno = d.error;
            return -1;
        }
    }
    return fn(fd, data, size, offset);
}

ssize_t pread64(int fd, void* data, size_t size, off_t offset) {
    return pread(fd, data, size, offset);
}

off_t lseek(int fd, off_t offset, int whence) {
    using Fn = off_t (*)(int, off_t, int);
    static const Fn fn = Real<Fn>("lseek");
    const Decision d = Decide("lseek", PathOfFd(fd));
    if (Apply(d)) {
        errno = d.error;
        return -1;
    }
    return fn(fd, offset, whence);
}

int fsync(int fd) {
    using Fn = int (*)(int);
    static const Fn fn = Real<Fn>("fsync");
    const Decision d = Decide("fsync", PathOfFd(fd));
    if (Apply(d)) {
        errno = d.error;
        return -1;
    }
    return fn(fd);
}

int close(int fd) {
    using Fn = int (*)(int);
    static const Fn fn = Real<Fn>("close");
    const Decision d = fd > 2 ? Decide("close", PathOfFd(fd)) : Decision{};
    const bool fail = Apply(d);
    const int result = fn(fd);
    if (fail) {
        errno = d.error;
        return -1;
    }
    return result;
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags) {
    using Fn = int (*)(int, const char*, int, const char*, int);
    static const Fn fn = Real<Fn>("linkat");
    const Decision d = Decide("link", newpath);
    if (Apply(d)) {
        errno = d.error;
        return -1;
    }
    return fn(olddirfd, oldpath, newdirfd, newpath, flags);
}

int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
    using Fn = int (*)(int, const char*, int, const char*);
    static const Fn fn = Real<Fn>("renameat");
    const Decision d = Decide("rename", newpath);
    if (Apply(d)) {
        errno = d.error;
        return -1;
    }
    return fn(olddirfd, oldpath, newdirfd, newpath);
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
              unsigned flags) {
    using Fn = int (*)(int, const char*, int, const char*, unsigned);
    static const Fn fn = Real<Fn>("renameat2");
    const Decision d = Decide("rename", newpath);
    if (Apply(d)) {
        errno = d.error;
        return -1;
    }
    return fn(olddirfd, oldpath, newdirfd, newpath, flags);
}

// The function of <sys/file.h>, which has the name of fcntl's struct.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
int flock(int fd, int operation) {
    using Fn = int (*)(int, int);
    static const Fn fn = Real<Fn>("flock");
    const Decision d = Decide("flock", PathOfFd(fd));
    if (Apply(d)) {
        errno = d.error;
        return -1;
    }
    return fn(fd, operation);
}
#pragma GCC diagnostic pop

int rename(const char* oldpath, const char* newpath) {
    using Fn = int (*)(const char*, const char*);
    static const Fn fn = Real<Fn>("rename");
    const Decision d = Decide("rename", newpath);
    if (Apply(d)) {
        errno = d.error;
        return -1;
    }
    return fn(oldpath, newpath);
}

}  // extern "C"
