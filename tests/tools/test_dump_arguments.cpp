// megdump's command line: the forms it accepts and the one-line problems of
// those it does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/dump_arguments.h"

namespace {

using megtools::DumpRequest;
using sq_fields::Entries;
using Mode = DumpRequest::Mode;

// The parsed list keeps the order and the repeats of the text: "3,1,3" gives 3, 1, 3, neither
// sorted nor made unique. Ranges include both ends, so "5-8" is four channels and "2-2" is one,
// and leading zeros do not change the number: "007" is 7.
TEST(DumpArguments, ChannelLists)
{
    struct Case {
        const char *text;
        std::vector<int> channels;
    } cases[] = {
        {"1", {1}},           {"640", {640}}, {"1,2,5-8", {1, 2, 5, 6, 7, 8}},
        {"3,1,3", {3, 1, 3}}, {"2-2", {2}},   {"7-9,1", {7, 8, 9, 1}},
        {"007", {7}},
    };
    for (const Case &c : cases) {
        std::vector<int> channels;
        std::string problem;
        EXPECT_TRUE(megtools::parse_channel_list(c.text, channels, problem)) << c.text << ": " << problem;
        EXPECT_EQ(channels, c.channels) << c.text;
    }
}

// The wording of each problem is part of what is tested. It shows where the text is split: "1-2-3"
// is cut at its first dash, which leaves "2-3" as a bad end of the range, and "-3" has nothing
// before the dash, so a number is missing rather than negative.
TEST(DumpArguments, ChannelListsRefused)
{
    struct Case {
        const char *text;
        const char *problem;
    } cases[] = {
        {"", "CHANNELS '': a channel number is missing"},
        {"1,", "CHANNELS '1,': a channel number is missing"},
        {",1", "CHANNELS ',1': a channel number is missing"},
        {"1,,2", "CHANNELS '1,,2': a channel number is missing"},
        {"0", "CHANNELS '0': channel 0 outside 1 to 640"},
        {"641", "CHANNELS '641': channel 641 outside 1 to 640"},
        {"1-641", "CHANNELS '1-641': channel 641 outside 1 to 640"},
        {"99999999999", "CHANNELS '99999999999': '99999999999' is no channel number"},
        {"8-5", "CHANNELS '8-5': range 8-5 runs backwards"},
        {"1-", "CHANNELS '1-': a channel number is missing"},
        {"-3", "CHANNELS '-3': a channel number is missing"},
        {"1-2-3", "CHANNELS '1-2-3': '2-3' is no channel number"},
        {"1 2", "CHANNELS '1 2': '1 2' is no channel number"},
        {"x", "CHANNELS 'x': 'x' is no channel number"},
        {"+1", "CHANNELS '+1': '+1' is no channel number"},
        {"1.0", "CHANNELS '1.0': '1.0' is no channel number"},
    };
    for (const Case &c : cases) {
        // The 42 shows whether a refused text leaves the caller's list alone. With "1,,2" the
        // first number is good and the fault comes later, so a parser that appended as it went
        // would be caught here.
        std::vector<int> channels = {42};
        std::string problem;
        EXPECT_FALSE(megtools::parse_channel_list(c.text, channels, problem)) << c.text;
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(channels, std::vector<int>{42}) << "left as it was";
    }
}

// The accepted range is that of a non-negative int.
TEST(DumpArguments, WholeNumbers)
{
    // Starting from -1, which the parser never accepts, shows that the 0 read next was really
    // stored.
    int v = -1;
    EXPECT_TRUE(megtools::parse_whole_number("0", v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(megtools::parse_whole_number("2147483647", v));
    EXPECT_EQ(v, 2147483647);
    // 2147483648 is one above the greatest int and must be refused, not wrapped. The others show
    // that the whole text has to be digits: no sign, blank, exponent, hexadecimal prefix or
    // trailing letter.
    for (const char *bad : {"", "-1", "+1", "2147483648", "1e3", "12x", " 1", "0x10"})
        EXPECT_FALSE(megtools::parse_whole_number(bad, v)) << bad;
}

// Options may stand before, between or after the plain arguments until "--", after which
// everything is plain, so "--all" can be a file name. A request for help wins over other mistakes:
// both "--bogus --help" and "--samples x --help" are accepted.
TEST(DumpArguments, AcceptedForms)
{
    // Members that a mode has no use for are expected at their defaults: no channels and zeros
    // outside of samples. For help and version the file stays empty too, even when one was given,
    // as in "--version a.raw".
    struct Case {
        std::vector<std::string> args;
        Mode mode;
        Entries entries;
        std::vector<int> channels;
        int offset, npoints;
        std::string file;
    } cases[] = {
        {{"a.raw"}, Mode::header, Entries::in_use, {}, 0, 0, "a.raw"},
        {{"--all", "a.raw"}, Mode::header, Entries::all, {}, 0, 0, "a.raw"},
        {{"a.raw", "--all"}, Mode::header, Entries::all, {}, 0, 0, "a.raw"},
        {{"--", "--all"}, Mode::header, Entries::in_use, {}, 0, 0, "--all"},
        {{"./-"}, Mode::header, Entries::in_use, {}, 0, 0, "./-"},
        {{"--version", "a.raw"}, Mode::version, Entries::in_use, {}, 0, 0, ""},
        {{"--samples", "--time", "2", "0", "1", "b.raw"}, Mode::samples, Entries::in_use, {2}, 0, 1, "b.raw"},
        {{"--recording", "a.raw"}, Mode::recording, Entries::in_use, {}, 0, 0, "a.raw"},
        {{"a.raw", "-v", "--recording"}, Mode::recording, Entries::in_use, {}, 0, 0, "a.raw"},
        {{"--samples", "1,3-4", "10", "0", "b.raw"}, Mode::samples, Entries::in_use, {1, 3, 4}, 10, 0, "b.raw"},
        {{"1", "0", "5", "--samples", "b.raw"}, Mode::samples, Entries::in_use, {1}, 0, 5, "b.raw"},
        {{"--samples", "--", "2", "0", "1", "-b.raw"}, Mode::samples, Entries::in_use, {2}, 0, 1, "-b.raw"},
        {{"--help"}, Mode::help, Entries::in_use, {}, 0, 0, ""},
        {{"-h"}, Mode::help, Entries::in_use, {}, 0, 0, ""},
        {{"--bogus", "--help"}, Mode::help, Entries::in_use, {}, 0, 0, ""},
        {{"--samples", "x", "--help"}, Mode::help, Entries::in_use, {}, 0, 0, ""},
    };
    for (const Case &c : cases) {
        // A new request for each case, so that nothing set by an earlier one can make a later
        // check pass.
        DumpRequest r;
        std::string problem;
        ASSERT_TRUE(megtools::parse_dump_arguments(c.args, r, problem)) << problem;
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.entries, c.entries);
        EXPECT_EQ(r.channels, c.channels);
        EXPECT_EQ(r.offset, c.offset);
        EXPECT_EQ(r.npoints, c.npoints);
        EXPECT_EQ(r.file, c.file);
        // `time` has no column in the table; its expected value is whether "--time" occurs among
        // the arguments. That works as long as no case uses "--time" as a file name after "--" or
        // as the value of another option.
        EXPECT_EQ(r.time, std::find(c.args.begin(), c.args.end(), "--time") != c.args.end());
    }
}

// What samples are read and where they go: all, --format and --output.
TEST(DumpArguments, SampleOutputForms)
{
    using Format = DumpRequest::Format;
    // The rows cover both spellings of an option's value, "--format=f32" and "--format f64", and
    // options placed before, among and after the plain arguments. With neither option given, the
    // format is csv and the output name is empty.
    struct Case {
        std::vector<std::string> args;
        bool all_channels, all_points;
        Format format;
        std::string output, file;
    } cases[] = {
        {{"--samples", "all", "0", "all", "b.raw"}, true, true, Format::csv, "", "b.raw"},
        {{"--samples", "1", "5", "all", "b.raw"}, false, true, Format::csv, "", "b.raw"},
        {{"--samples", "--format", "npy", "--output", "o.npy", "all", "0", "1", "b.raw"},
         true,
         false,
         Format::npy,
         "o.npy",
         "b.raw"},
        {{"--samples", "--format=f32", "-o", "x", "1", "0", "1", "b.raw"}, false, false, Format::f32, "x", "b.raw"},
        {{"-o", "y.f64", "--samples", "1", "0", "1", "--format", "f64", "b.raw"},
         false,
         false,
         Format::f64,
         "y.f64",
         "b.raw"},
        {{"--samples", "--output=o.csv", "--format=csv", "1", "0", "1", "b.raw"},
         false,
         false,
         Format::csv,
         "o.csv",
         "b.raw"},
        // A value is taken as it is, whatever it begins with.
        {{"--samples", "-o", "-x", "1", "0", "1", "b.raw"}, false, false, Format::csv, "-x", "b.raw"},
        {{"--samples", "--", "all", "0", "all", "--format"}, true, true, Format::csv, "", "--format"},
    };
    for (const Case &c : cases) {
        DumpRequest r;
        std::string problem;
        ASSERT_TRUE(megtools::parse_dump_arguments(c.args, r, problem)) << problem;
        EXPECT_EQ(r.mode, Mode::samples);
        // "all" is tracked separately for channels and points: "1 5 all" sets only all_points, and
        // "all 0 1" only all_channels.
        EXPECT_EQ(r.all_channels, c.all_channels) << c.args[1];
        EXPECT_EQ(r.all_points, c.all_points) << c.args[1];
        EXPECT_EQ(r.format, c.format) << c.args[1];
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(r.file, c.file);
        // When all channels are asked for, the explicit list must stay empty; for a case such as
        // "1" the first half is already true and the list is not looked at.
        EXPECT_TRUE(!c.all_channels || r.channels.empty());
    }
}

// Counts in the messages cover plain arguments only, so "--samples 1 0 b.raw" is reported as 3. A
// dash followed by a digit is taken as a plain argument: "-1" reaches the check of OFFSET, whereas
// "-x" is an unknown option.
TEST(DumpArguments, RefusedForms)
{
    struct Case {
        std::vector<std::string> args;
        const char *problem;
    } cases[] = {
        {{}, "no FILE given"},
        {{"--all"}, "no FILE given"},
        {{"a.raw", "b.raw"}, "one FILE expected, 2 arguments given"},
        {{"--bogus", "a.raw"}, "unknown option '--bogus'"},
        {{"-x", "a.raw"}, "unknown option '-x'"},
        {{"--samples"}, "--samples takes CHANNELS OFFSET NPOINTS FILE, 0 arguments given"},
        {{"--samples", "1", "0", "b.raw"}, "--samples takes CHANNELS OFFSET NPOINTS FILE, 3 arguments given"},
        {{"--samples", "--all", "1", "0", "1", "b.raw"}, "--all lists header entries and does not go with --samples"},
        {{"--recording"}, "no FILE given"},
        {{"--recording", "a.raw", "b.raw"}, "one FILE expected, 2 arguments given"},
        {{"--recording", "--all", "a.raw"}, "--all lists header entries and does not go with --recording"},
        {{"--recording", "--samples", "1", "0", "1", "b.raw"},
         "--recording describes the recording and does not go with --samples"},
        {{"--samples", "0", "0", "1", "b.raw"}, "CHANNELS '0': channel 0 outside 1 to 640"},
        {{"--samples", "1", "-1", "1", "b.raw"}, "OFFSET '-1' is no whole number from 0 to 2147483647"},
        {{"--samples", "1", "0", "1e3", "b.raw"}, "NPOINTS '1e3' is no whole number from 0 to 2147483647"},
        {{"--samples", "1", "0", "2147483648", "b.raw"},
         "NPOINTS '2147483648' is no whole number from 0 to 2147483647"},
        {{"-"},
         "FILE '-': standard input cannot be read, a recording must be a regular file (./- names a file "
         "called -)"},
        {{"--samples", "1", "0", "1", "-"},
         "FILE '-': standard input cannot be read, a recording must be a regular file (./- names a file "
         "called -)"},
        {{"--time", "a.raw"}, "--time adds a time column to --samples and does not go without it"},
    };
    // Only the result and the exact problem text are compared; what a refused command line leaves
    // in the request is not checked. The expected problem also labels the first check, since it
    // tells which case was wrongly accepted.
    for (const Case &c : cases) {
        DumpRequest r;
        std::string problem;
        EXPECT_FALSE(megtools::parse_dump_arguments(c.args, r, problem)) << c.problem;
        EXPECT_EQ(problem, c.problem);
    }
}

}  // namespace
