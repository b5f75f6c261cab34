// File names as every system takes them: UTF-8 only on Windows, never
// another code page; device names are no regular files, to read or to save
// over, with a text that says so.
#include "data/sq_recording.h"
#include "support/rk_ini.h"
#include "support/rk_platform.h"

#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using fixtures::TempDir;

// "é.raw" is there; "Ã©.raw" (the UTF-8 bytes of é read in Windows-1252)
// is another name, and the Latin-1 byte of é alone is no UTF-8 at all.
TEST(Names, Utf8OnlyNeverAnotherCodePage)
{
    TempDir dir;
    fixtures::write_file(dir.file("\xc3\xa9.raw"), "e");
    errno = 0;
    EXPECT_EQ(rk_fopen_regular(dir.file("\xc3\x83\xc2\xa9.raw").c_str()), nullptr);
    EXPECT_EQ(errno, ENOENT);

    const std::string latin1 = dir.file("\xe9.raw");
    errno = 0;
    EXPECT_EQ(rk_fopen_regular(latin1.c_str()), nullptr);
    sq_result result{};
    EXPECT_EQ(sq_recording_open(latin1.c_str(), SQ_OPEN_ANY, &result), nullptr);
    EXPECT_EQ(result.status, SQ_CANNOT_OPEN);
#ifdef _WIN32
    EXPECT_FALSE(rk_valid_name(latin1.c_str()));
    EXPECT_EQ(result.error_number, EINVAL);
    EXPECT_EQ(std::string(result.message), latin1 + ": invalid file name");
    EXPECT_EQ(rk_kind_of(latin1.c_str()), rk_path_kind::unknown);
    EXPECT_EQ(errno, EINVAL);
#else
    // Any bytes are a name here, and no file has this one.
    EXPECT_TRUE(rk_valid_name(latin1.c_str()));
    EXPECT_EQ(result.error_number, ENOENT);
#endif
    EXPECT_FALSE(rk_valid_name(nullptr));
}

// The devices of each system, in a folder or not.
std::vector<std::string> devices(const TempDir &dir)
{
#ifdef _WIN32
    return {"CON", "NUL", "COM1", "aux.ini", dir.file("aux.ini"), dir.file("con.raw"), dir.file("Lpt3")};
#else
    (void)dir;
    return {"/dev/null", "/dev/zero"};
#endif
}

TEST(Names, DevicesAreNoRegularFiles)
{
    TempDir dir;
    for (const std::string &device : devices(dir)) {
        SCOPED_TRACE(device);
        errno = 0;
        EXPECT_EQ(rk_fopen_regular(device.c_str()), nullptr);
        EXPECT_EQ(errno, EINVAL);
        sq_result result{};
        EXPECT_EQ(sq_recording_open(device.c_str(), SQ_OPEN_ANY, &result), nullptr);
        EXPECT_EQ(std::string(result.message), device + ": not a regular file");
        errno = 0;
        EXPECT_EQ(rk_kind_of(device.c_str()), rk_path_kind::other);
        EXPECT_EQ(errno, EINVAL) << "not a folder";
    }
}

// Saving an INI file over a device is refused as not a regular file (never
// "Is a directory"), and nothing is written.
TEST(Names, SavingOverADeviceIsRefused)
{
    TempDir dir;
    for (const std::string &device : devices(dir)) {
        SCOPED_TRACE(device);
        iniFileStruct *ini = rk_iniOpen(device.c_str(), iniEditInPlace);
        ASSERT_NE(ini, nullptr);
        const int32_t value = 1;
        ASSERT_EQ(rk_iniWriteValue(ini, "s", "k", iniInt, &value), 1);
        errno = 0;
        EXPECT_EQ(rk_iniClose(ini), 0);
        EXPECT_EQ(errno, EINVAL);
    }
}

}  // namespace
