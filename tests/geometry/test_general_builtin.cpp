// The built-in layouts of the 28-channel systems, to the last bit, and the
// steps every position lookup takes first: configuration, index, dispatch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "geometry/sq_lib_general.h"
#include "tests/fixtures/position_writer.h"
#include "tests/support/home_guard.h"

namespace {

// One coil as the table gives it: r is its position and u its orientation, each in the order x, y,
// z. The values are copied unscaled into r_s and u_s, so they must be written in the units the
// lookup returns.
struct coil {
    float r[3];
    float u[3];
};

// The table puts the sensor code before the channel, while lookup() takes the channel first.
// Channels count from 1. A row with ncoils 1 must leave its second coil as {}, because
// expected_record() copies that coil whatever the count.
struct builtin_case {
    int isns;
    int ich;
    int ncoils;
    coil first;
    coil second;  // all zero for a magnetometer
};

// Values as the sensor systems' documentation lists them; each literal
// names exactly one float, so the comparisons are bit for bit.
const builtin_case builtin_cases[] = {
    // channel 1 at the bottom of the sphere
    {28, 1, 2, {{0, 0, 0}, {0, 0, 1}}, {{0, 0, 79.5f}, {0, 0, 1}}},
    {29, 1, 2, {{0, 0, 0}, {0, 0, 1}}, {{0, 0, 79.6f}, {0, 0, 1}}},
    {32, 1, 2, {{0, 0, 0}, {0, 0, 1}}, {{0, 0, 79.6f}, {0, 0, 1}}},
    // the first inner ring
    {28,
     2,
     2,
     {{22.888895f, 0, -1.9545248f}, {0.16954736f, 0, 0.98552203f}},
     {{36.367912f, 0, 76.394478f}, {0.16954736f, 0, 0.98552203f}}},
    // side-by-side pair on the ring of code 28
    {28,
     17,
     2,
     {{62.993183f, -7.1892886f, -15.814544f}, {0.46964523f, 0, 0.88285524f}},
     {{62.993183f, 7.1892886f, -15.814544f}, {0.46964523f, 0, 0.88285524f}}},
    // tilted ring gradiometer with the long baseline
    {29,
     21,
     2,
     {{-31.935879f, -55.314556f, -15.931688f}, {-0.18958028f, -0.32836261f, 0.92533094f}},
     {{-67.956131f, -117.70345f, 159.88120f}, {-0.18958028f, -0.32836261f, 0.92533094f}}},
    // tilted ring magnetometer
    {31, 17, 1, {{63.87175f, 0, -15.931688f}, {0.3791605f, 0, 0.92533094f}}, {}},
    // channel 1 moved onto the ring's polar angle; two coils for code 34 as well
    {33,
     1,
     2,
     {{31.935873f, -55.31456f, -15.931688f}, {0.2348226f, -0.40672469f, 0.88285524f}},
     {{50.627750f, -87.689842f, 54.343586f}, {0.2348226f, -0.40672469f, 0.88285524f}}},
    {34,
     1,
     2,
     {{31.935873f, -55.31456f, -15.931688f}, {0.2348226f, -0.40672469f, 0.88285524f}},
     {{50.627750f, -87.689842f, 54.343586f}, {0.2348226f, -0.40672469f, 0.88285524f}}},
    // fixed channel 1 of codes 35 and 36
    {35,
     1,
     2,
     {{31.935873f, -55.31456f, -14.931688f}, {0.2348226f, -0.4067247f, 0.88285524f}},
     {{67.15926f, -116.323265f, 116.4966f}, {0.2348226f, -0.4067247f, 0.88285524f}}},
    {36, 1, 1, {{31.935873f, -55.31456f, -14.931688f}, {0.2348226f, -0.4067247f, 0.88285524f}}, {}},
    // ring normal to the sphere: 150 mm baseline, fixed top of code 35
    {33,
     17,
     2,
     {{63.87175f, 0, -15.931688f}, {0.46964523f, 0, 0.88285524f}},
     {{134.31853f, 0, 116.4966f}, {0.46964523f, 0, 0.88285524f}}},
    {35,
     21,
     2,
     {{-31.935879f, -55.314556f, -15.931688f}, {-0.23482263f, -0.40672469f, 0.88285524f}},
     {{-67.159271f, -116.32326f, 116.4966f}, {-0.23482263f, -0.40672469f, 0.88285524f}}},
    {34, 17, 1, {{63.87175f, 0, -15.931688f}, {0.46964523f, 0, 0.88285524f}}, {}},
    // fixed reference positions: the first coil replaced, the second as built
    {33,
     19,
     2,
     {{27.49f, 11.83f, 123.6f}, {-0.0805f, 0.1359f, -0.9874f}},
     {{67.15926f, -116.323265f, 116.4966f}, {0.2348226f, -0.40672469f, 0.88285524f}}},
    {36, 19, 1, {{27.49f, 11.83f, 123.6f}, {-0.0805f, 0.1359f, -0.9874f}}, {}},
    {34, 23, 1, {{18.66f, 6.37f, 99.38f}, {0.7492f, 0.6422f, -0.1623f}}, {}},
    {34, 27, 1, {{19.99f, 22.66f, 109.4f}, {0.6496f, -0.7534f, -0.1023f}}, {}},
};

// Builds the complete record a layout lookup must give, since the test compares all of its bytes.
// Whatever is not set here, such as number, type and label, is thereby expected to be zero.
ch_info expected_record(const builtin_case &c)
{
    ch_info e{};
    e.ncoils = c.ncoils;
    e.wgt[0] = 1.0f;
    // The second coil of a pair counts negatively, so the record gives the difference of the two.
    // With one coil this weight stays 0.
    if (c.ncoils == 2)
        e.wgt[1] = -1.0f;
    for (int k = 0; k < 3; ++k) {
        e.pos[0].r_s.comp[k] = c.first.r[k];
        e.pos[0].u_s.comp[k] = c.first.u[k];
        e.pos[1].r_s.comp[k] = c.second.r[k];
        e.pos[1].u_s.comp[k] = c.second.u[k];
    }
    return e;
}

// Text for a failed byte comparison, which by itself would not show what differs. Nine significant
// digits tell any two different floats apart, so a difference in the last bit can still be seen.
std::string describe(const ch_info &c)
{
    std::string s = "ncoils " + std::to_string(c.ncoils);
    char text[160];
    for (int k = 0; k < 2; ++k) {
        const position &p = c.pos[k];
        // The text fits: a float takes at most 15 characters here, as in -1.17549435e-38, so six
        // of them and 16 characters of fixed text come to 106 of the 160.
        std::snprintf(text, sizeof text, "\n  r (%.9g %.9g %.9g) u (%.9g %.9g %.9g)", p.r_s.comp[0], p.r_s.comp[1],
                      p.r_s.comp[2], p.u_s.comp[0], p.u_s.comp[1], p.u_s.comp[2]);
        s += text;
    }
    return s;
}

// The record and what the same call wrote to stderr, kept together so that a test can also require
// silence.
struct Lookup {
    ch_info c;
    std::string err;
};

// Runs one lookup with a fixed recording date, in a fresh array for each call. GoogleTest allows
// one stderr capture at a time, so the capture has to be fetched before the next lookup begins.
Lookup lookup(int ich, int isns)
{
    char date[16] = "15/03/2008";
    testing::internal::CaptureStderr();
    Lookup l;
    l.c = sq_get_ch_pos(ich, isns, date);
    l.err = testing::internal::GetCapturedStderr();
    return l;
}

// Stricter than ncoils == 0: a number, label or weight left in the record makes this false as
// well.
bool no_coils(const ch_info &c)
{
    ch_info zero{};
    return std::memcmp(&c, &zero, sizeof c) == 0;
}

TEST(BuiltinLayouts, CoilsMatchTheListedValuesBitForBit)
{
    // A lookup needs a configuration even for a built-in layout; without one it ends before the
    // table is reached, as NoConfigurationFileMeansNoGeometry shows. The site therefore has to
    // outlive the loop.
    fixtures::CalibrationSite site;
    for (const builtin_case &c : builtin_cases) {
        Lookup l = lookup(c.ich, c.isns);
        ch_info want = expected_record(c);
        EXPECT_EQ(std::memcmp(&l.c, &want, sizeof want), 0)
            << "code " << c.isns << " channel " << c.ich << "\n got  " << describe(l.c) << "\n want " << describe(want);
        EXPECT_EQ(l.err, "");
    }
}

// Covers the 9 x 28 = 252 channels, most of which have no row in the table, by properties that
// hold for each layout.
TEST(BuiltinLayouts, EveryChannelOfEveryCodeHasUnitOrientationAndBaseline)
{
    fixtures::CalibrationSite site;
    for (int isns = 28; isns <= 36; ++isns)
        for (int ich = 1; ich <= 28; ++ich) {
            ch_info c = lookup(ich, isns).c;
            ASSERT_TRUE(c.ncoils == 1 || c.ncoils == 2) << isns << " " << ich;
            const float *u = c.pos[0].u_s.comp;
            // This is the squared length, so a tolerance of 2e-3 lets the length itself be off by
            // about 1e-3.
            EXPECT_NEAR(u[0] * u[0] + u[1] * u[1] + u[2] * u[2], 1.0f, 2e-3f) << isns << " " << ich;
            if (c.ncoils == 2) {
                EXPECT_EQ(c.wgt[1], -1.0f);
                // Two coils at the same place with weights 1 and -1 would cancel, so a pair must
                // have two positions.
                EXPECT_NE(std::memcmp(&c.pos[1].r_s, &c.pos[0].r_s, sizeof(sq_vector)), 0) << isns << " " << ich;
            } else {
                EXPECT_EQ(c.pos[1].r_s.comp[2], 0.0f);
            }
        }
}

// 0 and 29 lie just outside the channels 1 to 28; -5 and 1000 lie far outside. Unlike an unknown
// code, an unknown channel gives no message.
TEST(BuiltinLayouts, ChannelOutsideTheLayoutHasNoCoilsAndNoMessage)
{
    fixtures::CalibrationSite site;
    for (int isns = 28; isns <= 36; ++isns)
        for (int ich : {0, 29, -5, 1000}) {
            Lookup l = lookup(ich, isns);
            EXPECT_TRUE(no_coils(l.c)) << isns << " " << ich;
            EXPECT_EQ(l.err, "");
        }
}

TEST(BuiltinLayouts, CodeWithoutLayoutIsNotDefined)
{
    fixtures::CalibrationSite site;
    // 27 and 37 are the direct neighbours of the built-in range 28 to 36. The whole message is
    // compared, so the code must be printed as given, -1 included.
    for (int isns : {0, 27, 37, 39, 40, 41, 44, 46, 54, 56, 152, 155, -1}) {
        Lookup l = lookup(1, isns);
        EXPECT_TRUE(no_coils(l.c)) << isns;
        EXPECT_EQ(l.err, "\n ERROR!  Instrument not defined. Sensor code " + std::to_string(isns) + "\n");
    }
}

TEST(BuiltinLayouts, NoConfigurationFileMeansNoGeometry)
{
    fixtures::TempDir empty_home;
    // Declared after the folder, so it is destroyed before the folder it points to.
    support_tests::HomeGuard guard;
    guard.set(empty_home.path());
    Lookup l = lookup(2, 28);
    EXPECT_EQ(l.err, "\n ERROR !  Configuration file not found.");
    // The number -1 sets a missing configuration apart from an unknown code or channel, both of
    // which leave number at 0.
    EXPECT_EQ(l.c.number, -1);
    EXPECT_EQ(l.c.ncoils, 0);
    // With the marker cleared, the byte comparison can show that nothing else in the record was
    // set.
    l.c.number = 0;
    EXPECT_TRUE(no_coils(l.c));
}

// sq_builtin_ch_pos() takes the layout index, counted from 0, so index 20 is channel 21 of the
// lookup. It needs no configuration itself; the site is there for the lookup. A code with no
// built-in layout, such as 45, gives an empty record here.
TEST(BuiltinLayouts, DirectBuilderAgreesWithTheLookup)
{
    fixtures::CalibrationSite site;
    ch_info direct = sq_builtin_ch_pos(20, 29);
    ch_info looked_up = lookup(21, 29).c;
    EXPECT_EQ(std::memcmp(&direct, &looked_up, sizeof direct), 0);
    EXPECT_TRUE(no_coils(sq_builtin_ch_pos(0, 45)));
}

}  // namespace
