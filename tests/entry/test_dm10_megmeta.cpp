// megmeta on a DM1.0 recording through the project's MEX layer, with the
// site's browser.ini naming its calibration folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/sq_lib_general.h"
#include "mexlayer.h"
#include "tests/entry/dm10_recording.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/home_guard.h"

namespace {

struct Read {
    mexlayer::Call call;
    std::string err;
};

Read megmeta(const std::string &file)
{
    mxArray *name = mxCreateString(file.c_str());
    testing::internal::CaptureStderr();
    Read r{mexlayer::call(1, {name}), ""};
    r.err = testing::internal::GetCapturedStderr();
    mexlayer::destroy(name);
    return r;
}

double number(const mxArray *s, const char *name, std::size_t index = 0)
{
    std::vector<double> v = mexlayer::values(mexlayer::field(s, index, name));
    return v.size() == 1 ? v[0] : -12345.0;
}

// Position (r_s) or orientation (u_s) of coil k of a channel element.
std::vector<double> coil(const mxArray *ch, std::size_t c, std::size_t k, const char *which)
{
    const mxArray *pos = mexlayer::field(ch, c, "pos");
    return mexlayer::values(mexlayer::field(mexlayer::field(pos, k, which), 0, "comp"));
}

std::vector<double> as_doubles(const sq_vector &v) { return {v.comp[0], v.comp[1], v.comp[2]}; }

TEST(Dm10Megmeta, HeaderFieldsChannelsAndCoils)
{
    dm10_tests::Site site;
    Read r = megmeta(site.file);
    ASSERT_FALSE(r.call.raised) << r.call.error;
    ASSERT_EQ(r.call.outputs.size(), 1u);
    EXPECT_EQ(r.call.console, "");
    // The master header lookup names the data folders; the coil lookups
    // print nothing.
    EXPECT_NE(r.err.find("\n WARNING ! No master header found. \n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
    const mxArray *a = r.call.outputs[0];

    EXPECT_EQ(mexlayer::text(mexlayer::field(a, 0, "stname")), "SQ_BIOMAG");
    EXPECT_EQ(mexlayer::text(mexlayer::field(a, 0, "stver")), "2.0");
    EXPECT_EQ(mexlayer::text(mexlayer::field(a, 0, "first_name")), "Ada");
    EXPECT_EQ(mexlayer::text(mexlayer::field(a, 0, "date")), "15/03/2008");
    struct {
        const char *field;
        double value;
    } numbers[] = {
        {"header_type", 41}, {"raw_header_type", 41},
        {"isns", 36},        {"rawfile", 1},
        {"data_type", 0},    {"multiplexed_data", 1},
        {"nchan", 6},        {"nmagch", 2},
        {"nmagrefch", 1},    {"nelech", 1},
        {"nauxch", 1},       {"nparamch", 1},
        {"ndigitch", 0},     {"ntpdata", dm10_tests::time_points},
        {"smpfq", 1000},
    };
    for (const auto &n : numbers)
        EXPECT_EQ(number(a, n.field), n.value) << n.field;

    const mxArray *ch = mexlayer::field(a, 0, "ch");
    char date[16] = "15/03/2008";
    const std::vector<dm10_tests::Expected> &want = dm10_tests::expected();
    for (std::size_t c = 0; c < want.size(); ++c) {
        const dm10_tests::Expected &e = want[c];
        EXPECT_EQ(mexlayer::text(mexlayer::field(ch, c, "label")), e.label);
        EXPECT_EQ(number(ch, "type", c), e.type) << e.label;
        EXPECT_EQ(mexlayer::text(mexlayer::field(ch, c, "unit")), e.unit);
        EXPECT_EQ(number(ch, "number", c), static_cast<double>(c + 1)) << e.label;
        EXPECT_EQ(number(ch, "amvbit", c), dm10_tests::lsb_to_mv) << e.label;
        EXPECT_EQ(number(ch, "calib", c), e.calib) << e.label;
        ASSERT_EQ(number(ch, "ncoils", c), e.ncoils) << e.label;
        if (e.type == SQ_CH_MAGNETIC || e.type == SQ_CH_MAGNETIC_REF) {
            // The layout's sensor at the channel's place in the header.
            const ch_info layout = sq_get_ch_pos(static_cast<int>(c) + 1, 36, date);
            for (int k = 0; k < e.ncoils; ++k) {
                EXPECT_EQ(coil(ch, c, k, "r_s"), as_doubles(layout.pos[k].r_s)) << e.label << k;
                EXPECT_EQ(coil(ch, c, k, "u_s"), as_doubles(layout.pos[k].u_s)) << e.label << k;
            }
        } else {
            EXPECT_EQ(coil(ch, c, 0, "r_s"), (std::vector<double>{0, 0, 0})) << e.label;
            EXPECT_EQ(coil(ch, c, 0, "u_s"), (std::vector<double>{1, 0, 0})) << e.label;
        }
    }
    // Channel 1 of the 28-channel layout is a magnetometer at a fixed place.
    EXPECT_EQ(coil(ch, 0, 0, "r_s"), (std::vector<double>{31.935873f, -55.31456f, -14.931688f}));
    EXPECT_EQ(coil(ch, 0, 0, "u_s"), (std::vector<double>{0.2348226f, -0.4067247f, 0.88285524f}));
    EXPECT_EQ(mexlayer::values(mexlayer::field(ch, 1, "wgt"))[1], -1.0);
}

TEST(Dm10Megmeta, WithoutConfigurationMagneticChannelsHaveNoCoils)
{
    fixtures::TempDir dir;
    support_tests::HomeGuard home;
    home.set(dir.path());  // no browser.ini there
    const std::string file = dir.file("rec.dat");
    fixtures::write_ifn_recording(file, fixtures::example_ifn());

    Read r = megmeta(file);
    ASSERT_EQ(r.call.outputs.size(), 1u);
    EXPECT_NE(r.err.find("\n ERROR !  Configuration file not found."), std::string::npos) << r.err;
    const mxArray *ch = mexlayer::field(r.call.outputs[0], 0, "ch");
    const std::vector<dm10_tests::Expected> &want = dm10_tests::expected();
    for (std::size_t c = 0; c < want.size(); ++c) {
        const bool magnetic = want[c].type == SQ_CH_MAGNETIC || want[c].type == SQ_CH_MAGNETIC_REF;
        EXPECT_EQ(number(ch, "ncoils", c), magnetic ? 0.0 : 1.0) << want[c].label;
        EXPECT_EQ(mexlayer::text(mexlayer::field(ch, c, "label")), want[c].label);
    }
}

}  // namespace
