// Streams the caller wrote through and did not flush: every sample reader
// sees what was written, on a stream with a descriptor (read at explicit
// positions) and on one in memory (read through the stream).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "data/sq_lib_file.h"
#include "tests/fixtures/sample_writer.h"

namespace {

using fixtures::SampleLayout;

const std::int16_t kStored[4] = {1, 2, 3, 4};

// Four 16-bit values of one channel at the start of the stream, not flushed.
FILE *stream_with_values(bool in_memory, std::vector<char> &memory)
{
    memory.assign(64, '\0');
#ifdef _WIN32
    // The Windows runtime has no stream in memory; the tests skip it there.
    FILE *file = in_memory ? nullptr : std::tmpfile();
#else
    FILE *file = in_memory ? fmemopen(memory.data(), memory.size(), "w+b") : std::tmpfile();
#endif
    if (file != nullptr)
        std::fwrite(kStored, sizeof kStored[0], 4, file);
    return file;
}

struct Reader {
    const char *name;
    int rawfile;
    // Reads the four points of channel 1 as doubles; gives the result.
    int (*read)(const header640 &h, FILE *file, double *out);
};

const Reader kReaders[] = {
    {"sq_read_data", 0,
     [](const header640 &h, FILE *file, double *out) {
         float values[4] = {};
         float *buffers[1] = {values};
         const int list[1] = {1};
         const int got = sq_read_data(buffers, h, 1, list, 0, 4, file);
         for (int i = 0; i < 4; ++i)
             out[i] = values[i];
         return got;
     }},
    {"sq_read_data_matrix", 0,
     [](const header640 &h, FILE *file, double *out) {
         const int list[1] = {1};
         return sq_read_data_matrix(out, h, 1, list, 0, 4, file);
     }},
    // Its progress goes to the standard output, uncaptured.
    {"sq_read_data_flag", 1,
     [](const header640 &h, FILE *file, double *out) {
         int values[4] = {};
         const int got = sq_read_data_flag(values, h, 1, 0, 4, file);
         for (int i = 0; i < 4; ++i)
             out[i] = values[i];
         return got;
     }},
};

TEST(CallerStream, ValuesWrittenAndNotFlushedAreRead)
{
    for (const Reader &reader : kReaders) {
        for (bool in_memory : {false, true}) {
#ifdef _WIN32
            if (in_memory) {
                std::printf("%s: skipped a stream in memory, which Windows has not (fmemopen)\n", reader.name);
                continue;
            }
#endif
            SCOPED_TRACE(std::string(reader.name) + (in_memory ? ", stream in memory" : ", tmpfile"));
            SampleLayout layout;
            layout.ntp = 4;
            layout.data_type = 3;
            layout.start_data = 0;
            layout.rawfile = reader.rawfile;
            std::unique_ptr<header640> h = fixtures::make_sample_header(layout);
            // Capturing flushes every stream: it begins before the writes.
            testing::internal::CaptureStderr();
            std::vector<char> memory;
            FILE *file = stream_with_values(in_memory, memory);
            double got[4] = {};
            const int result = reader.read(*h, file, got);
            const std::string err = testing::internal::GetCapturedStderr();
            ASSERT_NE(file, nullptr);
            std::fclose(file);
            EXPECT_EQ(result, 4);
            EXPECT_EQ(err, "");
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(got[i], kStored[i]) << "time point " << i;
        }
    }
}

}  // namespace
