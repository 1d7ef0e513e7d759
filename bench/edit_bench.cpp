// brantel set and import on a 60 MB DDR configuration file (256 set-ups, each with
// thousands of lines of notes): the time of a run and the most memory it held, as the
// counters "peak_MB" and "peak_per_file_size" (peak memory over the file's size). And
// rounds of two sets of two set-ups of one small file started together: the counters
// "lost" (edits whose run exited 0 but that are not in the file) and "refused" (runs that
// exited 1); the goal is no lost edit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ddr/ddrinfo.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kNotesPerSection = 5750;  // about 60 MB in all

struct Workspace {
    fs::path dir;
    std::string original, edited, image;

    Workspace() {
        dir = fs::temp_directory_path() / ("brantel-edit-bench-" + std::to_string(getpid()));
        fs::create_directories(dir);
        original = (dir / "big.ini").string();
        edited = (dir / "edited.ini").string();
        image = (dir / "image.bin").string();
        std::ofstream out(original, std::ios::binary);
        for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
            out << "[" << g_pszDdrSections[i] << "]\r\nDDR_NAME=Set-up " << i + 1 << "\r\n";
            for (int k = 0; k < 3; ++k) {
                char value[16];
                std::snprintf(value, sizeof value, "0x%08X", static_cast<unsigned>(i * 16 + k));
                out << g_pszDdrRegKeys[k] << "=" << value << "\r\n";
            }
            for (int j = 0; j < kNotesPerSection; ++j) {
                out << "NOTE_" << j << "=value " << j << " of the bench notes\r\n";
            }
        }
        out.close();
        std::ofstream(image, std::ios::binary) << std::string(4096, '\x5A');
        fs::copy_file(BRANTEL_EXE, dir / "brantel", fs::copy_options::overwrite_existing);
    }
    ~Workspace() { fs::remove_all(dir); }
};

Workspace& Files() {
    static Workspace workspace;
    return workspace;
}

// Starts brantel with `args`, its standard output and error going nowhere; 0 when it
// could not be started.
pid_t Start(const std::vector<std::string>& args) {
    const std::string exe = (Files().dir / "brantel").string();
    std::vector<char*> argv = {const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// Waits for `pid`; its exit code (-1: it did not exit) and its peak resident memory.
int Wait(pid_t pid, double& peakBytes) {
    if (pid == 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs brantel with `args`; the exit code and the child's peak resident memory in bytes.
int Run(const std::vector<std::string>& args, double& peakBytes) {
    return Wait(Start(args), peakBytes);
}

void RunEdit(benchmark::State& state, const std::vector<std::string>& args) {
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(Files().original, Files().edited, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        if (Run(args, peak) != 0) {
            state.SkipWithError("the edit failed");
            break;
        }
    }
    const double size = static_cast<double>(fs::file_size(Files().original));
    state.counters["file_MB"] = size / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_per_file_size"] = peak / size;
}

void BM_SetThreeKeys(benchmark::State& state) {
    RunEdit(state, {"set", "DDR_CONFIG_0200", "DDR_MODE=5", "DDR_MRS=6", "DDR_PHY_CTRL=7",
                    "--config", Files().edited});
}
BENCHMARK(BM_SetThreeKeys)->Unit(benchmark::kMillisecond)->Iterations(3);

// Seventeen keys: the name and sixteen registers.
void BM_ImportSeventeenKeys(benchmark::State& state) {
    RunEdit(state, {"import", Files().image, "--section", "DDR_CONFIG_0100", "--name",
                    "From the board", "--force", "--config", Files().edited});
}
BENCHMARK(BM_ImportSeventeenKeys)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each iteration is one round: a fresh file of 40 set-ups, then two runs started together
// that give DDR_CONFIG_0007 and DDR_CONFIG_0031 a new DDR_MODE.
void BM_ParallelSetsOfOneFile(benchmark::State& state) {
    const std::string path = (Files().dir / "race.ini").string();
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "[" + std::string(g_pszDdrSections[i]) + "]\r\nDDR_NAME=S" + std::to_string(i + 1) +
                "\r\nDDR_MODE=1\r\n";
    }
    int round = 0, lost = 0, refused = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        const std::string value = std::to_string(1000 + ++round);
        state.ResumeTiming();
        const char* sections[] = {"DDR_CONFIG_0007", "DDR_CONFIG_0031"};
        pid_t pids[2];
        for (int n = 0; n < 2; ++n) {
            pids[n] = Start({"set", sections[n], "DDR_MODE=" + value, "--config", path});
        }
        int codes[2];
        double peak = 0;
        for (int n = 0; n < 2; ++n) {
            codes[n] = Wait(pids[n], peak);
        }
        state.PauseTiming();
        std::ifstream in(path, std::ios::binary);
        const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (int n = 0; n < 2; ++n) {
            const std::string edited = std::string("[") + sections[n] + "]\r\nDDR_NAME=S" +
                                       (n == 0 ? "7" : "31") + "\r\nDDR_MODE=" + value + "\r\n";
            if (codes[n] != 0) {
                ++refused;
            } else if (after.find(edited) == std::string::npos) {
                ++lost;
            }
        }
        state.ResumeTiming();
    }
    state.counters["rounds"] = round;
    state.counters["lost"] = lost;
    state.counters["refused"] = refused;
}
BENCHMARK(BM_ParallelSetsOfOneFile)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
