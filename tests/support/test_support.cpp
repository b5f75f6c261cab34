// Configured data folders and the small text, path and number helpers.
#include "support/rk_support.h"

#include "support/rk_round.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/home_guard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using fixtures::TempDir;

// "\n", a date and time written YYYY-MM-DD hh:mm:ss, "\n".
bool is_stamp_block(const std::string &text)
{
    // A '0' in the shape stands for any digit and every other character for itself. The block has
    // 21 characters, a number that the log test counts with. Ranges are not checked, so 99:99:99
    // would pass.
    const std::string shape = "\n0000-00-00 00:00:00\n";
    if (text.size() != shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == '0' ? (text[i] < '0' || text[i] > '9') : text[i] != shape[i])
            return false;
    return true;
}

// The guard is declared after the folder and is therefore destroyed first, while the folder still
// exists.
TEST(DataPath, FoldersFromTheConfigurationOrTheirDefaults)
{
    TempDir home;
    support_tests::HomeGuard guard;
    guard.set(home.path() + "/");
    // The two entries differ in form: one has no spaces, the other has spaces around '=' and a
    // comment behind. In both, the separator at the end is dropped, whether '/' or '\\'. The raw
    // data folder has no entry and takes its default.
    fixtures::write_file(home.file("browser.ini"),
                         "[paths]\ndata_root=/d/root/\ncal_data = c:\\cal\\dir\\  # site calibration\n");

    struct Case {
        int32_t selector;
        const char *folder;
    };
    const Case cases[] = {
        {RK_PATH_DATA_ROOT, "/d/root"},
        {RK_PATH_RAW_DATA, "c:/data/rawdata"},
        {RK_PATH_CAL_DATA, "c:\\cal\\dir"},
        {5, "untouched"},
        {-1, "untouched"},
    };
    // A selector that names no folder still returns 1 and leaves the buffer alone, so the return
    // value does not tell that a folder was written.
    for (const Case &c : cases) {
        char folder[RK_TEXT_SIZE] = "untouched";
        EXPECT_EQ(1, rk_getDataPath(folder, c.selector)) << c.selector;
        EXPECT_STREQ(c.folder, folder) << c.selector;
    }

    // The same key under another section does not count. The defaults that follow also show that
    // the file is read again on each call, as the earlier values are gone.
    fixtures::write_file(home.file("browser.ini"), "[other]\ndata_root=/elsewhere\n");
    char folder[RK_TEXT_SIZE] = "";
    EXPECT_EQ(1, rk_getDataPath(folder, RK_PATH_DATA_ROOT));
    EXPECT_STREQ("c:/data", folder);
    EXPECT_EQ(1, rk_getDataPath(folder, RK_PATH_CAL_DATA));
    EXPECT_STREQ("c:/corvina/config", folder);
}

// Without the file there is no falling back to the defaults: the call returns 0 and the buffer
// keeps its text. Defaults need a file that merely lacks the entry.
TEST(DataPath, MissingConfigurationIsReported)
{
    TempDir home;
    support_tests::HomeGuard guard;
    guard.set(home.path());
    char folder[RK_TEXT_SIZE] = "untouched";
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, rk_getDataPath(folder, RK_PATH_DATA_ROOT));
    EXPECT_EQ("\n ERROR !  Configuration file not found.", testing::internal::GetCapturedStderr());
    EXPECT_STREQ("untouched", folder);
}

TEST(TextHelpers, SeparatorsCaseAndCharacters)
{
    EXPECT_TRUE(checkDir('/'));
    EXPECT_TRUE(checkDir('\\'));
    EXPECT_FALSE(checkDir(':'));
    EXPECT_FALSE(checkDir('\0'));

    char path[] = "c:\\data\\run\\f.raw";
    EXPECT_EQ(path, subChar(path, '\\', '/'));
    EXPECT_STREQ("c:/data/run/f.raw", path);
    EXPECT_STREQ("c:/data/run/f.raw", subChar(path, '/', '/'));
    // Asking to replace the zero byte changes nothing; overwriting the terminator would leave the
    // text without an end.
    EXPECT_STREQ("c:/data/run/f.raw", subChar(path, '\0', 'x'));
    EXPECT_EQ(nullptr, subChar(nullptr, 'a', 'b'));

    // Only the letters a to z change case. The byte 0xe9 stays as it is in both directions, and
    // the second call works on the text that the first one changed.
    char mixed[] = "aZ09_\xe9mM";
    EXPECT_STREQ("AZ09_\xe9MM", strhigher(mixed));
    EXPECT_STREQ("az09_\xe9mm", strlower(mixed));
    EXPECT_EQ(nullptr, strhigher(nullptr));
    EXPECT_EQ(nullptr, strlower(nullptr));
}

TEST(FileNameSplit, FolderNameAndExtension)
{
    struct Case {
        const char *path;
        const char *dir, *name, *ext;
    };
    // The last dot decides first, even when a separator follows it: "/data/v1.2/run" gives the
    // extension ".2/run", and what is left, "/data/v1", splits into folder and name. In "a..b" the
    // extension is ".b", and the dot left behind the name is dropped.
    const Case cases[] = {
        {"/data/run/file.raw", "/data/run", "file", ".raw"},
        {"bare", "", "bare", ""},
        {"a..b", "", "a", ".b"},
        {"/data/v1.2/run", "/data", "v1", ".2/run"},
        {"c:\\data\\run.mhd", "c:\\data", "run", ".mhd"},
    // A mixed path: Windows cuts at its last separator; POSIX at its
    // last "/", a backslash being a character of a name there.
#ifdef _WIN32
        {"Z:/data\\sbjt01\\sbjt0101.raw", "Z:/data\\sbjt01", "sbjt0101", ".raw"},
#else
        {"Z:/data\\sbjt01\\sbjt0101.raw", "Z:", "data\\sbjt01\\sbjt0101", ".raw"},
#endif
        {"c:\\data/run.mhd", "c:\\data", "run", ".mhd"},
        {"/x/.hidden", "/x", "", ".hidden"},
        {".raw", "", "", ".raw"},
        {"dir/", "dir", "", ""},
    };
    for (const Case &c : cases) {
        filename_split_struct parts;
        // Filling the struct with 'x' makes a field that was not written, or was left without its
        // zero byte, fail the comparison.
        std::memset(&parts, 'x', sizeof parts);
        fnsplit(c.path, &parts);
        EXPECT_STREQ(c.dir, parts.dir) << c.path;
        EXPECT_STREQ(c.name, parts.name) << c.path;
        EXPECT_STREQ(c.ext, parts.ext) << c.path;
    }
    filename_split_struct parts;
    // A path of 305 characters is too long: all three parts come back empty rather than cut.
    fnsplit(("/" + std::string(300, 'p') + ".raw").c_str(), &parts);
    EXPECT_STREQ("", parts.name);
    EXPECT_STREQ("", parts.dir);
    EXPECT_STREQ("", parts.ext);
}

TEST(LogFile, AppendsAStampedBlock)
{
    TempDir dir;
    const std::string path = dir.file("run.log");
    EXPECT_EQ(1, rk_logFileAppend(path.c_str(), nullptr, 0));
    EXPECT_TRUE(is_stamp_block(fixtures::read_file(path))) << fixtures::read_file(path);

    char lines[2][RK_TEXT_SIZE];
    std::strcpy(lines[0], "first line");
    // The writer has to stop at RK_TEXT_SIZE by itself, since no zero byte ends this line.
    std::memset(lines[1], 'z', RK_TEXT_SIZE);  // fills its slot, no zero byte
    EXPECT_EQ(1, rk_logFileAppend(path.c_str(), lines, 2));
    const std::string text = fixtures::read_file(path);
    // The tail begins with the line end that closes the second stamp. That byte is also among the
    // 21 of the stamp, hence the -1 in the sum below.
    const std::string tail = "\nfirst line\n" + std::string(RK_TEXT_SIZE, 'z') + "\n";
    // This has to be an ASSERT: with a shorter text the subtraction below would wrap around and
    // substr would throw.
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(tail, text.substr(text.size() - tail.size()));
    EXPECT_EQ(2u * 21u + tail.size() - 1, text.size()) << "two stamped blocks";

    EXPECT_EQ(0, rk_logFileAppend(dir.file("missing/run.log").c_str(), lines, 2));
}

TEST(Numbers, RoundTakesHalvesDown)
{
    struct Case {
        double value, rounded;
    };
    // The rows agree with ceil(value - 0.5): 2.5 gives 2, 2.51 gives ceil(2.01) = 3 and -2.5 gives
    // -3. The row with 1e12 needs a result wider than a 32-bit integer.
    const Case cases[] = {
        {2.5, 2}, {-2.5, -3}, {2.51, 3}, {-2.4, -2}, {3, 3}, {-0.5, -1}, {1e12 + 0.5, 1e12}, {-7.7, -8},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.rounded, rk_support_detail::round(c.value)) << c.value;
}

TEST(Numbers, CosineExactAtMultiplesOfThirtyDegrees)
{
    struct Case {
        double degrees, cosine;
    };
    // The comparison is exact, so 30.00000001 must give the very constant used for 30. 45 and 15
    // are not multiples of 30 and must match std::cos bit for bit, which depends on this value of
    // pi and this order of multiplying and dividing.
    const Case cases[] = {
        {60, 0.5},
        {-30, 0.866025403784439},
        {720, 1},
        {90, 0},
        {-360, 1},
        {180, -1},
        {-90, 0},
        {30.00000001, 0.866025403784439},
        {3e10, -0.5},  // beyond any int: 3e10 mod 360 is 120
        {45, std::cos(45 * 3.14159265358979 / 180)},
        {15, std::cos(15 * 3.14159265358979 / 180)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.cosine, rk_cos(c.degrees)) << c.degrees;
    // The sign is opposite to that of the mathematical sine, which is 0.5 at 30 degrees.
    EXPECT_EQ(-0.5, rk_sin(30));
    EXPECT_EQ(-1, rk_sin(90));
    EXPECT_TRUE(std::isnan(rk_cos(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(rk_cos(std::numeric_limits<double>::infinity())));
}

TEST(Quit, GivesTheStatusBackWithoutWaiting)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(3, quit(3));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

}  // namespace
