// How the calibration lookup by date grows with the number of dated files:
// sorting a dated list that arrives in reverse date order, and choosing a
// file in a folder of that many position files.
//
//   sort/N     DFLM::sort of N nodes in reverse date order
//   select/N   rk_selectFile in a folder of N dated files whose name order
//              is the reverse of their date order
//
// The BigO lines give the fit to N lgN and its RMS error.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/rk_select_file.h"
#include "tests/fixtures/temp_dir.h"

namespace {

// The date of node i of n, later for a smaller i.
void date_of(int i, int n, int32_t &day, int32_t &month, int32_t &year)
{
    const int k = n - i;
    day = 1 + k % 28;
    month = 1 + k / 28 % 12;
    year = 1900 + k / 336;
}

void sort_reversed(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        DFLM list;
        datafilelist *last = nullptr;
        for (int i = 0; i < n; ++i) {
            auto *node = new datafilelist{};
            std::snprintf(node->name, sizeof node->name, "n%d", i);
            date_of(i, n, node->day, node->month, node->year);
            node->prev = last;
            (last != nullptr ? last->next : list.first) = node;
            last = node;
        }
        state.ResumeTiming();
        list.sort();
        benchmark::DoNotOptimize(list.first);
        state.PauseTiming();
        list.clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}

// One folder per size, written once.
const std::string &folder_of(int n)
{
    static std::map<int, std::unique_ptr<fixtures::TempDir>> folders;
    auto &dir = folders[n];
    if (!dir) {
        dir = std::make_unique<fixtures::TempDir>();
        for (int i = 0; i < n; ++i) {
            int32_t day, month, year;
            date_of(i, n, day, month, year);
            char date[16];
            std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
            // The character after the prefix runs against the date, so the
            // name order is not the date order.
            char separator[8];
            std::snprintf(separator, sizeof separator, "%c", 'A' + i * 26 / n);
            fixtures::write_file(dir->file("pos153" + std::string(separator) + date + ".dat"), "");
        }
    }
    return dir->path();
}

void select_in_folder(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string &folder = folder_of(n);
    for (auto _ : state) {
        std::vector<char> name(256, '\0');
        std::snprintf(name.data(), name.size(), "pos153");
        benchmark::DoNotOptimize(rk_selectFile(folder.c_str(), name.data(), name.size(), "15MAR2008", false));
    }
    state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(sort_reversed)->Name("sort")->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oNLogN);
BENCHMARK(select_in_folder)->Name("select")->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity(benchmark::oNLogN);

BENCHMARK_MAIN();
