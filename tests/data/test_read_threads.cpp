// Reads split across threads: the thread count a request gets, and a read
// on several threads ending as the same read on one does: its values, a
// file cut short while it is read (status, text, messages on the calling
// thread), and a close while it runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/sq_recording.h"
#include "support/rk_platform.h"
#include "support/sq_message.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using Handle = std::unique_ptr<sq_recording, void (*)(sq_recording *)>;

// Sets or (null) removes an environment variable while it lives.
class Environment {
public:
    Environment(const char *name, const char *value) : name_(name) { set(value); }
    ~Environment() { set(nullptr); }

private:
    void set(const char *value)
    {
#ifdef _WIN32
        _putenv_s(name_, value != nullptr ? value : "");
#else
        if (value != nullptr)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
#endif
    }
    const char *name_;
};

TEST(ReadThreads, CountComesFromTheRequestTheEnvironmentOrTheProcessors)
{
    const int processors = rk_processor_count();
    const int fallback = processors < 4 ? processors : 4;
    struct Case {
        const char *environment;
        int asked, threads;
    } cases[] = {
        {nullptr, 0, fallback}, {nullptr, 3, 3},     {nullptr, 1000, 64}, {"2", 0, 2},       {"7", 5, 5}, {"1", 0, 1},
        {"0", 0, fallback},     {"-3", 0, fallback}, {"4x", 0, fallback}, {"", 0, fallback},
    };
    for (const Case &c : cases) {
        const Environment set("MEGREAD_THREADS", c.environment);
        EXPECT_EQ(sq_read_threads(c.asked), c.threads)
            << (c.environment != nullptr ? c.environment : "(unset)") << " " << c.asked;
    }
}

class ThreadedRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixtures::SampleLayout layout;
        layout.nchan = 16;
        layout.ntp = 400000;  // 12.8 MB of file, 51 MB of doubles: worth several threads
        layout.data_type = 0;
        h = fixtures::make_sample_header(layout);
        path = dir.file("threads.raw");
        fixtures::write_recording(path, *h);
        for (int c = 0; c < layout.nchan; ++c)
            channels.push_back(c + 1);
    }

    Handle open() const
    {
        sq_result result;
        Handle r(sq_recording_open(path.c_str(), SQ_OPEN_RECORDING, &result), &sq_recording_free);
        EXPECT_NE(r, nullptr) << result.message;
        return r;
    }

    fixtures::TempDir dir;
    std::unique_ptr<header640> h;
    std::string path;
    std::vector<int> channels;
};

// The messages of a read, kept by the sink of the calling thread.
struct Kept {
    std::vector<std::string> warnings;
    static void receive(sq_message_kind kind, const char *text, void *context)
    {
        if (kind == SQ_WARNING)
            static_cast<Kept *>(context)->warnings.emplace_back(text);
    }
};

#ifndef _WIN32
// A file cut short after it was opened (another program truncating it) is
// found as the read reaches the cut: on four threads the status and its text
// are those of one thread, and the reader's messages reach the calling
// thread's sink, not standard error.
TEST_F(ThreadedRead, AFileCutWhileOpenEndsAsOnOneThread)
{
    const int npoints = h->ntpdata;
    const long long cut = sizeof(header640) + 16LL * 2 * 250000 + 6;  // within time point 250000
    struct Outcome {
        sq_status status;
        std::string message;
        std::vector<std::string> warnings;
    };
    std::vector<Outcome> outcomes;
    for (int threads : {1, 4}) {
        fixtures::write_recording(path, *h);
        Handle r = open();
        ASSERT_EQ(truncate(path.c_str(), cut), 0);
        std::vector<double> out(channels.size() * npoints);
        Kept kept;
        sq_result result;
        sq_status status;
        {
            const sq_message_scope scope(&Kept::receive, &kept);
            status = sq_recording_read_doubles(r.get(), channels.data(), channels.size(), 0, npoints, out.data(),
                                               SQ_CHANNEL_MAJOR, nullptr, &result, threads);
        }
        outcomes.push_back(Outcome{status, result.message, kept.warnings});
        // The time points before the cut are read whatever the threads.
        for (int t : {0, 1000, 249999})
            EXPECT_EQ(out[static_cast<std::size_t>(3) * npoints + t], fixtures::sample_pattern(4, t));
    }
    for (const Outcome &o : outcomes) {
        EXPECT_EQ(o.status, SQ_UNREADABLE);
        EXPECT_EQ(o.message, path + ": 250000 of the 400000 time points asked for could be read");
        ASSERT_EQ(o.warnings.size(), 1u);
        EXPECT_NE(o.warnings[0].find("fread failed to get all requested data"), std::string::npos) << o.warnings[0];
    }
}
#endif

// Every order and type of read gives on several threads what it gives on one.
TEST_F(ThreadedRead, SeveralThreadsGiveTheBitsOfOne)
{
    Handle r = open();
    const int offset = 777, npoints = h->ntpdata - 1000;
    const std::size_t size = channels.size() * npoints;
    for (sq_order order : {SQ_CHANNEL_MAJOR, SQ_COLUMN_MAJOR}) {
        std::vector<double> one(size), several(size);
        ASSERT_EQ(sq_recording_read_doubles(r.get(), channels.data(), channels.size(), offset, npoints, one.data(),
                                            order, nullptr, nullptr, 1),
                  SQ_OK);
        ASSERT_EQ(sq_recording_read_doubles(r.get(), channels.data(), channels.size(), offset, npoints, several.data(),
                                            order, nullptr, nullptr, 5),
                  SQ_OK);
        EXPECT_TRUE(one == several) << "order " << order;
    }
    std::vector<float> one(size), several(size);
    ASSERT_EQ(
        sq_recording_read_floats(r.get(), channels.data(), channels.size(), offset, npoints, one.data(), nullptr, 1),
        SQ_OK);
    ASSERT_EQ(sq_recording_read_floats(r.get(), channels.data(), channels.size(), offset, npoints, several.data(),
                                       nullptr, 5),
              SQ_OK);
    EXPECT_TRUE(one == several);
}

// A close while a read on several threads runs waits for the whole read
// (its parts read under the call's one hold of the lock): the read either
// ends whole or, when the close came first, is refused.
TEST_F(ThreadedRead, ACloseWaitsForTheWholeRead)
{
    const int npoints = h->ntpdata;
    for (int round = 0; round < 10; ++round) {
        Handle r = open();
        std::vector<double> out(channels.size() * npoints, -1.0);
        auto read = std::async(std::launch::async, [&] {
            return sq_recording_read_doubles(r.get(), channels.data(), channels.size(), 0, npoints, out.data(),
                                             SQ_CHANNEL_MAJOR, nullptr, nullptr, 4);
        });
        std::this_thread::sleep_for(std::chrono::microseconds(300 * round));
        sq_recording_close(r.get());
        const sq_status status = read.get();
        ASSERT_TRUE(status == SQ_OK || status == SQ_CLOSED) << status;
        if (status == SQ_OK) {
            for (int t : {0, npoints / 2, npoints - 1})
                EXPECT_EQ(out[static_cast<std::size_t>(15) * npoints + t], fixtures::sample_pattern(16, t));
        }
    }
}

}  // namespace
