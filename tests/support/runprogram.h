// Runs a real program as a user would, in a given folder, and collects what it printed.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

// The program the tests run as brantel: BRANTEL_TEST_EXE when set (the suite run on
// another build of it, such as the arm64 one), else `built`, this build's.
inline std::string BrantelUnderTest(const char* built) {
    const char* other = std::getenv("BRANTEL_TEST_EXE");
    return other != nullptr && *other != '\0' ? other : built;
}

// The processor an ELF program is for (e_machine), 0 for any other file.
inline unsigned ElfMachine(const char* path) {
    unsigned char head[20] = {};
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) {
        return 0;
    }
    const bool read = ::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
    ::close(fd);
    return read && std::memcmp(head, "\x7f" "ELF", 4) == 0 ? head[18] | head[19] << 8 : 0;
}

// `argv` as it is run: a program for another processor than this test's is run by the
// command in BRANTEL_TEST_EMULATOR (such as "qemu-aarch64 -L /usr/aarch64-linux-gnu"),
// one word per blank.
inline std::vector<std::string> WithEmulator(const std::vector<std::string>& argv) {
    const char* emulator = std::getenv("BRANTEL_TEST_EMULATOR");
    if (emulator == nullptr || *emulator == '\0' || argv.empty()) {
        return argv;
    }
    const unsigned machine = ElfMachine(argv[0].c_str());
    if (machine == 0 || machine == ElfMachine("/proc/self/exe")) {
        return argv;
    }
    std::vector<std::string> run;
    for (const char* word = emulator; *word != '\0';) {
        const char* end = std::strchr(word, ' ');
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - word) : std::strlen(word);
        if (length != 0) {
            run.emplace_back(word, length);
        }
        word += length + (end != nullptr ? 1 : 0);
    }
    run.insert(run.end(), argv.begin(), argv.end());
    return run;
}

struct RunResult {
    int exitCode = -1;  // -1: did not exit normally
    std::string out, err;
};

// Runs `argv` (argv[0] is the program path) in the folder `cwd` with `input` on standard
// input; waits for it to end. With `timeoutSeconds` the program is killed (SIGALRM) when
// it runs longer, so a hang ends as exitCode -1 instead of blocking the test run.
inline RunResult RunProgram(const std::vector<std::string>& given, const std::string& cwd,
                            const std::string& input = std::string(), unsigned timeoutSeconds = 0) {
    const std::vector<std::string> argv = WithEmulator(given);
    RunResult result;
    const std::string outPath = cwd + "/.stdout", errPath = cwd + "/.stderr",
                      inPath = cwd + "/.stdin";
    {
        const int fd = ::open(inPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            [[maybe_unused]] ssize_t n = ::write(fd, input.data(), input.size());
            ::close(fd);
        }
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0)
            _exit(126);
        const int in = ::open(inPath.c_str(), O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (timeoutSeconds != 0)
            ::alarm(timeoutSeconds);  // survives the exec
        ::execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto slurp = [](const std::string& path) {
        std::string s;
        const int fd = ::open(path.c_str(), O_RDONLY);
        char buf[4096];
        ssize_t n;
        while (fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, buf + n);
        if (fd >= 0)
            ::close(fd);
        return s;
    };
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    ::unlink(outPath.c_str());
    ::unlink(errPath.c_str());
    ::unlink(inPath.c_str());
    return result;
}

}  // namespace testing_support
