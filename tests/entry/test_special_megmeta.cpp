// megmeta on files that are not regular recordings: refused at once as files
// that cannot be opened, never waited on and never read in part.
#include <gtest/gtest.h>

#include <string>

#include "mexlayer.h"
#include "tests/fixtures/special_files.h"

namespace {

TEST(MegmetaSpecialFiles, WhatIsNoRegularFileIsNotFoundAndNothingWaits)
{
    const fixtures::Deadline deadline(30);
    fixtures::SpecialFiles files;
    struct Case {
        const char *what;
        std::string path;
    } cases[] = {
        {"a FIFO", files.fifo()},
        {"a pipe", files.pipe()},
        {"a folder", files.folder()},
        {"a file whose reads fail", fixtures::SpecialFiles::failing_reads()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.path.empty())
            continue;
        mxArray *name = mxCreateString(c.path.c_str());
        const mexlayer::Call call = mexlayer::call(1, {name});
        mexlayer::destroy(name);
        EXPECT_TRUE(call.raised);
        EXPECT_EQ(call.error, "File not found.");
        EXPECT_TRUE(call.outputs.empty());
    }
}

// The master header looked for beside the recording is a FIFO: it counts as
// none, and the recording's own header comes back.
TEST(MegmetaSpecialFiles, AFifoWhereTheMasterHeaderIsLookedForIsPassedOver)
{
    const fixtures::Deadline deadline(30);
    fixtures::SpecialFiles files;
    mxArray *name = mxCreateString(files.recording().c_str());
    const mexlayer::Call call = mexlayer::call(1, {name});
    mexlayer::destroy(name);
    ASSERT_FALSE(call.raised) << call.error;
    ASSERT_EQ(call.outputs.size(), 1u);
    EXPECT_EQ(mexlayer::values(mexlayer::field(call.outputs[0], 0, "nchan")), std::vector<double>{4});
    EXPECT_EQ(mexlayer::values(mexlayer::field(call.outputs[0], 0, "ntpdata")), std::vector<double>{100});
}

}  // namespace
