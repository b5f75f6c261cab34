// Fuzz target: the "SENSOR" file loader of rkSensorData on arbitrary bytes.
// What was loaded is walked, counted and put into matrices of exactly the
// rows its counts promise, then saved and loaded again, which must give the
// same list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "buffers/rkSensorData.h"
#include "fuzz/fuzz_input.h"

namespace {

// Rows of three doubles, each in a block of its own; never an empty array of
// rows, which the matrices take for a null one.
struct Rows {
    explicit Rows(int n)
        : values(static_cast<std::size_t>(n), std::vector<double>(3)),
          rows(std::max<std::size_t>(values.size(), 1), nullptr)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            rows[i] = values[i].data();
    }
    std::vector<std::vector<double>> values;
    std::vector<double *> rows;
};

std::vector<PARAMS> walk(rkSensorData &s)
{
    std::vector<PARAMS> all;
    PARAMS p;
    for (bool more = s.getFirstSensor(p); more; more = s.getNextSensor(p))
        all.push_back(p);
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FILE *file = fuzz::open_bytes(data, size);
    if (file == nullptr)
        return 0;
    rkSensorData s;
    const int loaded = s.load(file);
    std::fclose(file);
    if (loaded < -1 || loaded > 1)
        std::abort();

    const std::vector<PARAMS> all = walk(s);
    if (static_cast<int>(all.size()) != s.getNumberOfSensors())
        std::abort();
    int good = 0, virt = 0;
    for (const PARAMS &p : all) {
        if (std::memchr(p.name, '\0', sizeof p.name) == nullptr)
            std::abort();
        PARAMS q;
        if (!s.getSensor(p.number, q) || std::memcmp(&p, &q, sizeof p) != 0)
            std::abort();
        good += p.flag == 0;
        virt += p.flag == 10;
    }
    const int n = static_cast<int>(all.size());
    if (s.getNumberOfGoodSensors() != good || s.getNumberOfVirtualSensors() != virt ||
        s.getNumberOfBadSensors() != n - good)
        std::abort();
    Rows every(n - virt), goods(good), bads(n - good - virt);
    if (s.getPosMatrixD(every.rows.data(), S_ALL) != 1 || s.getOriMatrixD(goods.rows.data(), S_GOOD) != 1 ||
        s.getPosMatrixD(bads.rows.data(), S_BAD) != 1)
        std::abort();
    PARAMS last;
    if (s.getLastSensor(last) != (n > 0))
        std::abort();

    // Saved and loaded again: the same sensors in the same order.
    char *saved = nullptr;
    std::size_t saved_size = 0;
    FILE *out = open_memstream(&saved, &saved_size);
    if (out == nullptr || s.save(out) != 1)
        std::abort();
    std::fclose(out);
    FILE *in = fmemopen(saved, saved_size, "rb");
    rkSensorData again;
    if (in == nullptr || again.load(in) != 1)
        std::abort();
    std::fclose(in);
    std::free(saved);
    const std::vector<PARAMS> back = walk(again);
    if (back.size() != all.size())
        std::abort();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (std::memcmp(&back[i], &all[i], sizeof(PARAMS)) != 0)
            std::abort();
    return 0;
}
