// The memory budget of every command: each runs on files just under the 64 MiB a DDR
// configuration file is read up to, in the shapes that cost the most per byte (a line of
// one letter, a duplicate key of one letter, a section of one letter: 33, 22 and 16
// million of them), and on a typical file (256 set-ups with notes). Prints the peak
// memory of each run and its ratio to the file's size, and its time; exits 1 when a run
// takes more than kBudget times the file's size (plus the program's own few megabytes) or
// fails. check, whose linter keeps every line of the file (32 bytes each) to report on
// it, has kCheckBytesPerLine more for each line. A bench, not a test: it takes a minute and 1 GB of disk space in the temporary
// folder.
//
// usage: brantel_memory_budget [MEGABYTES]   (the size of the shaped files, default 64)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ddr/ddrinfo.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kBudget = 4.0;
constexpr long kBaseKiB = 16 * 1024;  // the program itself and the C++ runtime
constexpr double kCheckBytesPerLine = 40;

// Peak resident memory in KiB, exit code and seconds of one run of `args` in `dir`.
struct Run {
    long peakKiB = 0;
    int exitCode = -1;
    double seconds = 0;
};

Run RunIn(const fs::path& dir, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    Run run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        return run;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

const char kHead[] = "[DDR_CONFIG_0001]\r\nDDR_NAME=One\r\nDDR_MODE=1\r\n";

void WriteShape(const fs::path& path, std::size_t size, const std::string& unit) {
    std::ofstream out(path, std::ios::binary);
    out << kHead;
    std::string chunk;
    for (int i = 0; i < 65536; ++i) {
        chunk += unit;
    }
    std::size_t left = (size - (sizeof kHead - 1)) / unit.size() * unit.size();
    while (left > 0) {
        const std::size_t n = left < chunk.size() ? left : chunk.size();
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

void WriteTypical(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        out << "[" << g_pszDdrSections[i] << "]\r\nDDR_NAME=Set-up " << i + 1 << "\r\n";
        for (int k = 0; k < DDR_REG_COUNT; ++k) {
            char value[16];
            std::snprintf(value, sizeof value, "0x%08X", static_cast<unsigned>(i * 16 + k));
            out << g_pszDdrRegKeys[k] << "=" << value << "\r\n";
        }
        out << "; notes of the board, kept with the set-up\r\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const std::size_t size = (megabytes << 20) - 4096;  // room for what set and import add
    const fs::path dir = fs::temp_directory_path() / ("brantel-memory-" + std::to_string(::getpid()));
    fs::create_directories(dir / "config");
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    fs::copy_file(BRANTEL_EXE, dir / "brantel");
    std::ofstream(dir / "image.bin", std::ios::binary) << std::string(4096, '\x5A');
    struct Shape {
        const char* name;
        std::string unit;  // empty: the typical file
    } shapes[] = {{"typical", ""}, {"lines of a", "a\n"}, {"duplicate a=", "a=\n"},
                  {"tiny sections", "[a]\n"}};
    const std::vector<std::vector<std::string>> commands = {
        {"list", "--config", "f.ini"},
        {"show", "DDR_CONFIG_0001", "--config", "f.ini"},
        {"check", "--config", "f.ini"},
        {"diff", "f.ini", "g.ini"},
        {"read", "image.bin", "--config", "f.ini"},
        {"write", "DDR_CONFIG_0001", "--first", "image.bin", "--config", "f.ini"},
        {"set", "DDR_CONFIG_0001", "DDR_MODE=2", "--config", "f.ini"},
        {"import", "image.bin", "--section", "DDR_CONFIG_0002", "--name", "X", "--force",
         "--config", "f.ini"},
        {"use", "f.ini"},
    };
    bool over = false;
    std::printf("%-14s %-8s %10s %8s %8s\n", "file", "command", "peak MB", "x size", "seconds");
    for (const Shape& shape : shapes) {
        const fs::path original = dir / "original.ini";
        if (shape.unit.empty()) {
            WriteTypical(original);
        } else {
            WriteShape(original, size, shape.unit);
        }
        const double fileKiB = static_cast<double>(fs::file_size(original)) / 1024;
        double lines = 0;
        {
            std::ifstream in(original, std::ios::binary);
            std::string piece(1 << 20, '\0');
            while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
                for (std::streamsize i = 0; i < in.gcount(); ++i) {
                    lines += piece[static_cast<std::size_t>(i)] == '\n' ? 1 : 0;
                }
            }
        }
        for (const std::vector<std::string>& command : commands) {
            fs::copy_file(original, dir / "f.ini", fs::copy_options::overwrite_existing);
            fs::copy_file(original, dir / "g.ini", fs::copy_options::overwrite_existing);
            std::vector<std::string> args = {(dir / "brantel").string()};
            args.insert(args.end(), command.begin(), command.end());
            const Run run = RunIn(dir, args);
            const double ratio = run.peakKiB / fileKiB;
            const double budgetKiB =
                kBaseKiB + kBudget * fileKiB +
                (command[0] == "check" ? kCheckBytesPerLine * lines / 1024 : 0);
            const bool fits = run.peakKiB <= budgetKiB;
            // check reports findings, and read a block no set-up has, with exit code 1.
            const bool ran = run.exitCode == 0 ||
                             ((command[0] == "check" || command[0] == "read") && run.exitCode == 1);
            std::printf("%-14s %-8s %10.1f %8.2f %8.2f%s%s\n", shape.name, command[0].c_str(),
                        run.peakKiB / 1024.0, ratio, run.seconds, fits ? "" : "  OVER BUDGET",
                        ran ? "" : "  FAILED");
            over = over || !fits || !ran;
        }
    }
    fs::remove_all(dir);
    std::printf(over ? "some runs are over the budget of %.0f times the file's size\n"
                     : "every run is within %.0f times the file's size\n",
                kBudget);
    return over ? 1 : 0;
}
