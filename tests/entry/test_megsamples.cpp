// megsamples called directly through the project's MEX layer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/sq_lib_file.h"
#include "entry/entry.h"
#include "mexlayer.h"
#include "tests/entry/site_recording.h"
#include "tests/fixtures/runfile_writer.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

// Calls megsamples through the MEX layer and compares matrices, console text and error texts with
// exact expectations. The fixture points HOME at a temporary folder and writes a recording of 4
// channels and 1200 points there; a test then builds its arguments with Inputs, makes the call and
// checks the result through matrix(). Results are stored column by column with one column per time
// point, so entry j of a list of n channels at time t sits at t * n + j. The environment has to be
// set before a call, since the call itself looks up and prints the home folder. Two tests also
// call biomagreaderdata directly, to compare bits and to check its return code.
const std::string usage = "\nmegsamples v2.1.W64RN\n"
                          "Reader of biomagnetic data.\n"
                          "Usage: "
                          "megsamples( channel list , offset , number of points , [path +]file name  )\n"
                          "Example:\n"
                          "a = megsamples([1 2 3],0,1000,'e:/raw/sbjt01/sbjt0101.raw')\n"
                          "Result is a matrix with dimension of (number of channel)x(number of points).\n\n";

// Sets the three variables the home folder comes from and puts them back.
class Environment {
public:
    // Saves the values in the order of names. An unset variable is kept as nullopt, so the
    // destructor can remove it again and not leave it behind with a value.
    Environment()
    {
        for (const char *name : names)
            saved_.push_back(std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
    }
    ~Environment()
    {
        for (std::size_t i = 0; i < saved_.size(); ++i)
            set(names[i], saved_[i]);
    }
    // nullopt removes the variable; this is how a test makes HOME absent, as opposed to giving it
    // another value.
    static void set(const char *name, const std::optional<std::string> &value)
    {
        if (value)
            fixtures::set_env(name, *value);
        else
            fixtures::unset_env(name);
    }

private:
    // saved_ is matched to this array by index, so both have to keep the same order.
    static constexpr const char *names[] = {"HOME", "HOMEDRIVE", "HOMEPATH"};
    std::vector<std::optional<std::string>> saved_;
};

// Owns the inputs of one call.
struct Inputs {
    // Held in the order megsamples takes its arguments: channel list, offset, number of points,
    // file name.
    std::vector<mxArray *> owned;
    ~Inputs()
    {
        for (mxArray *a : owned)
            mexlayer::destroy(a);
    }
    // The shape is given apart from the values so that a test can pass the same list as a row or a
    // column, or a 0 x 0 list. The list has m * n values.
    Inputs(std::size_t m, std::size_t n, const std::vector<double> &list, double offset, double npoints,
           const std::string &file)
    {
        owned = {mexlayer::matrix(m, n, list), mxCreateDoubleScalar(offset), mxCreateDoubleScalar(npoints),
                 mxCreateString(file.c_str())};
    }
    // The pointers are borrowed: the Inputs object has to outlive the call that uses them.
    std::vector<const mxArray *> all() const { return {owned.begin(), owned.end()}; }
};

class Megsamples : public testing::Test {
protected:
    void SetUp() override
    {
        Environment::set("HOME", dir.path());
        // With these two cleared, HOME alone decides the home folder, whatever the machine running
        // the test has set.
        Environment::set("HOMEDRIVE", std::nullopt);
        Environment::set("HOMEPATH", std::nullopt);
        // The header is kept so that a test can change its fields and write the recording again
        // under the same name.
        header = entry_tests::write_site_recording(dir, 4, 1200);
        recording = dir.file("rec.raw");
    }

    // The matrix of a call, or fails the test.
    static std::vector<double> matrix(const mexlayer::Call &call, std::size_t m, std::size_t n)
    {
        // ASSERT_ macros need a function returning void, so failures are recorded with EXPECT_ and
        // the function goes on. Without exactly one output it returns an empty vector, which is
        // why callers check the size before they index.
        EXPECT_FALSE(call.raised) << call.error;
        if (call.outputs.size() != 1)
            return {};
        EXPECT_EQ(mxGetM(call.outputs[0]), m);
        EXPECT_EQ(mxGetN(call.outputs[0]), n);
        return mexlayer::values(call.outputs[0]);
    }

    // Channels count from 1, as in the list given to megsamples, and t counts from the start of
    // the recording, so a request's offset has to be added.
    static double expected(int channel, long long t) { return fixtures::sample_pattern(channel, t); }

    // Declared first, so it saves the variables before SetUp changes them and puts them back after
    // the other members are gone.
    Environment environment;
    fixtures::TempDir dir;
    std::unique_ptr<header640> header;
    std::string recording;
};

TEST_F(Megsamples, CallChecks)
{
    Inputs in(1, 1, {1}, 0, 10, recording);
    std::vector<const mxArray *> all = in.all();
    // The last row breaks both rules at once: with 2 outputs and no input, the complaint about the
    // outputs has to win.
    struct Case {
        int nlhs;
        std::size_t inputs;
        const char *error;
    } cases[] = {
        {1, 0, "ERROR: Four input required."},
        {1, 3, "ERROR: Four input required."},
        {2, 4, "ERROR: Too many output arguments"},
        {2, 0, "ERROR: Too many output arguments"},
    };
    for (const Case &c : cases) {
        // Passes the first c.inputs of the four valid arrays, so the count is what is wrong and
        // not the content.
        mexlayer::Call call = mexlayer::call(c.nlhs, {all.begin(), all.begin() + c.inputs});
        EXPECT_TRUE(call.raised);
        EXPECT_EQ(call.error, c.error);
        EXPECT_EQ(call.console, usage);
    }
}

TEST_F(Megsamples, ReadsTheChannelsAskedFor)
{
    Inputs in(1, 3, {1, 2, 3}, 0, 1000, recording);
    mexlayer::Call call = mexlayer::call(1, in.all());
    std::vector<double> a = matrix(call, 3, 1000);
    ASSERT_EQ(a.size(), 3000u);
    // The first two columns and the last one. Channel 3 at time 999 is a[999 * 3 + 2], the last of
    // the 3000 values.
    for (int t : {0, 1, 999})
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(a[static_cast<std::size_t>(t) * 3 + j], expected(j + 1, t)) << j << " " << t;
    EXPECT_EQ(call.console, "INIDIR-INIT\n\n" + dir.path() + "\nINIDIR-END\n");
}

TEST_F(Megsamples, ArgumentsAreCutTowardsZeroAndListsMayBeColumns)
{
    // 2.9 has to select channel 2 and 10.7 has to start at time 10; rounding to the nearest would
    // give 3 and 11.
    Inputs row(1, 2, {4, 2.9}, 10.7, 5, recording);
    Inputs column(2, 1, {4, 2.9}, 10.7, 5, recording);
    mexlayer::Call a = mexlayer::call(1, row.all());
    mexlayer::Call b = mexlayer::call(1, column.all());
    std::vector<double> va = matrix(a, 2, 5), vb = matrix(b, 2, 5);
    EXPECT_EQ(va, vb);
    ASSERT_EQ(va.size(), 10u);
    // The first column holds time 10 in the order of the list, channel 4 before channel 2: the
    // channels are not sorted.
    EXPECT_EQ(va[0], expected(4, 10));
    EXPECT_EQ(va[1], expected(2, 10));
}

TEST_F(Megsamples, PointsBeyondTheEndAreZero)
{
    // The recording ends at time 1199, so the last 300 of the 1500 columns have no data. The
    // matrix keeps the size asked for and no error is raised.
    Inputs in(1, 1, {2}, 0, 1500, recording);
    std::vector<double> a = matrix(mexlayer::call(1, in.all()), 1, 1500);
    ASSERT_EQ(a.size(), 1500u);
    EXPECT_EQ(a[1199], expected(2, 1199));
    EXPECT_EQ(a[1200], 0.0);
    EXPECT_EQ(a[1499], 0.0);
}

TEST_F(Megsamples, EmptyRequestsGiveEmptyMatrices)
{
    // The dimension that is not empty survives: no channels and 10 points give 0 x 10, while 2
    // channels and -5 points give 2 x 0, a negative count being taken as 0.
    Inputs none(0, 0, {}, 0, 10, recording);
    matrix(mexlayer::call(1, none.all()), 0, 10);
    Inputs no_points(1, 2, {1, 2}, 0, -5, recording);
    matrix(mexlayer::call(1, no_points.all()), 2, 0);
}

TEST_F(Megsamples, HomeFolderRule)
{
    // A trailing "/" is dropped from HOME; without HOME, HOMEDRIVE and
    // HOMEPATH together; a percent sign is printed as it is.
    Environment::set("HOME", dir.path() + "/");
    Inputs in(1, 1, {1}, 0, 1, recording);
    EXPECT_EQ(mexlayer::call(1, in.all()).console, "INIDIR-INIT\n\n" + dir.path() + "\nINIDIR-END\n");

    Environment::set("HOME", std::nullopt);
    Environment::set("HOMEDRIVE", dir.path());
    // The two parts are joined without a separator, so the slash has to come from HOMEPATH.
    Environment::set("HOMEPATH", "/100%s");
    std::filesystem::create_directory(dir.file("100%s"));
    fixtures::write_file(dir.file("100%s/browser.ini"), "");
    mexlayer::Call call = mexlayer::call(1, in.all());
    // Used as a printf format, the folder name would have its %s taken for a conversion; here it
    // has to come out unchanged.
    EXPECT_EQ(call.console, "INIDIR-INIT\n\n" + dir.path() + "/100%s\nINIDIR-END\n");
    EXPECT_EQ(call.outputs.size(), 1u);
}

TEST_F(Megsamples, NoConfigurationReturnsNothing)
{
    // This folder is never created. The call does not raise: it reports on the console and leaves
    // the output unset, although one was asked for.
    Environment::set("HOME", dir.file("elsewhere"));
    Inputs in(1, 1, {1}, 0, 10, recording);
    mexlayer::Call call = mexlayer::call(1, in.all());
    EXPECT_FALSE(call.raised);
    EXPECT_TRUE(call.outputs.empty());
    EXPECT_EQ(call.console,
              "INIDIR-INIT\n\n" + dir.file("elsewhere") + "\nINIDIR-END\nERROR: configuration file not found.");
}

TEST_F(Megsamples, UnreadableRecording)
{
    // A file that does not exist and a folder in place of a file end in the same error.
    for (const std::string &file : {dir.file("missing.raw"), dir.path()}) {
        Inputs in(1, 1, {1}, 0, 10, file);
        mexlayer::Call call = mexlayer::call(1, in.all());
        EXPECT_TRUE(call.raised) << file;
        EXPECT_EQ(call.error, "Error in reading data.");
    }
    // A name the entry cannot take is refused as such, also when it exists.
    const std::string folder = dir.file(std::string(200, 'd'));
    std::filesystem::create_directories(folder);
    // Brings the whole path to 301 characters while each part stays short enough for a file system
    // to create. A folder path of 240 characters, for instance, gets 60 x's: 240 + 1 + 60 = 301.
    const std::string path = folder + "/" + std::string(300 - folder.size(), 'x');
    fixtures::write_file(path, "");
    Inputs in(1, 1, {1}, 0, 10, path);
    mexlayer::Call call = mexlayer::call(1, in.all());
    EXPECT_TRUE(call.raised);
    EXPECT_EQ(call.error, "ERROR: File name longer than 255 characters.");
    EXPECT_EQ(call.identifier, "megreader:InvalidArgument");
}

TEST_F(Megsamples, UnknownFormatGivesZeros)
{
    fixtures::write_file(dir.file("notes.txt"), "just some text\n");
    Inputs in(1, 2, {1, 2}, 0, 4, dir.file("notes.txt"));
    // The reader may write to standard error here; the capture keeps that out of the test's
    // output, and its text is not checked.
    testing::internal::CaptureStderr();
    std::vector<double> a = matrix(mexlayer::call(1, in.all()), 2, 4);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(a, std::vector<double>(8, 0.0));
}

TEST_F(Megsamples, RawDataAreScaled)
{
    // Changes the header from SetUp and overwrites rec.raw, so the same samples are now read with
    // a scale. ch[0] is channel 1 of the list.
    header->rawfile = 1;
    header->data_type = 3;
    header->raw_header_type = 2;
    header->ch[0].amvbit = 0.5f;
    header->ch[0].calib = 4.0f;
    fixtures::write_recording(recording, *header);
    Inputs in(1, 1, {1}, 3, 2, recording);
    testing::internal::CaptureStderr();  // no master header: a warning
    std::vector<double> a = matrix(mexlayer::call(1, in.all()), 1, 2);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(a.size(), 2u);
    // 0.5 / 4 * 1000 = 125. The product below is formed in float and widened last, and a[0]
    // belongs to time 3 because of the offset.
    float factor = 0.5f / 4.0f * 1000;  // magnetic channel of raw_header_type 2
    EXPECT_EQ(a[0], static_cast<double>(static_cast<float>(expected(1, 3)) * factor));
}

// The matrix is filled straight from the reader: each value is the double of
// the float the reader delivers into a buffer per channel (rounded to float
// before it is scaled, scaled in single precision), over chunk boundaries and
// with zeros past the end.
TEST_F(Megsamples, SameBitsAsTheFloatReader)
{
    fixtures::SampleLayout layout;
    layout.nchan = 5;
    // Five channels of 4 bytes make 20 bytes a time point, so this is two chunks' worth of points
    // and 7 more, which leaves a last chunk only partly filled.
    layout.ntp = 2 * SQ_CHUNK_BYTES / (5 * 4) + 7;
    layout.data_type = 1;
    layout.rawfile = 1;
    header = fixtures::make_sample_header(layout);
    header->raw_header_type = 2;
    const unsigned char types[] = {SQ_CH_MAGNETIC, SQ_CH_ELECTRIC, SQ_CH_DIGITAL, SQ_CH_MAGNETIC_REF, SQ_CH_AUXILIARY};
    for (int k = 0; k < 5; ++k) {
        header->ch[k].type = types[k];
        // Each channel gets its own gain, so mixing up two channels changes the values.
        header->ch[k].amvbit = 1.3e-13f * static_cast<float>(k + 1);
        header->ch[k].calib = 0.7f;
    }
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold. With values of this size,
    // rounding before or after the scaling can give different bits.
    fixtures::write_recording(recording, *header,
                              [](int c, long long t) { return 16777217.0 + 4099.0 * c + 1048573.0 * (t % 97); });
    // The first request runs 9 points past the end. The second starts inside the recording, is out
    // of order and names channel 2 twice, so both entries need their own full copy.
    struct Case {
        std::vector<int> list;
        int offset;
        int npoints;
    } cases[] = {{{1, 2, 3, 4, 5}, 0, layout.ntp + 9}, {{4, 2, 2}, 100, 2 * layout.ntp / 3}};
    for (const Case &c : cases) {
        const int n = static_cast<int>(c.list.size());
        // Filled with zeros beforehand, so points past the end that the reader leaves alone
        // compare as 0.
        std::vector<std::vector<float>> rows(n, std::vector<float>(c.npoints, 0.0f));
        std::vector<float *> buffers;
        for (auto &r : rows)
            buffers.push_back(r.data());
        std::vector<int> list = c.list;
        std::vector<double> numbers(list.begin(), list.end());
        Inputs in(1, n, numbers, c.offset, c.npoints, recording);
        testing::internal::CaptureStderr();
        ASSERT_EQ(biomagreaderdata(buffers.data(), n, list.data(), c.offset, c.npoints, recording.data()), 0);
        std::vector<double> a = matrix(mexlayer::call(1, in.all()), n, c.npoints);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(a.size(), static_cast<std::size_t>(n) * c.npoints);
        for (int t = 0; t < c.npoints; ++t)
            for (int k = 0; k < n; ++k) {
                const double expected = rows[k][t];
                // Compares bytes because == would accept -0.0 for 0.0.
                ASSERT_EQ(std::memcmp(&a[static_cast<std::size_t>(t) * n + k], &expected, sizeof expected), 0)
                    << "entry " << k << " time point " << t;
            }
    }
}

}  // namespace

namespace {

// Each text format's example recording, read end to end: slot s at time t
// stores 100 (s + 1) + t (negated for the electric slot), scaled by the
// channel's factor.
TEST_F(Megsamples, TextFormatsAreReadAndScaled)
{
    struct Case {
        const char *what;
        void (*write)(const std::string &path);
        std::vector<double> factors;  // per channel, sign of the stored value included
    } cases[] = {
        {"BIOMAG_RUNFILE",
         [](const std::string &p) { fixtures::write_runfile(p, fixtures::example_runfile()); },
         {0.5, -4.0, 1.0}},
        {"ATB-BIOMAGDATA",
         [](const std::string &p) {
             fixtures::write_biomagdata(p, fixtures::example_biomagdata(fixtures::BiomagDataFormat::atb));
         },
         {0.5, 2.0, -4.0, 1.0, 1.0}},
        {"BMDSYS-Apollo55",
         [](const std::string &p) {
             fixtures::write_biomagdata(p, fixtures::example_biomagdata(fixtures::BiomagDataFormat::bmdsys));
         },
         {0.5, 2.0, -4.0, 1.0, 1.0}},
    };
    for (const Case &c : cases) {
        // The three recordings take turns under one name, so the format has to be told from the
        // content.
        std::string path = dir.file("text.rec");
        c.write(path);
        std::size_t n = c.factors.size();
        std::vector<double> list;
        for (std::size_t j = 0; j < n; ++j)
            list.push_back(static_cast<double>(j + 1));
        Inputs in(1, n, list, 0, 20, path);
        testing::internal::CaptureStderr();
        mexlayer::Call call = mexlayer::call(1, in.all());
        testing::internal::GetCapturedStderr();
        std::vector<double> a = matrix(call, n, 20);
        ASSERT_EQ(a.size(), n * 20) << c.what;
        for (int t = 0; t < 20; ++t)
            for (std::size_t j = 0; j < n; ++j) {
                // Channel 2 at t = 3 stores 203; with a factor of -4 the result is -812. The
                // product is formed in float as the reader does, and the sign is applied
                // afterwards.
                float stored = static_cast<float>(100 * (j + 1) + t);
                float factor = static_cast<float>(std::abs(c.factors[j]));
                double sign = c.factors[j] < 0 ? -1.0 : 1.0;
                EXPECT_EQ(a[t * n + j], sign * static_cast<double>(stored * factor))
                    << c.what << " channel " << j + 1 << " t " << t;
            }
    }
}

// A null file name is refused, never followed.
TEST(MegsamplesReader, NullPathIsRefused)
{
    float row[10] = {};
    float *buffers[] = {row};
    int list[] = {1};
    // -1 reports the failure; a successful read returns 0.
    EXPECT_EQ(biomagreaderdata(buffers, 1, list, 0, 10, nullptr), -1);
}

}  // namespace
