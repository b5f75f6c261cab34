// megsamples on files that are not regular recordings: refused at once as
// files that cannot be read, never waited on and never read in part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mexlayer.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/special_files.h"

namespace {

mexlayer::Call megsamples(const std::vector<double> &channels, int offset, int npoints, const std::string &file)
{
    mxArray *inputs[] = {mexlayer::matrix(1, channels.size(), channels), mxCreateDoubleScalar(offset),
                         mxCreateDoubleScalar(npoints), mxCreateString(file.c_str())};
    mexlayer::Call call = mexlayer::call(1, {inputs[0], inputs[1], inputs[2], inputs[3]});
    for (mxArray *a : inputs)
        mexlayer::destroy(a);
    return call;
}

TEST(MegsamplesSpecialFiles, WhatIsNoRegularFileCannotBeReadAndNothingWaits)
{
    const fixtures::Deadline deadline(30);
    fixtures::SpecialFiles files;
    // A request of no points only opens the file: a failing read shows
    // only when there is something to read.
    struct Case {
        const char *what;
        std::string path;
        bool refused_when_opened;
    } cases[] = {
        {"a FIFO", files.fifo(), true},
        {"a pipe", files.pipe(), true},
        {"a folder", files.folder(), true},
        {"a file whose reads fail", fixtures::SpecialFiles::failing_reads(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.path.empty())
            continue;
        for (const int npoints : {10, 0}) {
            if (npoints == 0 && !c.refused_when_opened)
                continue;
            const mexlayer::Call call = megsamples({1, 2}, 0, npoints, c.path);
            EXPECT_TRUE(call.raised) << npoints << " points";
            EXPECT_EQ(call.error, "Error in reading data.");
            EXPECT_TRUE(call.outputs.empty());
        }
    }
}

TEST(MegsamplesSpecialFiles, AFifoWhereTheMasterHeaderIsLookedForIsPassedOver)
{
    const fixtures::Deadline deadline(30);
    fixtures::SpecialFiles files;
    const mexlayer::Call call = megsamples({2, 4}, 90, 10, files.recording());
    ASSERT_FALSE(call.raised) << call.error;
    ASSERT_EQ(call.outputs.size(), 1u);
    const std::vector<double> got = mexlayer::values(call.outputs[0]);
    ASSERT_EQ(got.size(), 20u);
    for (int t = 0; t < 10; ++t) {
        EXPECT_EQ(got[2 * t], static_cast<float>(fixtures::sample_pattern(2, 90 + t))) << t;
        EXPECT_EQ(got[2 * t + 1], static_cast<float>(fixtures::sample_pattern(4, 90 + t))) << t;
    }
}

}  // namespace
