// Runs a real program as a user would, in a given folder, and collects what it printed.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

struct RunResult {
    int exitCode = -1;  // -1: did not exit normally
    std::string out, err;
};

// Runs `argv` (argv[0] is the program path) in the folder `cwd` with `input` on standard
// input; waits for it to end. With `timeoutSeconds` the program is killed (SIGALRM) when
// it runs longer, so a hang ends as exitCode -1 instead of blocking the test run.
inline RunResult RunProgram(const std::vector<std::string>& argv, const std::string& cwd,
                            const std::string& input = std::string(), unsigned timeoutSeconds = 0) {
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
