// Binary header records with counts no writer would store, read through the
// dispatcher and then the sample reader: each gives its message and a
// defined result, and no sample is read under a count the record cannot hold.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/sq_lib_file.h"
#include "header/sq_lib_header.h"
#include "tests/fixtures/native_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

// Builds binary records with impossible counts, stores them in a temporary file and runs the
// dispatcher and then the sample reader on the same open file. native() and legacy() start from a
// valid four-channel record and let the caller spoil chosen fields; read() appends sample bytes
// and gathers the results here. The tests then check the message, the counts that survive and how
// many points could be read.
struct Outcome {
    std::unique_ptr<header640> h;
    std::string err;  // of the dispatcher
    int points;       // what sq_read_data gives for 8 points of channel 1
};

// `bytes` followed by samples, unless `samples` is false.
Outcome read(const std::string &bytes, bool samples = true)
{
    fixtures::TempDir dir;
    const std::string path = dir.file("rec.raw");
    fixtures::write_file(path, samples ? bytes + std::string(4096, '\1') : bytes);
    FILE *f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    testing::internal::CaptureStderr();
    // The dispatcher gets no path here, so it has only the open file to tell the format from.
    Outcome o{std::make_unique<header640>(sq_read_header(f, nullptr)), "", 0};
    o.err = testing::internal::GetCapturedStderr();
    std::vector<float> values(8);
    float *buffers[1] = {values.data()};
    const int one = 1;
    // Messages of the sample reader are caught and dropped, so err holds the dispatcher's alone.
    testing::internal::CaptureStderr();
    o.points = sq_read_data(buffers, *o.h, 1, &one, 0, 8, f);
    testing::internal::GetCapturedStderr();
    std::fclose(f);
    return o;
}

// start_data points just behind the record, where read() puts the samples. The change runs last,
// so it can override any of these values.
std::string native(const std::function<void(header640 &)> &change)
{
    auto h = fixtures::make_header640(4);
    h->data_type = 3;
    h->multiplexed_data = 1;
    h->ntpdata = 100;
    h->start_data = static_cast<int>(sizeof(header640));
    change(*h);
    return fixtures::header640_bytes(*h);
}

// In a legacy record header_size does the work of start_data: the samples follow the record
// directly.
std::string legacy(const std::function<void(header &)> &change)
{
    auto h = fixtures::make_legacy_header(4);
    h->ntpdata = 100;
    h->header_size = static_cast<int>(sizeof(header));
    change(*h);
    return fixtures::legacy_header_bytes(*h);
}

TEST(HostileRecords, CountsBeyondTheRecordAreReportedAndReadNoSamples)
{
    struct Case {
        const char *what;
        std::string bytes;
        const char *err;
        // The nchan expected after reading: a count too large is kept as stored, while a refused
        // nsmpl leaves a zeroed 0.
        int nchan;
    };
    const Case cases[] = {
        {"native nchan 641", native([](header640 &h) { h.nchan = 641; }),
         "\n WARNING ! nchan 641 exceeds the 640 channels a header can hold\n", 641},
        {"native nchan 0", native([](header640 &h) { h.nchan = 0; }), "", 0},
        {"legacy nchan 257", legacy([](header &h) { h.nchan = 257; }),
         "\n WARNING ! nchan 257 exceeds the 256 channels a legacy header can hold\n", 257},
        {"legacy nsmpl 4097", legacy([](header &h) { h.nsmpl = 4097; }),
         "\n ERROR! nsmpl 4097 exceeds the 4096 trials a header can hold\n", 0},
        {"legacy nsmpl INT_MAX", legacy([](header &h) { h.nsmpl = INT_MAX; }),
         "\n ERROR! nsmpl 2147483647 exceeds the 4096 trials a header can hold\n", 0},
    };
    for (const Case &c : cases) {
        Outcome o = read(c.bytes);
        EXPECT_EQ(o.err, c.err) << c.what;
        EXPECT_EQ(o.h->nchan, c.nchan) << c.what;
        // The legacy count of 257 still lies within 1 to 640, so for that case the number of
        // points is not checked.
        if (c.nchan < 1 || c.nchan > 640) {
            EXPECT_EQ(o.points, 0) << c.what;
        }
    }
}

TEST(HostileRecords, NegativeAndOversizedTableCountsCopyNothingBeyondTheTables)
{
    for (int count : {-1, INT_MIN, 65, 4097, INT_MAX}) {
        Outcome o = read(native([&](header640 &h) {
            h.nsmpl = count;
            h.num_markers = count;
            h.no_segments = count;
        }));
        EXPECT_EQ(o.h->nsmpl, count);  // a native record is used as stored
        // Reading samples does not depend on these three counts, so all 8 points still arrive.
        EXPECT_EQ(o.points, 8) << count;

        Outcome l = read(legacy([&](header &h) {
            // A count above 4096 here would have the whole record refused, so positive values go
            // to num_markers alone; negative ones go to both.
            h.nsmpl = count < 0 ? count : 0;
            h.num_markers = count;
        }));
        EXPECT_EQ(l.h->nchan, 4) << count;
        EXPECT_EQ(l.h->nsmpl, count < 0 ? count : 0) << count;
        EXPECT_EQ(l.h->smpl[0].ntptot, 0) << count;
    }
}

// The first 1000 bytes hold nchan but not start_data. No samples are appended, since the reader
// would take them for the missing rest of the record.
TEST(HostileRecords, RecordCutShortIsUsedAsRead)
{
    std::string bytes = native([](header640 &h) { h.nchan = 4; });
    Outcome o = read(bytes.substr(0, 1000), false);
    EXPECT_EQ(o.h->nchan, 4);
    EXPECT_EQ(o.h->start_data, 0);  // behind the cut
}

}  // namespace
