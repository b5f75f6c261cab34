// The subtraction step of the heartbeat filter on channels with beats at
// known times, and on beat lists that no recording should hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "signal/heart_beats.h"

namespace {

using Samples = std::vector<float>;

constexpr float fs = 1000.0f;
constexpr double two_pi = 6.283185307179586;
constexpr int L = 100;

// A 50 Hz burst under a Hann window, scaled to unit energy, so that the
// inner product with an artefact A * template is A.
Samples unit_template()
{
    Samples t(L);
    double energy = 0.0;
    for (int m = 0; m < L; ++m) {
        const double window = 0.5 - 0.5 * std::cos(two_pi * (m + 0.5) / L);
        t[m] = static_cast<float>(window * std::sin(two_pi * 50.0 * m / fs));
        energy += double(t[m]) * t[m];
    }
    for (float &v : t)
        v = static_cast<float>(v / std::sqrt(energy));
    return t;
}

double energy(const Samples &t, int from, int to)
{
    double e = 0.0;
    for (int m = from; m < to; ++m)
        e += double(t[m]) * t[m];
    return e;
}

struct Beat {
    std::int64_t onset;
    float amplitude;
};

TEST(HeartBeats, SubtractsFittedTemplatesAtTheBeatsAndKeepsTheRest)
{
    const int n = 2000, offset = 5000;
    const Samples tpl = unit_template();
    // One beat began before the window, one is cut by its end, one lies
    // after it.
    const Beat beats[] = {{4950, 3.0f}, {5300, 2.0f}, {5800, -1.5f}, {6500, 4.0f}, {6960, 2.5f}, {7200, 1.0f}};

    Samples channel(n), expected(n);
    std::vector<bool> covered(n, false);
    for (int i = 0; i < n; ++i)
        channel[i] = expected[i] = static_cast<float>(2.0 * std::sin(two_pi * 0.3 * (offset + i) / fs));
    std::vector<std::int64_t> onsets;
    for (const Beat &b : beats) {
        onsets.push_back(b.onset);
        // The part of this beat's template inside the window; the fit sees
        // only that part, so it removes A times that part's energy.
        const int from = static_cast<int>(std::max<std::int64_t>(0, offset - b.onset));
        const int to = static_cast<int>(std::min<std::int64_t>(L, offset + n - b.onset));
        if (from >= to)
            continue;
        const double kept = 1.0 - energy(tpl, from, to);
        for (int m = from; m < to; ++m) {
            const int i = static_cast<int>(b.onset - offset + m);
            channel[i] += b.amplitude * tpl[m];
            expected[i] += static_cast<float>(b.amplitude * kept * tpl[m]);
            covered[i] = true;
        }
    }

    const Samples input = channel;
    Samples work(n);
    float *data[] = {channel.data()};
    const float *templates[] = {tpl.data()};
    sq_signal::subtract_heartbeats(data, templates, 1, n, offset, L, onsets, fs, work.data());

    for (int i = 0; i < n; ++i) {
        if (covered[i]) // the fit's band-passed copy bends a little near the window's ends
            EXPECT_NEAR(channel[i], expected[i], 0.05) << "sample " << i;
        else
            EXPECT_EQ(channel[i], input[i]) << "sample " << i << " lies under no beat";
    }
}

TEST(HeartBeats, ChannelsWithoutTemplateAreLeft)
{
    const int n = 300;
    const Samples tpl = unit_template();
    Samples a(n, 1.0f), b(n);
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<float>(std::sin(two_pi * 50.0 * i / fs));
    const Samples b_before = b;
    Samples work(n);
    float *data[] = {a.data(), b.data()};
    const float *templates[] = {tpl.data(), nullptr};
    sq_signal::subtract_heartbeats(data, templates, 2, n, 0, L, {10, 150}, fs, work.data());
    EXPECT_EQ(b, b_before);
}

// Buffers with not-a-number guards on both sides: a read outside turns the
// channel into not-a-number, a write outside overwrites a guard.
struct Guarded {
    static constexpr int guard = 64;
    std::vector<float> all;
    Guarded(int size, float value) : all(static_cast<std::size_t>(size + 2 * guard), NAN)
    {
        for (int i = 0; i < size; ++i)
            all[guard + i] = value + 0.01f * (i % 7);
    }
    float *data() { return all.data() + guard; }
    bool guards_intact(int size) const
    {
        for (int i = 0; i < guard; ++i)
            if (!std::isnan(all[i]) || !std::isnan(all[guard + size + i]))
                return false;
        return true;
    }
};

TEST(HeartBeats, OnsetsInAnyOrderNeverReachOutside)
{
    const int n = 200;
    struct Case {
        const char *name;
        int offset;
        int length;
        std::vector<std::int64_t> onsets;
    } cases[] = {
        {"descending", 1000, L, {1150, 1100, 1050, 990}},
        {"mixed", 1000, L, {1100, 9000, 1050, -100, 1150, 1199}},
        {"far away", 1000, L, {-3000000000LL, 3000000000LL}},
        {"repeated", 1000, L, {999, 999, 1000, 1000, 1199}},
        {"template longer than the window", 1000, 5 * L, {700, 1100}},
        {"window at the end of the time base", 2147483647 - n + 1, L, {2147483647LL - 50, 2147483647LL + 40}},
    };
    for (Case &c : cases) {
        Guarded channel(n, 1.0f), work(n, 0.0f), tpl(c.length, 0.05f);
        float *data[] = {channel.data()};
        const float *templates[] = {tpl.data()};
        sq_signal::subtract_heartbeats(data, templates, 1, n, c.offset, c.length, c.onsets, fs, work.data());
        EXPECT_TRUE(channel.guards_intact(n)) << c.name;
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(std::isfinite(channel.data()[i])) << c.name << ": sample " << i;
    }
}

TEST(HeartBeats, BeatsThatDoNotReachTheWindowChangeNothing)
{
    const int n = 200, offset = 1000;
    struct Case {
        const char *name;
        std::vector<std::int64_t> onsets;
    } cases[] = {
        {"ended a template before", {900}},
        {"at the end", {1200}},
        {"after", {1300, 1400}},
        {"none", {}},
    };
    const Samples tpl = unit_template();
    for (Case &c : cases) {
        Samples channel(n, 2.0f), work(n);
        float *data[] = {channel.data()};
        const float *templates[] = {tpl.data()};
        sq_signal::subtract_heartbeats(data, templates, 1, n, offset, L, c.onsets, fs, work.data());
        EXPECT_EQ(channel, Samples(n, 2.0f)) << c.name;
    }
}

} // namespace
