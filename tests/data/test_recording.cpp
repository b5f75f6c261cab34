// The library's recording: reads side by side under its shared lock, close
// waiting for them and not for threads that keep reading, a child of fork()
// that reads and closes, a recording tied to its file's identity, doubles in both orders equal to the float rows, and
// the channel table, trigger channel and segments of a written header.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/sq_recording.h"
#include "support/sq_message.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using Handle = std::unique_ptr<sq_recording, void (*)(sq_recording *)>;

Handle open(const std::string &path)
{
    sq_result result;
    Handle r(sq_recording_open(path.c_str(), SQ_OPEN_RECORDING, &result), &sq_recording_free);
    EXPECT_NE(r, nullptr) << result.message;
    return r;
}

class Recording : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixtures::SampleLayout layout;
        layout.nchan = 4;
        layout.ntp = 3000;
        header = fixtures::make_sample_header(layout);
        path = dir.file("four.raw");
        fixtures::write_recording(path, *header);
    }

    fixtures::TempDir dir;
    std::unique_ptr<header640> header;
    std::string path;
};

// The sink of a read on one thread: while that read holds its lock (it is
// inside the sample reader, which is noting a refused channel), another
// thread reads the same recording to the end. Under an exclusive lock the
// second read could only start once the first one ended.
struct Overlap {
    sq_recording *recording;
    bool second_read_done = false;
    std::future<sq_status> second;  // waited for after the first read when it could not end within it

    static void inside_first_read(sq_message_kind, const char *, void *context)
    {
        Overlap &o = *static_cast<Overlap *>(context);
        if (o.second.valid())
            return;
        sq_recording *recording = o.recording;
        o.second = std::async(std::launch::async, [recording] {
            std::vector<float> values(2 * 100);
            const int channels[] = {1, 2};
            return sq_recording_read_floats(recording, channels, 2, 500, 100, values.data(), nullptr);
        });
        o.second_read_done =
            o.second.wait_for(std::chrono::seconds(10)) == std::future_status::ready && o.second.get() == SQ_OK;
    }
};

// A null file name is refused with its cause, never followed.
TEST(RecordingOpen, NullPathIsRefused)
{
    sq_result result{};
    EXPECT_EQ(sq_recording_open(nullptr, SQ_OPEN_RECORDING, &result), nullptr);
    EXPECT_EQ(result.status, SQ_CANNOT_OPEN);
    EXPECT_EQ(result.error_number, EINVAL);
    EXPECT_STREQ(result.message, "no file name given");
    EXPECT_EQ(sq_recording_open(nullptr, SQ_OPEN_ANY, nullptr), nullptr);
}

TEST_F(Recording, TwoReadsOfOneRecordingRunAtTheSameTime)
{
    Handle r = open(path);
    Overlap overlap{r.get(), false, {}};
    {
        const sq_message_scope scope(&Overlap::inside_first_read, &overlap);
        // Channel 9 of four: the reader notes it (through the sink) while
        // the read holds its lock.
        const int channels[] = {1, 9};
        std::vector<double> matrix(2 * 10);
        EXPECT_EQ(sq_recording_read_as_stored(r.get(), channels, 2, 0, 10, matrix.data(), nullptr), SQ_OK);
    }
    if (overlap.second.valid())
        overlap.second.wait();
    EXPECT_TRUE(overlap.second_read_done) << "the second read did not end while the first one was under way";
}

// close() waits for a read under way, and reads after it are refused.
TEST_F(Recording, CloseWaitsForTheReadUnderWay)
{
    Handle r = open(path);
    struct Closing {
        sq_recording *recording;
        bool closed_during_read = true;
        static void inside(sq_message_kind, const char *, void *context)
        {
            Closing &c = *static_cast<Closing *>(context);
            std::future<void> closing = std::async(std::launch::async, [&c] { sq_recording_close(c.recording); });
            c.closed_during_read = closing.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready;
            // The close finishes once this read has ended, at the latest
            // when the future is destroyed: after the sink returns.
            std::thread([f = std::move(closing)]() mutable { f.wait(); }).detach();
        }
    } closing{r.get()};
    {
        const sq_message_scope scope(&Closing::inside, &closing);
        const int channels[] = {9};
        std::vector<double> matrix(10);
        sq_recording_read_as_stored(r.get(), channels, 1, 0, 10, matrix.data(), nullptr);
    }
    EXPECT_FALSE(closing.closed_during_read);
    while (!sq_recording_closed(r.get()))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sq_result result;
    float value;
    const int channel = 1;
    EXPECT_EQ(sq_recording_read_floats(r.get(), &channel, 1, 0, 1, &value, &result), SQ_CLOSED);
    EXPECT_EQ(std::string(result.message), path + ": I/O operation on a closed recording");
}

// Many threads reading one recording at once each get every value right.
TEST_F(Recording, ThreadsReadingAtOnceGetEveryValueRight)
{
    Handle r = open(path);
    std::vector<std::future<long long>> readers;
    for (int k = 0; k < 8; ++k)
        readers.push_back(std::async(std::launch::async, [&r, k] {
            long long wrong = 0;
            std::vector<double> values(3 * 200);
            for (int i = 0; i < 50; ++i) {
                const int offset = (k * 131 + i * 57) % 2800;
                const int channels[] = {1 + k % 4, 4 - k % 4, 1 + (k + i) % 4};
                if (sq_recording_read_doubles(r.get(), channels, 3, offset, 200, values.data(), SQ_CHANNEL_MAJOR,
                                              nullptr, nullptr) != SQ_OK)
                    return -1LL;
                for (int c = 0; c < 3; ++c)
                    for (int t = 0; t < 200; ++t)
                        wrong += values[c * 200 + t] !=
                                 static_cast<float>(fixtures::sample_pattern(channels[c], offset + t));
            }
            return wrong;
        }));
    for (auto &reader : readers)
        EXPECT_EQ(reader.get(), 0);
}

TEST_F(Recording, DoublesInEitherOrderAreTheFloatRowsTimesTheirFactors)
{
    Handle r = open(path);
    const int channels[] = {3, 1, 3, 4};
    constexpr int n = 4, npoints = 2500, offset = 321;
    std::vector<float> rows(n * npoints);
    ASSERT_EQ(sq_recording_read_floats(r.get(), channels, n, offset, npoints, rows.data(), nullptr), SQ_OK);
    const double factors[n] = {1e-15, 2.0, 1.0, -0.5};
    std::vector<double> by_channel(n * npoints), by_column(n * npoints);
    ASSERT_EQ(sq_recording_read_doubles(r.get(), channels, n, offset, npoints, by_channel.data(), SQ_CHANNEL_MAJOR,
                                        factors, nullptr),
              SQ_OK);
    ASSERT_EQ(sq_recording_read_doubles(r.get(), channels, n, offset, npoints, by_column.data(), SQ_COLUMN_MAJOR,
                                        factors, nullptr),
              SQ_OK);
    for (int k = 0; k < n; ++k)
        for (int t = 0; t < npoints; ++t) {
            const double want = static_cast<double>(rows[k * npoints + t]) * factors[k];
            ASSERT_EQ(by_channel[k * npoints + t], want) << k << " " << t;
            ASSERT_EQ(by_column[t * n + k], want) << k << " " << t;
            ASSERT_EQ(rows[k * npoints + t], static_cast<float>(fixtures::sample_pattern(channels[k], offset + t)));
        }
}

TEST_F(Recording, RequestsOutsideTheRecordingAreRefusedWithTheirCause)
{
    Handle r = open(path);
    struct Case {
        int channel, offset, npoints;
        sq_status status;
        std::string message;
    } cases[] = {
        {5, 0, 1, SQ_BAD_REQUEST, ": channel 5 outside 1 to 4"},
        {0, 0, 1, SQ_BAD_REQUEST, ": channel 0 outside 1 to 4"},
        {1, 2999, 2, SQ_BAD_REQUEST, ": time points 2999 to 3000 outside the recording's 0 to 2999"},
        {1, -1, 2, SQ_BAD_REQUEST, ": time points -1 to 0 outside the recording's 0 to 2999"},
    };
    for (const Case &c : cases) {
        sq_result result;
        std::vector<double> out(c.npoints > 0 ? c.npoints : 1);
        EXPECT_EQ(sq_recording_read_doubles(r.get(), &c.channel, 1, c.offset, c.npoints, out.data(), SQ_COLUMN_MAJOR,
                                            nullptr, &result),
                  c.status);
        EXPECT_EQ(std::string(result.message), path + c.message);
    }
}

}  // namespace

namespace {

// Threads that read one time point again and again, as fast as they can,
// each at most `bound` times or until the recording is closed: how many
// of them saw it closed.
struct Readers {
    explicit Readers(sq_recording *recording, int threads, int bound)
    {
        for (int k = 0; k < threads; ++k)
            done.push_back(std::async(std::launch::async, [recording, k, bound, this] {
                const int channel = 1 + k % 4;
                float value;
                for (int i = 0; i < bound; ++i) {
                    if (i == 0)
                        ++started;
                    const sq_status status =
                        sq_recording_read_floats(recording, &channel, 1, i % 3000, 1, &value, nullptr);
                    if (status == SQ_CLOSED)
                        return true;
                    if (status != SQ_OK)
                        return false;
                }
                return false;
            }));
    }

    int saw_closed()
    {
        int count = 0;
        for (auto &d : done)
            count += d.get() ? 1 : 0;
        return count;
    }

    std::atomic<int> started{0};
    std::vector<std::future<bool>> done;
};

}  // namespace

// A close waits only for the reads under way: threads that keep reading do
// not keep it out, so every one of them sees the recording closed long
// before it has made all its reads.
TEST_F(Recording, CloseGetsInWhileThreadsKeepReading)
{
    for (int threads : {4, 8}) {
        Handle r = open(path);
        Readers readers(r.get(), threads, 2000000);
        while (readers.started < threads)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sq_recording_close(r.get());
        EXPECT_EQ(readers.saw_closed(), threads) << threads << " threads";
    }
}

#ifndef _WIN32
// A child of fork() reads and closes its copy while the parent's threads
// go on reading theirs: the lock the child got is free.
TEST_F(Recording, AChildOfForkReadsAndCloses)
{
    Handle r = open(path);
    Readers readers(r.get(), 4, 2000000);
    while (readers.started < 4)
        std::this_thread::yield();
    int forks_left = 20;
    int children_ok = 0;
    for (; forks_left > 0; --forks_left) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            alarm(10);  // a child that hangs ends, and the parent sees it
            float value = 0;
            const int channel = 2;
            const bool read = sq_recording_read_floats(r.get(), &channel, 1, 7, 1, &value, nullptr) == SQ_OK &&
                              value == static_cast<float>(fixtures::sample_pattern(2, 7));
            sq_recording_close(r.get());
            _exit(read && sq_recording_closed(r.get()) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        children_ok += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
    }
    sq_recording_close(r.get());
    EXPECT_EQ(readers.saw_closed(), 4);
    EXPECT_EQ(children_ok, 20);
}
#endif

namespace {

// A file put where the recording was, of the same size and modification
// time, as cp -p, rsync -a and tar x leave it: renamed over it, or its
// bytes written in place.
enum class Replaced { not_at_all, renamed_over, written_in_place };

void replace_keeping_size_and_time(const std::string &path, const header640 &h, Replaced how)
{
    namespace fs = std::filesystem;
    const fs::path where = fs::u8path(path);
    const fs::file_time_type when = fs::last_write_time(where);
    const auto other = [](int channel, long long t) { return fixtures::sample_pattern(channel, t) + 1.0; };
    if (how == Replaced::renamed_over) {
        fixtures::write_recording(path + ".new", h, other);
        fs::last_write_time(fs::u8path(path + ".new"), when);
        fs::rename(fs::u8path(path + ".new"), where);
    } else if (how == Replaced::written_in_place) {
        fixtures::write_recording(path + ".new", h, other);
        const std::string bytes = fixtures::read_file(path + ".new");
        std::FILE *file = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
        fs::last_write_time(where, when);
    }
}

}  // namespace

// A recording tied to the identity of an earlier one of its path refuses
// another file there, at the open or at any read, however alike their size
// and modification time; the untouched file reads as before.
TEST_F(Recording, AnotherFileOfTheSameSizeAndTimeIsRefused)
{
    struct Case {
        Replaced how;
        sq_status at_open, at_read;
    } cases[] = {
        {Replaced::not_at_all, SQ_OK, SQ_OK},
        // The old file, its last name gone, has a new change time.
        {Replaced::renamed_over, SQ_CHANGED, SQ_CHANGED},
        {Replaced::written_in_place, SQ_CHANGED, SQ_CHANGED},
    };
    for (const Case &c : cases) {
#ifdef _WIN32
        // Windows renames nothing over a file that is open.
        if (c.how == Replaced::renamed_over)
            continue;
#endif
        fixtures::write_recording(path, *header);
        Handle first = open(path);
        rk_file_identity identity;
        ASSERT_TRUE(sq_recording_identity(first.get(), &identity));
        Handle tied = open(path);
        sq_result result;
        ASSERT_EQ(sq_recording_expect(tied.get(), identity, &result), SQ_OK) << result.message;
        // The change, then a recording opened after it, as an unpickled one.
        replace_keeping_size_and_time(path, *header, c.how);
        Handle later = open(path);
        EXPECT_EQ(sq_recording_expect(later.get(), identity, &result), c.at_open) << static_cast<int>(c.how);
        if (c.at_open != SQ_OK) {
            EXPECT_EQ(std::string(result.message), path + ": not the file the recording was: another file took "
                                                          "its name, or its bytes changed");
        }
        // The one opened before reads its file while it is the one it was.
        const int channel = 2;
        float value = 0;
        EXPECT_EQ(sq_recording_read_floats(tied.get(), &channel, 1, 5, 1, &value, &result), c.at_read)
            << static_cast<int>(c.how);
        if (c.at_read == SQ_OK) {
            EXPECT_EQ(value, static_cast<float>(fixtures::sample_pattern(2, 5)));
        }
        // Untied, a recording reads whatever its file holds.
        EXPECT_EQ(sq_recording_read_floats(first.get(), &channel, 1, 5, 1, &value, &result), SQ_OK);
    }
}
