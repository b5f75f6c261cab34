// The few parts of Google Benchmark's interface the benchmarks use, for a
// build without it (the Windows cross build): every registered benchmark
// runs a fixed number of times, and the benchmark's own summary says what
// it measured.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace benchmark {

enum TimeUnit { kMillisecond };

class State {
public:
    explicit State(long long runs) : runs_(runs) {}

    // Of a class with a destructor, as Google Benchmark's, so that the
    // unused loop variable draws no warning.
    struct Value {
        ~Value() {}
    };
    struct Iterator {
        State *state;
        long long left;
        bool operator!=(const Iterator &other) const { return left != other.left && !state->skipped_; }
        void operator++() { --left; }
        Value operator*() const { return Value(); }
    };
    Iterator begin() { return Iterator{this, runs_}; }
    Iterator end() { return Iterator{this, 0}; }

    void SetIterationTime(double) {}
    void SetBytesProcessed(long long) {}
    void SkipWithError(const char *message)
    {
        std::fprintf(stderr, "skipped: %s\n", message);
        skipped_ = true;
    }
    long long iterations() const { return runs_; }

private:
    long long runs_;
    bool skipped_ = false;
};

template <typename T>
void DoNotOptimize(const T &value)
{
    asm volatile("" : : "r,m"(value) : "memory");
}

class Registered {
public:
    Registered *UseManualTime() { return this; }
    Registered *Unit(TimeUnit) { return this; }
};

inline std::vector<std::pair<std::string, std::function<void(State &)>>> &registered()
{
    static std::vector<std::pair<std::string, std::function<void(State &)>>> all;
    return all;
}

inline Registered *RegisterBenchmark(const char *name, void (*fn)(State &))
{
    static Registered handle;
    registered().emplace_back(name, fn);
    return &handle;
}

inline void Initialize(int *, char **) {}

// Three runs of each, as a short Google Benchmark run takes.
inline void RunSpecifiedBenchmarks()
{
    for (auto &[name, fn] : registered()) {
        std::fprintf(stderr, "%s ...\n", name.c_str());
        State state(3);
        fn(state);
    }
}

inline void Shutdown() {}

}  // namespace benchmark
