// Regular files only, opened without blocking; positioned reads.
#include "support/rk_platform.h"

#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using fixtures::TempDir;

TEST(OpenRegular, RefusesWhatIsNotARegularFileWithoutWaiting)
{
    TempDir dir;
    fixtures::write_file(dir.file("plain"), "abc");
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);

    struct Case {
        std::string path;
        int error; // 0: opens
    } cases[] = {
        {dir.file("plain"), 0},
        {dir.path(), EISDIR},
        {dir.file("fifo"), EINVAL},
        {"/dev/null", EINVAL},
        {dir.file("missing"), ENOENT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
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
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
    EXPECT_EQ(rk_pread_full(fd, got, 8, 7), 3); // the end of the file
    EXPECT_EQ(rk_pread_full(fd, got, 8, 10), 0);
    EXPECT_EQ(rk_pread_full(fd, got, 1, -1), -1);
    close(fd);
    EXPECT_EQ(rk_pread_full(fd, got, 1, 0), -1);
}

} // namespace
