// megsamples on a file whose name lies outside the user's code page: the
// name reaches the library as UTF-8, as a char row and as a string scalar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mexlayer.h"
#include "tests/entry/greek_name.h"
#include "tests/support/home_guard.h"

namespace {

TEST(MegsamplesNames, AGreekNameIsRead)
{
    support_tests::HomeGuard home;
    fixtures::TempDir dir;
    home.set(dir.path());
    const std::string name = entry_tests::write_greek_recording(dir, 3, 100);
    mxArray *file_inputs[] = {mexlayer::utf8_chars(name), mexlayer::string_scalar(name)};
    entry_tests::expect_only_utf8_keeps(file_inputs[0], name);
    mxArray *channels = mexlayer::matrix(1, 2, {1, 3});
    mxArray *offset = mxCreateDoubleScalar(10);
    mxArray *npoints = mxCreateDoubleScalar(5);
    for (const mxArray *file : file_inputs) {
        SCOPED_TRACE(mxGetClassName(file));
        const mexlayer::Call call = mexlayer::call(1, {channels, offset, npoints, file});
        ASSERT_FALSE(call.raised) << call.error;
        ASSERT_EQ(call.outputs.size(), 1u);
        const std::vector<double> got = mexlayer::values(call.outputs[0]);
        ASSERT_EQ(got.size(), 10u);
        for (int t = 0; t < 5; ++t) {
            EXPECT_EQ(got[2 * t], static_cast<float>(fixtures::sample_pattern(1, 10 + t))) << t;
            EXPECT_EQ(got[2 * t + 1], static_cast<float>(fixtures::sample_pattern(3, 10 + t))) << t;
        }
    }
    for (mxArray *a : {file_inputs[0], file_inputs[1], channels, offset, npoints})
        mexlayer::destroy(a);
}

}  // namespace
