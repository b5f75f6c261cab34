// How fast the sample reader gets through a large time-multiplexed recording
// from the page cache, against a plain sequential read of the same file.
//
// Writes a recording of 256 channels of 16-bit values in the swapped byte
// order (data_type 0, rawfile 1), 1 GiB of samples, into a temporary folder,
// then measures in the same run on the same file:
//   floor          the whole file read in 1 MiB blocks at their positions
//                  (pread; ReadFile at an OVERLAPPED offset on Windows)
//   3 channels     sq_read_data for channels 1, 2, 3 over the whole recording
//   all channels   sq_read_data for every channel over the first 256 MiB
//   ... matrix     sq_read_data_matrix of the same into one double matrix
// and prints MB/s of file data, the ratio to the floor and the peak resident
// memory. MEG_BENCH_CHANNELS and MEG_BENCH_POINTS change the recording's size.
//
// Then, at each thread count of MEG_BENCH_THREADS (default "1,4"), the reads
// of the library's recording into fresh results (allocated as numpy.empty
// and the Python module allocate them: in huge pages) against the limits of
// the same run at the same thread count: reading the span's file bytes on
// that many threads, and filling a fresh result of the same size on that
// many threads. Before each timing memory of the result's size is touched
// and freed, since a virtual machine hands memory free for a while back to
// its host and the first touch would then cost more than on a physical one.
// The fastest of MEG_BENCH_REPEATS (default 5) timings of each is taken.
#ifdef MEG_PLAIN_BENCHMARK
#include "bench/plain_benchmark.h"
#else
#include <benchmark/benchmark.h>
#endif

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/sq_lib_file.h"
#include "data/sq_recording.h"
#include "support/rk_platform.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

struct Setup {
    fixtures::TempDir dir;
    std::string path;
    std::unique_ptr<header640> h;
    long long file_bytes = 0;
};
Setup *setup = nullptr;

// Seconds and bytes of file data per measurement, for the closing summary,
// and the fastest single reading (the machine may be shared).
struct Figures {
    double seconds = 0;
    double bytes = 0;
    double best_rate = 0;
    long peak_rss_kib = 0;
};
std::map<std::string, Figures> figures;
std::vector<std::string> order;

int env_int(const char *name, int fallback)
{
    const char *v = std::getenv(name);
    return v ? std::atoi(v) : fallback;
}

// 0 on Windows, which has no getrusage.
long peak_rss_kib()
{
#ifdef _WIN32
    return 0;
#else
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
#endif
}

// Reads the whole file in 1 MiB blocks at their positions; the bytes read.
long long read_whole(const std::string &path, std::vector<char> &block)
{
    const int fd = rk_open_regular(path.c_str());
    long long total = 0, n;
    while ((n = rk_pread_full(fd, block.data(), block.size(), total)) > 0)
        total += n;
    rk_close(fd);
    return total;
}

void note(const std::string &name, double seconds, double bytes)
{
    if (!figures.count(name))
        order.push_back(name);
    Figures &f = figures[name];
    f.seconds += seconds;
    f.bytes += bytes;
    if (seconds > 0 && bytes / seconds > f.best_rate)
        f.best_rate = bytes / seconds;
    f.peak_rss_kib = peak_rss_kib();
}

template <typename Fn>
double timed(Fn fn)
{
    auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void floor_read(benchmark::State &state)
{
    std::vector<char> block(1 << 20);
    for (auto _ : state) {
        long long total = 0;
        double s = timed([&] { total = read_whole(setup->path, block); });
        benchmark::DoNotOptimize(total);
        note("floor: whole file in 1 MiB blocks", s, static_cast<double>(total));
        state.SetIterationTime(s);
    }
    state.SetBytesProcessed(state.iterations() * setup->file_bytes);
}

// sq_read_data of `list` (all channels when empty) over `points` time points
// from 0; the header may claim another storage code of the same width.
void read_channels(benchmark::State &state, const std::string &name, std::vector<int> list, int points, int data_type)
{
    auto h = std::make_unique<header640>(*setup->h);
    h->data_type = data_type;
    const int nbuf = list.empty() ? h->nchan : static_cast<int>(list.size());
    std::vector<std::vector<float>> buffers(nbuf, std::vector<float>(points, 0.0f));
    std::vector<float *> ptrs;
    for (auto &b : buffers)
        ptrs.push_back(b.data());
    const double bytes = static_cast<double>(points) * h->nchan * 2;
    for (auto _ : state) {
        int got = 0;
        double s = timed([&] {
            FILE *f = std::fopen(setup->path.c_str(), "rb");
            got = sq_read_data_ref(ptrs.data(), *h, static_cast<int>(list.size()), list.data(), 0, points, f);
            std::fclose(f);
        });
        if (got != points)
            state.SkipWithError("short read");
        note(name, s, bytes);
        state.SetIterationTime(s);
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * bytes));
}

void three_swapped(benchmark::State &state)
{
    read_channels(state, "3 channels, whole recording (code 0)", {1, 2, 3}, setup->h->ntpdata, 0);
}

void three_native(benchmark::State &state)
{
    read_channels(state, "3 channels, whole recording (code 3)", {1, 2, 3}, setup->h->ntpdata, 3);
}

int first_quarter_points()
{
    const long long quarter = (256LL << 20) / (2LL * setup->h->nchan);
    return quarter < setup->h->ntpdata ? static_cast<int>(quarter) : setup->h->ntpdata;
}

void all_swapped(benchmark::State &state)
{
    read_channels(state, "all channels, first 256 MiB (code 0)", {}, first_quarter_points(), 0);
}

void all_native(benchmark::State &state)
{
    read_channels(state, "all channels, first 256 MiB (code 3)", {}, first_quarter_points(), 3);
}

// sq_read_data_matrix of all channels over the first 256 MiB into one
// matrix of doubles (1 GiB), as the plug-in reads them.
void all_matrix(benchmark::State &state)
{
    const int points = first_quarter_points();
    const header640 &h = *setup->h;
    std::vector<double> matrix(static_cast<std::size_t>(h.nchan) * points, 0.0);
    const double bytes = static_cast<double>(points) * h.nchan * 2;
    for (auto _ : state) {
        int got = 0;
        double s = timed([&] {
            FILE *f = std::fopen(setup->path.c_str(), "rb");
            got = sq_read_data_matrix(matrix.data(), h, 0, nullptr, 0, points, f);
            std::fclose(f);
        });
        if (got != points)
            state.SkipWithError("short read");
        note("all channels, first 256 MiB, matrix (code 0)", s, bytes);
        state.SetIterationTime(s);
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * bytes));
}

// The limits and the reads into fresh results, at N threads.
namespace limits {

int repeats = 5;

// Memory of `bytes` touched and freed: the pages come back from the host.
void warm_up(std::size_t bytes)
{
    void *memory = rk_alloc_large(bytes);
    if (memory == nullptr)
        return;
    std::memset(memory, 1, bytes);
    benchmark::DoNotOptimize(memory);
    rk_free_large(memory, bytes);
}

// Runs part(i) for i in 0 to n - 1, each on a thread of its own.
template <typename Part>
void on_threads(int n, const Part &part)
{
    std::vector<std::thread> threads;
    for (int i = 1; i < n; ++i)
        threads.emplace_back(part, i);
    part(0);
    for (std::thread &t : threads)
        t.join();
}

// The fastest of `repeats` timings of `fn(memory)` into fresh memory of
// `bytes` each time (allocated within the timing, freed after it).
template <typename Fn>
double fastest_fresh(std::size_t bytes, const Fn &fn)
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        warm_up(bytes);
        void *memory = nullptr;
        const double s = timed([&] {
            memory = rk_alloc_large(bytes);
            fn(memory);
        });
        rk_free_large(memory, bytes);
        best = s < best ? s : best;
    }
    return best;
}

// Filling a fresh result of `bytes` on `n` threads, each its own part.
double fill(std::size_t bytes, int n)
{
    return fastest_fresh(bytes, [&](void *memory) {
        on_threads(n, [&](int i) {
            const std::size_t first = bytes * i / n, end = bytes * (i + 1) / n;
            std::memset(static_cast<char *>(memory) + first, 0, end - first);
        });
    });
}

// Reading `bytes` of the file from start_data on, on `n` threads, each its
// own consecutive part in 1 MiB blocks at their positions.
double file_bytes(long long bytes, int n)
{
    double best = 1e30;
    const long long start = setup->h->start_data;
    for (int r = 0; r < repeats; ++r) {
        const double s = timed([&] {
            on_threads(n, [&](int i) {
                std::vector<char> block(1 << 20);
                const int fd = rk_open_regular(setup->path.c_str());
                const long long first = bytes * i / n, end = bytes * (i + 1) / n;
                for (long long at = first; at < end;) {
                    const long long want = std::min<long long>(static_cast<long long>(block.size()), end - at);
                    const long long got = rk_pread_full(fd, block.data(), static_cast<std::size_t>(want), start + at);
                    if (got <= 0)
                        break;
                    at += got;
                }
                rk_close(fd);
            });
        });
        best = s < best ? s : best;
    }
    return best;
}

struct Row {
    std::string name;
    int threads;
    double seconds;
    double limit;
    const char *limit_name;
};

void run()
{
    std::vector<int> counts;
    const char *list = std::getenv("MEG_BENCH_THREADS");
    for (const char *p = list != nullptr ? list : "1,4"; *p != '\0';) {
        char *end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p)
            break;
        if (v > 0)
            counts.push_back(static_cast<int>(v));
        p = *end == ',' ? end + 1 : end;
    }
    repeats = env_int("MEG_BENCH_REPEATS", 5);
    sq_result result;
    sq_recording *r = sq_recording_open(setup->path.c_str(), SQ_OPEN_RECORDING, &result);
    if (r == nullptr) {
        std::fprintf(stderr, "%s\n", result.message);
        return;
    }
    const header640 &h = *setup->h;
    const std::size_t nchan = static_cast<std::size_t>(h.nchan);
    std::vector<int> all(nchan);
    for (std::size_t c = 0; c < nchan; ++c)
        all[c] = static_cast<int>(c) + 1;
    const std::vector<int> three = {1, 2, 3};
    const int quarter = first_quarter_points();
    const bool whole = env_int("MEG_BENCH_WHOLE", 1) != 0;
    std::vector<Row> rows;
    auto fail = [&](sq_status status) {
        if (status != SQ_OK)
            std::fprintf(stderr, "read failed: %s\n", result.message);
    };
    for (int n : counts) {
        std::fprintf(stderr, "limits and fresh results on %d threads ...\n", n);
        struct Case {
            std::string name;
            const std::vector<int> &list;
            int points;
        };
        std::vector<Case> cases = {{"all channels, first 256 MiB", all, quarter}};
        if (whole)
            cases.push_back({"all channels, whole recording", all, h.ntpdata});
        for (const Case &c : cases) {
            const std::size_t values = c.list.size() * static_cast<std::size_t>(c.points);
            const double doubles = fill(values * sizeof(double), n), floats = fill(values * sizeof(float), n);
            rows.push_back({c.name + ": fill of fresh float64", n, doubles, doubles, "fill"});
            for (sq_order order : {SQ_CHANNEL_MAJOR, SQ_COLUMN_MAJOR}) {
                const double s = fastest_fresh(values * sizeof(double), [&](void *out) {
                    fail(sq_recording_read_doubles(r, c.list.data(), c.list.size(), 0, c.points,
                                                   static_cast<double *>(out), order, nullptr, &result, n));
                });
                rows.push_back(
                    {c.name + (order == SQ_CHANNEL_MAJOR ? ", float64 channel-major" : ", column-major matrix"), n, s,
                     doubles, "fill"});
            }
            const double s = fastest_fresh(values * sizeof(float), [&](void *out) {
                fail(sq_recording_read_floats(r, c.list.data(), c.list.size(), 0, c.points, static_cast<float *>(out),
                                              &result, n));
            });
            rows.push_back({c.name + ", float32 rows", n, s, floats, "fill f32"});
        }
        const long long file = static_cast<long long>(h.ntpdata) * h.nchan * 2;
        const double bytes = file_bytes(file, n);
        rows.push_back({"whole file's bytes", n, bytes, bytes, "file"});
        const std::size_t values = three.size() * static_cast<std::size_t>(h.ntpdata);
        const double s = fastest_fresh(values * sizeof(double), [&](void *out) {
            fail(sq_recording_read_doubles(r, three.data(), three.size(), 0, h.ntpdata, static_cast<double *>(out),
                                           SQ_CHANNEL_MAJOR, nullptr, &result, n));
        });
        rows.push_back({"3 channels, whole recording, float64", n, s, bytes, "file"});
    }
    sq_recording_free(r);
    std::printf("\n%-58s %8s %10s %10s %9s\n", "fresh result", "threads", "ms", "limit ms", "x limit");
    for (const Row &row : rows)
        std::printf("%-58s %8d %10.1f %10.1f %6.2f %s\n", row.name.c_str(), row.threads, row.seconds * 1e3,
                    row.limit * 1e3, row.seconds / row.limit, row.limit_name);
    std::printf("(fastest of %d; limit: the fill of a fresh result of the same size, or the file's bytes of the"
                " span, on the same threads)\n",
                repeats);
}

}  // namespace limits

void summary()
{
    const Figures &floor = figures[order.front()];
    const double floor_rate = floor.bytes / floor.seconds;
    std::printf("\n%-40s %10s %9s %10s %9s %14s\n", "measurement", "MB/s", "x floor", "best MB/s", "x floor",
                "peak RSS MiB");
    for (const std::string &name : order) {
        const Figures &f = figures[name];
        const double rate = f.bytes / f.seconds;
        std::printf("%-40s %10.0f %9.2f %10.0f %9.2f %14.0f\n", name.c_str(), rate / 1e6, floor_rate / rate,
                    f.best_rate / 1e6, floor.best_rate / f.best_rate, f.peak_rss_kib / 1024.0);
    }
    std::printf("(x floor: time per byte relative to the plain read, over all readings and for the"
                " fastest of each; peak RSS is the process's peak so far)\n");
}

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);

    Setup s;
    const int nchan = env_int("MEG_BENCH_CHANNELS", 256);
    const int points = env_int("MEG_BENCH_POINTS", static_cast<int>((1LL << 30) / (2LL * nchan)));
    s.path = s.dir.file("bench.raw");
    s.h = fixtures::make_sample_header(
        fixtures::SampleLayout{nchan, points, 0, true, false, static_cast<int>(sizeof(header640)), 1});
    std::fprintf(stderr, "writing %d channels x %d points to %s ...\n", nchan, points, s.path.c_str());
    fixtures::write_recording(s.path, *s.h, [](int c, long long t) { return (c * 31 + t) % 4000; });
    s.file_bytes = fixtures::recording_size(*s.h);
    setup = &s;

    // Bring the file into the page cache before the first measurement.
    {
        std::vector<char> block(1 << 20);
        read_whole(s.path, block);
    }

    const auto unit = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("floor_read", floor_read)->UseManualTime()->Unit(unit);
    benchmark::RegisterBenchmark("three_channels_swapped", three_swapped)->UseManualTime()->Unit(unit);
    benchmark::RegisterBenchmark("three_channels_native", three_native)->UseManualTime()->Unit(unit);
    benchmark::RegisterBenchmark("all_channels_swapped", all_swapped)->UseManualTime()->Unit(unit);
    benchmark::RegisterBenchmark("all_channels_native", all_native)->UseManualTime()->Unit(unit);
    benchmark::RegisterBenchmark("all_channels_matrix", all_matrix)->UseManualTime()->Unit(unit);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    summary();
    limits::run();
    setup = nullptr;
    return 0;
}
