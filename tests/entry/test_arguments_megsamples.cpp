// megsamples given arguments of every class and shape through the project's
// MEX layer: numbers of any numeric class or logical are taken by value,
// anything else is refused with a message before a byte of it is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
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

using entry_tests::Arrays;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

const mxClassID numeric_classes[] = {mxDOUBLE_CLASS, mxSINGLE_CLASS, mxINT8_CLASS,   mxUINT8_CLASS,
                                     mxINT16_CLASS,  mxUINT16_CLASS, mxINT32_CLASS,  mxUINT32_CLASS,
                                     mxINT64_CLASS,  mxUINT64_CLASS, mxLOGICAL_CLASS};

const char no_memory[] = "ERROR: Not enough memory for the samples asked for.";

// A recording of 4 channels of 1200 points and the site configuration.
class MegsamplesArguments : public testing::Test {
protected:
    static constexpr int nchan = 4;
    static constexpr int ntp = 1200;

    void SetUp() override
    {
        home.set(dir.path());
        entry_tests::write_site_recording(dir, nchan, ntp);
        name = arrays.add("name", mxCreateString(dir.file("rec.raw").c_str()));
    }

    // Calls megsamples on the recording (or on `file`); the library's
    // messages land in `messages`.
    mexlayer::Call run(const mxArray *list, const mxArray *offset, const mxArray *npoints,
                       const mxArray *file = nullptr)
    {
        testing::internal::CaptureStderr();
        mexlayer::Call call = mexlayer::call(1, {list, offset, npoints, file != nullptr ? file : name});
        messages = testing::internal::GetCapturedStderr();
        return call;
    }

    mxArray *scalar(double v) { return arrays.add("scalar", mxCreateDoubleScalar(v)); }

    // Expects the channels.size() x npoints matrix of those channels from
    // time point `first`; or, when a channel lies outside the recording, the
    // error that names the first such, and nothing read.
    static void expect_samples(const mexlayer::Call &call, const std::vector<int> &channels, int first, int npoints,
                               const std::string &what)
    {
        auto outside = std::find_if(channels.begin(), channels.end(), [](int c) { return c < 1 || c > nchan; });
        if (outside != channels.end()) {
            EXPECT_TRUE(call.raised) << what;
            EXPECT_EQ(call.identifier, "megreader:InvalidChannel") << what;
            EXPECT_EQ(call.error, "ERROR: Channel " + std::to_string(*outside) + " outside 1 to nchan (4).") << what;
            EXPECT_TRUE(call.outputs.empty()) << what;
            return;
        }
        ASSERT_FALSE(call.raised) << what << ": " << call.error;
        ASSERT_EQ(call.outputs.size(), 1u) << what;
        EXPECT_EQ(mxGetM(call.outputs[0]), channels.size()) << what;
        EXPECT_EQ(mxGetN(call.outputs[0]), static_cast<std::size_t>(npoints)) << what;
        std::vector<double> want;
        for (int t = 0; t < npoints && !channels.empty(); ++t)
            for (int c : channels)
                want.push_back(fixtures::sample_pattern(c, first + t));
        EXPECT_EQ(mexlayer::values(call.outputs[0]), want) << what;
    }

    static void expect_refused(const mexlayer::Call &call, const std::string &error, const std::string &what)
    {
        EXPECT_TRUE(call.raised) << what;
        EXPECT_EQ(call.error, error) << what;
        EXPECT_EQ(call.console, "") << what;  // before the configuration is looked for
        EXPECT_TRUE(call.outputs.empty()) << what;
    }

    support_tests::HomeGuard home;
    fixtures::TempDir dir;
    Arrays arrays;
    const mxArray *name = nullptr;
    std::string messages;
};

TEST_F(MegsamplesArguments, ChannelListsOfEveryClassAndShape)
{
    // The list is every element, column by column; an array without
    // elements asks for no channel.
    struct Shape {
        std::size_t m, n;
        std::vector<double> values;
    } shapes[] = {
        {0, 0, {}},        {1, 0, {}},        {0, 5, {}},
        {5, 0, {}},        {0, 10000000, {}}, {1, 1, {4}},
        {1, 3, {1, 2, 3}}, {3, 1, {3, 1, 2}}, {2, 3, {1, 4, 3, 2, 2, 1}},
    };
    for (mxClassID id : numeric_classes) {
        for (const Shape &s : shapes) {
            mxArray *list = arrays.add("list", mexlayer::numeric(id, s.m, s.n, s.values));
            // A logical list selects the channels where it is true.
            std::vector<int> channels;
            for (std::size_t k = 0; k < s.values.size(); ++k)
                if (id != mxLOGICAL_CLASS)
                    channels.push_back(static_cast<int>(s.values[k]));
                else if (s.values[k] != 0)
                    channels.push_back(static_cast<int>(k) + 1);
            std::string what =
                std::string(mxGetClassName(list)) + " " + std::to_string(s.m) + " x " + std::to_string(s.n);
            expect_samples(run(list, scalar(10), scalar(3)), channels, 10, 3, what);
        }
    }
    mwSize dims[] = {1, 1, 2};
    mxArray *cube = arrays.add("1 x 1 x 2", mxCreateNumericArray(3, dims, mxINT16_CLASS, mxREAL));
    static_cast<std::int16_t *>(mxGetData(cube))[0] = 2;
    static_cast<std::int16_t *>(mxGetData(cube))[1] = 3;
    expect_samples(run(cube, scalar(0), scalar(2)), {2, 3}, 0, 2, "int16 1 x 1 x 2");
}

TEST_F(MegsamplesArguments, ChannelNumbersAreCutTowardsZeroAndHeldInTheIntRange)
{
    struct Case {
        mxClassID id;
        double value;
        int channel;
    } cases[] = {
        {mxDOUBLE_CLASS, 2.9, 2},          {mxDOUBLE_CLASS, 1.1, 1},
        {mxSINGLE_CLASS, 3.5, 3},          {mxDOUBLE_CLASS, -0.5, 0},
        {mxDOUBLE_CLASS, nan, 0},          {mxDOUBLE_CLASS, inf, INT_MAX},
        {mxDOUBLE_CLASS, -inf, INT_MIN},   {mxDOUBLE_CLASS, 1e20, INT_MAX},
        {mxDOUBLE_CLASS, -1e20, INT_MIN},  {mxDOUBLE_CLASS, 4294967297.0, INT_MAX},
        {mxSINGLE_CLASS, 1e20, INT_MAX},   {mxINT64_CLASS, -9.3e18, INT_MIN},
        {mxUINT64_CLASS, 1.9e19, INT_MAX}, {mxUINT32_CLASS, 4294967295.0, INT_MAX},
    };
    for (const Case &c : cases) {
        mxArray *list = arrays.add("list", mexlayer::numeric(c.id, 1, 1, {c.value}));
        std::string what = std::string(mxGetClassName(list)) + " " + std::to_string(c.value);
        expect_samples(run(list, scalar(5), scalar(2)), {c.channel}, 5, 2, what);
    }
}

TEST_F(MegsamplesArguments, OffsetsOfEveryClassAndValue)
{
    // A span past the end is moved back to end with the recording; a
    // negative offset counts as 0.
    const int last = ntp - 3;
    struct Case {
        mxClassID id;
        std::size_t m, n;
        std::vector<double> values;
        int first;
    } cases[] = {
        {mxDOUBLE_CLASS, 1, 1, {10.7}, 10},   {mxDOUBLE_CLASS, 1, 1, {-5}, 0},
        {mxDOUBLE_CLASS, 1, 1, {nan}, 0},     {mxDOUBLE_CLASS, 1, 1, {inf}, last},
        {mxDOUBLE_CLASS, 1, 1, {-inf}, 0},    {mxDOUBLE_CLASS, 1, 1, {1e20}, last},
        {mxDOUBLE_CLASS, 1, 1, {-1e20}, 0},   {mxDOUBLE_CLASS, 1, 1, {2147483648.0}, last},
        {mxDOUBLE_CLASS, 1, 1, {1190}, 1190}, {mxDOUBLE_CLASS, 2, 2, {20, 30, 40, 50}, 20},  // the first element
        {mxSINGLE_CLASS, 1, 1, {1e20}, last}, {mxINT64_CLASS, 1, 1, {4.6e18}, last},
        {mxINT64_CLASS, 1, 1, {-4.6e18}, 0},  {mxUINT64_CLASS, 1, 1, {1.9e19}, last},
        {mxLOGICAL_CLASS, 1, 1, {1}, 1},
    };
    for (mxClassID id : numeric_classes) {
        mxArray *offset = arrays.add("offset", mexlayer::numeric(id, 1, 1, {10}));
        expect_samples(run(scalar(2), offset, scalar(3)), {2}, id == mxLOGICAL_CLASS ? 1 : 10, 3,
                       mxGetClassName(offset));
    }
    for (const Case &c : cases) {
        mxArray *offset = arrays.add("offset", mexlayer::numeric(c.id, c.m, c.n, c.values));
        std::string what = std::string(mxGetClassName(offset)) + " " + std::to_string(c.values[0]);
        expect_samples(run(scalar(2), offset, scalar(3)), {2}, c.first, 3, what);
    }
}

TEST_F(MegsamplesArguments, NumbersOfPointsOfEveryClassAndValue)
{
    struct Case {
        mxClassID id;
        std::size_t m, n;
        std::vector<double> values;
        int columns;
    } cases[] = {
        {mxDOUBLE_CLASS, 1, 1, {3.9}, 3},    {mxDOUBLE_CLASS, 1, 1, {0}, 0},    {mxDOUBLE_CLASS, 1, 1, {-1}, 0},
        {mxDOUBLE_CLASS, 1, 1, {nan}, 0},    {mxDOUBLE_CLASS, 1, 1, {-inf}, 0}, {mxDOUBLE_CLASS, 1, 1, {-1e20}, 0},
        {mxDOUBLE_CLASS, 1, 2, {3, 5}, 3},  // the first element
        {mxINT64_CLASS, 1, 1, {-4.6e18}, 0}, {mxLOGICAL_CLASS, 1, 1, {1}, 1},   {mxLOGICAL_CLASS, 1, 1, {0}, 0},
    };
    mxArray *list = arrays.add("list", mexlayer::matrix(1, 2, {1, 4}));
    for (mxClassID id : numeric_classes) {
        mxArray *npoints = arrays.add("npoints", mexlayer::numeric(id, 1, 1, {3}));
        expect_samples(run(list, scalar(7), npoints), {1, 4}, 7, id == mxLOGICAL_CLASS ? 1 : 3,
                       mxGetClassName(npoints));
    }
    for (const Case &c : cases) {
        mxArray *npoints = arrays.add("npoints", mexlayer::numeric(c.id, c.m, c.n, c.values));
        std::string what = std::string(mxGetClassName(npoints)) + " " + std::to_string(c.values[0]);
        expect_samples(run(list, scalar(7), npoints), {1, 4}, 7, c.columns, what);
    }
}

TEST_F(MegsamplesArguments, RequestsNoHostCanHoldRaiseTheMemoryError)
{
    // Counts past the int range are held at its end: 640 channels of
    // 2^31 - 1 points are more than any machine holds, and are refused
    // before anything is allocated or looked for.
    std::vector<double> all(640);
    for (std::size_t k = 0; k < all.size(); ++k)
        all[k] = static_cast<double>(k + 1);
    mxArray *list = arrays.add("list", mexlayer::matrix(1, all.size(), all));
    for (mxArray *npoints : {scalar(1e20), scalar(inf), scalar(2147483647.0),
                             arrays.add("int64", mexlayer::numeric(mxINT64_CLASS, 1, 1, {4.6e18}))})
        expect_refused(run(list, scalar(0), npoints), no_memory, std::to_string(mxGetScalar(npoints)));

    // No channel asked for: the matrix holds nothing, however wide.
    mexlayer::Call call = run(arrays.add("list", mexlayer::matrix(0, 0, {})), scalar(0), scalar(1e20));
    expect_samples(call, {}, 0, INT_MAX, "empty list of 1e20 points");
}

TEST_F(MegsamplesArguments, ArgumentsThatAreNoNumbersAreRefused)
{
    // Each built anew for each argument: the name of what it is, the array.
    struct Kind {
        const char *found;
        mxArray *(*make)();
    } kinds[] = {
        {"char", [] { return mxCreateString("12"); }},
        {"char", [] { return mexlayer::chars(0, 0, ""); }},
        {"cell", [] { return mxCreateCellMatrix(1, 2); }},
        {"cell", [] { return mxCreateCellMatrix(0, 0); }},
        {"struct",
         [] {
             mwSize dims[] = {1, 1};
             return mxCreateStructArray(2, dims, 0, nullptr);
         }},
        {"function_handle", [] { return mexlayer::object(mxFUNCTION_CLASS, "function_handle"); }},
        {"containers.Map", [] { return mexlayer::object(mxUNKNOWN_CLASS, "containers.Map"); }},
        {"complex double", [] { return mexlayer::numeric(mxDOUBLE_CLASS, 1, 1, {1}, mxCOMPLEX); }},
        {"complex single",
         [] {
             return mexlayer::numeric(mxSINGLE_CLASS, 1, 2, {1, 2}, mxCOMPLEX);
         }},
        {"complex int32", [] { return mexlayer::numeric(mxINT32_CLASS, 1, 1, {1}, mxCOMPLEX); }},
        {"sparse double", [] { return mxCreateSparse(1, 1, 1, mxREAL); }},
        {"sparse double", [] { return mxCreateSparse(0, 0, 0, mxREAL); }},
        {"sparse logical", [] { return mxCreateSparseLogicalMatrix(2, 2, 1); }},
    };
    const char *argument_names[] = {"channel list", "offset", "number of points"};
    for (int position = 0; position < 3; ++position) {
        for (const Kind &k : kinds) {
            const mxArray *in[] = {scalar(1), scalar(0), scalar(3)};
            in[position] = arrays.add(k.found, k.make());
            std::string error = std::string("ERROR: The ") + argument_names[position] +
                                " must be real numeric or logical, not " + k.found + ".";
            expect_refused(run(in[0], in[1], in[2]), error, error);
        }
    }
    // An offset or a number of points needs an element to be taken from.
    for (int position = 1; position < 3; ++position) {
        for (mxArray *empty : {mexlayer::matrix(0, 0, {}), mexlayer::numeric(mxINT32_CLASS, 1, 0, {}),
                               mexlayer::numeric(mxLOGICAL_CLASS, 0, 5, {})}) {
            const mxArray *in[] = {scalar(1), scalar(0), scalar(3)};
            in[position] = arrays.add("empty", empty);
            std::string error = std::string("ERROR: The ") + argument_names[position] + " must be a number, not empty.";
            expect_refused(run(in[0], in[1], in[2]), error, std::string(mxGetClassName(empty)) + " " + error);
        }
    }
}

TEST_F(MegsamplesArguments, FileNamesThatAreNoCharRowOpenNothing)
{
    // Refused where a name that opens no file is: after the configuration
    // has been found.
    Arrays names;
    entry_tests::add_no_names(names, dir.file("rec.raw"));
    for (const Arrays::Entry &e : names.entries) {
        mexlayer::Call call = run(scalar(1), scalar(0), scalar(3), e.array);
        EXPECT_TRUE(call.raised) << e.what;
        EXPECT_EQ(call.error, "Error in reading data.") << e.what;
        EXPECT_EQ(call.console, "INIDIR-INIT\n\n" + dir.path() + "\nINIDIR-END\n") << e.what;
    }
    expect_samples(run(scalar(1), scalar(0), scalar(3)), {1}, 0, 3, "the name as a char row");
}

}  // namespace
