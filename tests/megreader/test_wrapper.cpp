// The C interface and its C++ wrapper give what the library's recording
// gives (header byte for byte, channels, trials, segments, samples in every
// form), refuse what means nothing with a status, and the wrapper's
// Recording moves, closes and throws as it promises.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "data/sq_recording.h"
#include "megreader/megreader.hpp"
#include "support/sq_message.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

// Each fixture test opens one generated four-channel file through the wrapper, and the comparison
// tests open it a second time through the sq_recording functions, whose answers serve as the
// expected values. Literal checks beside those comparisons catch a mistake both sides would share.
// Failures are tested at two levels: as exceptions of the wrapper, collected by thrown(), and as
// status and message of the C functions. The last test needs no file, but it changes the library's
// quiet switch and has to put it back. The assertions here fix at compile time that a Recording
// can be moved but not copied.
static_assert(!std::is_copy_constructible_v<megreader::Recording>);
static_assert(!std::is_copy_assignable_v<megreader::Recording>);
// Moves must not throw, so a container of recordings can regrow without being left half moved.
static_assert(std::is_nothrow_move_constructible_v<megreader::Recording>);
static_assert(std::is_nothrow_move_assignable_v<megreader::Recording>);

using Library = std::unique_ptr<sq_recording, void (*)(sq_recording *)>;

// Builds the recording anew for each test in a temporary folder. The four channels differ in unit,
// kind, scaling and coil count, so that mixed-up channels show; the expected values in the tests
// below are tied to the numbers set here.
class Wrapper : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixtures::SampleLayout layout;
        layout.nchan = 4;
        layout.ntp = 3000;
        layout.rawfile = 1;
        layout.data_type = 4;
        std::unique_ptr<header640> h = fixtures::make_sample_header(layout);
        // Channel numbers in the tests count from 1 and the header's array from 0, so ch[0] is
        // channel 1. Its 0.5 is the factor that the sample test looks for in the values.
        h->ch[0].amvbit = 0.5f;
        h->ch[1].calib = 4.0f;
        sq_text::copy(h->ch[0].unit, "fT");
        sq_text::copy(h->ch[2].unit, "uV");
        h->ch[2].type = SQ_CH_ELECTRIC;
        h->ch[3].type = SQ_CH_DIGITAL;
        h->ch[1].ncoils = 2;
        // The trigger is given as a channel number, not an index: 4 is ch[3], the digital channel.
        h->itri = 4;
        h->nsmpl = 3;
        // The trials start at 100, 1000 and 1900 and are 500 points long, so the last ends before
        // point 2400, well within the 3000 points. Their types are 1, 2 and 3, which lets a test
        // tell them apart.
        for (int k = 0; k < 3; ++k)
            h->smpl[k] = smpl_rec{100 + 900 * k, 500, 100, k + 1, 1};
        h->no_segments = 1;
        // A segment's start is stored here as a position in the file, start_data being where the
        // samples begin; the interface is expected to report it as time point 0.
        h->sgmt[0] = sgmt_rec{h->start_data, 3000, 2, 3, 0};
        path = dir.file("four.raw");
        fixtures::write_recording(path, *h);
        // The master-header search of a raw file looks in the home folder.
        fixtures::set_env("HOME", dir.path());
    }

    // Opens the same file directly with the library. The check is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value, so after a failed open the caller
    // receives a null pointer and carries on.
    Library library() const
    {
        sq_result result;
        Library r(sq_recording_open(path.c_str(), SQ_OPEN_RECORDING, &result), &sq_recording_free);
        EXPECT_NE(r, nullptr) << result.message;
        return r;
    }

    fixtures::TempDir dir;
    std::string path;
    // Deliberately out of order and with channel 1 twice, so a read that sorts the list or drops
    // duplicates gives different output.
    const std::vector<int> channels{3, 1, 4, 1, 2};
};

TEST_F(Wrapper, HeaderIsTheLibrarysByteForByte)
{
    const megreader::Recording recording(path);
    const Library lib = library();
    // The two headers come from separate opens of the file; the comparison runs over the full size
    // of header640, not over chosen fields.
    EXPECT_EQ(std::memcmp(&recording.header(), sq_recording_header(lib.get()), sizeof(header640)), 0);
    EXPECT_EQ(recording.channel_count(), 4);
    EXPECT_EQ(recording.path(), path);
    EXPECT_FALSE(recording.closed());
}

TEST_F(Wrapper, ChannelsTriggerTrialsAndSegmentsAreTheLibrarys)
{
    const megreader::Recording recording(path);
    const Library lib = library();
    for (int c = 1; c <= 4; ++c) {
        sq_channel expected;
        ASSERT_EQ(sq_recording_channel(lib.get(), c, &expected, nullptr), SQ_OK);
        const megreader::Channel got = recording.channel(c);
        // The two enumerations are distinct types, so they are compared as numbers; a kind
        // inserted in only one of them would shift the values and fail here.
        EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(expected.kind)) << c;
        EXPECT_EQ(got.coils, expected.coils) << c;
        EXPECT_EQ(got.unit, expected.unit.si) << c;
        EXPECT_EQ(got.factor, expected.unit.factor) << c;
    }
    // Fixed values, independent of the library's answer: the fT set for channel 1 is reported as
    // the unit T with the factor 1e-15.
    EXPECT_EQ(recording.channel(1).unit, "T");
    EXPECT_EQ(recording.channel(1).factor, 1e-15);
    EXPECT_EQ(megreader::kind_name(recording.channel(3).kind), "eeg");
    EXPECT_EQ(recording.channel(4).kind, megreader::Kind::trigger);
    EXPECT_EQ(recording.trigger(), 4);

    sq_span trials[8];
    // There is room for 8 spans, but the return value is the number of trials, 3.
    ASSERT_EQ(sq_recording_trials(lib.get(), trials, 8), 3);
    const std::vector<megreader::Span> got = recording.trials();
    ASSERT_EQ(got.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(got[k].start, trials[k].start);
        EXPECT_EQ(got[k].length, trials[k].length);
        EXPECT_EQ(got[k].pre, trials[k].pre);
        EXPECT_EQ(got[k].type, k + 1);
        EXPECT_EQ(got[k].quality, 1);
    }
    const std::vector<megreader::Span> segments = recording.segments();
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].start, 0);
    EXPECT_EQ(segments[0].length, 3000);

    const megreader::Layout layout = recording.layout();
    EXPECT_EQ(layout.value_width, 4);
    EXPECT_EQ(layout.multiplexed, 1);
    EXPECT_EQ(layout.points_held, 3000);
}

TEST_F(Wrapper, SamplesInEveryFormAreTheLibrarys)
{
    const megreader::Recording recording(path);
    const Library lib = library();
    // The span covers time points 250 to 1449. With five list entries, each result holds 5 * 1200
    // = 6000 values.
    const int offset = 250, points = 1200;
    const std::size_t n = channels.size();
    std::vector<float> floats(n * points);
    std::vector<double> rows(n * points), columns(n * points), scaled(n * points);
    // Factors belong to positions in the channel list, not to channel numbers: channel 1 stands at
    // positions 1 and 3 and is scaled by -1 the first time and by 3 the second.
    const std::vector<double> factors{2.0, -1.0, 1e-6, 3.0, 0.5};
    ASSERT_EQ(sq_recording_read_floats(lib.get(), channels.data(), n, offset, points, floats.data(), nullptr), SQ_OK);
    ASSERT_EQ(sq_recording_read_doubles(lib.get(), channels.data(), n, offset, points, rows.data(), SQ_CHANNEL_MAJOR,
                                        nullptr, nullptr),
              SQ_OK);
    ASSERT_EQ(sq_recording_read_doubles(lib.get(), channels.data(), n, offset, points, columns.data(), SQ_COLUMN_MAJOR,
                                        nullptr, nullptr),
              SQ_OK);
    ASSERT_EQ(sq_recording_read_doubles(lib.get(), channels.data(), n, offset, points, scaled.data(), SQ_CHANNEL_MAJOR,
                                        factors.data(), nullptr),
              SQ_OK);

    EXPECT_EQ(recording.read_floats(channels, offset, points), floats);
    EXPECT_EQ(recording.read(channels, offset, points), rows);
    EXPECT_EQ(recording.read(channels, offset, points, megreader::Order::column_major), columns);
    EXPECT_EQ(recording.read(channels, offset, points, megreader::Order::channel_major, factors), scaled);
    // Empty factors mean no scaling, and reading with 3 threads has to give exactly the values of
    // the default call.
    EXPECT_EQ(recording.read(channels, offset, points, megreader::Order::channel_major, {}, 3), rows);

    // Into the caller's buffer, which may be larger than the request.
    std::vector<double> buffer(n * points + 7, -1.0);
    // The buffer has 6007 places for 6000 values; the last one must still hold -1 afterwards,
    // which shows that the read did not fill the buffer to its end.
    recording.read(channels, offset, points, buffer.data(), buffer.size());
    EXPECT_EQ(std::vector<double>(buffer.begin(), buffer.begin() + n * points), rows);
    EXPECT_EQ(buffer.back(), -1.0);
    std::vector<float> float_buffer(n * points);
    recording.read_floats(channels, offset, points, float_buffer.data(), float_buffer.size());
    EXPECT_EQ(float_buffer, floats);

    // The scaling of raw data reached the values: channel 1 is amvbit 0.5.
    EXPECT_EQ(rows[static_cast<std::size_t>(points)], 0.5 * fixtures::sample_pattern(1, offset));
    // No channels and no time points is a valid request that returns an empty vector instead of
    // throwing.
    EXPECT_TRUE(recording.read({}, 0, 0).empty());
}

// What a failed call of the wrapper throws.
megreader::Error thrown(const std::function<void()> &call)
{
    try {
        call();
    } catch (const megreader::Error &error) {
        return error;
    }
    ADD_FAILURE() << "nothing was thrown";
    return megreader::Error(-1, 0, "");
}

TEST_F(Wrapper, FailuresAreErrorsWithStatusErrnoAndMessage)
{
    const std::string missing = dir.file("missing.raw");
    fixtures::write_file(dir.file("notes.txt"), std::string(2000, 'x'));
    const megreader::Recording recording(path);
    megreader::Recording closed(path);
    closed.close();
    std::vector<double> small(10);
    // The calls capture the locals above by reference and run only in the loop below, so those
    // objects must outlive the table. in_message is a part of the text, not the whole. The span
    // case shows how the end is counted: 11 points from 2990 reach point 3000, one past the last,
    // 2999.
    struct Case {
        const char *what;
        std::function<void()> call;
        int status;
        int error_number;
        std::string in_message;
    } cases[] = {
        {"missing file", [&] { megreader::Recording r(missing); }, MEGREADER_CANNOT_OPEN, ENOENT, missing},
        {"folder", [&] { megreader::Recording r(dir.path()); }, MEGREADER_CANNOT_OPEN, EISDIR, dir.path()},
        {"not a recording", [&] { megreader::Recording r(dir.file("notes.txt")); }, MEGREADER_NOT_RECORDING, 0,
         "not a recognised recording"},
        {"channel 0", [&] { recording.channel(0); }, MEGREADER_BAD_REQUEST, 0, "channel 0 outside 1 to 4"},
        {"channel 5 read",
         [&] {
             // One valid channel comes first, so the check has to look at the whole list; the
             // message names the channel that is wrong.
             recording.read({1, 5}, 0, 10);
         },
         MEGREADER_BAD_REQUEST, 0, "channel 5 outside 1 to 4"},
        {"span past the end", [&] { recording.read({1}, 2990, 11); }, MEGREADER_BAD_REQUEST, 0, "2990 to 3000"},
        {"negative span", [&] { recording.check({1}, 0, -1); }, MEGREADER_BAD_REQUEST, 0, path},
        {"closed", [&] { closed.read({1}, 0, 10); }, MEGREADER_CLOSED, 0, "closed recording"},
        {"small buffer",
         [&] {
             // Two channels of 6 points need 12 values and the buffer has 10.
             recording.read({1, 2}, 0, 6, small.data(), small.size());
         },
         MEGREADER_BAD_ARGUMENT, 0, "a buffer of 10 values for 2 channels of 6 time points"},
        {"factors",
         [&] {
             recording.read({1, 2}, 0, 6, megreader::Order::channel_major, {1.0});
         },
         MEGREADER_BAD_ARGUMENT, 0, "1 factors for 2 channels"},
        {"threads", [&] { recording.read({1}, 0, 6, megreader::Order::channel_major, {}, -2); }, MEGREADER_BAD_ARGUMENT,
         0, "threads -2 below 0"},
    };
    for (const Case &c : cases) {
        const megreader::Error error = thrown(c.call);
        EXPECT_EQ(error.status(), c.status) << c.what;
        EXPECT_EQ(error.error_number(), c.error_number) << c.what;
        EXPECT_NE(std::string(error.what()).find(c.in_message), std::string::npos) << c.what << ": " << error.what();
    }
    // A closed recording keeps its header.
    EXPECT_TRUE(closed.closed());
    // Only reading needs the open file, so header() still answers after close().
    EXPECT_EQ(closed.header().nchan, 4);
}

TEST_F(Wrapper, RecordingMovesAndAMovedFromOneRefusesEveryCall)
{
    megreader::Recording first(path);
    // Kept to show that moving passes on the same handle rather than opening the file again.
    megreader_recording *handle = first.handle();
    megreader::Recording second(std::move(first));
    EXPECT_EQ(second.handle(), handle);
    EXPECT_EQ(first.handle(), nullptr);
    EXPECT_EQ(second.read({1}, 0, 3).size(), 3u);
    // A moved-from recording has no handle, which counts as a bad argument. This differs from a
    // recording closed with close(), which keeps its handle and reports MEGREADER_CLOSED on a
    // read.
    EXPECT_EQ(thrown([&] { first.header(); }).status(), MEGREADER_BAD_ARGUMENT);
    EXPECT_EQ(thrown([&] { first.read({1}, 0, 3); }).status(), MEGREADER_BAD_ARGUMENT);
    EXPECT_TRUE(first.closed());

    megreader::Recording third(path);
    third = std::move(second);  // frees the recording third held
    EXPECT_EQ(third.handle(), handle);
    // The 2 coils set in SetUp show that the handle still works after two moves.
    EXPECT_EQ(third.channel(2).coils, 2);
}

TEST_F(Wrapper, FileOfNoFormatOpensWithItsZeroHeaderWhenAnyIsAsked)
{
    fixtures::write_file(dir.file("notes.txt"), std::string(2000, 'x'));
    // The default mode refuses this same content with MEGREADER_NOT_RECORDING; Open::any accepts
    // it.
    const megreader::Recording any(dir.file("notes.txt"), megreader::Open::any);
    EXPECT_EQ(any.header().nchan, 0);
    EXPECT_EQ(any.header().stname[0], '\0');
    // The header has no channels, so channel 1 would be out of range too, but the status has to
    // say that the file is unreadable.
    EXPECT_EQ(thrown([&] { any.read({1}, 0, 1); }).status(), MEGREADER_UNREADABLE);
}

// The C border itself: what a caller of another language may pass.
TEST_F(Wrapper, CallsThatMeanNothingAreRefusedWithTheirCause)
{
    megreader_result result;
    // A plain C handle that nothing frees automatically. The checks after the next line are
    // EXPECTs, so a failed one does not skip the megreader_free at the end.
    megreader_recording *r = megreader_open(path.c_str(), MEGREADER_OPEN_RECORDING, &result);
    ASSERT_NE(r, nullptr) << result.message;
    EXPECT_EQ(result.status, MEGREADER_OK);
    EXPECT_STREQ(result.message, "");
    const int one = 1;
    double value = 0;
    float single = 0;
    megreader_sample_layout layout;
    megreader_channel_info info;
    // Here the whole message is compared, and it begins with the name of the C function that was
    // called.
    struct Case {
        const char *what;
        std::function<megreader_status()> call;
        const char *message;
    } cases[] = {
        {"null recording",
         [&] { return megreader_read_doubles(nullptr, &one, 1, 0, 1, &value, 0, nullptr, &result, 0); },
         "megreader_read_doubles: null recording"},
        {"null channels", [&] { return megreader_read_doubles(r, nullptr, 1, 0, 1, &value, 0, nullptr, &result, 0); },
         "megreader_read_doubles: null channel list"},
        {"null output", [&] { return megreader_read_floats(r, &one, 1, 0, 1, nullptr, &result, 0); },
         "megreader_read_floats: null output buffer"},
        {"order", [&] { return megreader_read_doubles(r, &one, 1, 0, 1, &value, 7, nullptr, &result, 0); },
         "megreader_read_doubles: order 7 is neither 0 (channel-major) nor 1 (column-major)"},
        {"threads", [&] { return megreader_read_floats(r, &one, 1, 0, 1, &single, &result, -1); },
         "megreader_read_floats: threads -1 below 0"},
        {"null layout", [&] { return megreader_layout(r, nullptr, &result); }, "megreader_layout: null layout"},
        {"layout of null", [&] { return megreader_layout(nullptr, &layout, &result); },
         "megreader_layout: null recording"},
        {"channel of null", [&] { return megreader_channel(nullptr, 1, &info, &result); },
         "megreader_channel: null recording"},
        {"null channel record", [&] { return megreader_channel(r, 1, nullptr, &result); },
         "megreader_channel: null channel record"},
        {"check of null", [&] { return megreader_check(nullptr, &one, 1, 0, 1, &result); },
         "megreader_check: null recording"},
        {"check of null channels", [&] { return megreader_check(r, nullptr, 2, 0, 1, &result); },
         "megreader_check: null channel list"},
        {"readable of null", [&] { return megreader_check_readable(nullptr, &result); },
         "megreader_check_readable: null recording"},
    };
    for (const Case &c : cases) {
        // All cases share one result, so it is cleared first; otherwise the status left by the
        // previous case could pass for this one's.
        std::memset(&result, 0, sizeof result);
        EXPECT_EQ(c.call(), MEGREADER_BAD_ARGUMENT) << c.what;
        EXPECT_EQ(result.status, MEGREADER_BAD_ARGUMENT) << c.what;
        EXPECT_STREQ(result.message, c.message) << c.what;
    }

    // Nothing to read needs no buffer; a null result is allowed everywhere.
    EXPECT_EQ(megreader_read_doubles(r, nullptr, 0, 0, 0, nullptr, 0, nullptr, nullptr, 0), MEGREADER_OK);
    EXPECT_EQ(megreader_read_floats(r, &one, 1, 0, 1, &single, nullptr, 0), MEGREADER_OK);
    EXPECT_EQ(megreader_open(nullptr, MEGREADER_OPEN_RECORDING, &result), nullptr);
    EXPECT_STREQ(result.message, "megreader_open: null path");
    // A mode that is not one of the defined ones is refused even though the path is good.
    EXPECT_EQ(megreader_open(path.c_str(), 5, &result), nullptr);
    EXPECT_EQ(result.status, MEGREADER_BAD_ARGUMENT);
    EXPECT_EQ(megreader_open(dir.file("missing.raw").c_str(), MEGREADER_OPEN_RECORDING, nullptr), nullptr);

    // Whatever asks about no recording gets an answer that says so.
    EXPECT_EQ(megreader_header(nullptr), nullptr);
    EXPECT_EQ(megreader_path(nullptr), nullptr);
    EXPECT_EQ(megreader_trigger(nullptr), 0);
    // The count is -1 without a recording, so it cannot be mistaken for a recording that has no
    // spans, which would give 0.
    EXPECT_EQ(megreader_segments(nullptr, nullptr, 0), -1);
    EXPECT_EQ(megreader_trials(nullptr, nullptr, 0), -1);
    EXPECT_EQ(megreader_closed(nullptr), 1);
    megreader_close(nullptr);
    megreader_free(nullptr);
    // Fewer spans than there are: the count, and only `capacity` written.
    megreader_span spans[2] = {{-5, -5, -5, -5, -5}, {-5, -5, -5, -5, -5}};
    // The return value is 3, the number of trials, although there was room for one. The first span
    // receives the start 100, and the second keeps its -5.
    EXPECT_EQ(megreader_trials(r, spans, 1), 3);
    EXPECT_EQ(spans[0].start, 100);
    EXPECT_EQ(spans[1].start, -5);
    megreader_free(r);
}

TEST(CInterface, EveryStatusHasItsOwnTextAndTheQuietSwitchIsTheLibrarys)
{
    std::vector<std::string> texts;
    // The loop relies on the status values running without gaps from MEGREADER_OK to
    // MEGREADER_INTERNAL_ERROR. Each text is compared with those before it, which covers every
    // pair once.
    for (int status = MEGREADER_OK; status <= MEGREADER_INTERNAL_ERROR; ++status) {
        const std::string text = megreader_status_text(status);
        EXPECT_NE(text, "unknown status") << status;
        for (const std::string &other : texts)
            EXPECT_NE(text, other) << status;
        texts.push_back(text);
    }
    EXPECT_STREQ(megreader_status_text(MEGREADER_INTERNAL_ERROR + 1), "unknown status");
    EXPECT_STREQ(megreader_status_text(-1), "unknown status");
    EXPECT_STREQ(megreader_kind_name(MEGREADER_KIND_REFERENCE), "reference");
    EXPECT_STREQ(megreader_kind_name(7), "");

    // The switch is shared by the whole process, so its value is saved here and restored below for
    // the tests that follow. Setting it returns the previous value: the call with true gives
    // `before`, the next one gives 1.
    const bool before = sq_quiet();
    EXPECT_EQ(megreader::set_quiet(true), before);
    EXPECT_TRUE(sq_quiet());
    EXPECT_TRUE(megreader::quiet());
    EXPECT_EQ(megreader_set_quiet(0), 1);
    EXPECT_FALSE(sq_quiet());
    sq_set_quiet(before);
    EXPECT_EQ(megreader::version(), MEGREADER_TEST_VERSION);
}

}  // namespace
