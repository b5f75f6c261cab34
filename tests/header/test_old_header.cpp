// The oldest binary header record: its byte reversal and its reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/sq_lib_general.h"
#include "header/old_header.h"
#include "header/sq_lib_conv.h"
#include "header/sq_lib_header.h"
#include "tests/fixtures/old_writer.h"
#include "tests/fixtures/position_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using fixtures::ByteOrder;

struct Read {
    std::unique_ptr<header640> h;
    std::string err;
};

// Reads `bytes` from a file with `read` (a reader or a dispatcher call).
template <typename Reader>
Read read_with(const std::string &bytes, Reader read)
{
    fixtures::TempDir dir;
    std::string path = dir.file("rec.raw");
    fixtures::write_file(path, bytes);
    FILE *f = std::fopen(path.c_str(), "rb");
    testing::internal::CaptureStderr();
    Read r;
    r.h = std::make_unique<header640>(read(f, path.c_str()));
    r.err = testing::internal::GetCapturedStderr();
    std::fclose(f);
    return r;
}

Read read_old(const std::string &bytes)
{
    return read_with(bytes, [](FILE *f, const char *) { return sq_read_old_header640(f); });
}

bool same_vector(const sq_vector &a, float x, float y, float z, float tol = 1e-4f)
{
    return std::fabs(a.comp[0] - x) <= tol && std::fabs(a.comp[1] - y) <= tol &&
           std::fabs(a.comp[2] - z) <= tol;
}

bool all_zero(const ch_info &c)
{
    static const ch_info zero{};
    return std::memcmp(&c, &zero, sizeof c) == 0;
}

// The unmoved description that the sensor tables give a channel.
ch_info table_channel(int sensor, int type, int isns)
{
    char date[16] = "12-MAR-1991";
    return sq_get_ch_info(sensor, type, isns, date);
}

class OldHeader : public testing::Test {
protected:
    fixtures::CalibrationSite site; // built-in layouts still read browser.ini
};

TEST(SwapOldHeader, ReversesExactlyTheNumericWords)
{
    auto in = std::make_unique<old_header>();
    std::mt19937 random(7);
    auto *bytes = reinterpret_cast<unsigned char *>(in.get());
    for (std::size_t i = 0; i < sizeof(old_header); ++i)
        bytes[i] = static_cast<unsigned char>(random());

    auto out = std::make_unique<old_header>(sq_swap_old_header(*in));
    const auto *swapped = reinterpret_cast<const unsigned char *>(out.get());
    const struct {
        std::size_t from, to;
    } numeric[] = {{60, 10380}, {10636, 10664}, {10792, 13640}};
    for (std::size_t i = 0; i < sizeof(old_header); ++i) {
        std::size_t source = i;
        for (const auto &r : numeric)
            if (i >= r.from && i < r.to)
                source = i - i % 4 + (3 - i % 4);
        ASSERT_EQ(swapped[i], bytes[source]) << "byte " << i;
    }

    auto back = std::make_unique<old_header>(sq_swap_old_header(*out));
    EXPECT_EQ(std::memcmp(back.get(), in.get(), sizeof(old_header)), 0);
}

TEST_F(OldHeader, EitherByteOrderReadsAlike)
{
    old_header h = fixtures::make_old_header({201, 105, 219}, 29);
    h.flag[0] = 7;
    h.flag[2] = 5;
    h.calib[1] = 2.5f;
    h.amvbit = 0.125f;
    h.smpfq = 1000;
    h.hw_low_fr = 0.5f;
    h.hw_hig_fr = 250.0f;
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
    std::memcpy(h.last_name, "0123456789ABCDEF", 16); // fills its field

    Read native = read_old(fixtures::old_header_bytes(h, ByteOrder::native));
    Read swapped = read_old(fixtures::old_header_bytes(h, ByteOrder::swapped));
    EXPECT_EQ(std::memcmp(native.h.get(), swapped.h.get(), sizeof(header640)), 0);

    const header640 &r = *swapped.h;
    EXPECT_STREQ(r.first_name, "Ada");
    EXPECT_STREQ(r.last_name, "0123456789ABCDEF");
    EXPECT_STREQ(r.time, "10:15:00");
    EXPECT_STREQ(r.date, "12-MAR-1991");
    EXPECT_EQ(r.nchan, 3);
    EXPECT_EQ(r.ch[0].flag, 7);
    EXPECT_EQ(r.ch[2].flag, 5); // the file's flag replaces that of a reference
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
    EXPECT_EQ(r.dummy[63], 42);
    EXPECT_EQ(native.err, "");
}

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
    const Case cases[] = {
        {201, 1.0f, 29, SQ_CH_MAGNETIC, "MAG_1", "fT", 1, 2},
        {319, 1.0f, 29, SQ_CH_MAGNETIC, "MAG_119", "fT", 119, 0}, // beyond the layout
        {219, 1.0f, 33, SQ_CH_MAGNETIC_REF, "MAG_REF_19", "fT", 19, 2},
        {105, 0.001f, 29, SQ_CH_AUXILIARY, "AUX_5", "uV", 5, 2},
        {105, 0.0011f, 29, SQ_CH_ELECTRIC, "ELE_5", "uV", 5, 2},
    };
    for (const Case &c : cases) {
        old_header h = fixtures::make_old_header({c.code}, c.isns);
        h.calib[0] = c.calib;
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

TEST_F(OldHeader, CodesOfNoKindLeaveTheChannelEmptyAndUncounted)
{
    old_header h = fixtures::make_old_header({99, 400, -150, 201, 105, 219, 120}, 29);
    h.calib[4] = 0.001f;
    Read r = read_old(fixtures::old_header_bytes(h));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(all_zero(r.h->ch[i])) << i;
    EXPECT_EQ(r.h->nchan, 7);
    EXPECT_EQ(r.h->nmagch, 1);
    EXPECT_EQ(r.h->nmagrefch, 1);
    EXPECT_EQ(r.h->nauxch, 1);
    EXPECT_EQ(r.h->nelech, 1);
    EXPECT_EQ(r.h->nelerefch, 0);
    EXPECT_EQ(r.h->nparamch, 0);
}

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

TEST_F(OldHeader, UpwardCentreOnlyTurnsByTheRotationAngleAndShifts)
{
    old_header h = fixtures::make_old_header({202, 102}, 29);
    h.u_center[2] = 1.0f;
    h.r_center[0] = 1.0f;
    h.r_center[1] = 2.0f;
    h.r_center[2] = 3.0f;
    h.rotation_angle = static_cast<float>(M_PI / 2);
    Read r = read_old(fixtures::old_header_bytes(h));
    EXPECT_EQ(r.h->th_center, 0.0f);
    EXPECT_EQ(r.h->fi_center, 0.0f);

    ch_info plain = table_channel(2, SQ_CH_MAGNETIC, 29);
    ASSERT_EQ(plain.ncoils, 2);
    const ch_info &moved = r.h->ch[0];
    for (int k = 0; k < 2; ++k) {
        const sq_vector &p = plain.pos[k].r_s;
        const sq_vector &u = plain.pos[k].u_s;
        EXPECT_TRUE(same_vector(moved.pos[k].r_s, -p.comp[1] + 1.0f, p.comp[0] + 2.0f, p.comp[2] + 3.0f))
            << k;
        EXPECT_TRUE(same_vector(moved.pos[k].u_s, -u.comp[1], u.comp[0], u.comp[2])) << k;
    }
    // Electric channels keep the geometry of the sensor array.
    ch_info electric = table_channel(2, SQ_CH_ELECTRIC, 29);
    EXPECT_EQ(std::memcmp(electric.pos, r.h->ch[1].pos, sizeof electric.pos), 0);
}

TEST_F(OldHeader, CentreOrientationGivesTheAnglesOfTheTurn)
{
    old_header h = fixtures::make_old_header({201}, 29);
    h.u_center[0] = 1.0f; // theta = pi/2, phi = 0: z of the array becomes x
    Read r = read_old(fixtures::old_header_bytes(h));
    EXPECT_FLOAT_EQ(r.h->th_center, static_cast<float>(M_PI / 2));
    EXPECT_EQ(r.h->fi_center, 0.0f);
    const ch_info &c = r.h->ch[0];
    ch_info plain = table_channel(1, SQ_CH_MAGNETIC, 29);
    float base = plain.pos[1].r_s.comp[2];
    EXPECT_TRUE(same_vector(c.pos[0].r_s, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(same_vector(c.pos[1].r_s, base, 0.0f, 0.0f));
    EXPECT_TRUE(same_vector(c.pos[1].u_s, 1.0f, 0.0f, 0.0f));
}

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
        h.nchan = c.nchan;
        h.smpfq = 1000; // read as written: the byte order was taken right
        Read r = read_old(fixtures::old_header_bytes(h, c.order));
        EXPECT_EQ(r.h->nchan, c.expected) << c.nchan;
        EXPECT_EQ(r.h->smpfq, 1000.0f) << c.nchan;
        EXPECT_EQ(r.err, c.message);
    }
}

TEST_F(OldHeader, MarkerCountBeyondTheCoilNumbersIsCut)
{
    old_header h = fixtures::make_old_header({}, 29);
    for (int m = 0; m < SQ_OLD_MARKERS; ++m)
        h.i_coil[m] = m + 1;
    h.marker[19].r_s[0] = 4.0f;
    h.marker[20].r_s[0] = 5.0f;
    h.num_markers = 25;
    Read r = read_old(fixtures::old_header_bytes(h));
    EXPECT_EQ(r.h->num_markers, 20);
    EXPECT_EQ(r.h->i_coil[19], 20);
    EXPECT_EQ(r.h->marker[19].r_s.comp[0], 4.0f);
    EXPECT_EQ(r.h->marker[20].r_s.comp[0], 0.0f);
    EXPECT_EQ(r.err, "\n WARNING ! num_markers 25 exceeds the 20 markers the header can hold; reading 20\n");

    h.num_markers = -1;
    r = read_old(fixtures::old_header_bytes(h));
    EXPECT_EQ(r.h->num_markers, 0);
    EXPECT_EQ(r.h->i_coil[0], 0);
    EXPECT_EQ(r.err, "\n WARNING ! num_markers -1 is negative; reading no markers\n");
}

TEST_F(OldHeader, ShortFileGivesTheZeroedRecord)
{
    Read empty = read_old("");
    EXPECT_EQ(empty.h->nchan, 0);
    EXPECT_EQ(empty.h->header_type, 10);

    old_header h = fixtures::make_old_header({201, 202}, 29);
    Read cut = read_old(fixtures::old_header_bytes(h).substr(0, 200)); // codes, no calibration
    EXPECT_EQ(cut.h->nchan, 2);
    EXPECT_STREQ(cut.h->ch[1].label, "MAG_2");
    EXPECT_EQ(cut.h->ch[1].calib, 0.0f);
}

TEST_F(OldHeader, ReadThroughTheDispatcherByItsCodeOnly)
{
    old_header h = fixtures::make_old_header({201}, 29);
    h.datacode = 0;
    std::string bytes = fixtures::old_header_bytes(h);

    Read chosen = read_with(bytes, [](FILE *f, const char *path) {
        return sq_read_header_as(f, path, SQ_FORMAT_OLDEST);
    });
    EXPECT_STREQ(chosen.h->stname, "SQ_BIOMAG");
    EXPECT_STREQ(chosen.h->stver, "2.0");
    EXPECT_STREQ(chosen.h->ch[0].label, "MAG_1");
    EXPECT_EQ(chosen.h->data_type, 6); // no master header asked for
    EXPECT_EQ(chosen.err, "");

    Read recognised = read_with(bytes, [](FILE *f, const char *path) { return sq_read_header(f, path); });
    EXPECT_EQ(recognised.h->stname[0], '\0');
    EXPECT_EQ(recognised.h->nchan, 0);
}

} // namespace
