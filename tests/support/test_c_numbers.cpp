// Numbers in text whatever the process's locale: under a locale whose
// decimal separator is a comma (as a host may switch to), every text header
// format, the INI values and the sensor position files read as they do in
// the C locale, and INI values are written with a point.
#include "support/rk_numbers.h"

#include "data/sq_lib_file.h"
#include "geometry/sq_lib_general.h"
#include "header/sq_lib_header.h"
#include "support/rk_ini.h"
#include "tests/fixtures/comma_locale.h"
#include "tests/fixtures/ifn_writer.h"
#include "tests/fixtures/position_writer.h"
#include "tests/fixtures/runfile_writer.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::BiomagDataFormat;
using fixtures::CommaLocale;

// What the library makes of one recording: its header and every sample.
struct Reading {
    // make_unique zeroes the header, so a reading whose file could not be opened has nchan 0 and
    // no samples.
    std::unique_ptr<header640> h = std::make_unique<header640>();
    std::vector<double> samples;
};

// Reads the header first and then sizes the sample matrix from it, channels times points. A failed
// open is reported with EXPECT because ASSERT cannot be used in a function that returns a value,
// hence the separate null check.
Reading read_recording(const std::string &path)
{
    Reading r;
    FILE *file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr)
        return r;
    testing::internal::CaptureStderr();
    *r.h = sq_read_header(file, path.c_str());
    // A point count outside 1 to 99999 is taken as 0, so a misread header cannot ask for a huge
    // matrix. A negative channel count is treated the same way below, and the empty matrix then
    // skips the read.
    const int points = r.h->ntpdata > 0 && r.h->ntpdata < 100000 ? r.h->ntpdata : 0;
    r.samples.assign(static_cast<std::size_t>(r.h->nchan > 0 ? r.h->nchan : 0) * points, 0.0);
    if (!r.samples.empty())
        sq_read_data_matrix(r.samples.data(), *r.h, 0, nullptr, 0, points, file);
    testing::internal::GetCapturedStderr();
    std::fclose(file);
    return r;
}

TEST(CNumbers, ReadAndWrittenWithAPointUnderACommaLocale)
{
    // The locale has to stay switched for the rest of the test, so the guard is a local of the
    // test body. A machine that cannot provide such a locale skips the test instead of failing it.
    CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << comma.why();
    // The locale is in force: the standard functions read a comma.
    EXPECT_EQ(std::strtod("2,5", nullptr), 2.5);
    // The standard function stops at the point and returns the 2 before it. This is the error the
    // rk_ functions must not make.
    EXPECT_EQ(std::strtod("2.5", nullptr), 2.0);

    char *end = nullptr;
    // The mantissa, the point and the exponent are all taken, -15.25 times 10, and the end pointer
    // is left on the space.
    const char text[] = "-15.25e1 rest";
    EXPECT_EQ(rk_strtod(text, &end), -152.5);
    EXPECT_STREQ(end, " rest");
    EXPECT_EQ(rk_strtof("0.125", nullptr), 0.125f);
    // The reverse case: the comma ends the number even though the locale calls it the decimal
    // separator.
    EXPECT_EQ(rk_strtod("2,5", nullptr), 2.0);
    char printed[32];
    rk_format_double(printed, sizeof printed, 1.23456, 'f', 3);
    EXPECT_STREQ(printed, "1.235");
    char plain[32];
    std::snprintf(plain, sizeof plain, "%.3f", 1.23456);
    EXPECT_STREQ(plain, "1,235") << "the process's own printing is the locale's";
}

TEST(CNumbers, IniValuesUnderACommaLocale)
{
    fixtures::TempDir dir;
    const std::string path = dir.file("n.ini");
    fixtures::write_file(path, "[n]\nd=2.5\nf=-15.25\ne=1e-3\n");
    CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << comma.why();

    iniFilePtr ini(rk_iniOpen(path.c_str(), iniRead));
    ASSERT_NE(ini, nullptr);
    // The three values cover a double, a float and an exponent. Reading up to the point would give
    // 2 and -15 for the first two.
    double d = 0;
    float f = 0;
    double e = 0;
    ASSERT_NE(rk_iniReadValue(ini.get(), "n", "d", iniDouble, &d), nullptr);
    ASSERT_NE(rk_iniReadValue(ini.get(), "n", "f", iniFloat, &f), nullptr);
    ASSERT_NE(rk_iniReadValue(ini.get(), "n", "e", iniDouble, &e), nullptr);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(f, -15.25f);
    EXPECT_EQ(e, 1e-3);
    ini.reset();

    // Held as a raw pointer because the result of closing is checked too. The reader above is
    // released first, so the file is not open twice while it is edited.
    iniFileStruct *edit = rk_iniOpen(path.c_str(), iniEditInPlace);
    ASSERT_NE(edit, nullptr);
    const double v = 1.23456;
    const float w = -0.5f;
    ASSERT_EQ(rk_iniWriteValue(edit, "n", "d", iniDouble, &v), 1);
    ASSERT_EQ(rk_iniWriteValue(edit, "n", "f", iniFloat, &w), 1);
    ASSERT_EQ(rk_iniClose(edit), 1);
    // Written values get three decimals, so 1.23456 becomes 1.235 and -0.5 becomes -0.500. The
    // line for e was not written and keeps its text.
    EXPECT_EQ(fixtures::read_file(path), "[n]\nd=1.235\nf=-0.500\ne=1e-3\n");
}

// Every text format, read in the C locale and then under the comma: the
// same header byte for byte and the same samples.
TEST(CNumbers, TextHeadersAndSamplesUnderACommaLocale)
{
    fixtures::CalibrationSite site;
    fixtures::write_browser_ini(site.home(), site.cal());
    fixtures::TempDir dir;
    struct Format {
        const char *name;
        std::string bytes;
    };
    // The texts are built, and stored in the loop below, before the locale changes, so their
    // numbers cannot pick up a comma on the way into the files.
    const Format formats[] = {
        {"BIOMAG_RUNFILE",
         fixtures::runfile_text(fixtures::example_runfile()) + fixtures::runfile_samples(fixtures::example_runfile())},
        {"ATB-BIOMAGDATA", fixtures::biomagdata_text(fixtures::example_biomagdata(BiomagDataFormat::atb)) +
                               fixtures::biomagdata_samples(fixtures::example_biomagdata(BiomagDataFormat::atb))},
        {"BMDSYS-Apollo55", fixtures::biomagdata_text(fixtures::example_biomagdata(BiomagDataFormat::bmdsys)) +
                                fixtures::biomagdata_samples(fixtures::example_biomagdata(BiomagDataFormat::bmdsys))},
        {"DM1.0", fixtures::ifn_recording_bytes(fixtures::example_ifn())},
    };
    std::vector<Reading> in_c;
    for (const Format &f : formats) {
        fixtures::write_file(dir.file(f.name), f.bytes);
        in_c.push_back(read_recording(dir.file(f.name)));
        // Two readings that both failed would compare equal later on, so each format must first
        // yield channels and samples in the C locale.
        EXPECT_GT(in_c.back().h->nchan, 0) << f.name;
        EXPECT_FALSE(in_c.back().samples.empty()) << f.name;
    }

    // This has to come after the loop above, which supplies the C locale readings to compare
    // against.
    CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << comma.why();
    for (std::size_t i = 0; i < in_c.size(); ++i) {
        SCOPED_TRACE(formats[i].name);
        const Reading under_comma = read_recording(dir.file(formats[i].name));
        // The comparison of the whole header says only that something differs. The fields checked
        // after it, all numbers with a possible fraction, help to show which one.
        EXPECT_EQ(std::memcmp(in_c[i].h.get(), under_comma.h.get(), sizeof(header640)), 0);
        EXPECT_EQ(in_c[i].h->smpfq, under_comma.h->smpfq);
        EXPECT_EQ(in_c[i].h->ch[0].calib, under_comma.h->ch[0].calib);
        EXPECT_EQ(in_c[i].h->ch[0].amvbit, under_comma.h->ch[0].amvbit);
        EXPECT_EQ(in_c[i].samples, under_comma.samples);
    }
}

TEST(CNumbers, SensorPositionsUnderACommaLocale)
{
    fixtures::CalibrationSite site;
    fixtures::PositionLine line;
    line.number = 12;
    // These coordinates are exact in binary, so they can be compared with ==. Each has a fraction
    // that would be lost if reading stopped at the point: 123.625 would come back as 123. The
    // direction 0.6, 0.8, 0 has unit length.
    line.r[0] = -15.25f;
    line.r[1] = 0.5f;
    line.r[2] = 123.625f;
    line.u[0] = 0.6f;
    line.u[1] = 0.8f;
    line.u[2] = 0.0f;
    fixtures::write_position_file(site.cal(), "pos153", "20080101", {line});
    CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << comma.why();
    // Day, month, year: a date after the 20080101 of the position file, so that file applies to
    // it.
    char date[] = "15/03/2008";
    testing::internal::CaptureStderr();
    const ch_info c = sq_get_ch_pos(12, 153, date);
    testing::internal::GetCapturedStderr();
    // The coil count is asserted first, since pos[0] means nothing if no coil was read.
    ASSERT_EQ(c.ncoils, 1);
    EXPECT_EQ(c.pos[0].r_s.comp[0], -15.25f);
    EXPECT_EQ(c.pos[0].r_s.comp[1], 0.5f);
    EXPECT_EQ(c.pos[0].r_s.comp[2], 123.625f);
    EXPECT_EQ(c.pos[0].u_s.comp[0], 0.6f);
    EXPECT_EQ(c.pos[0].u_s.comp[1], 0.8f);
}

}  // namespace
