// Regular files only, opened without blocking; positioned reads.
#include "support/rk_platform.h"

#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#ifdef _WIN32
#include <io.h>
// The offset check below calls lseek by its POSIX name, and on Windows the 64-bit call stands in
// for it.
#define lseek _lseeki64
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using fixtures::TempDir;

TEST(OpenRegular, RefusesWhatIsNotARegularFileWithoutWaiting)
{
    TempDir dir;
    fixtures::write_file(dir.file("plain"), "abc");
    // A name outside ASCII, as MATLAB and Python hand it over: UTF-8.
    fixtures::write_file(dir.file("Zo\xc3\xab.raw"), "abc");
#ifndef _WIN32
    // No process opens the other end of this FIFO, so a plain blocking open for reading would hang
    // the test instead of failing it.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
#endif

    struct Case {
        std::string path;
        int error;  // 0: opens
    } cases[] = {
        {dir.file("plain"), 0},
        {dir.file("Zo\xc3\xab.raw"), 0},
        {dir.path(), EISDIR},
#ifdef _WIN32
        {"NUL", EINVAL},
        {"nul", EINVAL},
        {"\\\\.\\NUL", EINVAL},
        {"\\\\.\\pipe\\megtest-nobody-serves", ENOENT},
        {dir.path() + "\\plain", 0},
#else
        {dir.file("fifo"), EINVAL},    {"/dev/null", EINVAL},
#endif
        {dir.file("missing"), ENOENT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each case, so that an error left by the case before cannot pass for this
        // one's.
        errno = 0;
        FILE *file = rk_fopen_regular(c.path.c_str());
        if (c.error == 0) {
            ASSERT_NE(file, nullptr);
            std::fclose(file);
        } else {
            EXPECT_EQ(file, nullptr);
            EXPECT_EQ(errno, c.error);
        }
    }
    EXPECT_EQ(rk_open_regular(nullptr), -1);
}

TEST(PreadFull, ReadsAtThePositionAndLeavesTheOffset)
{
    TempDir dir;
    fixtures::write_file(dir.file("plain"), "0123456789");
    const int fd = rk_open_regular(dir.file("plain").c_str());
    ASSERT_GE(fd, 0);
    char got[8] = {};
    EXPECT_EQ(rk_pread_full(fd, got, 4, 3), 4);
    EXPECT_EQ(std::string(got, 4), "3456");
    // The four bytes came from position 3, yet the descriptor's own offset is still 0.
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
    // Eight bytes are asked for at 7 of 10, so 3 come back: a short count is no error. At 10
    // nothing is left and the result is 0, while a negative position or a closed descriptor gives
    // -1.
    EXPECT_EQ(rk_pread_full(fd, got, 8, 7), 3);  // the end of the file
    EXPECT_EQ(rk_pread_full(fd, got, 8, 10), 0);
    EXPECT_EQ(rk_pread_full(fd, got, 1, -1), -1);
    rk_close(fd);
    EXPECT_EQ(rk_pread_full(fd, got, 1, 0), -1);
}

}  // namespace
