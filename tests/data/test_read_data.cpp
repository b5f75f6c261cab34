// The sample reader on recordings written by the tests' own writer: both
// layouts, every storage code, spans, scaling, chunks, truncation, messages.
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

// Buffers are filled with this before a read, so a place that still holds it afterwards was not
// written.
constexpr float untouched = 12345.5f;

// What one call of the reader gave: its result, the buffers (each with room
// for `room` points and a guard behind) and what it wrote to stderr.
struct Read {
    int result = 0;
    // One vector per buffer in list order, cut back to `room` points once the guard behind them
    // has been checked.
    std::vector<std::vector<float>> values;
    std::string err;
};

// Runs one read with a fresh file handle. The header passed here need not match the one in the
// file: tests change it in memory to steer the reader.
Read read_samples(const header640 &h, const std::string &path, std::vector<int> list, int offset, int npoints, int room)
{
    // An empty list asks for all channels, so the reader then needs nchan buffers and not
    // list.size() of them.
    const int nbuf = list.empty() ? h.nchan : static_cast<int>(list.size());
    Read r;
    // The 8 extra floats are the guard. They turn a write past `room` into a failed check instead
    // of a corrupted heap, as long as it overruns by no more than 8.
    r.values.assign(nbuf, std::vector<float>(room + 8, untouched));
    std::vector<float *> buffers;
    for (auto &v : r.values)
        buffers.push_back(v.data());
    FILE *f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    testing::internal::CaptureStderr();
    r.result = sq_read_data(buffers.data(), h, static_cast<int>(list.size()), list.data(), offset, npoints, f);
    r.err = testing::internal::GetCapturedStderr();
    std::fclose(f);
    // The guard is checked for each buffer and then dropped, so callers index only the points they
    // made room for.
    for (auto &v : r.values) {
        for (int i = room; i < room + 8; ++i)
            EXPECT_EQ(v[i], untouched) << "written past the room at " << i;
        v.resize(room);
    }
    return r;
}

// A recording of `layout` in a temporary folder.
struct Recording {
    // The file is written once, from the header as made here. A test that changes *h afterwards
    // changes only what the reader is told, not the bytes on disk.
    explicit Recording(const SampleLayout &layout, unsigned char type = SQ_CH_MAGNETIC,
                       const fixtures::SampleFn &fn = fixtures::sample_pattern)
        : h(fixtures::make_sample_header(layout, type)), path(dir.file("rec.raw")), value(fn)
    {
        write();
    }
    void write() { fixtures::write_recording(path, *h, value); }
    // Passes the written value through the storage type, so what an integer code cannot hold is
    // lost here as well. Channels count from 1, and no calibration factor is applied.
    float expected(int channel, long long t) const
    {
        return fixtures::stored_as_float(h->data_type, value(channel, t));
    }

    // Must stay declared before `path`: members are initialised in this order and `path` calls
    // dir.file(). It is also destroyed after them.
    fixtures::TempDir dir;
    std::unique_ptr<header640> h;
    std::string path;
    fixtures::SampleFn value;
};

// Checks buffer k against channel list[k] from time point `first` on.
void expect_span(const Recording &rec, const Read &r, const std::vector<int> &list, long long first, int points)
{
    // A failed ASSERT leaves only this helper, not the test that called it. It also keeps the
    // loops from comparing points that were not delivered.
    ASSERT_EQ(r.result, points);
    for (std::size_t k = 0; k < list.size(); ++k)
        for (int i = 0; i < points; ++i)
            ASSERT_EQ(r.values[k][i], rec.expected(list[k], first + i))
                << "channel " << list[k] << " time point " << first + i;
}

// 0.375 is exact in binary. Float codes have to bring the fraction back, while for integer codes
// expected() works out what the storage leaves of it.
double with_fraction(int c, long long t) { return fixtures::sample_pattern(c, t) + 0.375; }

// Codes 0, 3 and 6 are 16-bit integers, 1 and 4 are 32-bit integers, 2 and 5 are floats.
const int all_codes[] = {0, 1, 2, 3, 4, 5, 6};

TEST(ReadData, EveryCodeInBothLayoutsGivesTheStoredValues)
{
    for (int code : all_codes)
        for (bool mux : {true, false})
            for (bool aligned : {false, true}) {
                // Alignment pads the stride from one channel block to the next, and multiplexed
                // data has no such blocks.
                if (mux && aligned)
                    continue;
                SCOPED_TRACE("data_type " + std::to_string(code) + (mux ? " multiplexed" : " blocks") +
                             (aligned ? " aligned" : ""));
                SampleLayout layout{3, 100, code, mux, aligned};
                Recording rec(layout, SQ_CH_MAGNETIC, with_fraction);
                // Two channels out of order and only two points: buffer 0 must get channel 3, so
                // order follows the list and not the file.
                Read r = read_samples(*rec.h, rec.path, {3, 1}, 0, 2, 2);
                expect_span(rec, r, {3, 1}, 0, 2);
                // The empty list takes the all-channels path, this time from a start inside the
                // recording.
                r = read_samples(*rec.h, rec.path, {}, 7, 50, 50);
                expect_span(rec, r, {1, 2, 3}, 7, 50);
                EXPECT_EQ(r.err, "");
            }
}

// Stored bytes of a one-channel, one-point recording and the value each code
// makes of them: integers to the nearest float, floats bit for bit.
struct Bytes {
    int data_type;
    std::vector<unsigned char> stored;
    // Kept as bits because a NaN compares unequal to itself, and because a quieted NaN would
    // differ only in its bits.
    std::uint32_t expected_bits;
};

// memcpy takes the representation over unchanged; a cast would convert the value, and a pointer
// cast would break the aliasing rules.
std::uint32_t bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

TEST(ReadData, ByteReversalFollowsTheStorageCode)
{
    // The expected numbers take a little-endian machine as native. In the rounding case 2^24 + 3 =
    // 16777219 lies halfway between the floats 16777218 and 16777220, and the tie goes to the even
    // mantissa, 16777220.
    const Bytes cases[] = {
        {3, {0x01, 0x02}, bits(513.0f)},  // 0x0201, native
        {0, {0x01, 0x02}, bits(258.0f)},  // 0x0102, reversed
        {6, {0x01, 0x02}, bits(258.0f)},
        {0, {0xFF, 0xFE}, bits(-2.0f)},  // 0xFFFE
        {4, {0x01, 0x00, 0x00, 0x00}, bits(1.0f)},
        {1, {0x00, 0x00, 0x00, 0x01}, bits(1.0f)},
        {4, {0x03, 0x00, 0x00, 0x01}, bits(16777220.0f)},  // 2^24 + 3 to the nearest float
        {1, {0xFF, 0xFF, 0xFF, 0xFE}, bits(-2.0f)},
        {5, {0x00, 0x00, 0xC0, 0x3F}, bits(1.5f)},
        {2, {0x3F, 0xC0, 0x00, 0x00}, bits(1.5f)},
        {5, {0x01, 0x00, 0xA0, 0x7F}, 0x7FA00001u},  // signalling NaN kept as it is
        {2, {0x7F, 0xA0, 0x00, 0x01}, 0x7FA00001u},
    };
    fixtures::TempDir dir;
    for (const Bytes &c : cases)
        for (bool mux : {true, false}) {
            SCOPED_TRACE("data_type " + std::to_string(c.data_type));
            // With one channel and one point both layouts put the value in the same place, so the
            // same stored bytes serve for either.
            auto h = fixtures::make_sample_header(SampleLayout{1, 1, c.data_type, mux});
            // The data bytes are appended by hand after the header, so the writer's own byte
            // swapping has no part in the result.
            std::string file = fixtures::header640_bytes(*h);
            file.append(c.stored.begin(), c.stored.end());
            fixtures::write_file(dir.file("one.raw"), file);
            Read r = read_samples(*h, dir.file("one.raw"), {1}, 0, 1, 1);
            ASSERT_EQ(r.result, 1);
            EXPECT_EQ(bits(r.values[0][0]), c.expected_bits);
        }
}

struct SpanCase {
    int offset;
    int npoints;
    // Points the reader should report, after the request has been fitted to the recording.
    int result;
    // Time point that should land at index 0 of the buffers; it differs from `offset` when the
    // span is moved.
    int first;
};

// A span that runs over the end is moved back, not cut: 95 + 10 exceeds 100 points, so 90 to 99
// are delivered. A negative offset becomes 0, a length above 100 becomes 100, and a length of zero
// or less reads nothing.
TEST(ReadData, MultiplexedSpanIsKeptInsideTheRecording)
{
    const SpanCase cases[] = {
        {0, 2, 2, 0},    {95, 10, 10, 90},  {-5, 10, 10, 0}, {0, 150, 100, 0}, {99, 1, 1, 99},
        {100, 1, 1, 99}, {40, 100, 100, 0}, {0, 0, 0, 0},    {10, -3, 0, 0},
    };
    Recording rec(SampleLayout{4, 100, 3, true});
    for (const SpanCase &c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset) + " points " + std::to_string(c.npoints));
        // Room for 150 points, so even a request for 150 that was not shortened would stay within
        // the buffer and be caught by the checks.
        Read r = read_samples(*rec.h, rec.path, {2, 4}, c.offset, c.npoints, 150);
        expect_span(rec, r, {2, 4}, c.first, c.result);
        // The first place behind the delivered points must be untouched: a shortened read does not
        // fill up the rest of the buffer.
        EXPECT_EQ(r.values[0][c.result], untouched);
        EXPECT_EQ(r.err, "");
    }
}

// Unlike the multiplexed layout, a length of zero or less here means the whole channel, so {0, 0}
// and {0, -1} both give 100 points. The other spans are fitted in the same way as there.
TEST(ReadData, ChannelBlocksUseTheirStrideAndStayInsideTheBlock)
{
    const SpanCase cases[] = {
        {0, 0, 100, 0},  {0, -1, 100, 0},  {10, 20, 20, 10}, {95, 10, 10, 90},
        {-5, 10, 10, 0}, {0, 150, 100, 0}, {99, 1, 1, 99},
    };
    for (bool aligned : {false, true}) {
        // Padding points hold values of their own, so a wrong stride or a read
        // past the block shows.
        Recording rec(SampleLayout{3, 100, 4, false, aligned});
        // With alignment 28 padding points follow the 100 real ones, so channel 3 starts at point
        // 256 of the data instead of 200.
        EXPECT_EQ(fixtures::block_stride(*rec.h), aligned ? 128 : 100);
        for (const SpanCase &c : cases) {
            SCOPED_TRACE(std::string(aligned ? "aligned" : "packed") + " offset " + std::to_string(c.offset) +
                         " points " + std::to_string(c.npoints));
            // Channel 3 stands on both sides of channel 2: the reader has to go back in the file,
            // and a repeated channel gets its own complete copy.
            Read r = read_samples(*rec.h, rec.path, {3, 2, 3}, c.offset, c.npoints, 150);
            expect_span(rec, r, {3, 2, 3}, c.first, c.result);
            EXPECT_EQ(r.err, "");
        }
    }
}

struct ScaleCase {
    unsigned char type;
    int raw_header_type;
    int rawfile;
    float amvbit;
    float calib;
    // Expected multiplier for channel 2; 1 means the stored value comes through as it is.
    float factor;
};

// The base factor is amvbit / calib, here 2 / 4 = 0.5. Raw header type 2 multiplies it by 1000 for
// magnetic and magnetic reference channels, giving 500. Digital, parameter and flag channels stay
// unscaled, and so does data whose rawfile is anything but 1. A calib of 0 is not caught and gives
// infinity.
TEST(ReadData, RawDataIsScaledByChannelType)
{
    const ScaleCase cases[] = {
        {SQ_CH_MAGNETIC, 0, 1, 2.0f, 4.0f, 0.5f},       {SQ_CH_MAGNETIC, 2, 1, 2.0f, 4.0f, 500.0f},
        {SQ_CH_MAGNETIC_REF, 2, 1, 2.0f, 4.0f, 500.0f}, {SQ_CH_ELECTRIC, 2, 1, 2.0f, 4.0f, 0.5f},
        {SQ_CH_AUXILIARY, 3, 1, 2.0f, 4.0f, 0.5f},      {SQ_CH_NONE, 2, 1, 2.0f, 4.0f, 0.5f},
        {SQ_CH_UNKNOWN, 2, 1, 2.0f, 4.0f, 0.5f},        {SQ_CH_DIGITAL, 2, 1, 2.0f, 4.0f, 1.0f},
        {SQ_CH_PARAMETER, 0, 1, 2.0f, 4.0f, 1.0f},      {SQ_CH_FLAG, 0, 1, 2.0f, 4.0f, 1.0f},
        {SQ_CH_MAGNETIC, 2, 0, 2.0f, 4.0f, 1.0f},       {SQ_CH_MAGNETIC, 0, 2, 2.0f, 4.0f, 1.0f},
        {SQ_CH_ELECTRIC, 0, 1, 5.0f, 0.0f, INFINITY},
    };
    for (const ScaleCase &c : cases)
        for (bool mux : {true, false}) {
            SCOPED_TRACE("type " + std::to_string(c.type) + " raw_header_type " + std::to_string(c.raw_header_type) +
                         " rawfile " + std::to_string(c.rawfile));
            // Values run from 101 to 220. None is zero, so the infinite factor gives infinity and
            // not NaN, and the products with 0.5 and 500 are exact in a float.
            Recording rec(SampleLayout{2, 20, 0, mux}, c.type, [](int ch, long long t) { return ch * 100.0 + t + 1; });
            rec.h->raw_header_type = c.raw_header_type;
            rec.h->rawfile = c.rawfile;
            // The array counts from 0 and channel numbers from 1, so ch[1] is channel 2.
            rec.h->ch[1].amvbit = c.amvbit;
            rec.h->ch[1].calib = c.calib;
            rec.h->ch[0].type = SQ_CH_DIGITAL;  // the unscaled neighbour
            // Listing channel 2 first shows that the factor goes with the channel and not with its
            // position in the list.
            Read r = read_samples(*rec.h, rec.path, {2, 1}, 0, 20, 20);
            ASSERT_EQ(r.result, 20);
            for (int i = 0; i < 20; ++i) {
                EXPECT_EQ(r.values[0][i], rec.expected(2, i) * c.factor);
                EXPECT_EQ(r.values[1][i], rec.expected(1, i));
            }
        }
}

TEST(ReadData, ScaleFactorIsFormedInSinglePrecisionBeforeTheValue)
{
    // amvbit / calib and the factor of 1000 are rounded to float on their own
    // before each value is multiplied: other orders differ in the last bit.
    const float amvbit = 1.3e-13f, calib = 0.7f;
    // The largest value is 1234567 + 7919 * 63 = 1733464, below 2^24, so the conversion to float
    // is exact and only the scaling can round.
    Recording rec(SampleLayout{1, 64, 4, true}, SQ_CH_MAGNETIC,
                  [](int, long long t) { return 1234567.0 + 7919.0 * t; });
    rec.h->rawfile = 1;
    rec.h->raw_header_type = 2;
    rec.h->ch[0].amvbit = amvbit;
    rec.h->ch[0].calib = calib;
    Read r = read_samples(*rec.h, rec.path, {1}, 0, 64, 64);
    ASSERT_EQ(r.result, 64);
    // Kept as two steps on purpose: the quotient is rounded to float before it is multiplied by
    // 1000.
    float factor = amvbit / calib;
    factor = factor * 1000.0f;
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(bits(r.values[0][i]), bits(rec.expected(1, i) * factor)) << i;
}

// Scaling belongs to sq_read_data. The readers it has for single storage types return plain stored
// values even when the header describes raw data.
TEST(ReadData, PerTypeReadersDoNotScale)
{
    struct Reader {
        int data_type;
        int (*read)(float **, header640, int, const int *, int, int, FILE *);
    };
    const Reader readers[] = {
        {0, sq_read_data_short}, {3, sq_read_data_short}, {6, sq_read_data_short}, {1, sq_read_data_int},
        {4, sq_read_data_int},   {2, sq_read_data_float}, {5, sq_read_data_float},
    };
    for (const Reader &rd : readers) {
        SCOPED_TRACE("data_type " + std::to_string(rd.data_type));
        Recording rec(SampleLayout{3, 30, rd.data_type, true});
        rec.h->rawfile = 1;
        // Channel 3 is first in the list below, so a factor applied by mistake would show in
        // buffer `a`.
        rec.h->ch[2].amvbit = 2.0f;
        std::vector<float> a(30), b(30);
        float *buffers[] = {a.data(), b.data()};
        const int list[] = {3, 1};
        FILE *f = std::fopen(rec.path.c_str(), "rb");
        // 5 + 30 runs past the 30 points of the recording, so the span moves back to 0 and the
        // checks below count from time point 0.
        ASSERT_EQ(rd.read(buffers, *rec.h, 2, list, 5, 30, f), 30);
        std::fclose(f);
        for (int i = 0; i < 30; ++i) {
            EXPECT_EQ(a[i], rec.expected(3, i));
            EXPECT_EQ(b[i], rec.expected(1, i));
        }
    }
}

struct Refusal {
    const char *what;
    int data_type;
    int nchan;
    std::vector<int> list;
    const char *message;
};

// Each case breaks one condition of an otherwise readable request. The message is compared whole,
// so a second message or a different wording fails.
TEST(ReadData, RefusedRequestsReadNothingAndSayWhy)
{
    const Refusal cases[] = {
        {"RTE-A", 7, 3, {1}, "\n ERROR! RTE_A float data reader not implemented"},
        {"ASCII", 8, 3, {1}, "\n ERROR! Please be patient, ASCII data reader still not implemented"},
        {"code 9", 9, 3, {1}, "\n ERROR! Unknown data type. Code: 9"},
        {"code -1", -1, 3, {1}, "\n ERROR! Unknown data type. Code: -1"},
        {"channel 0", 3, 3, {1, 0}, "\n ERROR! Channel 0 outside 1 to nchan (3)"},
        {"channel past nchan", 3, 3, {4}, "\n ERROR! Channel 4 outside 1 to nchan (3)"},
        {"nchan 0", 3, 0, {}, "\n ERROR! nchan 0 outside the 1 to 640 channels a header can hold"},
        {"nchan 641", 3, 641, {1}, "\n ERROR! nchan 641 outside the 1 to 640 channels a header can hold"},
        {"641 channels", 3, 3, std::vector<int>(641, 1),
         "\n ERROR! 641 channels requested, at most 640 are read in one call"},
    };
    Recording rec(SampleLayout{3, 10, 3, true});
    for (const Refusal &c : cases)
        for (int mux : {1, 0}) {
            SCOPED_TRACE(c.what);
            // A new copy for each run keeps the changes of one case out of the next.
            auto h = std::make_unique<header640>(*rec.h);
            h->data_type = c.data_type;
            h->nchan = c.nchan;
            h->multiplexed_data = mux;
            h->ntpch = 10;
            Read r = read_samples(*h, rec.path, c.list, 0, 10, 10);
            EXPECT_EQ(r.result, 0);
            EXPECT_EQ(r.err, c.message);
            // In the list {1, 0} the valid channel 1 must stay untouched too: the list is checked
            // before any data is stored. With nchan 0 there are no buffers and the loop does
            // nothing.
            for (const auto &v : r.values)
                EXPECT_EQ(v[0], untouched);
        }
}

TEST(ReadData, UnknownLayoutReadsNothingQuietly)
{
    Recording rec(SampleLayout{3, 10, 3, true});
    // Neither 1 (multiplexed) nor 0 (channel blocks).
    rec.h->multiplexed_data = 2;
    Read r = read_samples(*rec.h, rec.path, {1}, 0, 10, 10);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.values[0][0], untouched);
}

TEST(ReadData, FailedSeekIsReportedAndReadsNothing)
{
    Recording rec(SampleLayout{2, 10, 3, true});
    // Channel 1 at time point 0 sits right at start_data, so the seek goes to -6, which fseek
    // rejects.
    rec.h->start_data = -6;
    Read r = read_samples(*rec.h, rec.path, {1}, 0, 4, 4);
    // The multiplexed path reports the failed seek and then the short read that follows from it;
    // the block path further down prints the seek message alone.
    EXPECT_EQ(r.err, "\n ERROR! fseek failed to position file pointer (pos: -6)"
                     "\n ERROR! fread failed to get all requested data (req: 4, got: 0)");
    EXPECT_EQ(r.result, 0);

    rec.h->multiplexed_data = 0;
    rec.h->ntpch = 10;
    r = read_samples(*rec.h, rec.path, {1}, 0, 4, 4);
    EXPECT_EQ(r.err, "\n ERROR! fseek failed to position file pointer (pos: -6)");
}

TEST(ReadData, TruncatedMultiplexedFileDeliversTheWholeTimePointsRead)
{
    Recording rec(SampleLayout{3, 100, 0, true});
    // 60 whole time points and one value of the next.
    std::filesystem::resize_file(rec.path, fixtures::sample_offset(*rec.h, 2, 60));
    Read r = read_samples(*rec.h, rec.path, {3, 1}, 0, 100, 100);
    EXPECT_EQ(r.err, "\n ERROR! fread failed to get all requested data (req: 100, got: 60)");
    expect_span(rec, r, {3, 1}, 0, 60);
    // Missing points are set to zero, not left as they were. Channel 1 at time point 60 was still
    // in the file, but it belongs to an incomplete time point and is zero as well.
    for (const auto &v : r.values)
        for (int i = 60; i < 100; ++i)
            ASSERT_EQ(v[i], 0.0f);
}

// A channel cut short fails the read wherever it stands in the list (the
// file truncated while the read runs): Python and megdump then refuse it.
TEST(ReadData, TruncatedChannelBlocksGiveTheFewestPointsOfAnyChannel)
{
    Recording rec(SampleLayout{3, 100, 5, false}, SQ_CH_ELECTRIC, with_fraction);
    rec.h->rawfile = 1;
    for (int c = 0; c < 3; ++c)
        rec.h->ch[c].calib = 0.0f;  // infinite factor: a scaled zero would be NaN
    // Channels 1 and 2 stay complete and channel 3 keeps 40 of its 100 points.
    std::filesystem::resize_file(rec.path, fixtures::sample_offset(*rec.h, 3, 40));

    Read r = read_samples(*rec.h, rec.path, {1, 3}, 0, 100, 100);
    EXPECT_EQ(r.result, 40);
    EXPECT_EQ(r.err, "");
    // Channel 1 is delivered in full although the result is 40; the result only says how many
    // points hold for the whole list.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(r.values[0][i], rec.expected(1, i) * INFINITY);
    // Plain zeros show that the missing points are filled in without being scaled, since zero
    // times infinity is NaN.
    for (int i = 40; i < 100; ++i)
        ASSERT_EQ(r.values[1][i], 0.0f);

    // The short channel comes first, then in the middle with repeats of a full one around it. A
    // result taken from the last channel read would be 100.
    for (const std::vector<int> &list : {std::vector<int>{3, 1}, std::vector<int>{1, 1, 3, 1, 2}}) {
        r = read_samples(*rec.h, rec.path, list, 0, 100, 100);
        EXPECT_EQ(r.result, 40);
        EXPECT_EQ(r.err, "");
    }
}

// Spans longer than one chunk: SQ_CHUNK_BYTES rounded down to whole time
// points of 7 channels, so chunks do not fall on round numbers.
int chunk_points(int nchan, int data_type) { return SQ_CHUNK_BYTES / (nchan * fixtures::sample_width(data_type)); }

struct ChunkCase {
    int data_type;
    std::vector<int> list;  // few channels reverse values one by one, many the chunk
};

// The first read needs three full chunks and a fourth of 50 points. The second starts at chunk_tp
// + 30, so its chunk boundaries fall at other places in the file than those of the first.
TEST(ReadData, SpanOfSeveralChunksReadsLikeOneRead)
{
    const ChunkCase cases[] = {
        {0, {7, 1, 4}}, {0, {5}}, {6, {7, 1, 2, 3, 4, 5, 6}}, {3, {2}},    {1, {7, 1, 4}},
        {4, {3}},       {2, {6}}, {2, {6, 6, 1, 2}},          {5, {1, 7}},
    };
    for (const ChunkCase &c : cases) {
        SCOPED_TRACE("data_type " + std::to_string(c.data_type));
        const int chunk_tp = chunk_points(7, c.data_type);
        Recording rec(SampleLayout{7, 3 * chunk_tp + 50, c.data_type, true}, SQ_CH_MAGNETIC, with_fraction);
        const int ntp = rec.h->ntpdata;

        Read whole = read_samples(*rec.h, rec.path, c.list, 0, ntp, ntp);
        expect_span(rec, whole, c.list, 0, ntp);

        // A span starting past 0 crosses boundaries inside the chunks and ends
        // at the last time point of the recording.
        const int points = 2 * chunk_tp + 20;
        Read tail = read_samples(*rec.h, rec.path, c.list, ntp - points, points, points);
        expect_span(rec, tail, c.list, ntp - points, points);
        EXPECT_EQ(tail.err, "");
    }
}

TEST(ReadData, TruncatedFileInALaterChunk)
{
    const int chunk_tp = chunk_points(7, 0);
    Recording rec(SampleLayout{7, 3 * chunk_tp, 0, true});
    // The file ends 10 time points into the second chunk, inside the next time point.
    const int whole = chunk_tp + 10;
    std::filesystem::resize_file(rec.path, fixtures::sample_offset(*rec.h, 4, whole));
    Read r = read_samples(*rec.h, rec.path, {}, 0, 3 * chunk_tp, 3 * chunk_tp);
    // Both counts in the message refer to the whole request and not to the chunk that came up
    // short.
    EXPECT_EQ(r.err, "\n ERROR! fread failed to get all requested data (req: " + std::to_string(3 * chunk_tp) +
                         ", got: " + std::to_string(whole) + ")");
    expect_span(rec, r, {1, 2, 3, 4, 5, 6, 7}, 0, whole);
    for (const auto &v : r.values)
        ASSERT_EQ(v[whole], 0.0f);
}

// Positions beyond 4 GiB, in sparse files holding only the values read.
TEST(ReadData, PositionsPastFourGigabytes)
{
    fixtures::TempDir dir;
    const std::string path = dir.file("big.raw");
    // Multiplexed 16-bit data puts this time point at 4000000 * 640 * 2 = 5.12e9 bytes. In blocks
    // of 32-bit values channel 640 starts after 639 blocks, beyond 10e9 bytes. Both exceed 2^32,
    // about 4.29e9.
    const int last = 4000000;
    for (bool mux : {true, false}) {
        SCOPED_TRACE(mux ? "multiplexed" : "blocks");
        auto h = fixtures::make_sample_header(SampleLayout{640, last + 3, mux ? 0 : 4, mux});
        fixtures::write_file(path, fixtures::header640_bytes(*h));
        // Only the three points to be read are written. Their values are 1004, 1005 and 1006,
        // since 4000000 % 7 is 4, so a position wrapped to 32 bits would not find them.
        for (int t = last; t < last + 3; ++t)
            fixtures::poke_sample(path, *h, 640, t, 1000 + t % 7);
        // Guards the test itself: with a smaller `last` it could pass without reaching the large
        // positions.
        ASSERT_GT(fixtures::sample_offset(*h, 640, last), 1LL << 32);
        Read r = read_samples(*h, path, {640}, last, 3, 3);
        ASSERT_EQ(r.result, 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(r.values[0][i], 1000 + (last + i) % 7);
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
