// The flag reader (one channel as integers, with progress) and the
// single-channel reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/sq_lib_file.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using fixtures::SampleLayout;

// Marks integers the reader has not written; missing points come back as 0, so the two can be told
// apart.
constexpr int untouched = 0x5A5A5A5A;

struct FlagRead {
    int result = 0;
    std::vector<int> values;
    // Progress goes to stdout and errors to stderr, so they are captured apart.
    std::string out;
    std::string err;
};

// Reads one channel into a buffer with 4 guard integers behind `room`, checks the guard and drops
// it. Both streams are captured only around the call.
FlagRead read_flag(const header640 &h, const std::string &path, int channel, int offset, int npoints, int room)
{
    FlagRead r;
    r.values.assign(room + 4, untouched);
    FILE *f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.result = sq_read_data_flag(r.values.data(), h, channel, offset, npoints, f);
    r.err = testing::internal::GetCapturedStderr();
    r.out = testing::internal::GetCapturedStdout();
    std::fclose(f);
    for (int i = room; i < room + 4; ++i)
        EXPECT_EQ(r.values[i], untouched) << "written past the room at " << i;
    r.values.resize(room);
    return r;
}

// The file is written on construction, and later changes to *h reach only the reader. `dir` has to
// stay declared before `path`, which is built from it.
struct Recording {
    explicit Recording(const SampleLayout &layout, const fixtures::SampleFn &fn = fixtures::sample_pattern)
        : h(fixtures::make_sample_header(layout)), path(dir.file("rec.raw")), value(fn)
    {
        fixtures::write_recording(path, *h, value);
    }
    fixtures::TempDir dir;
    std::unique_ptr<header640> h;
    std::string path;
    fixtures::SampleFn value;
};

struct FlagRefusal {
    const char *what;
    int multiplexed;
    int rawfile;
    int data_type;
    int channel;
    const char *message;
};

// The reader takes only multiplexed raw files with integer codes and a channel from 1 to nchan.
// Each case breaks one of these, and a file that is multiplexed but not raw gets the same message
// as channel blocks.
TEST(ReadFlag, RefusesWhatItCannotRead)
{
    const FlagRefusal cases[] = {
        {"blocks", 0, 1, 3, 1, "\n ERROR in sq_read_data_flag! Only multiplexed file allowed"},
        {"not raw", 1, 0, 3, 1, "\n ERROR in sq_read_data_flag! Only multiplexed file allowed"},
        {"float", 1, 1, 2, 1, "\n ERROR in sq_read_data_flag! Illegal data type (2)"},
        {"native float", 1, 1, 5, 1, "\n ERROR in sq_read_data_flag! Illegal data type (5)"},
        {"RTE-A", 1, 1, 7, 1, "\n ERROR in sq_read_data_flag! Illegal data type (7)"},
        {"ASCII", 1, 1, 8, 1, "\n ERROR in sq_read_data_flag! Illegal data type (8)"},
        {"unknown", 1, 1, 12, 1, "\n ERROR in sq_read_data_flag! Illegal data type (12)"},
        {"channel 0", 1, 1, 3, 0, "\n ERROR in sq_read_data_flag! Illegal ch number (0)"},
        {"channel nchan+1", 1, 1, 3, 4, "\n ERROR in sq_read_data_flag! Illegal ch number (4)"},
    };
    Recording rec(SampleLayout{3, 10, 3, true});
    for (const FlagRefusal &c : cases) {
        SCOPED_TRACE(c.what);
        auto h = std::make_unique<header640>(*rec.h);
        h->multiplexed_data = c.multiplexed;
        h->rawfile = c.rawfile;
        h->data_type = c.data_type;
        FlagRead r = read_flag(*h, rec.path, c.channel, 0, 10, 10);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.err, c.message);
        // No progress text either: the refusal comes before the first chunk is announced.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.values[0], untouched);
    }
}

TEST(ReadFlag, IntegerCodesGiveTheStoredValuesUnscaled)
{
    for (int code : {0, 1, 3, 4, 6}) {
        SCOPED_TRACE("data_type " + std::to_string(code));
        // The last value marks the recording as raw, without which the flag reader refuses it.
        Recording rec(SampleLayout{3, 100, code, true, false, static_cast<int>(sizeof(header640)), 1},
                      [](int c, long long t) { return c == 2 ? -1.0 - t : fixtures::sample_pattern(c, t); });
        // A factor of 2 / 8 would turn -91 into -22 if it were applied; flags must come through as
        // stored.
        rec.h->ch[1].amvbit = 2.0f;
        rec.h->ch[1].calib = 8.0f;
        // 95 + 10 passes the 100 points, so the read starts at 90 and gives -91 to -100.
        FlagRead r = read_flag(*rec.h, rec.path, 2, 95, 10, 10);
        ASSERT_EQ(r.result, 10);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(r.values[i], -1 - (90 + i));  // moved back to end within the recording
        EXPECT_EQ(r.out, " 0% ");
        EXPECT_EQ(r.err, "");
    }
}

TEST(ReadFlag, SixteenBitValuesAreSignExtended)
{
    fixtures::TempDir dir;
    auto h = fixtures::make_sample_header(SampleLayout{1, 2, 3, true});
    h->rawfile = 1;
    std::string file = fixtures::header640_bytes(*h);
    // The length is given because the text holds a zero byte, which would otherwise end it. Read
    // without sign extension the two values would be 65535 and 32768.
    file += std::string("\xFF\xFF\x00\x80", 4);  // 0xFFFF, then 0x8000
    fixtures::write_file(dir.file("f.raw"), file);
    FlagRead r = read_flag(*h, dir.file("f.raw"), 1, 0, 2, 2);
    ASSERT_EQ(r.result, 2);
    EXPECT_EQ(r.values[0], -1);
    EXPECT_EQ(r.values[1], -32768);
}

TEST(ReadFlag, ProgressBeforeEachChunkAndAShortRead)
{
    // 32-bit values of 3 channels: a chunk is 4194304 time points.
    const int chunk_tp = 50331648 / 4 / 3;
    // 1000 points more than one chunk, so the read takes two chunks and reports progress twice.
    Recording rec(SampleLayout{3, chunk_tp + 1000, 1, true, false, static_cast<int>(sizeof(header640)), 1});
    const int ntp = rec.h->ntpdata;
    FlagRead r = read_flag(*rec.h, rec.path, 3, 0, ntp, ntp);
    ASSERT_EQ(r.result, ntp);
    // The second figure is 100 * 4194304 / 4195304 = 99.98, cut down to 99 and not rounded to 100.
    EXPECT_EQ(r.out, " 0%  99% ");
    for (int i = 0; i < ntp; ++i)
        ASSERT_EQ(r.values[i], static_cast<int>(fixtures::sample_pattern(3, i))) << i;

    // The second chunk keeps 10 whole time points. Of the next one only channel 1 is left, so
    // channel 3 has no value there.
    std::filesystem::resize_file(rec.path, fixtures::sample_offset(*rec.h, 2, chunk_tp + 10));
    r = read_flag(*rec.h, rec.path, 3, 0, ntp, ntp);
    EXPECT_EQ(r.result, chunk_tp + 10);
    EXPECT_EQ(r.err, "\n ERROR! fread failed to get all requested data (req: " + std::to_string(ntp) +
                         ", got: " + std::to_string(chunk_tp + 10) + ")");
    EXPECT_EQ(r.values[chunk_tp + 9], static_cast<int>(fixtures::sample_pattern(3, chunk_tp + 9)));
    // The first point that could not be read is set to 0 and does not keep the value of the
    // earlier read or the fill.
    EXPECT_EQ(r.values[chunk_tp + 10], 0);
}

TEST(ReadCh, IsTheSampleReaderForAListOfOne)
{
    for (bool mux : {true, false}) {
        Recording rec(SampleLayout{4, 50, 0, mux, false, static_cast<int>(sizeof(header640)), 1});
        // ch[2] is channel 3, the one read here. A factor of 3 / 7 is not exact in binary, so both
        // readers must round it alike to give equal floats.
        rec.h->ch[2].amvbit = 3.0f;
        rec.h->ch[2].calib = 7.0f;
        std::vector<float> one(40), listed(40);
        float *buffers[] = {listed.data()};
        const int list[] = {3};
        FILE *f = std::fopen(rec.path.c_str(), "rb");
        // The span 5 to 44 fits into 50 points and is not moved, so one[0] is time point 5. The
        // next call uses the same handle where this one left it and therefore has to seek for
        // itself.
        ASSERT_EQ(sq_read_ch(one.data(), *rec.h, 3, 5, 40, f), 40);
        ASSERT_EQ(sq_read_data(buffers, *rec.h, 1, list, 5, 40, f), 40);
        std::fclose(f);
        EXPECT_EQ(one, listed);
        const float factor = 3.0f / 7.0f;
        EXPECT_EQ(one[0], fixtures::stored_as_float(0, fixtures::sample_pattern(3, 5)) * factor);
    }
}

}  // namespace
