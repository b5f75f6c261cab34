// megft_recording, the toolbox's plug-in, through the project's MEX layer:
// the library's description of a recording, and its refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mexlayer.h"
#include "tests/fixtures/mixed_recordings.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/home_guard.h"

namespace {

struct Name {
    mxArray *array;
    explicit Name(const std::string &text) : array(mxCreateString(text.c_str())) {}
    ~Name() { mexlayer::destroy(array); }
};

// The rows of a char matrix, blanks at their ends cut.
std::vector<std::string> rows(const mxArray *a)
{
    const std::string chars = mexlayer::text(a);
    const std::size_t m = mxGetM(a), n = mxGetN(a);
    std::vector<std::string> out(m);
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j < n; ++j)
            out[i] += chars[j * m + i];
        out[i].erase(out[i].find_last_not_of(' ') + 1);
    }
    return out;
}

TEST(MegftRecording, DescribesTheChannelsTriggerAndSegments)
{
    support_tests::HomeGuard home;
    fixtures::TempDir dir;
    fixtures::SampleLayout layout;
    layout.nchan = 4;
    layout.ntp = 100;
    auto h = fixtures::make_sample_header(layout);
    fixtures::describe_channels(*h, {{"MAG_1", SQ_CH_MAGNETIC, "fT", {1.0f, -1.0f}},
                                     {"STIM", SQ_CH_PARAMETER, "V", {}},
                                     {"EEG_1", SQ_CH_ELECTRIC, "mV", {}},
                                     {"T", SQ_CH_AUXILIARY, "deg", {}}});
    h->itri = 2;
    h->no_segments = 1;
    h->sgmt[0] = {h->start_data, 100, 7, 0, 0};
    fixtures::write_recording(dir.file("r.raw"), *h);

    Name name(dir.file("r.raw"));
    mexlayer::Call call = mexlayer::call(1, {name.array});
    ASSERT_FALSE(call.raised) << call.error;
    const mxArray *d = call.outputs[0];
    EXPECT_EQ(rows(mexlayer::field(d, 0, "kind")), (std::vector<std::string>{"meg", "trigger", "eeg", "auxiliary"}));
    EXPECT_EQ(rows(mexlayer::field(d, 0, "unit")), (std::vector<std::string>{"T", "", "V", ""}));
    EXPECT_EQ(mexlayer::values(mexlayer::field(d, 0, "factor")), (std::vector<double>{1e-15, 1.0, 1e-3, 1.0}));
    EXPECT_EQ(mexlayer::values(mexlayer::field(d, 0, "coils")), (std::vector<double>{2, 0, 0, 0}));
    EXPECT_EQ(mexlayer::values(mexlayer::field(d, 0, "trigger")), std::vector<double>{2});
    EXPECT_EQ(mexlayer::values(mexlayer::field(d, 0, "points_held")), std::vector<double>{100});
    const mxArray *segments = mexlayer::field(d, 0, "segments");
    EXPECT_EQ(mexlayer::values(mexlayer::field(segments, 0, "start")), std::vector<double>{0});
    EXPECT_EQ(mexlayer::values(mexlayer::field(segments, 0, "type")), std::vector<double>{7});
    EXPECT_TRUE(mexlayer::values(mexlayer::field(mexlayer::field(d, 0, "trials"), 0, "start")).empty());
}

TEST(MegftRecording, RefusesWithTheCause)
{
    support_tests::HomeGuard home;
    fixtures::TempDir dir;
    fixtures::write_file(dir.file("notes.txt"), "no recording\n");
    Name notes(dir.file("notes.txt")), absent(dir.file("absent.raw"));
    mxArray *number = mxCreateDoubleScalar(3);
    const std::string usage = "Usage: [description, header] = megft_recording(file name) or samples = "
                              "megft_recording(file name, channels, offset, npoints, factors)";
    struct Case {
        int nlhs;
        std::vector<const mxArray *> inputs;
        std::string error;
    } cases[] = {
        {1, {notes.array}, dir.file("notes.txt") + ": not a recognised recording"},
        {1, {absent.array}, dir.file("absent.raw") + ": No such file or directory"},
        {1, {number}, "megft_recording needs the name of a file"},
        {1, {}, usage},
        {3, {notes.array}, usage},
    };
    for (const Case &c : cases) {
        mexlayer::Call call = mexlayer::call(c.nlhs, c.inputs);
        EXPECT_TRUE(call.raised);
        EXPECT_EQ(call.error, c.error);
        EXPECT_TRUE(call.outputs.empty());
    }
    mexlayer::destroy(number);
}

}  // namespace
