// The sample reader into one column-major matrix of doubles, compared bit for
// bit with the float buffers of sq_read_data converted to double: every
// storage code in both byte orders, both layouts, every scaling rule, spans
// across chunk boundaries, moved back to the end of the recording, cut short
// by a truncated file, and values that are not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/sq_lib_file.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using fixtures::SampleLayout;

constexpr float untouched = 12345.5f;

std::uint64_t bits(double d)
{
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// What one reading gave: the result, the values as doubles (entry k of time
// point t at t * count + k, over `room` time points) and the messages.
struct Reading {
    int result = 0;
    std::vector<double> values;
    std::string err;
};

FILE *open(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    return f;
}

// sq_read_data into float buffers of `room` points, each value then made a
// double, as the plug-in made them.
Reading through_floats(const header640 &h, const std::string &path, const std::vector<int> &list, int offset,
                       int npoints, int room)
{
    const int count = list.empty() ? h.nchan : static_cast<int>(list.size());
    std::vector<std::vector<float>> rows(count, std::vector<float>(room, untouched));
    std::vector<float *> buffers;
    for (auto &r : rows)
        buffers.push_back(r.data());
    FILE *f = open(path);
    Reading r;
    testing::internal::CaptureStderr();
    r.result = sq_read_data(buffers.data(), h, static_cast<int>(list.size()), list.data(), offset, npoints, f);
    r.err = testing::internal::GetCapturedStderr();
    std::fclose(f);
    for (int t = 0; t < room; ++t)
        for (int k = 0; k < count; ++k)
            r.values.push_back(rows[k][t]);
    return r;
}

// sq_read_data_matrix into a matrix of `room` time points and a guard behind.
Reading into_matrix(const header640 &h, const std::string &path, const std::vector<int> &list, int offset, int npoints,
                    int room)
{
    const int count = list.empty() ? h.nchan : static_cast<int>(list.size());
    const std::size_t size = static_cast<std::size_t>(count) * room;
    Reading r;
    r.values.assign(size + 16, untouched);
    FILE *f = open(path);
    testing::internal::CaptureStderr();
    r.result = sq_read_data_matrix(r.values.data(), h, static_cast<int>(list.size()), list.data(), offset, npoints, f);
    r.err = testing::internal::GetCapturedStderr();
    std::fclose(f);
    for (std::size_t i = size; i < r.values.size(); ++i)
        EXPECT_EQ(r.values[i], untouched) << "written past the matrix at " << i;
    r.values.resize(size);
    return r;
}

void expect_same(const Reading &floats, const Reading &matrix)
{
    EXPECT_EQ(matrix.result, floats.result);
    EXPECT_EQ(matrix.err, floats.err);
    ASSERT_EQ(matrix.values.size(), floats.values.size());
    for (std::size_t i = 0; i < floats.values.size(); ++i)
        ASSERT_EQ(bits(matrix.values[i]), bits(floats.values[i])) << "value " << i;
}

// Values that come out differently when a step is done in double instead of
// float: 32-bit integers past 2^24 (rounded to the nearest float), fractions
// (cut for integer codes, kept by float codes).
double wide_value(int channel, long long t)
{
    return 16777217.0 + 4099.0 * channel + 1048573.0 * static_cast<double>(t % 97) + 0.375;
}

double narrow_value(int channel, long long t) { return fixtures::sample_pattern(channel, t) + 0.375; }

// A recording in a temporary folder whose channels cover every scaling rule:
// each channel type in turn, factors formed in single precision, a calib of 0.
struct Recording {
    Recording(const SampleLayout &layout, bool scaled)
        : h(fixtures::make_sample_header(layout)), path(dir.file("rec.raw"))
    {
        const unsigned char types[] = {SQ_CH_MAGNETIC,  SQ_CH_DIGITAL,   SQ_CH_MAGNETIC_REF, SQ_CH_ELECTRIC,
                                       SQ_CH_PARAMETER, SQ_CH_AUXILIARY, SQ_CH_FLAG,         SQ_CH_UNKNOWN};
        h->rawfile = scaled ? 1 : 0;
        h->raw_header_type = 2;
        for (int k = 0; k < h->nchan; ++k) {
            h->ch[k].type = types[k % 8];
            h->ch[k].amvbit = 1.3e-13f * static_cast<float>(k + 1);
            h->ch[k].calib = k % 11 == 10 ? 0.0f : 0.7f;
        }
        const bool wide = fixtures::sample_width(layout.data_type) == 4;
        fixtures::write_recording(path, *h, wide ? wide_value : narrow_value);
    }
    fixtures::TempDir dir;
    std::unique_ptr<header640> h;
    std::string path;
};

struct Request {
    const char *what;
    std::vector<int> list;  // empty: all channels
    int offset;
    int npoints;
    int room;  // time points the buffers hold
};

void compare(const Recording &rec, const Request &q)
{
    SCOPED_TRACE(q.what);
    expect_same(through_floats(*rec.h, rec.path, q.list, q.offset, q.npoints, q.room),
                into_matrix(*rec.h, rec.path, q.list, q.offset, q.npoints, q.room));
}

const int all_codes[] = {0, 1, 2, 3, 4, 5, 6};

// Time points of one chunk of `nchan` channels of `data_type`.
int chunk_points(int nchan, int data_type) { return SQ_CHUNK_BYTES / (nchan * fixtures::sample_width(data_type)); }

TEST(ReadMatrix, MultiplexedGivesTheDoublesOfTheFloatReader)
{
    for (int code : all_codes)
        for (bool scaled : {false, true}) {
            SCOPED_TRACE("data_type " + std::to_string(code) + (scaled ? " scaled" : ""));
            const int chunk = chunk_points(11, code);
            const int ntp = 2 * chunk + 37;
            Recording rec(SampleLayout{11, ntp, code, true}, scaled);
            const Request requests[] = {
                {"all channels across the chunks", {}, 0, ntp, ntp},
                {"a run of neighbours, past the end moved back", {3, 4, 5, 6}, ntp - 5, 40, 40},
                {"any order and repeats, from inside a chunk", {11, 1, 4, 4, 10}, chunk - 3, chunk + 9, chunk + 9},
                {"one channel, more points than the recording", {7}, 0, ntp + 10, ntp + 10},
                {"no points", {1, 2}, 5, 0, 4},
            };
            for (const Request &q : requests)
                compare(rec, q);
        }
}

TEST(ReadMatrix, ChannelBlocksGiveTheDoublesOfTheFloatReader)
{
    for (int code : all_codes)
        for (bool scaled : {false, true})
            for (bool aligned : {false, true}) {
                SCOPED_TRACE("data_type " + std::to_string(code) + (scaled ? " scaled" : "") +
                             (aligned ? " aligned" : ""));
                Recording rec(SampleLayout{11, 100, code, false, aligned}, scaled);
                const Request requests[] = {
                    {"all channels, the whole block", {}, 0, 0, 100},
                    {"any order and repeats", {3, 11, 3, 1}, 10, 20, 20},
                    {"past the end moved back", {2, 5}, 95, 10, 10},
                };
                for (const Request &q : requests)
                    compare(rec, q);
            }
}

TEST(ReadMatrix, TruncatedFilesGiveTheSameValuesAndZeros)
{
    for (int code : all_codes)
        for (bool mux : {true, false}) {
            SCOPED_TRACE("data_type " + std::to_string(code) + (mux ? " multiplexed" : " blocks"));
            const int chunk = chunk_points(11, code);
            Recording rec(SampleLayout{11, 2 * chunk, code, mux}, true);
            // Cut inside the second chunk, in the middle of a time point (or
            // of the last channel's block).
            std::filesystem::resize_file(rec.path, fixtures::sample_offset(*rec.h, mux ? 4 : 11, chunk + 20));
            compare(rec, Request{"all channels", {}, 0, 2 * chunk, 2 * chunk});
            compare(rec, Request{"a run at the end", {9, 10, 11}, 0, 2 * chunk, 2 * chunk});
        }
}

// Bit patterns of floats that no arithmetic pattern writes: signalling and
// quiet NaN, infinities, negative zero, the smallest subnormal; the 32-bit
// integer codes read the same bytes as integers.
TEST(ReadMatrix, ValuesThatAreNotFiniteOrNormal)
{
    const std::uint32_t patterns[] = {0x7FA00001u, 0xFFC00002u, 0x7F800000u, 0xFF800000u,
                                      0x80000000u, 0x00000001u, 0x3FC00000u, 0x807FFFFFu};
    const int count = sizeof patterns / sizeof patterns[0];
    fixtures::TempDir dir;
    const std::string path = dir.file("odd.raw");
    for (int code : {1, 2, 4, 5})
        for (bool mux : {true, false})
            for (bool scaled : {false, true}) {
                SCOPED_TRACE("data_type " + std::to_string(code) + (mux ? " multiplexed" : " blocks") +
                             (scaled ? " scaled" : ""));
                auto h = fixtures::make_sample_header(SampleLayout{2, count, code, mux});
                h->rawfile = scaled ? 1 : 0;
                h->ch[0].amvbit = 3.0f;
                h->ch[1].amvbit = 1e-30f;
                std::string file = fixtures::header640_bytes(*h);
                // Channel c takes pattern (t + 3c) at time point t.
                for (int i = 0; i < 2 * count; ++i) {
                    const int t = mux ? i / 2 : i % count, c = mux ? i % 2 : i / count;
                    std::uint32_t p = patterns[(t + 3 * c) % count];
                    if (fixtures::sample_swapped(code))
                        p = (p >> 24) | ((p >> 8) & 0xFF00u) | ((p << 8) & 0xFF0000u) | (p << 24);
                    char raw[4];
                    std::memcpy(raw, &p, 4);
                    file.append(raw, 4);
                }
                fixtures::write_file(path, file);
                expect_same(through_floats(*h, path, {}, 0, count, count), into_matrix(*h, path, {}, 0, count, count));
                expect_same(through_floats(*h, path, {2, 1}, 0, count, count),
                            into_matrix(*h, path, {2, 1}, 0, count, count));
            }
}

TEST(ReadMatrix, RefusedRequestsLeaveTheMatrixAsItWas)
{
    Recording rec(SampleLayout{3, 10, 3, true}, false);
    const std::vector<int> bad = {1, 4};
    Reading r = into_matrix(*rec.h, rec.path, bad, 0, 10, 10);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.err, "\n ERROR! Channel 4 outside 1 to nchan (3)");
    for (double v : r.values)
        ASSERT_EQ(v, untouched);

    FILE *f = open(rec.path);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sq_read_data_matrix(nullptr, *rec.h, 1, bad.data(), 0, 10, f), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n ERROR! No buffer for entry 1 of the channel list");
    std::fclose(f);
}

}  // namespace
