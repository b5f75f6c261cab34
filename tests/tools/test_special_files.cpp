// megdump and the tools' Recording on what is no regular recording (a FIFO,
// a pipe, a folder, a file whose reads fail, a master header that is a
// FIFO), on recordings whose fault has a cause of its own, and read by
// processes forked from one that holds the file open.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <vector>

#include "data/sq_recording.h"
#include "header/sq_lib_header.h"
#include "support/rk_platform.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/special_files.h"
#include "tests/tools/json_reader.h"
#include "tests/tools/run_program.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs megdump with `args`, its standard input from `input` when given (a
// path /dev/fd/N of this process).
Outcome megdump(const fixtures::TempDir &dir, const std::vector<std::string> &args, const std::string &input = "")
{
    const std::string out_path = dir.file("stdout"), err_path = dir.file("stderr");
    const int fd = input.empty() ? -1 : std::stoi(input.substr(std::string("/dev/fd/").size()));
    Outcome run;
    run.status = tools_tests::run_program(MEGDUMP_PROGRAM, args, out_path, err_path, fd);
    EXPECT_NE(run.status, -3) << MEGDUMP_PROGRAM;
    run.out = fixtures::read_file(out_path);
    run.err = fixtures::read_file(err_path);
    return run;
}

class SpecialFiles : public testing::Test {
protected:
    fixtures::SpecialFiles files;
    fixtures::TempDir out;
};

// Each is refused at once, as a file that cannot be read, for the header
// and for samples alike; the pipe is what a shell's <(cat rec.raw) gives.
TEST_F(SpecialFiles, MegdumpRefusesWhatIsNoRegularFileWithoutWaiting)
{
    const std::string failing = fixtures::SpecialFiles::failing_reads();
    struct Case {
        const char *what;
        std::string path;
        std::string cause;
    } cases[] = {
        {"a FIFO", files.fifo(), "not a regular file"},
        {"a pipe", files.pipe(), "not a regular file"},
        {"a folder", files.folder(), "Is a directory"},
        {"a file whose reads fail", failing, "Input/output error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.path.empty())
            continue;
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{c.path}, {"--samples", "1", "0", "1", c.path}}) {
            const Outcome run = megdump(out, args);
            EXPECT_EQ(run.status, 1) << "-1: it waited on the file";
            EXPECT_EQ(run.err, "megdump: " + c.path + ": " + c.cause + "\n");
            EXPECT_EQ(run.out, "");
        }
    }
#ifndef _WIN32
    // Standard input that is a pipe, named as the file.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"/dev/stdin"}, {"--samples", "1", "0", "1", "/dev/stdin"}}) {
        const Outcome run = megdump(out, args, files.pipe());
        EXPECT_EQ(run.status, 1) << "-1: it waited on the file";
        EXPECT_EQ(run.err, "megdump: /dev/stdin: not a regular file\n");
        EXPECT_EQ(run.out, "");
    }
#endif
}

TEST_F(SpecialFiles, AFifoWhereTheMasterHeaderIsLookedForIsPassedOver)
{
    const Outcome header = megdump(out, {files.recording()});
    EXPECT_EQ(header.status, 0) << header.err;
    ASSERT_NE(tools_tests::read_json(header.out).member("nchan"), nullptr);
    EXPECT_EQ(tools_tests::read_json(header.out).member("nchan")->text, "4");
    const Outcome samples = megdump(out, {"--samples", "3", "99", "1", files.recording()});
    EXPECT_EQ(samples.status, 0) << samples.err;
    EXPECT_EQ(samples.out.substr(samples.out.find('\n') + 1),
              std::to_string(static_cast<int>(fixtures::sample_pattern(3, 99))) + "\n");
}

TEST_F(SpecialFiles, TheRecordingRefusesAsMegdumpDoes)
{
    const fixtures::Deadline deadline(10);
    const std::string failing = fixtures::SpecialFiles::failing_reads();
    struct Case {
        std::string path;
        sq_status status;
        int error;
    } cases[] = {
        {files.fifo(), SQ_CANNOT_OPEN, EINVAL},
        {files.pipe(), SQ_CANNOT_OPEN, EINVAL},
        {files.folder(), SQ_CANNOT_OPEN, EISDIR},
        {failing, SQ_READ_FAILED, EIO},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        if (c.path.empty())
            continue;
        sq_result result;
        sq_recording *recording = sq_recording_open(c.path.c_str(), SQ_OPEN_RECORDING, &result);
        EXPECT_EQ(recording, nullptr) << "opened";
        sq_recording_free(recording);
        EXPECT_EQ(result.status, c.status) << result.message;
        EXPECT_EQ(result.error_number, c.error) << result.message;
    }
}

// A recording whose samples have no layout says so, whatever span is asked
// for; an empty one says that it holds no time points.
TEST_F(SpecialFiles, MessagesNameTheirOwnCause)
{
    fixtures::SampleLayout layout;
    layout.nchan = 2;
    layout.ntp = 100;
    auto odd = fixtures::make_sample_header(layout);
    odd->multiplexed_data = 2;
    fixtures::write_recording(out.file("layout2.raw"), *odd);
    layout.ntp = 0;
    fixtures::write_recording(out.file("none.raw"), *fixtures::make_sample_header(layout));

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"--samples", "1", "0", "1", out.file("layout2.raw")},
         1,
         out.file("layout2.raw") + ": multiplexed_data 2 names no sample layout (0 or 1)"},
        {{"--samples", "1", "0", "1000", out.file("layout2.raw")},
         1,
         out.file("layout2.raw") + ": multiplexed_data 2 names no sample layout (0 or 1)"},
        {{"--samples", "1", "0", "1", out.file("none.raw")},
         2,
         out.file("none.raw") + ": time points 0 to 0 outside the recording, which holds none"},
        {{"--samples", "1", "3", "2", out.file("none.raw")},
         2,
         out.file("none.raw") + ": time points 3 to 4 outside the recording, which holds none"},
    };
    for (const Case &c : cases) {
        const Outcome run = megdump(out, c.args);
        EXPECT_EQ(run.status, c.status) << c.err;
        EXPECT_EQ(run.err, "megdump: " + c.err + "\n");
    }
    const Outcome nothing = megdump(out, {"--samples", "1", "0", "0", out.file("none.raw")});
    EXPECT_EQ(nothing.status, 0) << nothing.err;
}

// Processes forked from one that holds a recording open share its
// descriptor and so its offset: each read, of samples or of the header,
// must be made at its own position for every value to be right.
TEST(ForkedReaders, ShareOneOpenRecordingAndGetEveryValueRight)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no fork()";
#else
    fixtures::TempDir dir;
    fixtures::SampleLayout layout;
    layout.nchan = 8;
    layout.ntp = 20000;
    auto h = fixtures::make_sample_header(layout);
    const std::string path = dir.file("shared.raw");
    fixtures::write_recording(path, *h);

    sq_recording *recording = sq_recording_open(path.c_str(), SQ_OPEN_RECORDING, nullptr);
    ASSERT_NE(recording, nullptr);
    FILE *shared = rk_fopen_regular(path.c_str());
    ASSERT_NE(shared, nullptr);
    const std::vector<int> channels = {1, 2, 3, 4, 5, 6, 7, 8};
    constexpr int readers = 4, reads = 150, span = 400;

    // 0 when every value and every header was right, 1 otherwise.
    auto read_all = [&](int reader) {
        std::vector<float> values(channels.size() * span);
        long long wrong = 0;
        for (int i = 0; i < reads; ++i) {
            const int offset = static_cast<int>((i * 7919LL + reader * 104729LL) % (layout.ntp - span));
            if (sq_recording_read_floats(recording, channels.data(), channels.size(), offset, span, values.data(),
                                         nullptr) != SQ_OK)
                return 1;
            for (std::size_t k = 0; k < channels.size(); ++k)
                for (int t = 0; t < span; ++t)
                    wrong +=
                        values[k * span + t] != static_cast<float>(fixtures::sample_pattern(channels[k], offset + t));
            if (i % 10 == 0) {
                const std::unique_ptr<header640> again(new header640(sq_read_header(shared, nullptr)));
                wrong += again->nchan != 8 || again->ntpdata != layout.ntp;
            }
        }
        return wrong == 0 ? 0 : 1;
    };

    std::vector<pid_t> children;
    for (int r = 1; r <= readers; ++r) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            _exit(read_all(r));
        children.push_back(pid);
    }
    EXPECT_EQ(read_all(0), 0) << "the parent's own reads";
    for (const pid_t pid : children)
        EXPECT_EQ(tools_tests::wait_or_kill(pid), 0) << "a forked reader got wrong values";
    std::fclose(shared);
    sq_recording_free(recording);
#endif
}

}  // namespace
