// The sample reader's sorting of many channels out of time-multiplexed data:
// channels taken eight at a time (side by side or not) with the entries left
// over one by one, every storage code, scaled or not, spans not a multiple of
// the blocks, buffers at any alignment, and reads large enough to be stored
// past the cache. Each value is compared bit for bit with a plain reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/sq_lib_file.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using fixtures::SampleLayout;

std::uint32_t bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

double value(int channel, long long t) { return fixtures::sample_pattern(channel, t) + 0.375; }

std::vector<int> channels(int from, int to, int step = 1)
{
    std::vector<int> list;
    for (int c = from; step > 0 ? c <= to : c >= to; c += step)
        list.push_back(c);
    return list;
}

struct ManyCase {
    const char *what;
    int nchan;
    std::vector<int> list;  // empty: all channels
    int offset;
    int npoints;
};

// Reads `c` from a recording of code `data_type` into buffers placed at
// `shift` floats past a 64-byte boundary (buffer k shifted by k more), and
// checks every value and that nothing was written around the spans.
void check_case(const ManyCase &c, int data_type, bool scaled, int shift)
{
    SCOPED_TRACE(std::string(c.what) + ", data_type " + std::to_string(data_type) + (scaled ? ", scaled" : "") +
                 ", shift " + std::to_string(shift));
    fixtures::TempDir dir;
    auto h = fixtures::make_sample_header(SampleLayout{c.nchan, c.offset + c.npoints + 3, data_type, true});
    h->rawfile = scaled ? 1 : 0;
    for (int k = 0; k < c.nchan; ++k) {
        h->ch[k].amvbit = 0.5f + 0.25f * static_cast<float>(k % 7);
        h->ch[k].calib = 1.3f;
    }
    const std::string path = dir.file("many.raw");
    fixtures::write_recording(path, *h, value);

    std::vector<int> list = c.list.empty() ? channels(1, c.nchan) : c.list;
    const int count = static_cast<int>(list.size());
    constexpr float guard = 12345.5f;
    const std::size_t room = static_cast<std::size_t>(c.npoints) + 32;
    std::vector<std::vector<float>> storage(count, std::vector<float>(room, guard));
    std::vector<float *> buffers;
    for (int k = 0; k < count; ++k) {
        float *p = storage[k].data();
        while (reinterpret_cast<std::uintptr_t>(p) % 64 != 0)
            ++p;
        buffers.push_back(p + (shift + k) % 4);
    }

    FILE *f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStderr();
    const int got =
        sq_read_data_ref(buffers.data(), *h, static_cast<int>(c.list.size()), c.list.data(), c.offset, c.npoints, f);
    const std::string err = testing::internal::GetCapturedStderr();
    std::fclose(f);
    ASSERT_EQ(got, c.npoints);
    EXPECT_EQ(err, "");

    for (int k = 0; k < count; ++k) {
        const int ch = list[k];
        const float factor = h->ch[ch - 1].amvbit / h->ch[ch - 1].calib;
        const float *b = buffers[k];
        for (int i = 0; i < c.npoints; ++i) {
            const float v = fixtures::stored_as_float(data_type, value(ch, c.offset + i));
            const float expected = scaled ? v * factor : v;
            ASSERT_EQ(bits(b[i]), bits(expected))
                << "entry " << k << " (channel " << ch << ") time point " << c.offset + i;
        }
        for (const float *p = storage[k].data(); p < b; ++p)
            ASSERT_EQ(*p, guard) << "entry " << k << " written before its buffer";
        for (const float *p = b + c.npoints; p < storage[k].data() + room; ++p)
            ASSERT_EQ(*p, guard) << "entry " << k << " written past its span";
    }
}

TEST(ReadManyChannels, EveryListGivesTheStoredValues)
{
    std::vector<int> repeated(8, 5);
    const std::vector<int> mixed = {1, 2, 3, 4, 5, 6, 7, 8};
    repeated.insert(repeated.end(), mixed.begin(), mixed.end());
    repeated.push_back(8);
    std::vector<int> sparse = channels(1, 256, 31);
    sparse.push_back(2);

    const ManyCase cases[] = {
        {"all of 19: two blocks and three left over", 19, {}, 5, 997},
        {"all of 12: the left over reverse the whole chunk", 12, {}, 0, 301},
        {"all of 8, one block, less than one step", 8, {}, 2, 3},
        {"a block at an odd place and two left over", 40, channels(3, 12), 1, 35},
        {"in reverse order", 40, channels(40, 1, -1), 0, 130},
        {"repeated and overlapping", 9, repeated, 7, 64},
        {"seven side by side, the eighth apart", 12, {2, 3, 4, 5, 6, 7, 8, 10, 11}, 0, 41},
        {"every 31st of 256 and one more", 256, sparse, 3, 600},
        {"three of many, one by one", 256, {1, 100, 256}, 0, 700},
        {"all of 256 over three chunks", 256, {}, 3, 1300},
        {"the most channels", 640, {}, 0, 450},
    };
    for (const ManyCase &c : cases)
        for (int data_type : {0, 1, 2, 3, 4, 5, 6})
            check_case(c, data_type, data_type % 2 == 0, data_type % 4);
}

TEST(ReadManyChannels, LargeReadsStoredPastTheCacheGiveTheStoredValues)
{
    // At least 16 MiB of floats in one call; buffers at every alignment and
    // a span ending inside a block of points.
    const ManyCase cases[] = {
        {"all of 256", 256, {}, 1, 16391},
        {"all of 250 with two left over", 250, {}, 0, 16800},
    };
    for (const ManyCase &c : cases)
        for (int data_type : {0, 4, 5}) {
            check_case(c, data_type, true, 0);
            check_case(c, data_type, false, 1);
        }
}

}  // namespace
