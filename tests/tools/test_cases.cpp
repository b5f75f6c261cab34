// The table of cases through the library: for each recording of
// make_python_fixtures, the channel kinds, SI units and factors, trigger
// channel, trials, segments and trigger events that tests/cases states, as
// the library's recording answers them, and the channels and trials of
// megdump's JSON.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "data/sq_recording.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/tools/json_reader.h"
#include "tests/tools/run_program.h"

namespace {

using tools_tests::Json;

// Table and dump numbers both go through this one conversion, so equal decimal texts give equal
// doubles and the tests can compare without a tolerance.
double number(const Json &j) { return std::strtod(j.text.c_str(), nullptr); }

// If the file cannot be opened the text stays empty, which is no JSON value, so read_json throws
// instead of giving an empty table.
Json read_cases()
{
    std::ifstream in(CASES_FILE);
    std::stringstream text;
    text << in.rdbuf();
    return tools_tests::read_json(text.str());
}

// The recordings are made once for the whole suite, in a directory held by a static pointer,
// because the suite's set-up and tear-down are static and run outside any single test object.
class Cases : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new fixtures::TempDir;
        const std::string command =
            std::string(CASES_MAKER) + " " + dir->file("") + " " + dir->file("") + " >/dev/null";
        // A maker that ends with a non-zero status is reported here, before any recording is
        // opened.
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite() { delete dir; }
    static fixtures::TempDir *dir;
};

fixtures::TempDir *Cases::dir = nullptr;

// What a recording holds, in the table's terms: points held, per channel
// kind, SI unit and factor, the trigger channel, trials [start, length, pre,
// type, quality] and segments [start, length, type].
struct Holds {
    // The -1 stands for a count that was not filled in; no real number of points equals it.
    double points = -1;
    std::vector<std::tuple<std::string, std::string, double>> channels;
    double trigger = -1;
    std::vector<std::vector<double>> trials, segments;
};

// Turns one positional row of the table into doubles, keeping the order, so that whole rows can be
// compared as vectors.
std::vector<double> numbers(const std::vector<Json> &row)
{
    std::vector<double> out;
    for (const Json &j : row)
        out.push_back(number(j));
    return out;
}

// Reads the table's form, where channels, trials and segments are rows addressed by position: a
// channel is [kind, unit, factor]. Each member named here must be present, since the pointer from
// member() is dereferenced directly. Events are not taken over, as they are compared separately
// from the samples.
Holds stated_by_table(const Json &c)
{
    Holds h;
    h.points = number(*c.member("points"));
    for (const Json &ch : c.member("channels")->elements)
        h.channels.emplace_back(ch.elements[0].text, ch.elements[1].text, number(ch.elements[2]));
    h.trigger = number(*c.member("trigger"));
    for (const Json &t : c.member("trials")->elements)
        h.trials.push_back(numbers(t.elements));
    for (const Json &t : c.member("segments")->elements)
        h.segments.push_back(numbers(t.elements));
    return h;
}

// The members `names` of each object of `spans`, as numbers.
std::vector<std::vector<double>> columns(const Json &spans, std::initializer_list<const char *> names)
{
    std::vector<std::vector<double>> out;
    for (const Json &s : spans.elements) {
        std::vector<double> row;
        for (const char *name : names) {
            // A missing member is reported as a failure, but -1 still takes its place, so the
            // later columns keep their positions and the remaining spans are looked at too.
            const Json *m = s.member(name);
            if (m == nullptr)
                ADD_FAILURE() << "no " << name << " in a span";
            row.push_back(m != nullptr ? number(*m) : -1);
        }
        out.push_back(row);
    }
    return out;
}

// megdump --recording's JSON in the table's terms; its points_held, within
// points_stored, as the points.
Holds stated_by_megdump(const Json &j)
{
    Holds h;
    const Json &layout = *j.member("layout");
    h.points = number(*layout.member("points_held"));
    EXPECT_LE(h.points, number(*layout.member("points_stored")));
    // megdump writes channels as objects with named members where the table has rows. Both end up
    // as the same (kind, unit, factor) tuples, which lets one comparison cover them.
    for (const Json &ch : j.member("channels")->elements)
        h.channels.emplace_back(ch.member("kind")->text, ch.member("unit")->text, number(*ch.member("factor")));
    h.trigger = number(*j.member("trigger"));
    h.trials = columns(*j.member("trials"), {"start", "length", "pre", "type", "quality"});
    h.segments = columns(*j.member("segments"), {"start", "length", "type"});
    return h;
}

// Each recording is checked in four steps: the library's answers, megdump's plain JSON, megdump
// --recording, and last the events found in the samples. An ASSERT that fails ends the test for
// the remaining recordings as well, while an EXPECT lets the comparison go on.
TEST_F(Cases, EveryRecordingHoldsWhatTheTableStates)
{
    const Json cases = read_cases();
    const Json *recordings = cases.member("recordings");
    ASSERT_NE(recordings, nullptr);
    // The lower bound keeps a table that has lost its rows from passing simply because the loop
    // below has nothing to check.
    ASSERT_GE(recordings->elements.size(), 8u);
    for (const Json &c : recordings->elements) {
        const std::string file = c.member("file")->text;
        SCOPED_TRACE(file);
        sq_result result;
        // The deleter frees the recording at the end of each round, and also when an ASSERT
        // returns from the middle of the test.
        const std::unique_ptr<sq_recording, void (*)(sq_recording *)> r(
            sq_recording_open(dir->file(file).c_str(), SQ_OPEN_RECORDING, &result), &sq_recording_free);
        ASSERT_NE(r, nullptr) << result.message;
        const sq_layout layout = sq_recording_layout(r.get());
        EXPECT_EQ(layout.points_held, number(*c.member("points")));

        const std::vector<Json> &channels = c.member("channels")->elements;
        ASSERT_EQ(static_cast<int>(channels.size()), sq_recording_header(r.get())->nchan);
        for (std::size_t k = 0; k < channels.size(); ++k) {
            sq_channel channel;
            // The library numbers channels from 1 and the table's rows count from 0, so row k = 0
            // is channel 1.
            ASSERT_EQ(sq_recording_channel(r.get(), static_cast<int>(k) + 1, &channel, nullptr), SQ_OK);
            EXPECT_EQ(sq_channel_kind_name(channel.kind), channels[k].elements[0].text) << "channel " << k + 1;
            EXPECT_EQ(channel.unit.si, channels[k].elements[1].text) << "channel " << k + 1;
            EXPECT_EQ(channel.unit.factor, number(channels[k].elements[2])) << "channel " << k + 1;
        }
        EXPECT_EQ(sq_recording_trigger(r.get()), number(*c.member("trigger")));

        // One buffer of the greatest size serves the trials first and the segments after them; the
        // second call overwrites what the first left.
        std::vector<sq_span> spans(SQ_MAX_TRIALS);
        const std::vector<Json> &trials = c.member("trials")->elements;
        // The returned count has to match the table before any entry is compared, so the loop
        // looks only at spans that this call filled in.
        ASSERT_EQ(sq_recording_trials(r.get(), spans.data(), SQ_MAX_TRIALS), static_cast<int>(trials.size()));
        for (std::size_t i = 0; i < trials.size(); ++i) {
            const std::vector<Json> &t = trials[i].elements;
            const sq_span &s = spans[i];
            // Comparing whole rows rather than single fields makes a failure print all five values
            // of the trial side by side.
            EXPECT_EQ(std::vector<double>(
                          {double(s.start), double(s.length), double(s.pre), double(s.type), double(s.quality)}),
                      std::vector<double>({number(t[0]), number(t[1]), number(t[2]), number(t[3]), number(t[4])}))
                << "trial " << i + 1;
        }
        const std::vector<Json> &segments = c.member("segments")->elements;
        ASSERT_EQ(sq_recording_segments(r.get(), spans.data(), SQ_MAX_TRIALS), static_cast<int>(segments.size()));
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const std::vector<Json> &t = segments[i].elements;
            EXPECT_EQ(std::vector<double>({double(spans[i].start), double(spans[i].length), double(spans[i].type)}),
                      std::vector<double>({number(t[0]), number(t[1]), number(t[2])}))
                << "segment " << i + 1;
        }

        // megdump's JSON: the channels and trials of the same recording.
        const std::string out = dir->file("megdump.json"), err = dir->file("megdump.err");
        ASSERT_EQ(tools_tests::run_program(MEGDUMP_PROGRAM, {dir->file(file)}, out, err), 0);
        const Json json = tools_tests::read_json(fixtures::read_file(out));
        EXPECT_EQ(json.member("ch")->elements.size(), channels.size());
        const std::vector<Json> &smpl = json.member("smpl")->elements;
        ASSERT_EQ(smpl.size(), trials.size());
        for (std::size_t i = 0; i < trials.size(); ++i)
            for (const auto &[field, column] :
                 {std::pair<const char *, int>{"start", 0}, {"ntptot", 1}, {"ntppre", 2}, {"type", 3}, {"quality", 4}})
                EXPECT_EQ(number(*smpl[i].member(field)), number(trials[i].elements[column]))
                    << "megdump's trial " << i + 1 << " " << field;

        // megdump --recording: everything the table states but the events.
        ASSERT_EQ(tools_tests::run_program(MEGDUMP_PROGRAM, {"--recording", dir->file(file)}, out, err), 0);
        // Table and dump are brought into the same struct, so the order of channels, trials and
        // segments counts as well as their values.
        const Holds in_table = stated_by_table(c);
        const Holds dumped = stated_by_megdump(tools_tests::read_json(fixtures::read_file(out)));
        EXPECT_EQ(dumped.points, in_table.points) << "megdump --recording";
        EXPECT_EQ(dumped.channels, in_table.channels) << "megdump --recording";
        EXPECT_EQ(dumped.trigger, in_table.trigger) << "megdump --recording";
        EXPECT_EQ(dumped.trials, in_table.trials) << "megdump --recording";
        EXPECT_EQ(dumped.segments, in_table.segments) << "megdump --recording";

        // Events are optional in the table; a recording without them is done at this point.
        const Json *events = c.member("events");
        if (events == nullptr)
            continue;
        std::vector<std::vector<double>> found;
        std::vector<float> values(layout.points_held);
        for (int k = 1; k <= static_cast<int>(channels.size()); ++k) {
            const std::string kind = channels[k - 1].elements[0].text;
            if (kind != "trigger" && kind != "flag")
                continue;
            // The call takes a list of channel numbers, here the single number k, and fills
            // `values` with every held point from 0 on.
            ASSERT_EQ(sq_recording_read_floats(r.get(), &k, 1, 0, layout.points_held, values.data(), nullptr), SQ_OK);
            // Starting from 0 makes a channel that is already non-zero at its first sample count
            // as an event at t = 0.
            float before = 0;
            for (int t = 0; t < layout.points_held; ++t) {
                // An event is a change to a non-zero value. The samples 0 0 5 5 0 3 7 give events
                // at t = 2, 5 and 6 with values 5, 3 and 7; the fall back to 0 at t = 4 is none,
                // and a change from 3 to 7 needs no zero between.
                if (values[t] != before && values[t] != 0)
                    found.push_back({double(k), double(t), double(values[t])});
                before = values[t];
            }
        }
        // `found` is ordered by channel and then by time, and vectors compare in order, so the
        // table must list its events the same way: channel from 1, sample from 0, value.
        std::vector<std::vector<double>> stated;
        for (const Json &e : events->elements)
            stated.push_back({number(e.elements[0]), number(e.elements[1]), number(e.elements[2])});
        EXPECT_EQ(found, stated);
    }
}

}  // namespace
