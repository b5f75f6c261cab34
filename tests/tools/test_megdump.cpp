// The built megdump run on recordings written by the tests' own writers:
// exit status, the one line on standard error, the JSON of the header and
// the CSV of samples, which must be exactly what megsamples returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>
#ifndef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

#include "data/sq_recording.h"
#include "mexlayer.h"
#include "tests/fixtures/runfile_writer.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/home_guard.h"
#include "tests/tools/json_reader.h"
#include "tests/tools/run_program.h"
#include "tools/header_json.h"

namespace {

using tools_tests::Json;
using tools_tests::read_json;

struct Outcome {
    int status = -1;  // the exit status, -1 when the program did not exit
    // `out` is filled only when megdump() chose the output file itself. It stays empty when the
    // test named a file or closed the output.
    std::string out, err;
};

// A double from a CSV field, as strtod reads it (NaN, Inf and -Inf among them).
double csv_number(const std::string &field)
{
    // *end is '\0' when strtod used the whole field. An empty field would pass that check as well,
    // so it is tested separately.
    char *end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    EXPECT_TRUE(!field.empty() && *end == '\0') << "'" << field << "'";
    return v;
}

// Empty parts are kept, and n separators give n + 1 parts: "a\nb\n" gives "a", "b" and "". It
// knows nothing of CSV quoting, so a heading such as "A,B" falls into two parts.
std::vector<std::string> split(const std::string &text, char sep)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(sep, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Comparing bits tells -0 from 0, which == does not. Two NaNs count as equal whatever their bits,
// since the text "NaN" cannot carry them.
bool same_double(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

// Every test gets its own folder with a set of recordings and two home folders: home() without a
// browser.ini, where the program runs unless a test sets another, and ini_home() with one, where
// megsamples runs. megdump() starts the built program and megsamples() calls the MEX function in
// this process, so that the two can be compared.
class Megdump : public testing::Test {
protected:
    // A mark and not a file name: megdump() recognises it and hands run_program an empty path
    // instead.
    static constexpr const char *kClosedOutput = "(closed)";

    void SetUp() override
    {
        std::filesystem::create_directory(home());
        std::filesystem::create_directory(ini_home());
        // data_root names a folder that SetUp does not create. The recordings are always given by
        // their full path.
        fixtures::write_file(ini_home() + "/browser.ini", "[paths]\ndata_root = " + dir.file("nothing") + "/\n");
        guard.set(home());

        // Time point by time point, scaled by amvbit / calib: labels that
        // need quoting in CSV and one in Latin-1.
        fixtures::SampleLayout mux;
        mux.nchan = 4;
        mux.ntp = 1200;
        mux.data_type = 3;
        mux.rawfile = 1;
        auto h = fixtures::make_sample_header(mux);
        // Channels 2 and 4 have no unit, so that headings with --time are tested with and without
        // brackets. The Latin-1 bytes must come out as UTF-8, E9 as C3 A9.
        const char *labels[] = {"C1", "A,B", "say \"x\"", "\xE9t\xE9"};
        const char *units[] = {"fT", "", "\xB5V", ""};
        // At 250 Hz the time points are 4 ms apart. The other layouts set no rate, and a failure
        // case relies on blocks.raw having a rate of 0.
        h->smpfq = 250.0f;
        for (int k = 0; k < 4; ++k) {
            sq_text::copy(h->ch[k].label, labels[k]);
            sq_text::copy(h->ch[k].unit, units[k]);
            // Factors such as 0.1 / 3 have no exact binary value, so most samples need many digits
            // and a CSV that rounds is found out.
            h->ch[k].amvbit = 0.1f * static_cast<float>(k + 1);
            h->ch[k].calib = 3.0f;
        }
        fixtures::write_recording(path("mux.raw"), *h);
        std::string bytes = fixtures::read_file(path("mux.raw"));
        // The tests expect 1187 of 1200 points to be left. That fits 8 bytes a point, 4 channels
        // of 2 bytes: 100 / 8 = 12.5, and the half point does not count, so 13 are lost. The
        // header still claims 1200.
        bytes.resize(bytes.size() - 100);
        fixtures::write_file(path("cut.raw"), bytes);

        // Channel by channel in padded blocks of floats, values that are
        // not finite among them.
        fixtures::SampleLayout blocks;
        blocks.nchan = 3;
        blocks.ntp = 300;
        blocks.data_type = 5;
        blocks.multiplexed = false;
        blocks.aligned = true;
        auto b = fixtures::make_sample_header(blocks);
        // Channels count from 1 here. At time point 5 channel 1 gets NaN, channel 2 Inf and
        // channel 3 -Inf, the row SamplesAreWhatMegsamplesReturns looks for.
        fixtures::write_recording(path("blocks.raw"), *b, [](int channel, long long t) {
            if (t == 5)
                return channel == 1 ? std::nan("") : channel == 2 ? HUGE_VAL : -HUGE_VAL;
            return 0.1 * static_cast<double>(channel) + static_cast<double>(t) / 3.0;
        });

        fixtures::SampleLayout rte;
        rte.data_type = 7;
        // The file is the header alone, with no samples after it. The request is refused for its
        // data_type, so none are needed.
        fixtures::write_file(path("rtea.raw"), fixtures::header640_bytes(*fixtures::make_sample_header(rte)));

        fixtures::write_runfile(path("runfile.rec"), fixtures::example_runfile());
        fixtures::write_biomagdata(path("atb.rec"), fixtures::example_biomagdata(fixtures::BiomagDataFormat::atb));
        fixtures::write_biomagdata(path("bmdsys.rec"),
                                   fixtures::example_biomagdata(fixtures::BiomagDataFormat::bmdsys));
        // Two files that are no recordings, one with other content and one without a byte. Both
        // must fail with the same words.
        fixtures::write_file(path("notes.txt"), "no recording here\n");
        fixtures::write_file(path("empty.raw"), "");
    }

    std::string home() const { return dir.file("home"); }
    std::string ini_home() const { return dir.file("ini_home"); }
    std::string path(const std::string &name) const { return dir.file(name); }

    // Runs megdump with `args`, standard output to the file `out`, closed
    // for kClosedOutput, or to a file of the test's own folder whose text
    // the outcome holds when `out` is not given.
    Outcome megdump(const std::vector<std::string> &args, const std::string &out = "") const
    {
        // Runs share this file and the one for standard error, so each text is read into the
        // outcome before the next run can replace it.
        const std::string out_path = out.empty() ? dir.file("stdout") : out;
        const std::string err_path = dir.file("stderr");
        Outcome run;
        run.status = tools_tests::run_program(MEGDUMP_PROGRAM, args, out == kClosedOutput ? "" : out_path, err_path);
        EXPECT_NE(run.status, -3) << MEGDUMP_PROGRAM;
        // Must not be done for an output the test named: reading /dev/full gives zero bytes
        // without end, and the closed output has no file.
        if (out.empty())
            run.out = fixtures::read_file(out_path);
        run.err = fixtures::read_file(err_path);
        return run;
    }

    // What megsamples returns for the same request, channel-major like the
    // CSV's rows: value (channel k, point t) at k * npoints + t.
    std::vector<double> megsamples(const std::vector<int> &channels, int offset, int npoints,
                                   const std::string &file) const
    {
        // A guard local to this call, because megsamples reads the home folder of the test process
        // and is to find the browser.ini there.
        support_tests::HomeGuard own;
        own.set(ini_home());
        std::vector<double> list(channels.begin(), channels.end());
        // The arrays belong to this function. They are destroyed right after the call, and only
        // `call` is used from there on.
        mxArray *inputs[] = {mexlayer::matrix(1, list.size(), list), mxCreateDoubleScalar(offset),
                             mxCreateDoubleScalar(npoints), mxCreateString(file.c_str())};
        mexlayer::Call call = mexlayer::call(1, {inputs[0], inputs[1], inputs[2], inputs[3]});
        for (mxArray *a : inputs)
            mexlayer::destroy(a);
        // EXPECT and not ASSERT, which can only be used in functions returning void. A failed call
        // therefore returns an empty list, and the callers' check of its size stops them when
        // points were asked for.
        EXPECT_FALSE(call.raised) << call.error;
        EXPECT_EQ(call.outputs.size(), 1u);
        std::vector<double> values;
        if (call.outputs.size() != 1)
            return values;
        // MATLAB stores matrices column by column, and a column here is one time point, so the
        // loops transpose. With 3 channels, channel index 1 at point 2 is read from 1 + 2 * 3 = 7
        // and lands at 1 * npoints + 2.
        const double *pr = mxGetPr(call.outputs[0]);
        for (std::size_t k = 0; k < channels.size(); ++k)
            for (int t = 0; t < npoints; ++t)
                values.push_back(pr[k + static_cast<std::size_t>(t) * channels.size()]);
        return values;
    }

    // Declared before the guard, so it is destroyed after it and the folder outlasts the guard
    // that points into it.
    fixtures::TempDir dir;
    support_tests::HomeGuard guard;
};

TEST_F(Megdump, HeaderOfEveryFormatIsItsJson)
{
    // cut.raw belongs here too: its header is whole, and printing it needs no samples.
    for (const char *name : {"mux.raw", "blocks.raw", "cut.raw", "runfile.rec", "atb.rec", "bmdsys.rec"}) {
        const std::unique_ptr<sq_recording, void (*)(sq_recording *)> recording(
            sq_recording_open(path(name).c_str(), SQ_OPEN_RECORDING, nullptr), &sq_recording_free);
        ASSERT_NE(recording, nullptr) << name;
        // The reference comes from the recording, which is freed at the end of the loop body, so
        // it must not be kept longer.
        const header640 &h = *sq_recording_header(recording.get());
        for (const bool all : {false, true}) {
            const Outcome run = all ? megdump({"--all", path(name)}) : megdump({path(name)});
            EXPECT_EQ(run.status, 0) << name;
            EXPECT_EQ(run.err, "") << name;
            // The expected text comes from the same header_json the tool is built on, so this
            // checks only that the program passes it on unchanged, with a newline. The checks
            // below look at the content.
            EXPECT_EQ(run.out,
                      megtools::header_json(h, all ? sq_fields::Entries::all : sq_fields::Entries::in_use) + "\n")
                << name;
            const Json json = read_json(run.out);
            // The number of members is the same with and without --all. Only the lengths of the
            // arrays differ.
            ASSERT_EQ(json.members.size(), 81u) << name;
            EXPECT_EQ(json.member("nchan")->text, std::to_string(h.nchan));
            const std::size_t nchan = static_cast<std::size_t>(h.nchan);
            // With --all an array has its full capacity: 640 channels, 4096 sample entries, 5
            // segments, 64 markers. Otherwise it ends with the entries in use.
            EXPECT_EQ(json.member("ch")->elements.size(), all ? 640u : nchan) << name;
            EXPECT_EQ(json.member("smpl")->elements.size(), all ? 4096u : sq_fields::entries_in_use(h.nsmpl, 4096));
            EXPECT_EQ(json.member("sgmt")->elements.size(), all ? 5u : sq_fields::entries_in_use(h.no_segments, 5));
            EXPECT_EQ(json.member("marker")->elements.size(), all ? 64u : sq_fields::entries_in_use(h.num_markers, 64));
        }
    }
    const Json mux = read_json(megdump({path("mux.raw")}).out);
    EXPECT_EQ(mux.member("stname")->text, "SQ_BIOMAG");
    EXPECT_EQ(mux.member("ch")->elements[3].member("label")->text, "\xC3\xA9t\xC3\xA9");
    // Index 1 is channel 2, where 0.1f * 2 was stored. The float's shortest text is "0.2"; widened
    // to double first it would be 0.20000000298023224.
    EXPECT_EQ(mux.member("ch")->elements[1].member("amvbit")->text, "0.2");
}

TEST_F(Megdump, SamplesAreWhatMegsamplesReturns)
{
    struct Case {
        const char *file;
        // The argument as typed, and below it the same channels one by one for megsamples, in the
        // order asked for and with repeats kept.
        const char *channels;
        std::vector<int> list;
        int offset, npoints;
        // The exact heading row, or nullptr to check only the number of columns. In "4,1,4" the
        // second column of channel 4 gets the channel number as a suffix, since its name is taken.
        const char *labels;
    } cases[] = {
        {"mux.raw", "1-4", {1, 2, 3, 4}, 0, 1200, "C1,\"A,B\",\"say \"\"x\"\"\",\xC3\xA9t\xC3\xA9"},
        {"mux.raw", "4,1,4", {4, 1, 4}, 1195, 5, "\xC3\xA9t\xC3\xA9,C1,\xC3\xA9t\xC3\xA9_4"},
        {"mux.raw", "2", {2}, 7, 0, "\"A,B\""},
        {"blocks.raw", "1-3", {1, 2, 3}, 0, 300, "C1,C2,C3"},
        {"blocks.raw", "3,2", {3, 2}, 250, 50, "C3,C2"},
        {"runfile.rec", "1-3", {1, 2, 3}, 0, 20, nullptr},
        {"atb.rec", "5,1-4", {5, 1, 2, 3, 4}, 3, 10, nullptr},
        {"bmdsys.rec", "1-5", {1, 2, 3, 4, 5}, 19, 1, nullptr},
    };
    for (const Case &c : cases) {
        const std::string where = std::string(c.file) + " " + c.channels;
        const Outcome run =
            megdump({"--samples", c.channels, std::to_string(c.offset), std::to_string(c.npoints), path(c.file)});
        ASSERT_EQ(run.status, 0) << where << ": " << run.err;
        EXPECT_EQ(run.err, "");
        ASSERT_FALSE(run.out.empty());
        ASSERT_EQ(run.out.back(), '\n');
        // The last newline is taken off first, or split would add an empty row. That leaves the
        // heading and one row per point, so a request of 0 points has one row.
        const std::vector<std::string> rows = split(run.out.substr(0, run.out.size() - 1), '\n');
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.npoints) + 1) << where;
        if (c.labels != nullptr)
            EXPECT_EQ(rows[0], c.labels) << where;
        else
            EXPECT_EQ(split(rows[0], ',').size(), c.list.size()) << where;

        const std::vector<double> expected = megsamples(c.list, c.offset, c.npoints, path(c.file));
        ASSERT_EQ(expected.size(), c.list.size() * static_cast<std::size_t>(c.npoints));
        for (int t = 0; t < c.npoints; ++t) {
            // Row 0 is the heading, so point t stands in row t + 1. Fields can be split at commas
            // because numbers are never quoted.
            const std::vector<std::string> fields = split(rows[t + 1], ',');
            ASSERT_EQ(fields.size(), c.list.size()) << where << " row " << t;
            for (std::size_t k = 0; k < fields.size(); ++k) {
                const double want = expected[k * c.npoints + t];
                // No tolerance: the decimal text has to read back to the very bits megsamples
                // returns.
                EXPECT_TRUE(same_double(csv_number(fields[k]), want))
                    << where << " channel " << c.list[k] << " point " << c.offset + t << ": " << fields[k] << " for "
                    << want;
            }
        }
    }
    // The values that are not finite, as CSV readers know them.
    const Outcome special = megdump({"--samples", "1-3", "5", "1", path("blocks.raw")});
    // Compared as text, because csv_number would accept other spellings, such as "nan" or
    // "infinity", just as well.
    EXPECT_EQ(special.out, "C1,C2,C3\nNaN,Inf,-Inf\n");
}

// A request of more values than megdump reads at a time comes out the same
// as its parts.
TEST_F(Megdump, LongRequestsAreReadInParts)
{
    std::string many = "1-4";
    // Starts at 1 because `many` already holds the first "1-4". The request is for 1200 channels
    // by 1150 points, 1,380,000 values against 4600 in the small one.
    for (int i = 1; i < 300; ++i)
        many += ",1-4";  // 1200 channels
    const Outcome big = megdump({"--samples", many, "50", "1150", path("mux.raw")});
    const Outcome small = megdump({"--samples", "1-4", "50", "1150", path("mux.raw")});
    ASSERT_EQ(big.status, 0) << big.err;
    ASSERT_EQ(small.status, 0) << small.err;
    const std::vector<std::string> big_rows = split(big.out, '\n');
    const std::vector<std::string> small_rows = split(small.out, '\n');
    ASSERT_EQ(big_rows.size(), small_rows.size());
    // Starts after the headings, which differ: in the big request repeated channels get suffixes.
    for (std::size_t t = 1; t < small_rows.size(); ++t) {
        std::string repeated;
        // The last part after split is empty, as the output ends with a newline. Without the check
        // for it the loop would build 299 commas instead of an empty row.
        for (int i = 0; i < 300 && !small_rows[t].empty(); ++i)
            repeated += (i > 0 ? "," : "") + small_rows[t];
        ASSERT_EQ(big_rows[t], repeated) << "row " << t;
    }
}

// Columns are told apart by name, and --time puts the time and the units in.
TEST_F(Megdump, ColumnNamesTimeAndUnits)
{
    struct Case {
        // Every request is for 0 points, so the output is the heading alone. In "1,1,1" the second
        // column becomes C1_1; the third finds C1 and C1_1 taken and becomes C1_1_1. Quoting comes
        // after the unit is added, so the quotes enclose the brackets too.
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--samples", "1,1,1", "0", "0", path("mux.raw")}, "C1,C1_1,C1_1_1\n"},
        // Repeats of several channels, interleaved: each chain of suffixes
        // goes on where it stopped.
        {{"--samples", "1,2,1,2,1,2,1", "0", "0", path("mux.raw")},
         "C1,\"A,B\",C1_1,\"A,B_2\",C1_1_1,\"A,B_2_2\",C1_1_1_1\n"},
        {{"--samples", "1-3", "0", "0", path("blocks.raw")}, "C1,C2,C3\n"},
        {{"--samples", "--time", "4,2,1", "2", "0", path("mux.raw")}, "time [s],\xC3\xA9t\xC3\xA9,\"A,B\",C1 [fT]\n"},
        {{"--time", "--samples", "3", "1", "0", path("mux.raw")}, "time [s],\"say \"\"x\"\" [\xC2\xB5V]\"\n"},
    };
    for (const Case &c : cases) {
        const Outcome run = megdump(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
    // The time of each point in seconds from the recording's start, at 250 Hz.
    const Outcome timed = megdump({"--samples", "--time", "1", "1198", "2", path("mux.raw")});
    const Outcome plain = megdump({"--samples", "1", "1198", "2", path("mux.raw")});
    ASSERT_EQ(timed.status, 0) << timed.err;
    const std::vector<std::string> rows = split(timed.out, '\n'), values = split(plain.out, '\n');
    // The heading, two points and the empty part after the last newline.
    ASSERT_EQ(rows.size(), 4u);
    // Point 1198 at 250 Hz is 1198 / 250 = 4.792 s, and the next one 4.796 s. The rest of the row
    // must be the same as without --time.
    EXPECT_EQ(rows[1], "4.792," + values[1]);
    EXPECT_EQ(rows[2], "4.796," + values[2]);
}

TEST_F(Megdump, FailuresExitWithOneLine)
{
    // Ends the messages about how the command is written. Those about a recording, such as a
    // channel it does not have, go without it.
    const std::string more = " (megdump --help explains the arguments)\n";
    const std::string mux = path("mux.raw");
    struct Case {
        std::vector<std::string> args;
        // 2 for a request that cannot be met as asked, be it the arguments or the channels and
        // points; 1 for a file that cannot be opened, recognised or read in full.
        int status;
        // The whole of standard error. A newline in a file name is shown as '?', so that the
        // message stays on one line.
        std::string err;
    } cases[] = {
        {{}, 2, "megdump: no FILE given" + more},
        {{"--bogus", mux}, 2, "megdump: unknown option '--bogus'" + more},
        {{mux, mux}, 2, "megdump: one FILE expected, 2 arguments given" + more},
        {{"--samples", "1", "0", mux},
         2,
         "megdump: --samples takes CHANNELS OFFSET NPOINTS FILE, 3 arguments given" + more},
        {{"--samples", "1,,2", "0", "1", mux}, 2, "megdump: CHANNELS '1,,2': a channel number is missing" + more},
        {{"--samples", "1", "x", "1", mux}, 2, "megdump: OFFSET 'x' is no whole number from 0 to 2147483647" + more},
        {{"--samples", "5", "0", "1", mux}, 2, "megdump: " + mux + ": channel 5 outside 1 to 4\n"},
        {{"--samples", "1", "1199", "2", mux},
         2,
         "megdump: " + mux + ": time points 1199 to 1200 outside the recording's 0 to 1199\n"},
        {{path("missing.raw")}, 1, "megdump: " + path("missing.raw") + ": No such file or directory\n"},
        {{"--samples", "1", "0", "1", path("missing.raw")},
         1,
         "megdump: " + path("missing.raw") + ": No such file or directory\n"},
        {{dir.path()}, 1, "megdump: " + dir.path() + ": Is a directory\n"},
        {{path("notes.txt")}, 1, "megdump: " + path("notes.txt") + ": not a recognised recording\n"},
        {{path("empty.raw")}, 1, "megdump: " + path("empty.raw") + ": not a recognised recording\n"},
        {{"--samples", "1", "0", "1", path("notes.txt")},
         1,
         "megdump: " + path("notes.txt") + ": not a recognised recording\n"},
        {{"--samples", "1", "0", "1", path("rtea.raw")},
         1,
         "megdump: " + path("rtea.raw") + ": samples stored as RTE-A floats (data_type 7) cannot be read\n"},
        {{"--samples", "1", "0", "1200", path("cut.raw")},
         1,
         "megdump: " + path("cut.raw") + ": file cut short: it holds 1187 of its 1200 time points\n"},
        {{path("new\nline.raw")}, 1, "megdump: " + path("new?line.raw") + ": No such file or directory\n"},
        {{"-"},
         2,
         "megdump: FILE '-': standard input cannot be read, a recording must be a regular file (./- "
         "names a file called -)" +
             more},
        {{"--time", mux}, 2, "megdump: --time adds a time column to --samples and does not go without it" + more},
        {{"--samples", "--time", "1", "0", "1", path("blocks.raw")},
         2,
         "megdump: --time: the recording's sampling rate (smpfq) is 0.000000, not a positive number\n"},
    };
    for (const Case &c : cases) {
        const Outcome run = megdump(c.args);
        EXPECT_EQ(run.status, c.status) << c.err;
        EXPECT_EQ(run.err, c.err) << "megdump's line alone, without the reader's notes";
        // Holds for cut.raw as well: although 1187 points could be read, not even the heading is
        // printed.
        EXPECT_EQ(run.out, "") << c.err;
    }
}

TEST_F(Megdump, HelpAndOutputThatCannotBeWritten)
{
    const Outcome help = megdump({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // rfind with position 0 can match only at the start, so this asks whether the help begins with
    // the usage lines, without fixing the rest.
    EXPECT_EQ(help.out.rfind("Usage: megdump [--all] [--verbose] FILE\n"
                             "       megdump [--verbose] --samples [--time] [--format FORMAT] [-o OUTPUT]\n"
                             "               CHANNELS OFFSET NPOINTS FILE\n"
                             "       megdump [--verbose] --recording FILE\n"
                             "       megdump --help | --version\n",
                             0),
              0u);
    EXPECT_NE(help.out.find("1,2,5-8"), std::string::npos);
    EXPECT_EQ(megdump({"-h"}).out, help.out);
    const Outcome version = megdump({"--version"});
    EXPECT_EQ(version.status, 0);
    // MEGREADER_VERSION has to be a string literal, as it is joined to its neighbours by the
    // compiler.
    EXPECT_EQ(version.out, "megdump " MEGREADER_VERSION "\n");
    EXPECT_EQ(megdump({"--version", "--help"}).out, help.out) << "--help wins";

    // Opening /dev/full works and every write to it fails for lack of space. It does not exist
    // everywhere, so the checks that do not need it stand before the skip, which ends the test.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // The first element names its type because the braces of the others cannot tell the loop what
    // they are.
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--all", path("mux.raw")},
                                                 {"--samples", "1-4", "0", "1200", path("mux.raw")},
                                                 {"--recording", path("mux.raw")}}) {
        const Outcome run = megdump(args, "/dev/full");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "megdump: cannot write the output: No space left on device\n");
    }
}

// A closed standard output is a failure, whatever megdump was to print, and
// nothing of the output reaches standard error in its place.
TEST_F(Megdump, ClosedStandardOutputFails)
{
    for (const std::vector<std::string> &args : {std::vector<std::string>{path("mux.raw")},
                                                 {"--verbose", "--all", path("mux.raw")},
                                                 {"--samples", "1-4", "0", "10", path("mux.raw")},
                                                 {"--help"}}) {
        const Outcome run = megdump(args, kClosedOutput);
        EXPECT_EQ(run.status, 1) << args.front();
        // Compared whole, so the reader's notes must be missing even with --verbose. The failure
        // has to be noticed early: on POSIX the next file opened would get the free descriptor 1,
        // and the output could end up there.
        EXPECT_EQ(run.err, "megdump: cannot write the output: Bad file descriptor\n") << args.front();
    }
}

// The reader's own notes are left out unless asked for; with --verbose they
// stand before megdump's line.
TEST_F(Megdump, VerboseShowsTheReadersNotes)
{
    const std::string missing = path("missing.raw");
    const Outcome quiet = megdump({path("mux.raw")});
    const Outcome verbose = megdump({"--verbose", path("mux.raw")});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(verbose.status, 0);
    // The notes go to standard error only, so a program that reads the JSON gets the same text
    // either way.
    EXPECT_EQ(verbose.out, quiet.out);
    EXPECT_EQ(quiet.err, "");
    EXPECT_NE(verbose.err, "") << "a raw recording without master header has its note";

    const Outcome failed = megdump({"-v", "--samples", "9", "0", "1", path("mux.raw")});
    EXPECT_EQ(failed.status, 2);
    const std::string line = "megdump: " + path("mux.raw") + ": channel 9 outside 1 to 4\n";
    // Strictly greater, so that something does stand before the line. It also has to be an ASSERT:
    // with a shorter text the subtraction below would wrap around and substr would throw.
    ASSERT_GT(failed.err.size(), line.size());
    EXPECT_EQ(failed.err.substr(failed.err.size() - line.size()), line);
}

// CHANNELS and NPOINTS "all": every channel, to the last time point held.
TEST_F(Megdump, AllChannelsAndAllPoints)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> same;  // the request spelled out
    } cases[] = {
        {{"--samples", "all", "0", "all", path("mux.raw")}, {"--samples", "1-4", "0", "1200", path("mux.raw")}},
        {{"--samples", "all", "1190", "all", path("mux.raw")}, {"--samples", "1-4", "1190", "10", path("mux.raw")}},
        {{"--samples", "2,1", "1200", "all", path("mux.raw")}, {"--samples", "2,1", "1200", "0", path("mux.raw")}},
        {{"--samples", "all", "3", "2", path("blocks.raw")}, {"--samples", "1-3", "3", "2", path("blocks.raw")}},
        {{"--samples", "--time", "all", "3", "2", path("mux.raw")},
         {"--samples", "--time", "1-4", "3", "2", path("mux.raw")}},
        // The points the file holds, not those its header claims.
        {{"--samples", "1", "0", "all", path("cut.raw")}, {"--samples", "1", "0", "1187", path("cut.raw")}},
    };
    for (const Case &c : cases) {
        // Both forms go through the program, so the whole output is compared, headings and time
        // column included.
        const Outcome all = megdump(c.args), spelled = megdump(c.same);
        EXPECT_EQ(all.status, 0) << all.err;
        EXPECT_EQ(spelled.status, 0) << spelled.err;
        EXPECT_EQ(all.out, spelled.out) << c.args[1] << " " << c.args[3];
    }
    // Offset 1200, one past the last point, is still allowed above and gives 0 points. 1201 is the
    // first one refused.
    const Outcome past = megdump({"--samples", "1", "1201", "all", path("mux.raw")});
    EXPECT_EQ(past.status, 2);
    EXPECT_EQ(past.err, "megdump: OFFSET 1201 is past the 1200 time points the file holds\n");
    const Outcome none = megdump({"--samples", "all", "0", "all", path("notes.txt")});
    // "all" can only be worked out from the recording, so a file that is none fails with 1, as it
    // does for a request with numbers.
    EXPECT_EQ(none.status, 1);
}

// --format npy, f32 and f64 write channels x points, channel after channel:
// the .npy file as numpy reads it, float64 values equal to what megsamples
// returns; f32 the floats they were widened from.
TEST_F(Megdump, BinaryFormatsHoldWhatMegsamplesReturns)
{
    // The channels are out of order to show that the file keeps the order asked for. Offset 7 and
    // 1193 points reach the end at 1200, which lets the command below say "all".
    const std::vector<int> channels = {3, 1, 4};
    const int offset = 7, npoints = 1193;
    const std::vector<double> expected = megsamples(channels, offset, npoints, path("mux.raw"));
    ASSERT_EQ(expected.size(), channels.size() * npoints);
    for (const char *format : {"npy", "f64", "f32"}) {
        const std::string file = path(std::string("x.") + format);
        const Outcome run =
            megdump({"--samples", "--format", format, "--output", file, "3,1,4", "7", "all", path("mux.raw")});
        ASSERT_EQ(run.status, 0) << format << ": " << run.err;
        EXPECT_EQ(run.out, "") << format;
        EXPECT_EQ(run.err, "") << format;
        std::string bytes = fixtures::read_file(file);
        if (std::string(format) == "npy") {
            ASSERT_GT(bytes.size(), 10u);
            // The length is given because the last of the 8 bytes is zero. They are the .npy magic
            // string and format version 1.0.
            EXPECT_EQ(bytes.substr(0, 8), std::string("\x93NUMPY\x01\x00", 8));
            // The header's length is a 16-bit number, low byte first. Without the casts a byte of
            // 0x80 or more would be negative where char is signed and spoil the sum.
            const std::size_t length = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
            // The 10 bytes are 6 of magic, 2 of version and 2 of length. Together with the header
            // they must fill a multiple of 64, where the values begin.
            ASSERT_EQ((10 + length) % 64, 0u) << "values aligned";
            // Only the part up to '}' is compared; the padding after it depends on the length.
            // With fortran_order False the last index runs fastest, so shape (3, 1193) means one
            // channel after another.
            const std::string dict = bytes.substr(10, length);
            EXPECT_EQ(dict.substr(0, dict.find('}') + 1),
                      "{'descr': '<f8', 'fortran_order': False, 'shape': (3, 1193), }");
            EXPECT_EQ(dict.back(), '\n');
            // Leaves the values alone, so that npy and f64 share the checks below.
            bytes.erase(0, 10 + length);
        }
        const bool single = std::string(format) == "f32";
        ASSERT_EQ(bytes.size(), expected.size() * (single ? 4 : 8)) << format;
        // megsamples() returns its values channel after channel as well, so index i means the same
        // value in both.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            double v;
            if (single) {
                float f;
                std::memcpy(&f, bytes.data() + 4 * i, 4);
                // Widening a float to double is exact, so the f32 values can be held to the same
                // bits as the others.
                v = f;
            } else {
                // Copied because the bytes of a string need not be aligned for a double. The copy
                // takes the machine's own byte order, which must be little-endian to agree with
                // '<f8'.
                std::memcpy(&v, bytes.data() + 8 * i, 8);
            }
            ASSERT_TRUE(same_double(v, expected[i])) << format << " value " << i;
        }
    }
    // CSV into a file is what standard output gets.
    const Outcome csv = megdump({"--samples", "-o", path("x.csv"), "all", "0", "5", path("mux.raw")});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(fixtures::read_file(path("x.csv")), megdump({"--samples", "all", "0", "5", path("mux.raw")}).out);
}

// The arguments of the binary forms, and an output that cannot be written:
// the file there before is left as it was.
TEST_F(Megdump, BinaryOutputRefusedOrLeftWhole)
{
    const std::string more = " (megdump --help explains the arguments)\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--samples", "--format", "npy", "1", "0", "1", path("mux.raw")},
         "megdump: --format npy writes a file: name it with --output FILE" + more},
        {{"--samples", "--format", "xls", "-o", path("o"), "1", "0", "1", path("mux.raw")},
         "megdump: --format 'xls': the formats are csv, npy, f32 and f64" + more},
        {{"--samples", "--time", "--format=f64", "-o", path("o"), "1", "0", "1", path("mux.raw")},
         "megdump: --time adds a time column to CSV and does not go with a binary --format" + more},
        {{"--format", "npy", "-o", path("o"), path("mux.raw")},
         "megdump: --format writes samples and does not go without --samples" + more},
        {{"--samples", "1", "0", "1", path("mux.raw"), "--output"}, "megdump: --output needs a value" + more},
        {{"--samples", "-o", "-", "1", "0", "1", path("mux.raw")},
         "megdump: --output needs the name of a file (standard output is where the CSV goes without it)" + more},
        {{"--samples", "1", "0", "some", path("mux.raw")},
         "megdump: NPOINTS 'some' is no whole number from 0 to 2147483647" + more},
    };
    for (const Case &c : cases) {
        const Outcome run = megdump(c.args);
        EXPECT_EQ(run.status, 2) << c.err;
        EXPECT_EQ(run.err, c.err);
    }
    // Three of the refused requests name this file, and none of them may have created it.
    EXPECT_FALSE(std::filesystem::exists(path("o")));

    // The output would replace the recording before or while it is read, so the contents are
    // compared as well as the refusal.
    const std::string before = fixtures::read_file(path("mux.raw"));
    const Outcome itself = megdump({"--samples", "-o", path("mux.raw"), "1", "0", "1", path("mux.raw")});
    EXPECT_EQ(itself.status, 2);
    EXPECT_EQ(itself.err, "megdump: --output " + path("mux.raw") + " is the recording itself\n");
    EXPECT_EQ(fixtures::read_file(path("mux.raw")), before);

    // An older output that two failing runs name: one asks for a channel that is not there, the
    // other for more points than cut.raw holds. Both must leave "old" in place.
    fixtures::write_file(path("kept.npy"), "old");
    const Outcome outside =
        megdump({"--samples", "--format", "npy", "-o", path("kept.npy"), "9", "0", "1", path("mux.raw")});
    EXPECT_EQ(outside.status, 2);
    const Outcome cut =
        megdump({"--samples", "--format", "npy", "-o", path("kept.npy"), "1", "0", "1200", path("cut.raw")});
    EXPECT_NE(cut.status, 0);
    EXPECT_EQ(fixtures::read_file(path("kept.npy")), "old");
    const Outcome nowhere =
        megdump({"--samples", "--format", "f32", "-o", path("no/such/folder/x.f32"), "1", "0", "1", path("mux.raw")});
    EXPECT_EQ(nowhere.status, 1);
    // Only the beginning is checked, as the reason after the colon comes from the system.
    EXPECT_EQ(nowhere.err.rfind("megdump: cannot write " + path("no/such/folder/x.f32") + ": ", 0), 0u) << nowhere.err;
    // After all these runs no file with .rk_new in its name may be left in the folder. Subfolders
    // are not searched.
    for (const auto &entry : std::filesystem::directory_iterator(dir.file("")))
        EXPECT_EQ(entry.path().filename().string().find(".rk_new"), std::string::npos) << entry.path();
}

// A fresh account (a home folder without browser.ini) gets every form of
// megdump the same, and nothing on standard error.
TEST_F(Megdump, FreshAccountNeedsNoConfiguration)
{
    const std::vector<std::vector<std::string>> forms = {
        {path("mux.raw")},
        {"--all", path("runfile.rec")},
        {"--recording", path("mux.raw")},
        {"--samples", "all", "0", "all", path("mux.raw")},
        {"--samples", "--time", "1-3", "5", "10", path("mux.raw")},
    };
    // The outputs with a browser.ini are collected first and serve as the expected ones. Only then
    // does the home folder change.
    guard.set(ini_home());
    std::vector<std::string> configured;
    for (const auto &args : forms)
        configured.push_back(megdump(args).out);
    std::filesystem::create_directory(dir.file("fresh"));
    guard.set(dir.file("fresh"));
    for (std::size_t k = 0; k < forms.size(); ++k) {
        const Outcome run = megdump(forms[k]);
        EXPECT_EQ(run.status, 0) << forms[k].front();
        EXPECT_EQ(run.err, "") << forms[k].front();
        EXPECT_EQ(run.out, configured[k]) << forms[k].front();
        // Two runs that both print nothing would also be equal, so the output must hold something.
        EXPECT_FALSE(run.out.empty());
    }
    // The program may not leave a file of its own in the home folder either.
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("fresh")));
}

#ifndef _WIN32
// Progress goes to standard error only when it is a terminal and the read
// runs past MEGDUMP_PROGRESS_AFTER seconds (1 by default).
TEST_F(Megdump, ProgressOnlyOnATerminal)
{
    // A pseudo-terminal stands in for the user's terminal: the program writes to the slave side
    // and the test reads from the master. O_NOCTTY keeps it from becoming the test's own
    // controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The slave side can be opened only after both grantpt and unlockpt.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    // Held open here too, so that what the program wrote stays readable.
    const int slave = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    // Runs megdump with the threshold `after`, or the default for nullptr, and returns what
    // reached the terminal since the last call. The variable is passed on through the test's
    // environment, so it is removed again after the run.
    const auto shown = [&](const char *after, const std::string &err) {
        if (after != nullptr)
            setenv("MEGDUMP_PROGRESS_AFTER", after, 1);
        else
            unsetenv("MEGDUMP_PROGRESS_AFTER");
        const std::vector<std::string> args = {"--samples", "--format", "npy", "-o",           path("p.npy"),
                                               "all",       "0",        "all", path("mux.raw")};
        const int status = tools_tests::run_program(MEGDUMP_PROGRAM, args, dir.file("stdout"), err);
        unsetenv("MEGDUMP_PROGRESS_AFTER");
        EXPECT_EQ(status, 0);
        std::string text;
        // With the slave side held open an empty terminal is not at its end, and a plain read
        // would wait for ever. Non-blocking, it returns -1 once everything is read, which ends the
        // loop.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        char buffer[4096];
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    };
    // A threshold of 0 seconds brings up the progress even for this short read.
    const std::string progress = shown("0", terminal);
    EXPECT_NE(progress.find("megdump: 100% "), std::string::npos) << progress;
    EXPECT_NE(progress.find(" MB/s, done in 0:00"), std::string::npos) << progress;
    EXPECT_EQ(shown(nullptr, terminal), "") << "a read of milliseconds shows nothing";
    // The result is not used: standard error goes to a file this time, and the check is on that
    // file.
    shown("0", dir.file("stderr"));
    EXPECT_EQ(fixtures::read_file(dir.file("stderr")), "") << "nothing when standard error is a file";
    close(slave);
    close(master);
}
#endif

}  // namespace
