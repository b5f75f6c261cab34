// The one-pass reads of the recording against the values the sample reader
// has always delivered, worked out here from what was written: every storage
// code in both byte orders, both layouts, odd channel counts and lists with
// repeats, spans across chunk boundaries and to the end of the recording,
// large reads that store past the cache, on one thread and on several.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/sq_lib_file.h"
#include "data/sq_recording.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using Handle = std::unique_ptr<sq_recording, void (*)(sq_recording *)>;

// Values that use what each storage holds: 16-bit integers over their range,
// 32-bit integers past the 24 bits a float holds exactly, floats with
// fractions and signs.
double value_of(int data_type, int channel, long long t)
{
    switch (data_type) {
    case 1:
    case 4: return static_cast<double>((channel * 1000003LL + t * 2478647LL) % 2000000000LL - 1000000000LL);
    case 2:
    case 5: return static_cast<double>((channel * 977LL + t * 131LL) % 100003LL - 50000LL) * 0.0123;
    default: return fixtures::sample_pattern(channel, t);
    }
}

struct Layout {
    int data_type;
    int nchan;
    int ntp;
    bool multiplexed;
};

// The float the sample reader delivers for channel c at time point t: the
// stored value as a float, times amvbit / calib in single precision for raw
// data (times 1000 for magnetic channels of raw header type 2; digital
// channels as read).
float delivered(const header640 &h, int c, long long t)
{
    const float f = fixtures::stored_as_float(h.data_type, value_of(h.data_type, c, t));
    const ch_info &d = h.ch[c - 1];
    float factor = d.amvbit / d.calib;
    if (d.type == SQ_CH_MAGNETIC && h.raw_header_type == 2)
        factor *= 1000;
    if (d.type == SQ_CH_DIGITAL)
        factor = 1;
    return f * factor;
}

class Kernel : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override
    {
        const Layout &l = GetParam();
        fixtures::SampleLayout layout;
        layout.nchan = l.nchan;
        layout.ntp = l.ntp;
        layout.data_type = l.data_type;
        layout.multiplexed = l.multiplexed;
        layout.aligned = !l.multiplexed;
        layout.rawfile = 1;
        h = fixtures::make_sample_header(layout);
        h->raw_header_type = 2;
        for (int c = 0; c < l.nchan; ++c) {
            h->ch[c].amvbit = 0.37f * static_cast<float>(c + 1);
            h->ch[c].calib = 1.7f + static_cast<float>(c % 5);
            h->ch[c].type = c % 7 == 3 ? SQ_CH_DIGITAL : c % 2 == 0 ? SQ_CH_MAGNETIC : SQ_CH_ELECTRIC;
        }
        path = dir.file("kernel.raw");
        const int code = l.data_type;
        fixtures::write_recording(path, *h, [code](int c, long long t) { return value_of(code, c, t); });
        sq_result result;
        recording.reset(sq_recording_open(path.c_str(), SQ_OPEN_RECORDING, &result));
        ASSERT_NE(recording, nullptr) << result.message;
    }

    // Every read of channels `list` over `npoints` from `offset`, on
    // `threads` threads, against the reader's floats worked out here.
    void check(const std::vector<int> &list, int offset, int npoints, int threads)
    {
        const std::size_t n = list.size(), m = static_cast<std::size_t>(npoints);
        std::vector<double> factors(n);
        for (std::size_t k = 0; k < n; ++k)
            factors[k] = k % 3 == 0 ? 1e-15 * static_cast<double>(k + 1) : -0.7 + static_cast<double>(k);
        // The rows one value past where the vectors begin: rows that do not
        // start on 16 bytes, as rows of a part of an array do not.
        std::vector<float> row_values(n * m + 1, -1.0f);
        std::vector<double> channel_values(n * m + 1, -1.0), scaled_values(n * m + 1, -1.0);
        float *rows = row_values.data() + 1;
        double *by_channel = channel_values.data() + 1, *scaled = scaled_values.data() + 1;
        std::vector<double> by_column(n * m, -1.0), stored(n * m, -1.0);
        sq_result result;
        ASSERT_EQ(sq_recording_read_floats(recording.get(), list.data(), n, offset, npoints, rows, &result, threads),
                  SQ_OK)
            << result.message;
        ASSERT_EQ(sq_recording_read_doubles(recording.get(), list.data(), n, offset, npoints, by_channel,
                                            SQ_CHANNEL_MAJOR, nullptr, &result, threads),
                  SQ_OK);
        ASSERT_EQ(sq_recording_read_doubles(recording.get(), list.data(), n, offset, npoints, scaled, SQ_CHANNEL_MAJOR,
                                            factors.data(), &result, threads),
                  SQ_OK);
        ASSERT_EQ(sq_recording_read_doubles(recording.get(), list.data(), n, offset, npoints, by_column.data(),
                                            SQ_COLUMN_MAJOR, factors.data(), &result, threads),
                  SQ_OK);
        int got = -1;
        ASSERT_EQ(sq_recording_read_as_stored(recording.get(), list.data(), static_cast<int>(n), offset, npoints,
                                              stored.data(), &result, threads, &got),
                  SQ_OK);
        EXPECT_EQ(got, npoints);
        long long wrong = 0;
        for (std::size_t k = 0; k < n; ++k)
            for (std::size_t t = 0; t < m; ++t) {
                const float want = delivered(*h, list[k], offset + static_cast<long long>(t));
                const double times = static_cast<double>(want) * factors[k];
                const bool right = rows[k * m + t] == want && by_channel[k * m + t] == static_cast<double>(want) &&
                                   scaled[k * m + t] == times && by_column[t * n + k] == times &&
                                   stored[t * n + k] == static_cast<double>(want);
                if (!right && wrong++ == 0)
                    ADD_FAILURE() << "entry " << k << " (channel " << list[k] << ") time point " << offset + t
                                  << ": want " << want << ", got " << rows[k * m + t] << " " << by_channel[k * m + t]
                                  << " " << scaled[k * m + t] << " " << by_column[t * n + k] << " "
                                  << stored[t * n + k];
            }
        EXPECT_EQ(wrong, 0) << "values wrong of " << n * m;
    }

    // Time points in one chunk of the time-multiplexed readers.
    int chunk_points() const { return SQ_CHUNK_BYTES / (h->nchan * fixtures::sample_width(h->data_type)); }

    fixtures::TempDir dir;
    std::unique_ptr<header640> h;
    std::string path;
    Handle recording{nullptr, &sq_recording_free};
};

TEST_P(Kernel, EveryReadGivesTheReadersValues)
{
    const int nchan = h->nchan, ntp = GetParam().ntp;
    std::vector<int> all(nchan);
    for (int c = 0; c < nchan; ++c)
        all[c] = c + 1;
    // Out of order, with repeats, blocks of neighbours and entries left over.
    std::vector<int> mixed = {nchan, 1, 2, 3, 4, 5, 6, 7, 8, 2, 2, nchan, 1};
    for (int &c : mixed)
        c = (c - 1) % nchan + 1;
    const int across = chunk_points() < ntp ? chunk_points() - 3 : ntp / 3;
    struct Request {
        const std::vector<int> &list;
        int offset, npoints;
    } requests[] = {
        {all, 0, ntp},                      // the whole recording
        {all, across, ntp - across},        // from inside a chunk to the end
        {mixed, across, ntp - across},      // the same for another list
        {mixed, ntp - 7, 7},                // the last time points
        {all, 1, 1},                        // one time point
        {std::vector<int>{2}, 5, ntp - 5},  // one channel to the end
        // Rows of doubles that line up on 16 bytes and lie apart modulo
        // 4 KiB, stored eight time points at a time where they are large.
        {all, 7, std::min(60000, ntp - 7)},
    };
    for (const Request &r : requests)
        for (int threads : {1, 3}) {
            SCOPED_TRACE("offset " + std::to_string(r.offset) + ", " + std::to_string(r.npoints) + " points, " +
                         std::to_string(r.list.size()) + " channels, " + std::to_string(threads) + " threads");
            check(r.list, r.offset, r.npoints, threads);
        }
}

// Codes 0, 1, 2 and 6 are stored in the other byte order, 3, 4 and 5 in this
// one; 13 and 67 channels leave entries over past blocks of 8; 67 channels of
// 70000 points make results large enough to be stored past the cache.
INSTANTIATE_TEST_SUITE_P(Storage, Kernel,
                         ::testing::Values(Layout{0, 13, 25000, true}, Layout{3, 13, 25000, true},
                                           Layout{6, 13, 25000, true}, Layout{1, 13, 12000, true},
                                           Layout{4, 13, 12000, true}, Layout{2, 13, 12000, true},
                                           Layout{5, 13, 12000, true}, Layout{0, 67, 70000, true},
                                           Layout{3, 67, 70000, true}, Layout{4, 67, 40000, true},
                                           Layout{2, 3, 3000, true}, Layout{0, 13, 3000, false},
                                           Layout{4, 13, 3000, false}, Layout{2, 13, 3000, false}),
                         [](const ::testing::TestParamInfo<Layout> &info) {
                             const Layout &l = info.param;
                             return "code" + std::to_string(l.data_type) + "_" + std::to_string(l.nchan) + "ch_" +
                                    std::to_string(l.ntp) + (l.multiplexed ? "_multiplexed" : "_blocks");
                         });

}  // namespace
