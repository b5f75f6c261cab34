// The message channel: a thread's sink receives each message with its kind,
// scopes nest, and other threads keep the standard error stream.
#include "support/sq_message.h"

#include "support/rk_support.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/home_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Received = std::vector<std::pair<sq_message_kind, std::string>>;

// Sink shared by these tests. The context must be the address of a Received, as the cast is
// unchecked. Storing the text as a std::string copies it, so an entry doesn't depend on how long
// the caller's buffer lives.
void collect(sq_message_kind kind, const char *text, void *context)
{
    static_cast<Received *>(context)->emplace_back(kind, text);
}

TEST(MessageSink, ReceivesEachMessageFormattedWithItsKind)
{
    Received got;
    {
        // The vector is declared before the scope and so outlives it. The block ends the scope
        // before the checks read what arrived.
        sq_message_scope scope(collect, &got);
        sq_note("\n env_path_root: %s\n", "/d");
        sq_warn("%d of %d", 3, 4);
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::make_pair(SQ_NOTE, std::string("\n env_path_root: /d\n")));
    EXPECT_EQ(got[1], std::make_pair(SQ_WARNING, std::string("3 of 4")));
}

TEST(MessageSink, ScopesNestAndANullSinkDropsMessages)
{
    Received outer;
    sq_message_scope scope(collect, &outer);
    {
        // The innermost scope wins even with a null sink: "dropped" doesn't fall through to the
        // outer one, which takes over again at the end of the block.
        sq_message_scope quiet(nullptr, nullptr);
        sq_warn("dropped");
    }
    sq_warn("kept");
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(outer[0].second, "kept");
}

TEST(MessageSink, IsTheCallingThreadsOnly)
{
    Received got;
    sq_message_scope scope(collect, &got);
    // The join comes before the read of the vector, so the two threads never touch it at once.
    std::thread other([] {
        testing::internal::CaptureStderr();
        sq_warn("to stderr");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr");
    });
    other.join();
    EXPECT_TRUE(got.empty());
}

TEST(MessageSink, LibraryNotesReachIt)
{
    fixtures::TempDir home;
    support_tests::HomeGuard guard;
    // The home is a fresh, empty folder, so the lookup finds no configuration file: it returns 0
    // and sends exactly one note.
    guard.set(home.path() + "/");
    Received got;
    sq_message_scope scope(collect, &got);
    char path[RK_TEXT_SIZE] = "";
    EXPECT_EQ(rk_getDataPath(path, RK_PATH_DATA_ROOT), 0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, SQ_NOTE);
    EXPECT_EQ(got[0].second, "\n ERROR !  Configuration file not found.");
}

TEST(MessageSink, QuietSilencesEverySinkAndStandardErrorUntilCleared)
{
    Received got;
    sq_message_scope scope(collect, &got);
    // The setter returns the previous state: false here, true when cleared below. The switch
    // reaches the other thread too, so it must be cleared before the test ends or later tests
    // would lose their messages.
    EXPECT_FALSE(sq_set_quiet(true));
    sq_warn("dropped here");
    std::thread other([] {
        testing::internal::CaptureStderr();
        sq_warn("dropped there");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    });
    other.join();
    EXPECT_TRUE(sq_quiet());
    EXPECT_TRUE(sq_set_quiet(false));
    sq_warn("kept");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second, "kept");
}

// The library's own lines on standard output (the calibration files
// listed, the percent done) follow the same switch, never a sink.
TEST(MessageSink, QuietSilencesTheLinesOnStandardOutput)
{
    Received got;
    sq_message_scope scope(collect, &got);
    testing::internal::CaptureStdout();
    sq_print(" %d%% ", 50);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " 50% ");
    EXPECT_FALSE(sq_set_quiet(true));
    testing::internal::CaptureStdout();
    sq_print(" %d%% ", 60);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(sq_set_quiet(false));
    // The printed " 50% " went to standard output alone, though a sink was set.
    EXPECT_TRUE(got.empty());
}

}  // namespace
