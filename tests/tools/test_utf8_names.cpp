// The built megdump on a recording whose name lies outside the user's code
// page (Greek letters): the name arrives whole, on Windows too, where the
// arguments are taken from the UTF-16 command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/home_guard.h"
#include "tests/tools/run_program.h"

namespace {

// "Ωμέγα" in UTF-8.
const std::string greek = "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1";

TEST(MegdumpNames, AGreekNameIsOpenedAndNamedWhole)
{
    support_tests::HomeGuard home;
    fixtures::TempDir dir;
    home.set(dir.path());
    fixtures::SampleLayout layout;
    layout.nchan = 2;
    layout.ntp = 10;
    fixtures::write_recording(dir.file("rec.raw"), *fixtures::make_sample_header(layout));
    const std::string name = dir.file(greek + ".raw");
    std::filesystem::rename(std::filesystem::u8path(dir.file("rec.raw")), std::filesystem::u8path(name));

    const std::string out = dir.file("stdout"), err = dir.file("stderr");
    ASSERT_EQ(tools_tests::run_program(MEGDUMP_PROGRAM, {name}, out, err), 0) << fixtures::read_file(err);
    EXPECT_NE(fixtures::read_file(out).find("\"nchan\": 2"), std::string::npos) << fixtures::read_file(out);

    const std::string missing = dir.file(greek + "-missing.raw");
    EXPECT_EQ(tools_tests::run_program(MEGDUMP_PROGRAM, {missing}, out, err), 1);
    EXPECT_EQ(fixtures::read_file(err), "megdump: " + missing + ": No such file or directory\n");
}

}  // namespace
