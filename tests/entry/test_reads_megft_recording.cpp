// megft_recording's reads of headers and samples through the project's MEX layer:
// each call prints nothing, on the console or on standard error, the
// library's warnings become host warnings, and every error has its
// identifier.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mexlayer.h"
#include "tests/entry/argument_arrays.h"
#include "tests/entry/site_recording.h"
#include "tests/fixtures/runfile_writer.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/home_guard.h"

namespace {

// Checks what megft_recording returns, prints, warns and raises when it reads headers and samples.
// Each test builds its arguments with name() and doubles() and passes them to run(), which makes
// the call while standard error is captured and leaves that text in stderr_text beside the
// returned Call. One input, the file name, asks for the header; five ask for samples: name,
// channels, offset, number of points and a factor per channel. SetUp provides a recording of 4
// channels and 100 points and a text file of unknown format.
class MegftRecordingReads : public testing::Test {
protected:
    void SetUp() override
    {
        home.set(dir.path());
        entry_tests::write_site_recording(dir, 4, 100, 1);
        fixtures::write_file(dir.file("notes.txt"), "FORMAT: SOMETHING-ELSE\n");
    }

    // The array is handed to arrays, so a test just uses the pointer and does not destroy it.
    const mxArray *name(const std::string &file) { return arrays.add("name", mxCreateString(dir.file(file).c_str())); }
    // Makes a column, or a 0 x 0 matrix for an empty vector, which is how the tests leave out the
    // factors.
    const mxArray *doubles(const std::vector<double> &v)
    {
        return arrays.add("v", mexlayer::matrix(v.size(), v.empty() ? 0 : 1, v));
    }

    mexlayer::Call run(int nlhs, const std::vector<const mxArray *> &inputs)
    {
        testing::internal::CaptureStderr();
        mexlayer::Call call = mexlayer::call(nlhs, inputs);
        stderr_text = testing::internal::GetCapturedStderr();
        return call;
    }

    support_tests::HomeGuard home;
    fixtures::TempDir dir;
    entry_tests::Arrays arrays;
    // Replaced by each run, so it has to be read before the next one.
    std::string stderr_text;
};

TEST_F(MegftRecordingReads, ReadsWithoutAWordOnTheConsoleOrStandardError)
{
    // A raw recording without a master header: the library's notes say so.
    mexlayer::Call header = run(2, {name("rec.raw")});
    ASSERT_FALSE(header.raised) << header.error;
    ASSERT_EQ(header.outputs.size(), 2u);
    // The second output carries the header's fields, the first one the recording's own, such as
    // points_held.
    EXPECT_EQ(mexlayer::values(mexlayer::field(header.outputs[1], 0, "nchan")), std::vector<double>{4});
    EXPECT_EQ(mexlayer::values(mexlayer::field(header.outputs[0], 0, "points_held")), std::vector<double>{100});
    mexlayer::Call samples = run(1, {name("rec.raw"), doubles({1, 3}), doubles({10}), doubles({5}), doubles({2, 0.5})});
    ASSERT_FALSE(samples.raised) << samples.error;
    std::vector<double> want;
    // Time is the outer loop because the matrix holds one column per time point: channel 1 at time
    // 10 doubled, channel 3 at time 10 halved, then time 11.
    for (int t = 10; t < 15; ++t)
        for (auto [c, factor] : {std::pair{1, 2.0}, std::pair{3, 0.5}})
            want.push_back(static_cast<double>(fixtures::sample_pattern(c, t)) * factor);
    EXPECT_EQ(mexlayer::values(samples.outputs[0]), want);
    for (const mexlayer::Call *call : {&header, &samples}) {
        EXPECT_EQ(call->console, "");
        EXPECT_TRUE(call->warnings.empty());
    }
    EXPECT_EQ(stderr_text, "");
}

TEST_F(MegftRecordingReads, LongSpansAreScaledRightInEitherLayout)
{
    // 20000 points of 4 channels: the span is read and scaled in several
    // blocks of time points, which must join without a gap or an overlap.
    for (bool multiplexed : {true, false}) {
        fixtures::SampleLayout layout;
        layout.nchan = 4;
        layout.ntp = 20000;
        layout.data_type = 3;
        layout.rawfile = 1;
        layout.multiplexed = multiplexed;
        fixtures::write_recording(dir.file("long.raw"), *fixtures::make_sample_header(layout));
        // The span ends at 19937, inside the 20000 points, and neither number is round, so it is
        // unlikely to line up with a block.
        const int offset = 37, npoints = 19900;
        // Channel 4 is listed twice with factor 3. Each entry has to be scaled once: scaling a
        // shared copy twice would give 9.
        mexlayer::Call call = run(
            1, {name("long.raw"), doubles({4, 2, 4}), doubles({offset}), doubles({npoints}), doubles({3, 0.25, 3})});
        ASSERT_FALSE(call.raised) << call.error;
        std::vector<double> want;
        for (int t = offset; t < offset + npoints; ++t)
            for (auto [c, factor] : {std::pair{4, 3.0}, std::pair{2, 0.25}, std::pair{4, 3.0}})
                want.push_back(static_cast<double>(fixtures::sample_pattern(c, t)) * factor);
        // Compares all 3 * 19900 = 59700 values, so a point lost or repeated where blocks join
        // shifts the rest and shows.
        EXPECT_EQ(mexlayer::values(call.outputs[0]), want) << (multiplexed ? "multiplexed" : "channel by channel");
    }
}

TEST_F(MegftRecordingReads, TheLibrarysWarningsBecomeHostWarnings)
{
    std::string text = fixtures::runfile_text(fixtures::example_runfile());
    const std::string token = "DATE:";
    // Without the token, replace() below would get npos as its position and throw.
    ASSERT_NE(text.find(token), std::string::npos);
    text.replace(text.find(token), token.size(), "DATUM:");
    fixtures::write_file(dir.file("nodate.run"), text);
    mexlayer::Call call = run(1, {name("nodate.run")});
    ASSERT_FALSE(call.raised) << call.error;
    EXPECT_EQ(stderr_text, "");
    ASSERT_FALSE(call.warnings.empty());
    // rfind with position 0 matches only at the start, so this fixes the identifier and the
    // beginning of the message and leaves its end open.
    EXPECT_EQ(call.warnings[0].rfind("megreader:LibraryWarning: ERROR in sq_parse_runfile. Token DATE: not found", 0),
              0u)
        << call.warnings[0];
}

TEST_F(MegftRecordingReads, EveryErrorHasItsIdentifier)
{
    const mxArray *rec = name("rec.raw");
    // Several rows are valid but for one thing. "past the end" names an existing channel, but 99 +
    // 2 = 101 exceeds the 100 points, and this too is reported as InvalidChannel. The 641 entries
    // are all channel 1, so only their number can be refused. A missing file is tried with one
    // input and with five, as both kinds of read have to report it.
    struct Case {
        const char *what;
        int nlhs;
        std::vector<const mxArray *> inputs;
        const char *identifier;
    } cases[] = {
        {"no input", 1, {}, "megreader:InvalidArgument"},
        {"three outputs", 3, {rec}, "megreader:InvalidArgument"},
        {"missing file", 1, {name("missing.raw")}, "megreader:FileNotFound"},
        {"no recording", 1, {name("notes.txt")}, "megreader:UnknownFormat"},
        {"channel 0", 1, {rec, doubles({0}), doubles({0}), doubles({5}), doubles({})}, "megreader:InvalidChannel"},
        {"channel 5", 1, {rec, doubles({5}), doubles({0}), doubles({5}), doubles({})}, "megreader:InvalidChannel"},
        {"past the end", 1, {rec, doubles({1}), doubles({99}), doubles({2}), doubles({})}, "megreader:InvalidChannel"},
        {"factors of another length",
         1,
         {rec, doubles({1}), doubles({0}), doubles({5}), doubles({1, 2})},
         "megreader:InvalidArgument"},
        {"641 channels",
         1,
         {rec, doubles(std::vector<double>(641, 1.0)), doubles({0}), doubles({5}), doubles({})},
         "megreader:TooManyChannels"},
        {"samples of a missing file",
         1,
         {name("missing.raw"), doubles({1}), doubles({0}), doubles({5}), doubles({})},
         "megreader:FileNotFound"},
    };
    for (const Case &c : cases) {
        mexlayer::Call call = run(c.nlhs, c.inputs);
        EXPECT_TRUE(call.raised) << c.what;
        EXPECT_EQ(call.identifier, c.identifier) << c.what << ": " << call.error;
        // A call that raises must not hand back a partial result.
        EXPECT_TRUE(call.outputs.empty()) << c.what;
    }
    // No browser.ini: the samples are read all the same.
    home.set(dir.file("nowhere"));
    // Comes last because the home folder now points to a place without a configuration. megsamples
    // returns nothing in that case, but this function has to deliver its matrix.
    mexlayer::Call call = run(1, {rec, doubles({1}), doubles({0}), doubles({5}), doubles({})});
    EXPECT_FALSE(call.raised) << call.error;
    EXPECT_EQ(call.outputs.size(), 1u);
}

}  // namespace
