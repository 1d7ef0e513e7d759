// 'brantel check' on files with many lines in one DDR section: unknown keys and repeated
// register keys, each half of the lines. The time per line should stay the same as the
// file grows (the complexity fit reports it; a check that looks every key up again in its
// section grows with the square: 100k lines took about 4 s that way, against 0.2 s now).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "colliding_sections.h"
#include "ddr/config.h"
#include "ddr/lint.h"

namespace {

namespace fs = std::filesystem;

// A DDR configuration file with one set-up: its name, `lines` / 2 unknown keys, the
// sixteen registers and `lines` / 2 repeated DDR_MODE lines. Every known key stands
// behind all the unknown ones, where a lookup per line would scan them all again.
std::string WriteFile(std::int64_t lines) {
    const fs::path path = fs::temp_directory_path() /
                          ("brantel-check-bench-" + std::to_string(getpid()) + "-" +
                           std::to_string(lines) + ".ini");
    std::ofstream out(path, std::ios::binary);
    out << "[DDR_CONFIG_0001]\r\nDDR_NAME=Many lines\r\n";
    for (std::int64_t i = 0; i < lines / 2; ++i) {
        out << "DDR_UNKNOWN_" << i << "=1\r\n";
    }
    for (int k = 0; k < DDR_REG_COUNT; ++k) {
        out << g_pszDdrRegKeys[static_cast<std::size_t>(k)] << "=" << k << "\r\n";
    }
    for (std::int64_t i = 0; i < lines / 2; ++i) {
        out << "DDR_MODE=" << i << "\r\n";
    }
    return path.string();
}

void BM_CheckManyLines(benchmark::State& state) {
    const std::string path = WriteFile(state.range(0));
    DdrConfig config;
    if (Utf8Text problem; !config.Open(path, NameEncoding::autoDetect, false, problem)) {
        state.SkipWithError("the file cannot be read");
        return;
    }
    std::size_t findings = 0;
    for (auto _ : state) {
        findings = CheckDdrConfig(
            config, [](const CheckFinding& f) { benchmark::DoNotOptimize(f.text.data()); });
        benchmark::DoNotOptimize(findings);
    }
    state.counters["findings"] = static_cast<double>(findings);
    state.SetComplexityN(state.range(0));
    fs::remove(path);
}
BENCHMARK(BM_CheckManyLines)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Loading and checking a file of section names built to share one value of a fixed hash
// (colliding_sections.h): linear in their number, as random names are.
void BM_CheckCollidingSections(benchmark::State& state) {
    const fs::path path = fs::temp_directory_path() /
                          ("brantel-collide-bench-" + std::to_string(getpid()) + ".ini");
    {
        std::ofstream out(path, std::ios::binary);
        out << testing_support::CollidingSections(static_cast<std::size_t>(state.range(0)));
    }
    for (auto _ : state) {
        DdrConfig config;
        if (Utf8Text problem;
            !config.Open(path.string(), NameEncoding::autoDetect, true, problem)) {
            state.SkipWithError("the file cannot be read");
            break;
        }
        benchmark::DoNotOptimize(CheckDdrConfig(
            config, [](const CheckFinding& f) { benchmark::DoNotOptimize(f.text.data()); }));
    }
    state.SetComplexityN(state.range(0));
    fs::remove(path);
}
BENCHMARK(BM_CheckCollidingSections)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
