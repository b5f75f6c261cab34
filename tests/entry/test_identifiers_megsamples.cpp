// megsamples' errors through the project's MEX layer, each with its
// identifier and text; channel numbers outside the recording are refused
// before a sample is read; a string scalar is a file name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mexlayer.h"
#include "tests/entry/argument_arrays.h"
#include "tests/entry/site_recording.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/home_guard.h"

namespace {

// A recording of 4 channels of 1200 points, the site configuration, and the
// arrays of the calls.
class MegsamplesIdentifiers : public testing::Test {
protected:
    void SetUp() override
    {
        home.set(dir.path());
        entry_tests::write_site_recording(dir, 4, 1200);
        fixtures::write_file(dir.file("notes.txt"), "FORMAT: SOMETHING-ELSE\n");
    }

    const mxArray *list(const std::vector<double> &channels)
    {
        return arrays.add("list", mexlayer::matrix(1, channels.size(), channels));
    }
    const mxArray *scalar(double v) { return arrays.add("scalar", mxCreateDoubleScalar(v)); }
    const mxArray *name(const std::string &file) { return arrays.add("name", mxCreateString(dir.file(file).c_str())); }

    mexlayer::Call run(int nlhs, const std::vector<const mxArray *> &inputs)
    {
        testing::internal::CaptureStderr();
        mexlayer::Call call = mexlayer::call(nlhs, inputs);
        messages = testing::internal::GetCapturedStderr();
        return call;
    }

    support_tests::HomeGuard home;
    fixtures::TempDir dir;
    entry_tests::Arrays arrays;
    std::string messages;
};

TEST_F(MegsamplesIdentifiers, EveryErrorHasItsIdentifier)
{
    std::vector<double> many(641, 1.0);
    const mxArray *rec = name("rec.raw");
    struct Case {
        const char *what;
        int nlhs;
        std::vector<const mxArray *> inputs;
        const char *identifier;
        const char *error;
    } cases[] = {
        {"three inputs",
         1,
         {list({1}), scalar(0), scalar(3)},
         "megreader:NotEnoughInputs",
         "ERROR: Four input required."},
        {"two outputs",
         2,
         {list({1}), scalar(0), scalar(3), rec},
         "megreader:TooManyOutputs",
         "ERROR: Too many output arguments"},
        {"a cell offset",
         1,
         {list({1}), arrays.add("cell", mxCreateCellMatrix(1, 1)), scalar(3), rec},
         "megreader:InvalidArgument",
         "ERROR: The offset must be real numeric or logical, not cell."},
        {"points no host holds",
         1,
         {list({1, 2}), scalar(0), scalar(1e20), rec},
         "megreader:OutOfMemory",
         "ERROR: Not enough memory for the samples asked for."},
        {"641 channels",
         1,
         {list(many), scalar(0), scalar(3), rec},
         "megreader:TooManyChannels",
         "ERROR: 641 channels requested, at most 640 are read in one call."},
        {"missing file",
         1,
         {list({1}), scalar(0), scalar(3), name("missing.raw")},
         "megreader:ReadFailed",
         "Error in reading data."},
        {"channel 0 between valid ones",
         1,
         {list({1, 0, 2}), scalar(0), scalar(5), rec},
         "megreader:InvalidChannel",
         "ERROR: Channel 0 outside 1 to nchan (4)."},
        {"channel -1",
         1,
         {list({-1}), scalar(0), scalar(5), rec},
         "megreader:InvalidChannel",
         "ERROR: Channel -1 outside 1 to nchan (4)."},
        {"nchan + 1, the first outside",
         1,
         {list({2, 5, 0}), scalar(0), scalar(5), rec},
         "megreader:InvalidChannel",
         "ERROR: Channel 5 outside 1 to nchan (4)."},
        {"nchan + 1 and no points",
         1,
         {list({5}), scalar(0), scalar(0), rec},
         "megreader:InvalidChannel",
         "ERROR: Channel 5 outside 1 to nchan (4)."},
    };
    for (const Case &c : cases) {
        mexlayer::Call call = run(c.nlhs, c.inputs);
        EXPECT_TRUE(call.raised) << c.what;
        EXPECT_EQ(call.identifier, c.identifier) << c.what;
        EXPECT_EQ(call.error, c.error) << c.what;
        EXPECT_TRUE(call.outputs.empty()) << c.what;
        // Refused before the reader was asked for a sample.
        EXPECT_EQ(messages.find("outside 1 to nchan"), std::string::npos) << c.what << ": " << messages;
    }
}

TEST_F(MegsamplesIdentifiers, ValidChannelsAndPointsPastTheEndStillRead)
{
    // Points past the end stay zero; a file of no recognised format is read
    // as zeros, as before, for its header describes no channels.
    mexlayer::Call end = run(1, {list({4, 1}), scalar(1199), scalar(3), name("rec.raw")});
    ASSERT_FALSE(end.raised) << end.error;
    EXPECT_EQ(mxGetM(end.outputs[0]), 2u);
    EXPECT_EQ(mxGetN(end.outputs[0]), 3u);
    mexlayer::Call unknown = run(1, {list({1}), scalar(0), scalar(3), name("notes.txt")});
    ASSERT_FALSE(unknown.raised) << unknown.error;
    EXPECT_EQ(mexlayer::values(unknown.outputs[0]), std::vector<double>(3, 0.0));
}

TEST_F(MegsamplesIdentifiers, StringScalarNamesTheFile)
{
    mexlayer::Call chars = run(1, {list({1, 3}), scalar(10), scalar(5), name("rec.raw")});
    mexlayer::Call string = run(
        1, {list({1, 3}), scalar(10), scalar(5), arrays.add("string", mexlayer::string_scalar(dir.file("rec.raw")))});
    ASSERT_FALSE(string.raised) << string.error;
    ASSERT_FALSE(chars.raised) << chars.error;
    EXPECT_EQ(mexlayer::values(string.outputs[0]), mexlayer::values(chars.outputs[0]));
}

}  // namespace
