// The heartbeat filter: its subtraction step on channels with beats at known
// times and on beat lists that no recording should hold, and the whole filter
// over generated template recordings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "signal/heart_beats.h"
#include "signal/sq_lib_filter.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/special_files.h"
#include "tests/fixtures/temp_dir.h"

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
        if (covered[i])  // the fit's band-passed copy bends a little near the window's ends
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

// A template recording, channel by channel in native floats at 1000 Hz, with
// one template of L samples per channel and a beat list of onsets.
//   file channel 1: number 1, magnetic, unit template
//   file channel 2: number 7, magnetic, all zero
//   file channel 3: number 7, magnetic, unit template (the last match wins)
//   file channel 4: number 4, electric, unit template
struct TemplateRecording {
    fixtures::TempDir dir;
    std::string path = dir.file("template.raw");
    std::unique_ptr<header640> h;

    explicit TemplateRecording(const std::vector<std::int64_t> &onsets)
    {
        fixtures::SampleLayout layout;
        layout.nchan = 4;
        layout.ntp = L;
        layout.data_type = 5;
        layout.multiplexed = false;
        h = fixtures::make_sample_header(layout, SQ_CH_MAGNETIC);
        h->smpfq = fs;
        h->ch[1].number = 7;
        h->ch[2].number = 7;
        h->ch[3].type = SQ_CH_ELECTRIC;
        h->nsmpl = static_cast<int>(onsets.size());
        for (std::size_t k = 0; k < onsets.size(); ++k) {
            h->smpl[k].ntppre = 20;  // the onset is start - ntppre
            h->smpl[k].start = static_cast<int>(onsets[k]) + 20;
            h->smpl[k].ntptot = L;
        }
        const Samples tpl = unit_template();
        fixtures::write_recording(path, *h, [tpl](int channel, long long t) {
            return channel == 2 ? 0.0 : double(tpl[static_cast<std::size_t>(t)]);
        });
    }

    // Overwrites the 32-bit field at `offset` of the stored header.
    void patch(std::size_t offset, int value) const
    {
        FILE *f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, static_cast<long>(offset), SEEK_SET);
        std::fwrite(&value, sizeof value, 1, f);
        std::fclose(f);
    }
};

ch_info channel_info(int number, unsigned char type)
{
    ch_info c{};
    c.number = number;
    c.type = type;
    return c;
}

TEST(HeartFilter, RemovesBeatsFromMatchedChannelsOnly)
{
    const int n = 1000, offset = 1000;
    const std::vector<std::int64_t> onsets = {950, 1100, 1400, 1750, 2300};
    const TemplateRecording rec(onsets);
    const Samples tpl = unit_template();

    // Artefacts of amplitude 3 at every beat, on a slow drift.
    Samples artefacts(n);
    for (int i = 0; i < n; ++i)
        artefacts[i] = static_cast<float>(std::sin(two_pi * 0.5 * (offset + i) / fs));
    for (std::int64_t onset : onsets)
        for (int m = 0; m < L; ++m) {
            const std::int64_t i = onset + m - offset;
            if (i >= 0 && i < n)
                artefacts[static_cast<std::size_t>(i)] += 3.0f * tpl[m];
        }

    struct Channel {
        const char *name;
        ch_info info;
        bool cleaned;
    } channels[] = {
        {"number 7, magnetic: file channel 3", channel_info(7, SQ_CH_MAGNETIC), true},
        {"number 1: the file's first channel", channel_info(1, SQ_CH_MAGNETIC), false},
        {"number 4 of another type", channel_info(4, SQ_CH_MAGNETIC), false},
        {"number 9: no match", channel_info(9, SQ_CH_MAGNETIC), false},
    };
    std::vector<Samples> samples(4, artefacts);
    std::vector<float *> data;
    std::vector<ch_info> infos;
    for (std::size_t c = 0; c < 4; ++c) {
        data.push_back(samples[c].data());
        infos.push_back(channels[c].info);
    }
    heart_filter(data.data(), rec.path.c_str(), n, offset, infos.data(), 4);

    for (std::size_t c = 0; c < 4; ++c) {
        if (!channels[c].cleaned) {
            EXPECT_EQ(samples[c], artefacts) << channels[c].name;
            continue;
        }
        // Inside the beats that lie wholly in the window only the drift is left.
        for (std::int64_t onset : {1100, 1400, 1750})
            for (int m = 0; m < L; ++m) {
                const std::size_t i = static_cast<std::size_t>(onset + m - offset);
                EXPECT_NEAR(samples[c][i], std::sin(two_pi * 0.5 * (offset + i) / fs), 0.03)
                    << channels[c].name << ": sample " << i;
            }
        // Between the beats nothing changes.
        for (std::size_t i = 200; i < 300; ++i)
            EXPECT_EQ(samples[c][i], artefacts[i]) << channels[c].name << ": sample " << i;
    }
}

// A template file that is missing, or a FIFO (never waited on), leaves the
// channels as they were.
TEST(HeartFilter, TemplateFileThatCannotBeOpenedLeavesTheChannels)
{
    const fixtures::Deadline deadline(30);
    fixtures::TempDir dir;
#ifdef _WIN32
    const std::string special = "NUL";
#else
    const std::string special = dir.file("fifo.raw");
    ASSERT_EQ(mkfifo(special.c_str(), 0600), 0);
#endif
    for (const std::string &path : {dir.file("none.raw"), special}) {
        SCOPED_TRACE(path);
        Samples x(50, 1.5f);
        float *data[] = {x.data()};
        const ch_info info[] = {channel_info(7, SQ_CH_MAGNETIC)};
        testing::internal::CaptureStderr();
        heart_filter(data, path.c_str(), 50, 0, info, 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n ERROR ! Can't open data file " + path + "\n");
        EXPECT_EQ(x, Samples(50, 1.5f));
    }
}

TEST(HeartFilter, HeaderCountsBeyondTheFileStayInside)
{
    // Template lengths and beat counts come from the file: none of them may
    // take the filter outside a template, a channel or the beat table.
    struct Case {
        const char *name;
        std::size_t field;
        int value;
    } cases[] = {
        {"template longer than the file", offsetof(header640, ntpch), 2147483647},
        {"beat count past the table", offsetof(header640, nsmpl), 1000000},
        {"negative beat count", offsetof(header640, nsmpl), -5},
        {"channel count past the table", offsetof(header640, nchan), 5000},
        {"onset far before the window", offsetof(header640, smpl[0].ntppre), 2147483647},
    };
    const int n = 400, offset = 1000;
    for (const Case &c : cases) {
        const TemplateRecording rec({990, 1100, 1300});
        rec.patch(c.field, c.value);
        Guarded channel(n, 1.0f);
        float *data[] = {channel.data()};
        const ch_info info[] = {channel_info(7, SQ_CH_MAGNETIC)};
        testing::internal::CaptureStderr();
        heart_filter(data, rec.path.c_str(), n, offset, info, 1);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(channel.guards_intact(n)) << c.name;
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(std::isfinite(channel.data()[i])) << c.name << ": sample " << i;
    }
}

}  // namespace
