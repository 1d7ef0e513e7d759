// The per-key cost of pick's filter as it grows: a key typed into a filter of 10, 1,000,
// 10,000 and 100,000 characters and a Backspace, each with what a draw of the filter line
// needs of it (its end that fits the line, and the start shown once it is kept). The time per key should stay
// the same whatever the length; drawing cut one character at a time from the front and
// measured the whole rest each time, 16 ms a key at 4,000 characters and 60 ms at 8,000.
#include <benchmark/benchmark.h>

#include <clocale>
#include <string>
#include <vector>

#include "pick/model.h"

namespace {

// 256 entries, as a full DDR configuration file lists them.
std::vector<PickEntry> FullTable() {
    std::vector<PickEntry> entries;
    for (int i = 0; i < 256; ++i) {
        const std::string name = "DDR3 " + std::to_string(128 << (i % 4)) + "MB " +
                                 std::to_string(800 + i) + "MHz x16 board " + std::to_string(i);
        entries.push_back({i, name, name, std::to_string(i + 1)});
    }
    return entries;
}

// What a draw of the filter needs of it after a key.
void DrawFilter(PickList& list) {
    // The line while the filter is typed (71 columns), and once it is kept.
    benchmark::DoNotOptimize(FitEnd(list.Filter(), 71));
    benchmark::DoNotOptimize(
        FitText(Utf8FromWide(std::wstring_view(list.Filter()).substr(0, 80)), 60));
    benchmark::DoNotOptimize(list.ScrollTop(12));
}

void BM_FilterKey(benchmark::State& state) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const auto length = static_cast<std::size_t>(state.range(0));
    // A filter that matches while it is short: the names share their start.
    const std::wstring base = std::wstring(L"ddr3 ").substr(0, std::min<std::size_t>(length, 5)) +
                              std::wstring(length > 5 ? length - 5 : 0, L'x');
    PickList list;
    list.Fill(FullTable(), 0);
    list.SetFilter(base.substr(0, base.size() - 1));
    std::size_t keys = 0;
    for (auto _ : state) {
        // A character typed, then Backspace: two keys, the length back where it was.
        list.AppendFilter(std::wstring_view(base).substr(base.size() - 1));
        DrawFilter(list);
        list.EraseFilterEnd();
        DrawFilter(list);
        keys += 2;
    }
    state.counters["per_key"] =
        benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_FilterKey)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
