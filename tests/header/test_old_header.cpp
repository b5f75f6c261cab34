// The two oldest binary header layouts: the oldest record with its byte
// reversal, the RTE-A block, their branches of the dispatcher and reading the
// samples behind them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/sq_lib_file.h"
#include "geometry/sq_lib_general.h"
#include "header/old_header.h"
#include "header/sq_lib_conv.h"
#include "header/sq_lib_header.h"
#include "tests/fixtures/old_writer.h"
#include "tests/fixtures/position_writer.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/header/header_read.h"

namespace {

using fixtures::ByteOrder;

using header_tests::all_zero;
using header_tests::Read;

// Reads `bytes` from a file with `read` (a reader or a dispatcher call).
template <typename Reader>
Read read_with(const std::string &bytes, Reader read)
{
    return header_tests::read_bytes(bytes, read, "rec.raw");
}

Read read_old(const std::string &bytes) { return read_with(bytes, sq_read_old_header640); }

// Each component may differ by an absolute 1e-4, since turning coils through sines and cosines in
// float leaves small residues: cos(pi/2) does not come out as exactly 0. A NaN component fails,
// because its comparison with the tolerance is false.
bool same_vector(const sq_vector &a, float x, float y, float z, float tol = 1e-4f)
{
    return std::fabs(a.comp[0] - x) <= tol && std::fabs(a.comp[1] - y) <= tol && std::fabs(a.comp[2] - z) <= tol;
}

// An overload for one channel, next to the whole-record version brought in from header_tests.
// memcmp looks at raw bytes, padding included, so a channel that the reader filled and later
// cleared field by field could still differ.
bool all_zero(const ch_info &c)
{
    static const ch_info zero{};
    return std::memcmp(&c, &zero, sizeof c) == 0;
}

// The unmoved description that the sensor tables give a channel.
ch_info table_channel(int sensor, int type, int isns)
{
    // The same date that the fixture records read back with, so a channel looked up here and one
    // built by a reader rest on equal inputs and their coils can be compared byte for byte.
    char date[16] = "12-MAR-1991";
    return sq_get_ch_info(sensor, type, isns, date);
}

// GoogleTest builds a new fixture object for each test, so the calibration site is set up before
// the test body runs and torn down after it. RteaHeader derives from this class to get the same
// site.
class OldHeader : public testing::Test {
protected:
    fixtures::CalibrationSite site;  // built-in layouts still read browser.ini
};

// Fills the record with random bytes, swaps it and predicts each output byte from the input. The
// generator has a fixed seed, so a failure names the same byte on every run. Text must stay in
// place, because reversing it in groups of four would scramble names and dates.
TEST(SwapOldHeader, ReversesExactlyTheNumericWords)
{
    auto in = std::make_unique<old_header>();
    std::mt19937 random(7);
    auto *bytes = reinterpret_cast<unsigned char *>(in.get());
    for (std::size_t i = 0; i < sizeof(old_header); ++i)
        bytes[i] = static_cast<unsigned char>(random());

    auto out = std::make_unique<old_header>(sq_swap_old_header(*in));
    const auto *swapped = reinterpret_cast<const unsigned char *>(out.get());
    // Half-open byte ranges of the 4-byte numbers. The limits are multiples of 4, so the words can
    // be found from the offset alone. A field added to or moved within old_header shifts these
    // ranges, and they must then be changed with it.
    const struct {
        std::size_t from, to;
    } numeric[] = {{60, 10380}, {10636, 10664}, {10792, 13640}};
    for (std::size_t i = 0; i < sizeof(old_header); ++i) {
        // Outside the ranges a byte is expected where it was. Inside, it comes from the mirrored
        // place in its word: for i = 61, i % 4 is 1, so the source is 60 + (3 - 1) = 62.
        std::size_t source = i;
        for (const auto &r : numeric)
            if (i >= r.from && i < r.to)
                source = i - i % 4 + (3 - i % 4);
        ASSERT_EQ(swapped[i], bytes[source]) << "byte " << i;
    }

    // Reversing a word twice restores it, so a second swap must give back the input exactly, text
    // included.
    auto back = std::make_unique<old_header>(sq_swap_old_header(*out));
    EXPECT_EQ(std::memcmp(back.get(), in.get(), sizeof(old_header)), 0);
}

TEST_F(OldHeader, EitherByteOrderReadsAlike)
{
    // Gives a magnetic, an electric and a reference channel and then sets fields spread over the
    // whole record, often the last element of an array, so that a wrong offset or a loop ending
    // too soon shows up in the checks below.
    old_header h = fixtures::make_old_header({201, 105, 219}, 29);
    h.flag[0] = 7;
    h.flag[2] = 5;
    h.calib[1] = 2.5f;
    h.amvbit = 0.125f;
    h.smpfq = 1000;
    h.hw_low_fr = 0.5f;
    h.hw_hig_fr = 250.0f;
    // The number of time points is the product of the two factors: 4 * 2048 = 8192, checked below
    // as ntpdata.
    h.ntp_factor_a = 4;
    h.ntp_factor_b = 2048;
    h.header_size = 15340;
    h.itri = 3;
    h.ntpch = 2048;
    h.ntppre = 100;
    h.navrg = 64;
    h.nover = 2;
    h.r_center[2] = 10.0f;
    h.u_center[2] = 1.0f;
    h.cosdir[2][2] = 1.0f;
    h.cup_vertex_center = 1.5f;
    h.nasion_vertex_inion = 21.0f;
    h.source_files[31] = 9;
    h.ichtpl = 4;
    h.corlim = 0.75f;
    h.num_markers = 2;
    h.i_coil[1] = 6;
    h.marker[1].u_s[2] = 1.0f;
    h.best_chi = 0.25f;
    h.stdev = 1;
    h.bas_end = 50;
    h.dummy[63] = 42;
    // Sixteen characters leave no room for a terminating zero in the record. The reader has to end
    // the string itself, or the comparison with last_name below would run on into the bytes that
    // follow.
    std::memcpy(h.last_name, "0123456789ABCDEF", 16);  // fills its field

    Read native = read_old(fixtures::old_header_bytes(h, ByteOrder::native));
    Read swapped = read_old(fixtures::old_header_bytes(h, ByteOrder::swapped));
    // Comparing the complete results first means that the field checks below, made on the swapped
    // record, hold for the native one too.
    EXPECT_EQ(std::memcmp(native.h.get(), swapped.h.get(), sizeof(header640)), 0);

    const header640 &r = *swapped.h;
    EXPECT_STREQ(r.first_name, "Ada");
    EXPECT_STREQ(r.last_name, "0123456789ABCDEF");
    EXPECT_STREQ(r.time, "10:15:00");
    EXPECT_STREQ(r.date, "12-MAR-1991");
    EXPECT_EQ(r.nchan, 3);
    EXPECT_EQ(r.ch[0].flag, 7);
    EXPECT_EQ(r.ch[2].flag, 5);  // the file's flag replaces that of a reference
    EXPECT_EQ(r.ch[1].calib, 2.5f);
    EXPECT_EQ(r.ch[0].amvbit, 0.125f);
    EXPECT_EQ(r.smpfq, 1000.0f);
    EXPECT_EQ(r.hw_hig_fr, 250.0f);
    EXPECT_EQ(r.ntpdata, 8192);
    EXPECT_EQ(r.start_data, 15340);
    EXPECT_EQ(r.itri, 3);
    EXPECT_EQ(r.ntpch, 2048);
    EXPECT_EQ(r.navrg, 64);
    EXPECT_EQ(r.cosdir[2][2], 1.0f);
    EXPECT_EQ(r.cup_vertex_center, 1.5f);
    EXPECT_EQ(r.nasion_vertex_inion, 21.0f);
    EXPECT_EQ(r.source_files[31], 9);
    EXPECT_EQ(r.corlim, 0.75f);
    EXPECT_EQ(r.num_markers, 2);
    EXPECT_EQ(r.i_coil[1], 6);
    EXPECT_EQ(r.marker[1].u_s.comp[2], 1.0f);
    EXPECT_EQ(r.best_chi, 0.25f);
    EXPECT_EQ(r.bas_end, 50);
    EXPECT_EQ(r.dummy[63], 0);  // carried in the legacy record only, never converted
    EXPECT_EQ(native.err, "");
}

// With no channels in the record, these values come from the layout alone. The oldest layout has
// no segment table to read back: the result gets one segment that starts where the header ends and
// spans 4 * 2048 = 8192 points.
TEST_F(OldHeader, LayoutFieldsOfTheResult)
{
    old_header h = fixtures::make_old_header({}, 29);
    h.header_size = 15340;
    h.ntp_factor_a = 4;
    h.ntp_factor_b = 2048;
    Read r = read_old(fixtures::old_header_bytes(h));
    EXPECT_EQ(r.h->header_size, 15340);
    EXPECT_EQ(r.h->start_data, 15340);
    EXPECT_EQ(r.h->no_segments, 1);
    EXPECT_EQ(r.h->sgmt[0].start, 15340);
    EXPECT_EQ(r.h->sgmt[0].ntptot, 8192);
    EXPECT_EQ(r.h->nsmpl, 0);
    EXPECT_EQ(r.h->header_type, 10);
    EXPECT_EQ(r.h->ave_alignement, 1);
}

TEST_F(OldHeader, ChannelCodes)
{
    struct Case {
        int code;
        float calib;
        int isns;
        unsigned char type;
        const char *label;
        const char *unit;
        int number;
        int ncoils;
    };
    // The hundreds of a code choose the kind and the rest is the channel number: 219 gives 19, and
    // 319 still counts from 200 and gives 119. In the 100 range the calibration decides: 0.001 is
    // still auxiliary, 0.0011 is already electric.
    const Case cases[] = {
        {201, 1.0f, 29, SQ_CH_MAGNETIC, "MAG_1", "fT", 1, 2},
        {319, 1.0f, 29, SQ_CH_MAGNETIC, "MAG_119", "fT", 119, 0},  // beyond the layout
        {219, 1.0f, 33, SQ_CH_MAGNETIC_REF, "MAG_REF_19", "fT", 19, 2},
        {105, 0.001f, 29, SQ_CH_AUXILIARY, "AUX_5", "uV", 5, 2},
        {105, 0.0011f, 29, SQ_CH_ELECTRIC, "ELE_5", "uV", 5, 2},
    };
    for (const Case &c : cases) {
        old_header h = fixtures::make_old_header({c.code}, c.isns);
        h.calib[0] = c.calib;
        // A value that the sensor tables would not give by chance, so the flag check below shows
        // that the file's own flag ends up in the channel.
        h.flag[0] = 3;
        h.u_center[2] = 1.0f;
        Read r = read_old(fixtures::old_header_bytes(h));
        const ch_info &ch = r.h->ch[0];
        EXPECT_EQ(ch.type, c.type) << c.code;
        EXPECT_STREQ(ch.label, c.label) << c.code;
        EXPECT_STREQ(ch.unit, c.unit) << c.code;
        EXPECT_EQ(ch.number, c.number) << c.code;
        EXPECT_EQ(ch.ncoils, c.ncoils) << c.code;
        EXPECT_EQ(ch.flag, 3) << c.code;
        EXPECT_EQ(ch.calib, c.calib) << c.code;
        EXPECT_EQ(r.err, "") << c.code;
    }
}

// A code that fits no kind still takes up its place, since the samples are stored by channel
// position. Dropping it from nchan would shift the channels behind it.
TEST_F(OldHeader, CodesOfNoKindLeaveTheChannelEmptyAndUncounted)
{
    old_header h = fixtures::make_old_header({99, 400, -150, 201, 105, 219, 120}, 29);
    // Index 4 is code 105, which this small calibration makes auxiliary. Code 120 at index 6 keeps
    // the fixture's calibration and is counted as electric.
    h.calib[4] = 0.001f;
    Read r = read_old(fixtures::old_header_bytes(h));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(all_zero(r.h->ch[i])) << i;
    // Three empty channels and four of a known kind make 7, while the counts per kind below add up
    // to 4. Code that needs the number of stored channels must therefore use nchan and not the sum
    // of the kinds.
    EXPECT_EQ(r.h->nchan, 7);
    EXPECT_EQ(r.h->nmagch, 1);
    EXPECT_EQ(r.h->nmagrefch, 1);
    EXPECT_EQ(r.h->nauxch, 1);
    EXPECT_EQ(r.h->nelech, 1);
    EXPECT_EQ(r.h->nelerefch, 0);
    EXPECT_EQ(r.h->nparamch, 0);
}

// A non-zero flag does not take a channel out of the count for its kind, so nmagch can be larger
// than the number of unflagged magnetic channels.
TEST_F(OldHeader, FlaggedChannelsAreCounted)
{
    old_header h = fixtures::make_old_header({201, 202}, 29);
    h.flag[0] = 1;
    Read r = read_old(fixtures::old_header_bytes(h));
    EXPECT_EQ(r.h->nmagch, 2);
}

TEST_F(OldHeader, StorageCode)
{
    const struct {
        int datacode;
        int isns;
        int rawfile;
        // Codes 0, 6 and 7 mean raw data, type 6, and codes 1 and 3 give type 2. multiplexed_data
        // is expected to follow rawfile in both groups.
        int data_type;
    } cases[] = {{0, 29, 1, 6}, {6, 29, 1, 6}, {7, 29, 1, 6}, {3, 29, 0, 2}, {1, 29, 0, 2}};
    for (const auto &c : cases) {
        old_header h = fixtures::make_old_header({}, c.isns);
        h.datacode = c.datacode;
        Read r = read_old(fixtures::old_header_bytes(h));
        EXPECT_EQ(r.h->rawfile, c.rawfile) << c.datacode;
        EXPECT_EQ(r.h->multiplexed_data, c.rawfile) << c.datacode;
        EXPECT_EQ(r.h->data_type, c.data_type) << c.datacode;
    }
}

// With the centre pointing along z there is no tilt, so what remains is a turn about z followed by
// a shift. Code 202 is magnetic sensor 2 and code 102 its electric counterpart, which lets one
// record show a moved and an unmoved channel.
TEST_F(OldHeader, UpwardCentreOnlyTurnsByTheRotationAngleAndShifts)
{
    old_header h = fixtures::make_old_header({202, 102}, 29);
    h.u_center[2] = 1.0f;
    h.r_center[0] = 1.0f;
    h.r_center[1] = 2.0f;
    h.r_center[2] = 3.0f;
    // A quarter turn takes (x, y, z) to (-y, x, z), which lets the expected positions be written
    // without sines or cosines.
    h.rotation_angle = static_cast<float>(M_PI / 2);
    Read r = read_old(fixtures::old_header_bytes(h));
    EXPECT_EQ(r.h->th_center, 0.0f);
    EXPECT_EQ(r.h->fi_center, 0.0f);

    ch_info plain = table_channel(2, SQ_CH_MAGNETIC, 29);
    // The loop below compares exactly two coils, so a table that gave another number would make
    // its result meaningless; the test stops here instead.
    ASSERT_EQ(plain.ncoils, 2);
    const ch_info &moved = r.h->ch[0];
    for (int k = 0; k < 2; ++k) {
        const sq_vector &p = plain.pos[k].r_s;
        const sq_vector &u = plain.pos[k].u_s;
        // The turn comes before the shift. A coil at (0, 1, 0) would land at (-1, 0, 0) and then
        // at (0, 2, 3); shifting first would give (-3, 1, 3).
        EXPECT_TRUE(same_vector(moved.pos[k].r_s, -p.comp[1] + 1.0f, p.comp[0] + 2.0f, p.comp[2] + 3.0f)) << k;
        // Coil orientations are directions, so they are turned like the positions but do not take
        // the shift.
        EXPECT_TRUE(same_vector(moved.pos[k].u_s, -u.comp[1], u.comp[0], u.comp[2])) << k;
    }
    // Electric channels keep the geometry of the sensor array.
    ch_info electric = table_channel(2, SQ_CH_ELECTRIC, 29);
    EXPECT_EQ(std::memcmp(electric.pos, r.h->ch[1].pos, sizeof electric.pos), 0);
}

TEST_F(OldHeader, CentreOrientationGivesTheAnglesOfTheTurn)
{
    old_header h = fixtures::make_old_header({201}, 29);
    h.u_center[0] = 1.0f;  // theta = pi/2, phi = 0: z of the array becomes x
    Read r = read_old(fixtures::old_header_bytes(h));
    EXPECT_FLOAT_EQ(r.h->th_center, static_cast<float>(M_PI / 2));
    EXPECT_EQ(r.h->fi_center, 0.0f);
    const ch_info &c = r.h->ch[0];
    ch_info plain = table_channel(1, SQ_CH_MAGNETIC, 29);
    // The height of the second coil above the first, along the z axis of the array. After the tilt
    // the same length must appear along x, with the first coil still at the origin.
    float base = plain.pos[1].r_s.comp[2];
    EXPECT_TRUE(same_vector(c.pos[0].r_s, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(same_vector(c.pos[1].r_s, base, 0.0f, 0.0f));
    EXPECT_TRUE(same_vector(c.pos[1].u_s, 1.0f, 0.0f, 0.0f));
}

// Each record holds a channel count that does not fit. The reader must settle the byte order
// before it cuts the count: 300 taken in the wrong order would be a number in the hundreds of
// millions, and the warning would name that instead of 300.
TEST_F(OldHeader, CountsBeyondTheRecordAreCut)
{
    const struct {
        int nchan;
        ByteOrder order;
        int expected;
        const char *message;
    } cases[] = {
        {1024, ByteOrder::native, 256,
         "\n WARNING ! nchan 1024 exceeds the 256 channels the header can hold; reading 256\n"},
        {300, ByteOrder::swapped, 256,
         "\n WARNING ! nchan 300 exceeds the 256 channels the header can hold; reading 256\n"},
        {-3, ByteOrder::swapped, 0, "\n WARNING ! nchan -3 is negative; reading no channels\n"},
    };
    for (const auto &c : cases) {
        old_header h = fixtures::make_old_header({}, 29);
        // Overwrites the count that the fixture derived from the empty code list. For -3 both byte
        // orders give a negative number, -3 or -33554433, so the sign alone cannot tell them
        // apart.
        h.nchan = c.nchan;
        h.smpfq = 1000;  // read as written: the byte order was taken right
        Read r = read_old(fixtures::old_header_bytes(h, c.order));
        EXPECT_EQ(r.h->nchan, c.expected) << c.nchan;
        EXPECT_EQ(r.h->smpfq, 1000.0f) << c.nchan;
        EXPECT_EQ(r.err, c.message);
    }
}

TEST_F(OldHeader, MarkerCountBeyondTheCoilNumbersIsCut)
{
    old_header h = fixtures::make_old_header({}, 29);
    // Numbers the coils from 1, so i_coil[19] holds 20 and an entry that was not copied stands out
    // as 0.
    for (int m = 0; m < SQ_OLD_MARKERS; ++m)
        h.i_coil[m] = m + 1;
    // Markers 19 and 20 lie on either side of the limit of 20. The record itself has room for the
    // second one, so its absence from the result shows that the cut count, not the size of the
    // marker array, ends the copying.
    h.marker[19].r_s[0] = 4.0f;
    h.marker[20].r_s[0] = 5.0f;
    h.num_markers = 25;
    Read r = read_old(fixtures::old_header_bytes(h));
    EXPECT_EQ(r.h->num_markers, 20);
    EXPECT_EQ(r.h->i_coil[19], 20);
    EXPECT_EQ(r.h->marker[19].r_s.comp[0], 4.0f);
    EXPECT_EQ(r.h->marker[20].r_s.comp[0], 0.0f);
    EXPECT_EQ(r.err, "\n WARNING ! num_markers 25 exceeds the 20 markers the header can hold; reading 20\n");

    // The coil numbers are still filled in the record, so i_coil[0] reading 0 shows that a
    // negative count stops them from being copied as well.
    h.num_markers = -1;
    r = read_old(fixtures::old_header_bytes(h));
    EXPECT_EQ(r.h->num_markers, 0);
    EXPECT_EQ(r.h->i_coil[0], 0);
    EXPECT_EQ(r.err, "\n WARNING ! num_markers -1 is negative; reading no markers\n");
}

TEST_F(OldHeader, ShortFileGivesTheZeroedRecord)
{
    // With nothing read, the record's numbers stay zero, but header_type is still 10 because the
    // reader sets it from the layout and not from the file.
    Read empty = read_old("");
    EXPECT_EQ(empty.h->nchan, 0);
    EXPECT_EQ(empty.h->header_type, 10);

    old_header h = fixtures::make_old_header({201, 202}, 29);
    // A cut file is not refused. The codes read so far still give labels, and a channel whose
    // calibration lies past the end gets 0, which callers must expect before dividing by it.
    Read cut = read_old(fixtures::old_header_bytes(h).substr(0, 200));  // codes, no calibration
    EXPECT_EQ(cut.h->nchan, 2);
    EXPECT_STREQ(cut.h->ch[1].label, "MAG_2");
    EXPECT_EQ(cut.h->ch[1].calib, 0.0f);
}

// The layout is read when the caller names it. Left to recognise the same bytes itself, the
// dispatcher returns the all-zero record and prints nothing, so a caller has to test the result
// and cannot rely on a message.
TEST_F(OldHeader, ReadThroughTheDispatcherByItsCodeOnly)
{
    old_header h = fixtures::make_old_header({201}, 29);
    h.datacode = 0;
    std::string bytes = fixtures::old_header_bytes(h);

    Read chosen =
        read_with(bytes, [](FILE *f, const char *path) { return sq_read_header_as(f, path, SQ_FORMAT_OLDEST); });
    EXPECT_STREQ(chosen.h->stname, "SQ_BIOMAG");
    EXPECT_STREQ(chosen.h->stver, "2.0");
    EXPECT_STREQ(chosen.h->ch[0].label, "MAG_1");
    EXPECT_EQ(chosen.h->data_type, 6);  // no master header asked for
    EXPECT_EQ(chosen.err, "");

    Read recognised = read_with(bytes, [](FILE *f, const char *path) { return sq_read_header(f, path); });
    EXPECT_TRUE(all_zero(*recognised.h));
    EXPECT_EQ(recognised.err, "");
}

// The value an RTE-A bit pattern stands for.
float rtea_value(std::uint32_t pattern)
{
    // The high half goes first, each half as a 16-bit number in this machine's order: 0x12345678
    // becomes 0x1234, 0x5678. Expected calibrations go through this conversion because a value
    // such as 0.001 may be rounded when it is stored.
    std::uint16_t words[2] = {static_cast<std::uint16_t>(pattern >> 16), static_cast<std::uint16_t>(pattern & 0xFFFFu)};
    return float_rtea2ieee(reinterpret_cast<const char *>(words));
}

Read read_rtea(const std::string &bytes) { return read_with(bytes, sq_read_rtea_header640); }

class RteaHeader : public OldHeader {};

// A block with a magnetic, an electric and a reference channel, shared by the tests below.
// Floating-point fields take RTE-A bit patterns from fixtures::rtea, while counts and the sampling
// frequency are plain integers; mixing the two up would store a wrong number without any compile
// error.
fixtures::RteaBlock three_channel_block()
{
    fixtures::RteaBlock b;
    b.first_name = "ABCDEFGHIJKLMNOPQ";  // longer than its 15 bytes
    b.last_name = "Lovelace";
    b.nchan = 3;
    b.itri = 2;
    // Non-zero values in the reserved words make sure that they matter in the comparison of the
    // two byte orders if they reach the result.
    b.reserved_88 = -7;
    b.smpfq = 1000;
    b.ntp_factor_a = 4;
    b.ntp_factor_b = 2048;
    b.amvbit = fixtures::rtea(0.125f);
    b.ntpch = 2048;
    b.ntppre = 100;
    b.navrg = 64;
    b.nover = 2;
    b.reserved_230 = 11;
    b.reserved_234 = 12;
    b.isns = 33;
    b.hw_low_fr = fixtures::rtea(0.5f);
    b.hw_hig_fr = fixtures::rtea(250.0f);
    b.chcode = {201, 119, 219};
    b.calib = {fixtures::rtea(1.5f), fixtures::rtea(0.002f), 0};
    return b;
}

TEST_F(RteaHeader, EitherByteOrderReadsAlike)
{
    fixtures::RteaBlock b = three_channel_block();
    Read big = read_rtea(fixtures::rtea_block_bytes(b, ByteOrder::swapped));
    Read native = read_rtea(fixtures::rtea_block_bytes(b, ByteOrder::native));
    // Equality of the complete results carries the checks on the big-endian read below over to the
    // native one.
    EXPECT_EQ(std::memcmp(big.h.get(), native.h.get(), sizeof(header640)), 0);
    EXPECT_EQ(big.err, "");

    const header640 &r = *big.h;
    EXPECT_STREQ(r.first_name, "ABCDEFGHIJKLMNO");
    EXPECT_STREQ(r.last_name, "Lovelace");
    EXPECT_STREQ(r.time, "10:15:00");
    EXPECT_STREQ(r.date, "12-MAR-1991");
    EXPECT_EQ(r.nchan, 3);
    EXPECT_EQ(r.itri, 2);
    EXPECT_EQ(r.smpfq, 1000.0f);
    EXPECT_EQ(r.hw_low_fr, 0.5f);
    EXPECT_EQ(r.hw_hig_fr, 250.0f);
    EXPECT_EQ(r.ntpdata, 8192);
    EXPECT_EQ(r.ntpch, 2048);
    EXPECT_EQ(r.ntppre, 100);
    EXPECT_EQ(r.navrg, 64);
    EXPECT_EQ(r.nover, 2);
    EXPECT_EQ(r.isns, 33);
    // The block has a fixed length of 1536 bytes, and the data start and the first segment follow
    // from it. The oldest record, in contrast, states its own header size.
    EXPECT_EQ(r.header_size, 1536);
    EXPECT_EQ(r.start_data, 1536);
    EXPECT_EQ(r.sgmt[0].start, 1536);
    EXPECT_EQ(r.nsmpl, 0);
    EXPECT_EQ(r.rawfile, 1);
    EXPECT_EQ(r.data_type, 6);
    EXPECT_EQ(r.header_type, 2);
    EXPECT_EQ(r.raw_header_type, 2);
    EXPECT_EQ(r.nmagch, 1);
    EXPECT_EQ(r.nelech, 1);
    EXPECT_EQ(r.nmagrefch, 1);

    // The coils of the sensor array, unmoved; calib and amvbit converted.
    ch_info plain = table_channel(1, SQ_CH_MAGNETIC, 33);
    ASSERT_EQ(r.ch[0].ncoils, 2);
    // This layout applies no turn or shift, so the coil positions must match the table byte for
    // byte and need no tolerance.
    EXPECT_EQ(std::memcmp(r.ch[0].pos, plain.pos, sizeof plain.pos), 0);
    EXPECT_EQ(r.ch[0].calib, 1.5f);
    EXPECT_EQ(r.ch[0].amvbit, 0.125f);
    EXPECT_EQ(r.ch[1].amvbit, 0.125f);
    EXPECT_EQ(r.ch[2].calib, 0.0f);  // two zero words
}

TEST_F(RteaHeader, ChannelCodes)
{
    struct Case {
        int code;
        std::uint32_t calib;
        int isns;
        unsigned char type;
        const char *label;
        const char *unit;
        unsigned char flag;
    };
    // The codes split as in the oldest record, but the expected flag differs: nothing in the block
    // is set for it here, and the reference channel comes out with 2 where the others have 0.
    const Case cases[] = {
        {201, fixtures::rtea(1.5f), 33, SQ_CH_MAGNETIC, "MAG_1", "fT", 0},
        {219, fixtures::rtea(1.5f), 31, SQ_CH_MAGNETIC_REF, "MAG_REF_19", "fT", 2},
        {119, fixtures::rtea(0.001f), 33, SQ_CH_AUXILIARY, "AUX_19", "uV", 0},
        {119, fixtures::rtea(0.002f), 33, SQ_CH_ELECTRIC, "ELE_19", "uV", 0},
        {319, fixtures::rtea(1.5f), 33, SQ_CH_MAGNETIC, "MAG_119", "fT", 0},
    };
    for (const Case &c : cases) {
        fixtures::RteaBlock b;
        b.nchan = 1;
        b.isns = c.isns;
        b.chcode = {c.code};
        b.calib = {c.calib};
        Read r = read_rtea(fixtures::rtea_block_bytes(b));
        const ch_info &ch = r.h->ch[0];
        EXPECT_EQ(ch.type, c.type) << c.code;
        EXPECT_STREQ(ch.label, c.label) << c.code;
        EXPECT_STREQ(ch.unit, c.unit) << c.code;
        EXPECT_EQ(ch.flag, c.flag) << c.code;
        EXPECT_EQ(ch.calib, rtea_value(c.calib)) << c.code;
    }

    fixtures::RteaBlock b;
    b.chcode = {99, 400, -150, 201};
    b.nchan = 4;
    Read r = read_rtea(fixtures::rtea_block_bytes(b));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(all_zero(r.h->ch[i])) << i;
    EXPECT_EQ(r.h->nmagch, 1);
    EXPECT_EQ(r.h->nelech + r.h->nauxch + r.h->nmagrefch, 0);
}

TEST_F(RteaHeader, NumbersAreSigned)
{
    fixtures::RteaBlock b;
    b.nchan = 1;  // a count of 0 reads alike in both orders
    // All 16 bits set must come out as -1 and not 65535, even for a frequency, because the words
    // are read as signed numbers.
    b.smpfq = 0xFFFF;
    b.itri = -3;
    Read r = read_rtea(fixtures::rtea_block_bytes(b));
    EXPECT_EQ(r.h->smpfq, -1.0f);
    EXPECT_EQ(r.h->itri, -3);
}

TEST_F(RteaHeader, ByteOrderFromTheChannelCount)
{
    // The count is the clue to the byte order. The swapped 4 reads natively as 1024, a count that
    // the oldest layout accepts as native, so the limit used there would choose wrongly here. In
    // the other direction, a native 1000 must stay 1000 although it exceeds the 64 channels;
    // reversed it would be -6141.
    const struct {
        int nchan;        // as written
        ByteOrder order;  // of the whole block
        int expected;
        const char *message;
    } cases[] = {
        {28, ByteOrder::swapped, 28, ""},  // reads natively as 7168
        {28, ByteOrder::native, 28, ""},
        {-1025, ByteOrder::swapped, 0,  // reads natively as -5
         "\n WARNING ! nchan -1025 is negative; reading no channels\n"},
        {1, ByteOrder::swapped, 1, ""},  // reads natively as 256
        {4, ByteOrder::swapped, 4, ""},  // reads natively as 1024
        {65, ByteOrder::native, 64, "\n WARNING ! nchan 65 exceeds the 64 channels the header can hold; reading 64\n"},
        {1000, ByteOrder::native, 64,
         "\n WARNING ! nchan 1000 exceeds the 64 channels the header can hold; reading 64\n"},
        {65, ByteOrder::swapped, 64, "\n WARNING ! nchan 65 exceeds the 64 channels the header can hold; reading 64\n"},
    };
    for (const auto &c : cases) {
        fixtures::RteaBlock b;
        b.nchan = c.nchan;
        b.smpfq = 1000;  // read as written: the byte order was taken right
        Read r = read_rtea(fixtures::rtea_block_bytes(b, c.order));
        EXPECT_EQ(r.h->nchan, c.expected) << c.nchan;
        EXPECT_EQ(r.h->smpfq, 1000.0f) << c.nchan;
        EXPECT_EQ(r.err, c.message) << c.nchan;
    }
}

TEST_F(RteaHeader, ChannelsBeyondTheCodesAreNotRead)
{
    fixtures::RteaBlock b;
    // Six more than the 64 codes that the block holds. The channel at index 64 must stay empty,
    // although the calibration words behind the codes would supply readable bytes.
    b.nchan = 70;
    b.chcode.assign(SQ_RTEA_CHANNELS, 201);
    b.calib.assign(256, fixtures::rtea(1.0f));  // the 65th code would be read from here
    Read r = read_rtea(fixtures::rtea_block_bytes(b));
    EXPECT_EQ(r.h->nchan, 64);
    EXPECT_EQ(r.h->nmagch, 64);
    EXPECT_STREQ(r.h->ch[63].label, "MAG_1");
    EXPECT_TRUE(all_zero(r.h->ch[64]));
}

TEST_F(RteaHeader, ShortFileGivesTheZeroedBlock)
{
    Read empty = read_rtea("");
    EXPECT_EQ(empty.h->nchan, 0);
    // The size is a constant of the layout, so it is set even when nothing could be read.
    EXPECT_EQ(empty.h->header_size, 1536);
    EXPECT_EQ(empty.h->header_type, 2);
    EXPECT_EQ(empty.err, "");

    fixtures::RteaBlock b = three_channel_block();
    Read cut = read_rtea(fixtures::rtea_block_bytes(b).substr(0, 400));  // codes, no calibration
    EXPECT_EQ(cut.h->nchan, 3);
    EXPECT_STREQ(cut.h->ch[0].label, "MAG_1");
    EXPECT_EQ(cut.h->ch[0].calib, 0.0f);
    // The filter limit lies within the first 400 bytes and keeps its value, so the cut loses just
    // the fields behind it.
    EXPECT_EQ(cut.h->hw_low_fr, 0.5f);
}

TEST_F(RteaHeader, ReadThroughTheDispatcherByItsCodeOnly)
{
    std::string bytes = fixtures::rtea_block_bytes(three_channel_block());
    Read chosen =
        read_with(bytes, [](FILE *f, const char *path) { return sq_read_header_as(f, path, SQ_FORMAT_RTEA); });
    EXPECT_STREQ(chosen.h->stname, "SQ_BIOMAG");
    EXPECT_STREQ(chosen.h->stver, "2.0");
    EXPECT_STREQ(chosen.h->stendian, "LE");
    EXPECT_EQ(chosen.h->raw_header_type, 2);
    EXPECT_EQ(chosen.h->nchan, 3);
    EXPECT_EQ(chosen.err, "");  // data_type 6: no master header asked for

    Read recognised = read_with(bytes, [](FILE *f, const char *path) { return sq_read_header(f, path); });
    EXPECT_TRUE(all_zero(*recognised.h));
    EXPECT_EQ(recognised.err, "");

    // A sensor code of 40 or more gives data_type 0, for which the dispatcher
    // looks for a master header.
    fixtures::RteaBlock b;
    b.isns = 45;
    Read raw = read_with(fixtures::rtea_block_bytes(b),
                         [](FILE *f, const char *path) { return sq_read_header_as(f, path, SQ_FORMAT_RTEA); });
    EXPECT_EQ(raw.h->data_type, 0);
    EXPECT_STREQ(raw.h->stname, "SQ_BIOMAG");
    // Looks for the warning anywhere in the output, since other messages may be printed along with
    // it.
    EXPECT_NE(raw.err.find("\n WARNING ! No master header found. \n"), std::string::npos) << raw.err;

    // A code that names no layout gives the all-zero record, just like a file that is not
    // recognised.
    Read unknown = read_with(bytes, [](FILE *f, const char *path) { return sq_read_header_as(f, path, 7); });
    EXPECT_TRUE(all_zero(*unknown.h));
}

// A recording of `ntp` time points of `nchan` channels behind a header of
// `header_bytes`, padded with zeros to `start`: 16-bit values, most
// significant byte first, as both layouts store raw data.
std::string with_samples(std::string header_bytes, std::size_t start, int nchan, int ntp,
                         int (*value)(int channel, int t))
{
    // resize also shortens, so start must not be smaller than the header that was passed in.
    header_bytes.resize(start, '\0');
    // Time is the outer loop, so the channels of one time point lie together. Channel c at time t
    // begins at start + 2 * (t * nchan + c - 1): with 2 channels and a start of 16384, channel 2
    // at time 7 is at byte 16414.
    for (int t = 0; t < ntp; ++t)
        for (int c = 1; c <= nchan; ++c) {
            // The conversion to unsigned keeps the two's complement bits: -107 becomes 0xFF95 and
            // is written as FF, then 95.
            auto v = static_cast<std::uint16_t>(value(c, t));
            header_bytes.push_back(static_cast<char>(v >> 8));
            header_bytes.push_back(static_cast<char>(v & 0xFFu));
        }
    return header_bytes;
}

// Channel 1 runs -100, -101, ... and channel 2 runs 200, 201, ..., so a mixed-up channel, a wrong
// offset or a lost sign each changes the result.
int sample_value(int channel, int t) { return (channel == 1 ? -1 : 1) * (100 * channel + t); }

// Reads every channel of the recording in `bytes` from time point `offset`
// on, with the header sq_read_header_as gives for `code`.
std::vector<std::vector<float>> read_samples(const std::string &bytes, int code, int offset, int npoints, int *got)
{
    fixtures::TempDir dir;
    std::string path = dir.file("rec.raw");
    fixtures::write_file(path, bytes);
    FILE *f = std::fopen(path.c_str(), "rb");
    auto h = std::make_unique<header640>(sq_read_header_as(f, path.c_str(), code));
    // Sized before the pointers are taken; data must not grow or be reallocated while buffers
    // points into its rows.
    std::vector<std::vector<float>> data(h->nchan, std::vector<float>(npoints));
    std::vector<float *> buffers;
    for (auto &d : data)
        buffers.push_back(d.data());
    *got = sq_read_data_ref(buffers.data(), *h, 0, nullptr, offset, npoints, f);
    std::fclose(f);
    return data;
}

TEST_F(OldHeader, SamplesAreReadBehindTheHeader)
{
    old_header h = fixtures::make_old_header({201, 105}, 29);
    h.datacode = 0;
    h.header_size = 16384;  // the samples start where the record says
    h.ntp_factor_a = 2;
    h.ntp_factor_b = 5;
    h.amvbit = 2.0f;
    h.calib[0] = 4.0f;   // factor 0.5
    h.calib[1] = 0.25f;  // factor 8
    // The header is written in swapped order, but the samples are stored most significant byte
    // first whatever the order of the header.
    std::string bytes = with_samples(fixtures::old_header_bytes(h, ByteOrder::swapped), 16384, 2, 10, sample_value);
    int got = 0;
    // Points 7 to 9 are the last of the 2 * 5 = 10. The factor is amvbit / calib, so the first
    // value of channel 1 is -107 * 2 / 4 = -53.5 and that of channel 2 is 207 * 2 / 0.25 = 1656.
    auto data = read_samples(bytes, SQ_FORMAT_OLDEST, 7, 3, &got);
    ASSERT_EQ(got, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(data[0][i], 0.5f * static_cast<float>(sample_value(1, 7 + i))) << i;
        EXPECT_EQ(data[1][i], 8.0f * static_cast<float>(sample_value(2, 7 + i))) << i;
    }
}

TEST_F(RteaHeader, SamplesAreReadBehindTheBlock)
{
    fixtures::RteaBlock b;
    b.nchan = 2;
    b.isns = 33;
    b.ntp_factor_a = 2;
    b.ntp_factor_b = 5;
    b.amvbit = fixtures::rtea(2.0f);
    b.chcode = {201, 105};
    b.calib = {fixtures::rtea(4.0f), fixtures::rtea(0.25f)};
    std::string bytes = with_samples(fixtures::rtea_block_bytes(b), 1536, 2, 10, sample_value);
    int got = 0;
    auto data = read_samples(bytes, SQ_FORMAT_RTEA, 0, 10, &got);
    ASSERT_EQ(got, 10);
    for (int t = 0; t < 10; ++t) {
        // raw_header_type 2: magnetic channels in thousandths.
        EXPECT_EQ(data[0][t], 500.0f * static_cast<float>(sample_value(1, t))) << t;
        EXPECT_EQ(data[1][t], 8.0f * static_cast<float>(sample_value(2, t))) << t;
    }
}

}  // namespace
