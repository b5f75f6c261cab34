// A recording under a name outside the user's code page (Greek letters,
// which Windows-1252 cannot represent), for the plug-ins' name tests.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "mexlayer.h"
#include "tests/entry/site_recording.h"

namespace entry_tests {

// "Ωμέγα.raw" in UTF-8.
constexpr const char *greek_file = "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1.raw";

// Writes the site of write_site_recording and renames its recording to
// `dir`/Ωμέγα.raw; gives that name (UTF-8).
inline std::string write_greek_recording(const fixtures::TempDir &dir, int nchan, int ntp)
{
    write_site_recording(dir, nchan, ntp);
    const std::string name = dir.file(greek_file);
    std::filesystem::rename(std::filesystem::u8path(dir.file("rec.raw")), std::filesystem::u8path(name));
    return name;
}

// The host's own conversions of a char row holding `name`: to the default
// encoding (mxGetString) the Greek letters are lost, so that name opens no
// file; to UTF-8 (mxArrayToUTF8String) it is the name itself.
inline void expect_only_utf8_keeps(const mxArray *array, const std::string &name)
{
    char buf[1024];
    EXPECT_EQ(mxGetString(array, buf, sizeof buf), 0);
    const std::string lost = buf;
    EXPECT_NE(lost, name);
    EXPECT_NE(lost.find("?????.raw"), std::string::npos) << lost;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(lost)));
    char *utf8 = mxArrayToUTF8String(array);
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(std::string(utf8), name);
    mxFree(utf8);
}

}  // namespace entry_tests
