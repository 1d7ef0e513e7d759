// Loading a full 256-section DDR configuration file, and a whole batch run of brantel,
// each next to its baseline: reading the file and counting its lines, and a process
// that only starts and exits.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ddr/ddrinfo.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A folder with a full DDR file (256 named sections, all 16 registers, about 110 KB),
// the tool settings file remembering it, two images and a copy of brantel.
struct Workspace {
    fs::path dir;
    std::string ddrFile;

    Workspace() {
        dir = fs::temp_directory_path() / ("brantel-bench-" + std::to_string(getpid()));
        fs::create_directories(dir);
        ddrFile = (dir / "full.ini").string();
        std::ofstream out(ddrFile, std::ios::binary);
        for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
            out << "[" << g_pszDdrSections[i] << "]\r\n";
            out << "DDR_NAME=DDR3 set-up number " << i + 1 << " (1600 MT/s, x16)\r\n";
            for (int k = 0; k < DDR_REG_COUNT; ++k) {
                char value[16];
                std::snprintf(value, sizeof value, "0x%08X", 0x9E3779B9u * (i * 16 + k + 1));
                out << g_pszDdrRegKeys[k] << "=" << value << "\r\n";
            }
            out << "\r\n";
        }
        out.close();
        std::ofstream(dir / "BrantelCfg.ini", std::ios::binary)
            << "[BrantelCfgFile]\r\nPath=" << ddrFile << "\r\n";
        std::ofstream(dir / "a.bin", std::ios::binary) << std::string(4096, '\xFF');
        std::ofstream(dir / "b.bin", std::ios::binary) << std::string(8192, '\xFF');
        fs::copy_file(BRANTEL_EXE, dir / "brantel", fs::copy_options::overwrite_existing);
    }
    ~Workspace() { fs::remove_all(dir); }
};

Workspace& Files() {
    static Workspace workspace;
    return workspace;
}

void BM_LoadDdrInfo(benchmark::State& state) {
    const std::string path = Files().ddrFile;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadDdrInfo(path));
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
}
BENCHMARK(BM_LoadDdrInfo)->Unit(benchmark::kMicrosecond);

// The floor a loader can reach: read the whole file with read() into one buffer and find
// every line end with memchr.
std::size_t ReadAndCountLines(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    struct stat st {};
    ::fstat(fd, &st);
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    std::size_t lines = 0;
    const char* p = bytes.data();
    const char* const end = p + got;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) !=
           nullptr) {
        ++lines;
        ++p;
    }
    return lines;
}

void BM_ReadFileAndCountLines(benchmark::State& state) {
    const std::string path = Files().ddrFile;
    for (auto _ : state) {
        std::string bytes;
        benchmark::DoNotOptimize(ReadAndCountLines(path, bytes));
    }
}
BENCHMARK(BM_ReadFileAndCountLines)->Unit(benchmark::kMicrosecond);

// The loader against the floor, timed in turns in the same run: the counter "ratio" is
// the loader's median time over the floor's (the goal is at most 3).
void BM_LoadDdrInfoOverFloor(benchmark::State& state) {
    const std::string path = Files().ddrFile;
    std::vector<double> load, floor;
    std::string bytes;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(LoadDdrInfo(path));
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadAndCountLines(path, bytes));
        const auto t2 = std::chrono::steady_clock::now();
        load.push_back(std::chrono::duration<double>(t1 - t0).count());
        floor.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    const auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    if (!load.empty()) {
        const double l = median(load), f = median(floor);
        state.counters["load_us"] = l * 1e6;
        state.counters["floor_us"] = f * 1e6;
        state.counters["ratio"] = l / f;
    }
}
BENCHMARK(BM_LoadDdrInfoOverFloor)->Unit(benchmark::kMicrosecond);

int Run(const std::string& exe, const char* arg) {
    char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(arg), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, arg ? argv : argv, environ) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_BatchRun(benchmark::State& state) {
    const std::string exe = (Files().dir / "brantel").string();
    const std::string line = (Files().dir / "a.bin").string() + "," +
                             (Files().dir / "b.bin").string() + ",DDR_CONFIG_0128,";
    for (auto _ : state) {
        if (Run(exe, line.c_str()) != 0) {
            state.SkipWithError("the batch run failed");
            break;
        }
    }
}
BENCHMARK(BM_BatchRun)->Unit(benchmark::kMillisecond);

void BM_StartAndExit(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Run(BRANTEL_START_EXIT_EXE, nullptr));
    }
}
BENCHMARK(BM_StartAndExit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
