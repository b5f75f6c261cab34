// The measured layouts: the position file valid on the recording date, its
// fallback, the search for the channel's line, the units of each code, and
// the messages that name the file in use once per change of file.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/sq_lib_general.h"
#include "tests/fixtures/position_writer.h"
#include "tests/fixtures/special_files.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using fixtures::PositionLine;

// The record and the messages of one lookup. Most tests here need both, since the messages tell
// which file was tried and the coils tell which was read.
struct Lookup {
    ch_info c;
    std::string err;
};

// As strncpy copies at most 15 characters into a zeroed array of 16, the date is always
// terminated. The default date lies after the files dated 20080101 in the tests below. The stderr
// capture ends before the return, because GoogleTest allows one at a time.
Lookup lookup(int ich, int isns, const char *date_text = "15/03/2008")
{
    char date[16] = "";
    std::strncpy(date, date_text, sizeof date - 1);
    testing::internal::CaptureStderr();
    Lookup l;
    l.c = sq_get_ch_pos(ich, isns, date);
    l.err = testing::internal::GetCapturedStderr();
    return l;
}

// Number and x are enough for most tests, where x only marks the line or file a value came from.
// The other values default to zero, with an orientation along z.
PositionLine line(int number, float x, float y = 0, float z = 0, float ux = 0, float uy = 0, float uz = 1)
{
    PositionLine p;
    p.number = number;
    p.r[0] = x;
    p.r[1] = y;
    p.r[2] = z;
    p.u[0] = ux;
    p.u[1] = uy;
    p.u[2] = uz;
    return p;
}

// Compares the whole record. This matters here because codes 153 and 154 return one coil of weight
// 1 at zero when a channel is not found, which is not an empty record.
bool no_coils(const ch_info &c)
{
    ch_info zero{};
    return std::memcmp(&c, &zero, sizeof c) == 0;
}

// The message in full, with its line ends, so that a test can join it to the messages that follow
// and compare everything in order.
std::string using_file(const std::string &path) { return "\n WARNING! Using sensor position file " + path + "\n"; }

TEST(MeasuredLayouts, FileValidOnTheRecordingDateIsUsed)
{
    fixtures::CalibrationSite site;
    // Channel 1 lies at x = the file's year, so the value shows the file used.
    for (const char *date : {"20070110", "20080315", "20090101"})
        fixtures::write_position_file(site.cal(), "pos153", date,
                                      {line(1, static_cast<float>(std::stoi(std::string(date, 4))))});
    // The newest file dated on or before the recording day is the valid one. 14 March 2008 is a
    // day too early for the file of 15 March and gets the one of 2007; a date in 2010 gets the
    // last file, of 2009. The rows also cover three ways of writing a date.
    struct {
        const char *date;
        float x;
    } cases[] = {
        {"15MAR2008", 2008},  // dated on the day itself
        {"14MAR2008", 2007},
        {"15/03/2010", 2009},
        {"01-JAN-2009", 2009},
    };
    for (const auto &c : cases) {
        Lookup l = lookup(1, 153, c.date);
        EXPECT_EQ(l.c.ncoils, 1) << c.date;
        EXPECT_EQ(l.c.pos[0].r_s.comp[0], c.x) << c.date;
    }
}

// The recording is one day older than the only file of code 153, and the other codes have no file
// at all. Both cases end in the same message and an empty record.
TEST(MeasuredLayouts, NoDatedFileGivesNoCoils)
{
    fixtures::CalibrationSite site;
    fixtures::write_position_file(site.cal(), "pos153", "20070110", {line(1, 1)});
    for (int isns : {45, 55, 153, 154}) {
        Lookup l = lookup(1, isns, "09JAN2007");
        EXPECT_TRUE(no_coils(l.c)) << isns;
        EXPECT_EQ(l.err, "\n WARNING! Position file not found!\n") << isns;
    }
}

TEST(MeasuredLayouts, UnitsAndSensorsOfEachCode)
{
    fixtures::CalibrationSite site;
    // The same lines go under every prefix, so any difference in the results comes from the code.
    // Channels 12 and 16 lie on either side of the limit of 15 that code 45 uses, and channel 12
    // has an orientation of length 2 to show who rescales it.
    const std::vector<PositionLine> lines = {line(5, 1, 2, 3, 0, 0, 1), line(12, 4, 5, 6, 0, 0, 2),
                                             line(16, 7, 8, 9, 0.6f, 0.8f, 0)};
    for (const char *prefix : {"pos045", "pos55", "pos153", "pos154"})
        fixtures::write_position_file(site.cal(), prefix, "20080101", lines);

    // Code 55 holds centimetres.
    ch_info c = lookup(5, 55).c;
    EXPECT_EQ(c.ncoils, 1);
    EXPECT_EQ(c.wgt[0], 1.0f);
    EXPECT_EQ(c.pos[0].r_s.comp[0], 10.0f);
    EXPECT_EQ(c.pos[0].r_s.comp[1], 20.0f);
    EXPECT_EQ(c.pos[0].r_s.comp[2], 30.0f);
    EXPECT_EQ(c.pos[0].u_s.comp[2], 1.0f);

    // Codes 153 and 154: millimetres as written.
    for (int isns : {153, 154}) {
        c = lookup(12, isns).c;
        EXPECT_EQ(c.ncoils, 1);
        EXPECT_EQ(c.pos[0].r_s.comp[2], 6.0f);
        // The length 2 from the file is kept; these codes do not normalise.
        EXPECT_EQ(c.pos[0].u_s.comp[2], 2.0f);
    }

    // Code 45: the orientation over its squared length; channels up to 15
    // are gradiometers with a 79.6 mm baseline.
    c = lookup(12, 45).c;
    EXPECT_EQ(c.ncoils, 2);
    EXPECT_EQ(c.wgt[0], 1.0f);
    EXPECT_EQ(c.wgt[1], -1.0f);
    // The orientation (0, 0, 2) has the squared length 4, and 2 / 4 = 0.5. Dividing by the length
    // would give 1.
    EXPECT_EQ(c.pos[0].u_s.comp[2], 0.5f);
    EXPECT_EQ(c.pos[1].r_s.comp[0], 4.0f);
    // The second coil lies the baseline times the rescaled orientation away: 0.5 x 79.6 = 39.8
    // above z = 6. Its own orientation, checked next, keeps the 2 from the file.
    EXPECT_EQ(c.pos[1].r_s.comp[2], 6.0f + 39.8f);
    EXPECT_EQ(c.pos[1].u_s.comp[2], 2.0f);
    c = lookup(16, 45).c;
    EXPECT_EQ(c.ncoils, 1);
    // Written as the same float expression rather than as 0.6, because the squares need not add up
    // to exactly 1 in float.
    EXPECT_EQ(c.pos[0].u_s.comp[0], 0.6f / (0.6f * 0.6f + 0.8f * 0.8f));
    EXPECT_EQ(c.pos[1].r_s.comp[0], 0.0f);
}

TEST(MeasuredLayouts, ChannelNumberIsMatchedUnchanged)
{
    // Below code 41 channel n is layout index n - 1; from 41 on the number
    // itself is looked for in the file.
    fixtures::CalibrationSite site;
    // Neighbouring numbers with different x values: a search that was off by one would find a line
    // too, but return the wrong x.
    fixtures::write_position_file(site.cal(), "pos153", "20080101", {line(0, 100), line(1, 101), line(2, 102)});
    EXPECT_EQ(lookup(1, 153).c.pos[0].r_s.comp[0], 101.0f);
    EXPECT_EQ(lookup(0, 153).c.pos[0].r_s.comp[0], 100.0f);
}

TEST(MeasuredLayouts, OnlyTheFirst256LinesAreSearched)
{
    fixtures::CalibrationSite site;
    std::vector<PositionLine> lines;
    for (int i = 0; i < 300; ++i)
        lines.push_back(line(1000 + i, static_cast<float>(i)));
    fixtures::write_position_file(site.cal(), "pos153", "20080101", lines);
    fixtures::write_position_file(site.cal(), "pos045", "20080101", lines);

    EXPECT_EQ(lookup(1255, 153).c.pos[0].r_s.comp[0], 255.0f);  // line 256

    Lookup l = lookup(1256, 153);  // line 257
    // The number in the message is one above the channel asked for: 1256 is reported as 1257, as
    // channel 3 is reported as 4 in the next test.
    EXPECT_NE(l.err.find("\n ERROR ! Channel no. 1257 not found in file.\n"), std::string::npos);
    // For code 153 the coil count and weight stay set when the search fails, so ncoils alone does
    // not tell a caller that the channel is missing. Code 45 returns an empty record in the same
    // case.
    ch_info one_coil{};
    one_coil.ncoils = 1;
    one_coil.wgt[0] = 1.0f;
    EXPECT_EQ(std::memcmp(&l.c, &one_coil, sizeof one_coil), 0);

    l = lookup(1256, 45);
    EXPECT_EQ(l.err, "\n ERROR ! Channel no. 1257 not found in file.\n");
    EXPECT_TRUE(no_coils(l.c));
}

TEST(MeasuredLayouts, SearchStopsAtALineThatIsNotANumber)
{
    fixtures::CalibrationSite site;
    std::string path = site.cal() + "/" + fixtures::dated_position_name("pos154", "20080101");
    // The text is put together by hand because a PositionLine cannot hold a line of words. Channel
    // 3 is in the file, but after that line, so the search never gets to it.
    fixtures::write_file(path, fixtures::position_file_text({line(1, 1)}) + "channel 2\n" +
                                   fixtures::position_file_text({line(3, 3)}));
    EXPECT_EQ(lookup(1, 154).c.pos[0].r_s.comp[0], 1.0f);
    Lookup l = lookup(3, 154);
    EXPECT_EQ(l.err, "\n ERROR ! Channel no. 4 not found in file.\n");
    EXPECT_EQ(l.c.ncoils, 1);
}

// The name of the last file used outlives a single lookup, so each expectation depends on the
// calls before it. Going back to the first file counts as a change again: only the latest name is
// remembered, not all those already shown.
TEST(MeasuredLayouts, FileInUseIsNamedOncePerChange)
{
    fixtures::CalibrationSite site;
    std::string first = fixtures::write_position_file(site.cal(), "pos153", "20070101", {line(1, 1)});
    std::string second = fixtures::write_position_file(site.cal(), "pos153", "20080101", {line(1, 2)});

    EXPECT_EQ(lookup(1, 153, "01JAN2007").err, using_file(first));
    EXPECT_EQ(lookup(1, 153, "01JAN2007").err, "");
    EXPECT_EQ(lookup(1, 153, "01JAN2008").err, using_file(second));
    EXPECT_EQ(lookup(1, 153, "01JAN2008").err, "");
    EXPECT_EQ(lookup(1, 153, "01JAN2007").err, using_file(first));
}

TEST(MeasuredLayouts, OnlyCodes55And153NameTheFile)
{
    fixtures::CalibrationSite site;
    std::string p55 = fixtures::write_position_file(site.cal(), "pos55", "20080101", {line(1, 1)});
    fixtures::write_position_file(site.cal(), "pos154", "20080101", {line(1, 1)});
    fixtures::write_position_file(site.cal(), "pos045", "20080101", {line(1, 1)});
    // The order of these lookups matters: those of codes 154 and 45 are silent but replace the
    // remembered name, which is why code 55 has something to report in the last one.
    EXPECT_EQ(lookup(1, 55).err, using_file(p55));
    EXPECT_EQ(lookup(1, 154).err, "");
    EXPECT_EQ(lookup(1, 45).err, "");
    // Each change of file is noted, named or not: back to 55 names it again.
    EXPECT_EQ(lookup(1, 55).err, using_file(p55));
}

TEST(MeasuredLayouts, UnreadableDatedFileFallsBackToTheFixedName)
{
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#endif
    fixtures::CalibrationSite site;
    // A dated name the folder lists but that cannot be opened.
    for (const char *prefix : {"pos153", "pos045", "pos154"}) {
        std::string dated = site.cal() + "/" + fixtures::dated_position_name(prefix, "20080101");
#ifndef _WIN32
        // A link to a missing target appears in the folder listing, yet opening it fails. This
        // gets a lookup past the choice by date and into the failed open.
        ASSERT_EQ(symlink((site.cal() + "/missing").c_str(), dated.c_str()), 0);
#endif
    }
    std::string fallback = site.cal() + "/chpos_153.dat";
    fixtures::write_file(fallback, fixtures::position_file_text({line(1, 42)}));

    Lookup l = lookup(1, 153);
    std::string dated = site.cal() + "/" + fixtures::dated_position_name("pos153", "20080101");
    // The dated file is named before it is opened, so its message comes first even though the
    // values are then read from the fixed name.
    EXPECT_EQ(l.err, using_file(dated) + "\n WARNING! Using OLD sensor position file " + fallback + "\n");
    EXPECT_EQ(l.c.pos[0].r_s.comp[0], 42.0f);

    // Code 45 has no fallback.
    l = lookup(1, 45);
    EXPECT_EQ(l.err, "\n ERROR ! Can't open file " + site.cal() + "/" +
                         fixtures::dated_position_name("pos045", "20080101") + "\n");
    EXPECT_TRUE(no_coils(l.c));

    // Code 154 with its fallback missing as well.
    l = lookup(1, 154);
    std::string fallback_154 = site.cal() + "/chpos_154.dat";
    // Code 154 says nothing of its dated file but does name the fallback. The fallback is then
    // tried, and the error names that file and not the dated one.
    EXPECT_EQ(l.err, "\n WARNING! Using OLD sensor position file " + fallback_154 + "\n\n ERROR ! Can't open file " +
                         fallback_154 + "\n");
    EXPECT_TRUE(no_coils(l.c));
}

// A dated file that is a FIFO is not waited on: it counts as one that
// cannot be opened.
TEST(MeasuredLayouts, DatedFileThatIsAFifoFallsBackWithoutWaiting)
{
    // Opening a FIFO for reading normally blocks until something opens it for writing, which
    // nothing does here. The deadline is set up before the FIFO exists.
    const fixtures::Deadline deadline(30);
    fixtures::CalibrationSite site;
    const std::string dated = site.cal() + "/" + fixtures::dated_position_name("pos153", "20080101");
#ifdef _WIN32
    // No FIFOs: a folder under the dated name is as little a regular file.
    ASSERT_TRUE(std::filesystem::create_directory(dated));
#else
    // The owner may read and write it, so a refusal comes from the kind of file and not from its
    // permissions.
    ASSERT_EQ(mkfifo(dated.c_str(), 0600), 0);
#endif
    const std::string fallback = site.cal() + "/chpos_153.dat";
    fixtures::write_file(fallback, fixtures::position_file_text({line(1, 42)}));

    const Lookup l = lookup(1, 153);
    EXPECT_EQ(l.err, using_file(dated) + "\n WARNING! Using OLD sensor position file " + fallback + "\n");
    EXPECT_EQ(l.c.pos[0].r_s.comp[0], 42.0f);
}

TEST(MeasuredLayouts, PathTooLongForTheNameBufferIsRefused)
{
    fixtures::CalibrationSite site;
    std::string folder = site.cal();
    // The folder name alone reaches the size of the buffer, so no file name can fit behind it,
    // however short.
    while (folder.size() < SQ_POS_NAME_SIZE)
        folder += "/deeper_calibration_folder";
    ASSERT_TRUE(std::filesystem::create_directories(std::filesystem::u8path(folder)));
    // A valid file really is in the folder, so only the length of the path can keep it from being
    // used.
    fixtures::write_position_file(folder, "pos153", "20080101", {line(1, 1)});
    fixtures::write_browser_ini(site.home(), folder);

    Lookup l = lookup(1, 153);
    EXPECT_TRUE(no_coils(l.c));
    EXPECT_NE(l.err.find("\n WARNING! Position file not found!\n"), std::string::npos);
    // No file is named at all, neither the dated one nor the fallback.
    EXPECT_EQ(l.err.find("Using"), std::string::npos);
}

TEST(MeasuredLayouts, CalibrationFolderComesFromTheConfiguration)
{
    fixtures::CalibrationSite site;
    fixtures::TempDir other;
    // Only this folder gets a position file, so the value 7 can come from nowhere else.
    fixtures::write_position_file(other.path(), "pos153", "20080101", {line(1, 7)});
    // Written with a trailing backslash, which is dropped.
    fixtures::write_browser_ini(site.home(), other.path() + "\\");
    EXPECT_EQ(lookup(1, 153).c.pos[0].r_s.comp[0], 7.0f);
}

// The folders of one header are looked up once: the channels after the
// first use what was read then, and give what a lookup of their own gives.
TEST(MeasuredLayouts, SiteFoldersAreLookedUpOncePerHeader)
{
    fixtures::CalibrationSite site;
    fixtures::write_position_file(site.cal(), "pos153", "20080101", {line(1, 1), line(2, 2)});
    // Reads the configuration when it is asked for the folder and keeps the answer for as long as
    // the object lives. Passing one object to several lookups saves reading it again for each
    // channel.
    sq_site_folders folders;
    // Has to stop the test on failure, since the next line makes a string from the pointer, which
    // must not be null.
    ASSERT_NE(folders.cal_data(), nullptr);
    EXPECT_EQ(std::string(folders.cal_data()), site.cal());
    char date[16] = "15/03/2008";
    for (int ich : {1, 2}) {
        const ch_info shared = sq_get_ch_pos(ich, 153, date, folders);
        const ch_info own = lookup(ich, 153).c;
        EXPECT_EQ(std::memcmp(&shared, &own, sizeof shared), 0) << ich;
    }
    // With the configuration gone, the existing object can only answer from what it kept, while a
    // new one finds nothing and returns null.
    unlink((site.home() + "/browser.ini").c_str());
    EXPECT_EQ(std::string(folders.cal_data()), site.cal()) << "kept, not read again";
    EXPECT_EQ(sq_site_folders().cal_data(), nullptr);
    const Lookup missing = lookup(1, 153);
    // A lookup without shared folders reads the configuration afresh and so ends with the number
    // that marks a missing one.
    EXPECT_EQ(missing.c.number, -1);
}

}  // namespace
