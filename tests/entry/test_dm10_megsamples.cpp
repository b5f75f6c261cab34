// megsamples on a DM1.0 recording through the project's MEX layer: the
// samples behind the "[DATA]" line, most significant byte first, scaled.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mexlayer.h"
#include "tests/entry/dm10_recording.h"
#include "tests/fixtures/sample_writer.h"

namespace {

class Dm10Megsamples : public testing::Test {
protected:
    // The matrix megsamples gives for channels 1 to 6 from `offset`, or
    // fails the test.
    std::vector<double> read(double offset, double npoints)
    {
        std::vector<double> list;
        for (std::size_t c = 1; c <= nchan; ++c)
            list.push_back(static_cast<double>(c));
        mxArray *in[] = {mexlayer::matrix(1, nchan, list), mxCreateDoubleScalar(offset), mxCreateDoubleScalar(npoints),
                         mxCreateString(site.file.c_str())};
        testing::internal::CaptureStderr();
        mexlayer::Call call = mexlayer::call(1, {in[0], in[1], in[2], in[3]});
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("ERROR"), std::string::npos);
        for (mxArray *a : in)
            mexlayer::destroy(a);
        EXPECT_FALSE(call.raised) << call.error;
        if (call.outputs.size() != 1)
            return {};
        EXPECT_EQ(mxGetM(call.outputs[0]), nchan);
        EXPECT_EQ(mxGetN(call.outputs[0]), static_cast<std::size_t>(npoints));
        return mexlayer::values(call.outputs[0]);
    }

    // The stored 16-bit value of channel c (from 1) at t, scaled as the
    // reader scales it.
    static double expected(std::size_t c, long long t)
    {
        const auto stored = static_cast<int16_t>(fixtures::sample_pattern(static_cast<int>(c), t));
        return static_cast<double>(static_cast<float>(stored) * dm10_tests::expected()[c - 1].scale);
    }

    dm10_tests::Site site;
    const std::size_t nchan = dm10_tests::expected().size();
};

TEST_F(Dm10Megsamples, EveryChannelIsReadAndScaled)
{
    std::vector<double> a = read(0, dm10_tests::time_points);
    ASSERT_EQ(a.size(), nchan * dm10_tests::time_points);
    for (long long t = 0; t < dm10_tests::time_points; ++t)
        for (std::size_t c = 1; c <= nchan; ++c)
            EXPECT_EQ(a[t * nchan + c - 1], expected(c, t)) << "channel " << c << " t " << t;
}

TEST_F(Dm10Megsamples, LastTimePointsAndARequestPastTheEnd)
{
    // The last five time points; then ten from the same offset, a span that
    // is moved back to end with the recording.
    const int last = dm10_tests::time_points - 1;
    std::vector<double> a = read(last - 4, 5);
    ASSERT_EQ(a.size(), nchan * 5);
    for (std::size_t c = 1; c <= nchan; ++c)
        EXPECT_EQ(a[4 * nchan + c - 1], expected(c, last)) << c;

    std::vector<double> b = read(last - 4, 10);
    ASSERT_EQ(b.size(), nchan * 10);
    for (std::size_t c = 1; c <= nchan; ++c) {
        EXPECT_EQ(b[c - 1], expected(c, last - 9)) << c;  // the span is pulled back inside
        EXPECT_EQ(b[9 * nchan + c - 1], expected(c, last)) << c;
    }
}

}  // namespace
