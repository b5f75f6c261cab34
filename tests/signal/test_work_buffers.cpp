// Filters whose work buffer is refused report it and leave their channels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signal/sq_lib_filter.h"
#include "signal/sq_lib_vector.h"
#include "tests/fixtures/refuse_allocations.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using fixtures::RefuseLargeAllocations;

// A work buffer as long as the channel takes 4 MiB, well above the 1 MiB limit below. A smaller n
// could let the buffers through, and the filters would then change their channels.
constexpr int n = 1 << 20;  // 4 MiB of floats
constexpr std::size_t limit = 1 << 20;

std::vector<float> channel()
{
    // The values depend on the index alone, from -6 to 6, so two calls give equal channels and an
    // untouched one can be compared with ==.
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(i % 13) - 6.0f;
    return x;
}

TEST(WorkBuffers, RefusedBufferLeavesTheChannelWithItsMessage)
{
    const std::vector<float> reference = channel();
    // The lambdas capture nothing, which lets them convert to plain function pointers; n and the
    // filter settings are constants. The messages are compared byte for byte, and only the first
    // one ends in a newline.
    struct Case {
        const char *name;
        void (*filter)(float *x, const float *r);
        const char *message;
    } cases[] = {
        {"sq_rectifier_flt", [](float *x, const float *) { sq_rectifier_flt(x, n, 3); },
         "\n ERROR!  can't allocate buffer memory\n"},
        {"sq_correlation_flt", [](float *x, const float *r) { sq_correlation_flt(x, r, n, 3); },
         "\n ERROR!  can't allocate buffer memory"},
        {"sq_bandpass_filter", [](float *x, const float *) { sq_bandpass_filter(x, n, 1000.0f, 40.0f, 2.0f); },
         "\n ERROR!  Can't allocate filter buffer memory. Skipping bandpass filter."},
    };
    for (const Case &c : cases) {
        std::vector<float> x = channel();
        testing::internal::CaptureStderr();
        {
            // The refusal covers just the filter call: the channel is allocated before it, and the
            // comparisons and their messages come after it has ended.
            RefuseLargeAllocations refuse(limit);
            c.filter(x.data(), reference.data());
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.name;
        EXPECT_EQ(x, reference) << c.name;
    }
}

TEST(WorkBuffers, NthmaxWithoutBufferGivesZero)
{
    // The work buffer grows with k, not with the three values, so k = n is what makes it too
    // large. The 0 tells this failure from a k beyond the count, which gives the negative
    // sentinel.
    const std::vector<float> v = {1, 2, 3};
    testing::internal::CaptureStderr();
    float result;
    {
        RefuseLargeAllocations refuse(limit);
        result = sq_nthmax(v.data(), 3, n);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n ERROR!  sq_nthmax can't allocate memory");
    EXPECT_EQ(result, 0.0f);
}

TEST(WorkBuffers, HeartFilterWithoutBuffersLeavesTheChannels)
{
    // A template recording whose second channel matches, with beats all
    // over the window.
    fixtures::TempDir dir;
    const std::string path = dir.file("template.raw");
    fixtures::SampleLayout layout;
    layout.nchan = 2;
    layout.ntp = 100;
    layout.data_type = 5;
    layout.multiplexed = false;
    auto h = fixtures::make_sample_header(layout);
    h->smpfq = 1000.0f;
    h->nsmpl = 100;
    // The starts run from 0 to 495000, all below n. They must be set before the recording is
    // written, because heart_filter is given the path and reads the header from there.
    for (int k = 0; k < h->nsmpl; ++k)
        h->smpl[k].start = 5000 * k;
    fixtures::write_recording(path, *h);

    const std::vector<float> reference = channel();
    std::vector<float> x = reference;
    float *data[] = {x.data()};
    ch_info info{};
    // Type and number are copied from the file's second channel so that a template is found.
    // Without a match there would be nothing to subtract, and the test could miss the allocation
    // it is about. The first file channel would not do, as it is not matched.
    info.type = h->ch[1].type;
    info.number = h->ch[1].number;
    testing::internal::CaptureStderr();
    {
        RefuseLargeAllocations refuse(limit);
        heart_filter(data, path.c_str(), n, 0, &info, 1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n ERROR!  can't allocate buffer memory");
    EXPECT_EQ(x, reference);
}

}  // namespace
