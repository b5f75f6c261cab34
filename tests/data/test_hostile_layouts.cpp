// Sample readers under headers whose layout fields no writer would produce:
// counts no header holds and data positions before the start of the file.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "data/sq_lib_file.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

// Fill value that shows whether a reader wrote to an element. As a float it is rounded, which does
// no harm because fill and comparison use the same cast.
constexpr int untouched = 0x5A5A5A5A;

// A small raw recording: four 16-bit channels of 64 time points.
struct Recording {
    Recording()
    {
        fixtures::SampleLayout layout;
        layout.nchan = 4;
        layout.ntp = 64;
        layout.rawfile = 1;
        h = fixtures::make_sample_header(layout);
        fixtures::write_recording(path, *h);
    }
    // Must stay declared before path, whose initializer calls it; both are ready when the
    // constructor body writes the file.
    fixtures::TempDir dir;
    std::string path = dir.file("rec.raw");
    std::unique_ptr<header640> h;
};

struct Outcome {
    int result;
    std::string err;
};

// Reads `npoints` of channel 1 into `room` values; checks nothing is written
// past them.
template <typename Value, typename Read>
Outcome read_into(std::vector<Value> &values, int room, const std::string &path, Read read)
{
    // Four extra elements behind the room catch values written past it.
    values.assign(room + 4, static_cast<Value>(untouched));
    FILE *f = std::fopen(path.c_str(), "rb");
    // The fatal ASSERT form can't be used here, because it needs a function returning void.
    EXPECT_NE(f, nullptr);
    // The file is somewhere past the start, as after earlier reads.
    std::fseek(f, 100, SEEK_SET);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Outcome o{read(values.data(), f), ""};
    o.err = testing::internal::GetCapturedStderr();
    // The text is dropped, but the capture has to be ended: a second one can't start while this
    // one is open.
    testing::internal::GetCapturedStdout();
    std::fclose(f);
    for (int i = room; i < room + 4; ++i)
        EXPECT_EQ(values[i], static_cast<Value>(untouched)) << "written past the room at " << i;
    // Takes the guard off, so callers can loop over the room alone.
    values.resize(room);
    return o;
}

TEST(HostileLayout, FlagReaderRefusesAChannelCountNoHeaderHolds)
{
    Recording rec;
    for (int nchan : {0, -1, 641, 0x4c000024, INT_MAX, INT_MIN}) {
        // Only the header in memory changes; the file keeps its four valid channels, so the
        // refusal comes from the count.
        rec.h->nchan = nchan;
        std::vector<int> values;
        Outcome o =
            read_into(values, 8, rec.path, [&](int *v, FILE *f) { return sq_read_data_flag(v, *rec.h, 1, 0, 8, f); });
        EXPECT_EQ(o.result, 0) << nchan;
        EXPECT_EQ(o.err,
                  "\n ERROR! nchan " + std::to_string(nchan) + " outside the 1 to 640 channels a header can hold");
        // The refusal comes before any output is written, unlike a failed seek, which leaves
        // zeros.
        for (int v : values)
            EXPECT_EQ(v, untouched);
    }
}

TEST(HostileLayout, DataBeforeTheStartOfTheFileReadsNothing)
{
    Recording rec;
    // Channel 1 at time point 0 adds no offset in either layout, so the position in the message is
    // start_data itself.
    rec.h->start_data = -1000;
    const std::string seek = "\n ERROR! fseek failed to position file pointer (pos: -1000)";
    struct Case {
        const char *what;
        int multiplexed;
    };
    for (const Case &c : {Case{"time-multiplexed", 1}, Case{"channel by channel", 0}}) {
        rec.h->multiplexed_data = c.multiplexed;
        rec.h->ntpch = 64;
        std::vector<float> values;
        Outcome o =
            read_into(values, 8, rec.path, [&](float *v, FILE *f) { return sq_read_ch(v, *rec.h, 1, 0, 8, f); });
        EXPECT_EQ(o.result, 0) << c.what;
        // rfind with position 0 tests for a prefix; messages after the seek error are left open.
        EXPECT_EQ(o.err.rfind(seek, 0), 0u) << c.what << ": " << o.err;
        for (float v : values)
            EXPECT_EQ(v, 0.0f) << c.what;
    }

    // The loop above ended with the channel by channel layout, so this is set back.
    rec.h->multiplexed_data = 1;
    std::vector<int> flags;
    Outcome o =
        read_into(flags, 8, rec.path, [&](int *v, FILE *f) { return sq_read_data_flag(v, *rec.h, 1, 0, 8, f); });
    EXPECT_EQ(o.result, 0);
    // Here the whole text is compared: after the failed seek the flag reader also reports 0 of 8
    // values read.
    EXPECT_EQ(o.err, seek + "\n ERROR! fread failed to get all requested data (req: 8, got: 0)");
    for (int v : flags)
        EXPECT_EQ(v, 0);
}

}  // namespace
