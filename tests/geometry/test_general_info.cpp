// Channel descriptions made for the oldest layouts, channel lists by type,
// lookup by label, and tidy rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "geometry/sq_lib_general.h"
#include "tests/fixtures/position_writer.h"

namespace {

// A channel description together with what making it wrote to stderr, so that the same call can be
// checked for both.
struct Info {
    ch_info c;
    std::string err;
};

// Makes one description with a fixed date. The arguments are number, type and code, in the order
// sq_get_ch_info() takes them. The stderr capture is closed before returning, since GoogleTest
// allows one at a time.
Info info(int number, int type, int isns)
{
    char date[16] = "15/03/2008";
    testing::internal::CaptureStderr();
    Info i;
    i.c = sq_get_ch_info(number, type, isns, date);
    i.err = testing::internal::GetCapturedStderr();
    return i;
}

// Whether a magnetic channel is a reference depends on number and code together: 19 is one for
// code 31 but not for 28, and 23 is one for code 33 but not for 34. An electric channel 19 stays
// electric. In these rows flag 2 comes with the reference type and with no other.
TEST(ChannelInfo, TypeLabelUnitAndReferenceRules)
{
    fixtures::CalibrationSite site;
    struct {
        int number, type, isns;
        unsigned char want_type;
        const char *label;
        const char *unit;
        int flag;
    } cases[] = {
        {19, 2, 31, SQ_CH_MAGNETIC_REF, "MAG_REF_19", "fT", 2},
        {19, 2, 28, SQ_CH_MAGNETIC, "MAG_19", "fT", 0},
        {23, 2, 33, SQ_CH_MAGNETIC_REF, "MAG_REF_23", "fT", 2},
        {27, 2, 29, SQ_CH_MAGNETIC_REF, "MAG_REF_27", "fT", 2},
        {23, 2, 34, SQ_CH_MAGNETIC, "MAG_23", "fT", 0},
        {7, 2, 33, SQ_CH_MAGNETIC, "MAG_7", "fT", 0},
        {5, 1, 33, SQ_CH_ELECTRIC, "ELE_5", "uV", 0},
        {19, 1, 33, SQ_CH_ELECTRIC, "ELE_19", "uV", 0},
        {4, 16, 33, SQ_CH_AUXILIARY, "", "", 0},
    };
    for (const auto &c : cases) {
        Info i = info(c.number, c.type, c.isns);
        EXPECT_EQ(i.c.type, c.want_type) << c.label;
        EXPECT_EQ(i.c.number, c.number) << c.label;
        EXPECT_STREQ(i.c.label, c.label);
        EXPECT_STREQ(i.c.unit, c.unit) << c.label;
        EXPECT_EQ(i.c.flag, c.flag) << c.label;
        // No gain or calibration is known from number, type and code alone, so both stay 0 for
        // every row.
        EXPECT_EQ(i.c.amvbit, 0.0f);
        EXPECT_EQ(i.c.calib, 0.0f);
        EXPECT_EQ(i.err, "");
    }
}

// Weights and coils must equal those of sq_get_ch_pos(). They are compared field by field because
// number, type, label and unit are filled in here and would make a comparison of whole records
// fail.
TEST(ChannelInfo, GeometryIsTheLayoutsWhateverTheType)
{
    fixtures::CalibrationSite site;
    char date[16] = "15/03/2008";
    struct {
        int number, type, isns;
    } cases[] = {{19, 2, 31}, {23, 2, 34}, {5, 1, 33}, {19, 2, 33}};
    for (const auto &c : cases) {
        ch_info got = info(c.number, c.type, c.isns).c;
        ch_info coils = sq_get_ch_pos(c.number, c.isns, date);
        EXPECT_EQ(got.ncoils, coils.ncoils);
        EXPECT_EQ(std::memcmp(got.wgt, coils.wgt, sizeof got.wgt), 0);
        EXPECT_EQ(std::memcmp(got.pos, coils.pos, sizeof got.pos), 0) << c.number << " " << c.isns;
    }
    // Channel 19 of code 31 is a ring magnetometer; channel 23 of code 34
    // keeps its fixed first coil.
    EXPECT_EQ(info(19, 2, 31).c.ncoils, 1);
    // This literal is the height of the first coil in the built-in layout, given exactly, hence
    // the comparison without tolerance.
    EXPECT_EQ(info(23, 2, 34).c.pos[0].r_s.comp[2], 99.38f);
}

// The description does not depend on the geometry: the lookup complains and gives no coils, yet
// type, label and flag are set, and channel 19 still counts as a reference.
TEST(ChannelInfo, CodeWithoutLayoutStillGetsItsDescription)
{
    fixtures::CalibrationSite site;
    for (int isns : {37, 39}) {
        Info i = info(19, 2, isns);
        EXPECT_EQ(i.err, "\n ERROR!  Instrument not defined. Sensor code " + std::to_string(isns) + "\n");
        EXPECT_EQ(i.c.type, SQ_CH_MAGNETIC_REF);
        EXPECT_STREQ(i.c.label, "MAG_REF_19");
        EXPECT_EQ(i.c.flag, 2);
        EXPECT_EQ(i.c.ncoils, 0);
    }
}

// The smallest int is the longest number to print: 4 characters of prefix and 11 of number make
// 15, which with the terminator just fills a label of 16.
TEST(ChannelInfo, LabelIsBoundedForAnyNumber)
{
    fixtures::CalibrationSite site;
    Info i = info(std::numeric_limits<int>::min(), 2, 100);
    EXPECT_STREQ(i.c.label, "MAG_-2147483648");
    i = info(std::numeric_limits<int>::min(), 1, 100);
    EXPECT_STREQ(i.c.label, "ELE_-2147483648");
}

// The two fields that decide whether a channel is listed; the rest of the record stays zero.
struct channel {
    unsigned char type;
    unsigned char flag;
};

// A template because header640 and header are separate types with the same field names. It does
// not check the room in ch, so the list must not be longer than that array.
template <typename Header>
void fill(Header &h, const std::vector<channel> &channels)
{
    h.nchan = static_cast<int>(channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) {
        h.ch[i].type = channels[i].type;
        h.ch[i].flag = channels[i].flag;
    }
}

// The place in this list is the channel number, counted from 1, and mask_cases refers to it.
// Inserting an entry shifts the expected lists, so add new ones at the end. The tenth entry has no
// type bit and is never listed.
const std::vector<channel> mixed = {
    {SQ_CH_MAGNETIC, 0},  {SQ_CH_ELECTRIC, 0},     {SQ_CH_MAGNETIC, 1}, {SQ_CH_MAGNETIC_REF, 0}, {SQ_CH_AUXILIARY, 1},
    {SQ_CH_PARAMETER, 0}, {SQ_CH_ELECTRIC_REF, 0}, {SQ_CH_MAGNETIC, 2}, {SQ_CH_UNKNOWN, 0},      {SQ_CH_NONE, 0},
};

// The low eight bits of a mask choose the types, and a mask above 256 also admits channels with
// flag 1. So 258 = 256 + 2 asks for magnetic channels and adds channel 3 to what mask 2 lists.
struct mask_case {
    int mask;
    std::vector<int> listed;
};

// Channel 9, of the unknown type 255, shares a bit with every mask.
const mask_case mask_cases[] = {
    {2, {1, 8, 9}},       // channel 3 has flag 1
    {258, {1, 3, 8, 9}},  // above 256 flag 1 is listed too
    {256, {}},            // 256 itself asks for no type
    {257, {2, 9}},
    {260, {7, 9}},
    {264, {4, 9}},
    {272, {5, 9}},
    {288, {6, 9}},
    {2 | 8, {1, 4, 8, 9}},
    {255, {1, 2, 4, 6, 7, 8, 9}},  // every type bit, flag 1 left out
};

// Runs all masks through one lister, so both header types are held to the same table. The header
// is made on the heap and zeroed before it is filled.
template <typename Header, typename Lister>
void check_lists(Lister lister)
{
    auto h = std::make_unique<Header>();
    std::memset(h.get(), 0, sizeof(Header));
    fill(*h, mixed);
    for (const mask_case &c : mask_cases) {
        // A channel is listed at most once, so nchan entries are enough. Cutting the list to the
        // returned count drops the unused tail; a count that is too high leaves a -7 in the
        // comparison.
        std::vector<int> list(h->nchan, -7);
        int n = lister(*h, list.data(), c.mask);
        list.resize(n);
        EXPECT_EQ(list, c.listed) << "mask " << c.mask;
    }
}

TEST(ChannelLists, ChannelsOfTheMaskInHeaderOrder)
{
    check_lists<header640>(sq_get_ch_number);
    check_lists<header>(sq_get_channel_number);
}

// A negative count is treated like none: the function returns 0 and does not write to the list.
TEST(ChannelLists, NoChannelsLeavesTheListUntouched)
{
    auto h = std::make_unique<header640>();
    std::memset(h.get(), 0, sizeof(header640));
    int list[2] = {-7, -7};
    for (int nchan : {0, -3}) {
        h->nchan = nchan;
        EXPECT_EQ(sq_get_ch_number(*h, list, 0xff), 0);
        EXPECT_EQ(list[0], -7);
    }
}

TEST(ChannelLists, CountAboveTheRecordsRoomStopsAtItsLastChannel)
{
    auto h = std::make_unique<header640>();
    std::memset(h.get(), 0, sizeof(header640));
    h->nchan = 5000;
    for (ch_info &c : h->ch)
        c.type = SQ_CH_MAGNETIC;
    // The list has room for the full claimed count, so a function that went on too far in the
    // header would show in the returned count rather than write past the list.
    std::vector<int> list(5000, 0);
    EXPECT_EQ(sq_get_ch_number(*h, list.data(), 2), SQ_MAX_CHANNELS);
    // Every channel matches, so entry i holds channel i + 1 and the last entry equals the limit.
    EXPECT_EQ(list[SQ_MAX_CHANNELS - 1], SQ_MAX_CHANNELS);

    auto legacy = std::make_unique<header>();
    std::memset(legacy.get(), 0, sizeof(header));
    legacy->nchan = 300;
    for (ch_info &c : legacy->ch)
        c.type = SQ_CH_ELECTRIC;
    // The older header has room for 256 channels, so its claimed 300 are cut to that.
    EXPECT_EQ(sq_get_channel_number(*legacy, list.data(), 257), 256);
    // The readers want the count alone.
    EXPECT_EQ(sq_get_channel_number(*legacy, nullptr, 257), 256);
}

// Only the query is turned to upper case, not the stored labels. The label "mag_2" can therefore
// not be found: the query becomes "MAG_2", which differs from it. The result is the channel number
// counted from 1, or -1.
TEST(LabelLookup, QueryIsUpperCasedAndMatchedWhole)
{
    auto h = std::make_unique<header640>();
    std::memset(h.get(), 0, sizeof(header640));
    h->nchan = 4;
    sq_text::copy(h->ch[0].label, "MAG_1");
    sq_text::copy(h->ch[1].label, "mag_2");
    sq_text::copy(h->ch[2].label, "MAG_12");
    std::memcpy(h->ch[3].label, "ABCDEFGHIJKLMNOP", 16);  // the whole width, no terminator

    // The query is changed in place, so it must be a writable array and not a literal.
    char query[32] = "mag_12";
    EXPECT_EQ(sq_label2number(*h, query), 3);
    EXPECT_STREQ(query, "MAG_12");

    // "MAG_" shows that a prefix is no match. The 16 letters match a label that fills its field
    // without a terminator, while 17 letters must not match it on the first 16.
    struct {
        const char *label;
        int want;
    } cases[] = {{"MAG_1", 1}, {"mag_2", -1}, {"MAG_", -1}, {"abcdefghijklmnop", 4}, {"ABCDEFGHIJKLMNOPQ", -1},
                 {"", -1}};
    for (const auto &c : cases) {
        std::strcpy(query, c.label);
        EXPECT_EQ(sq_label2number(*h, query), c.want) << c.label;
    }
    // The label is still in the record, but the count decides how many records are searched.
    h->nchan = 0;
    std::strcpy(query, "MAG_1");
    EXPECT_EQ(sq_label2number(*h, query), -1);
}

// The value is divided by the step, rounded and multiplied back: 7.2 by 2 is 3.6, which becomes 4
// and gives 8. 150 by 100 is exactly 1.5 and goes up to 200, while 149 goes down to 100.
TEST(Rounding, ToMultiplesOfTheStepHalvesAwayFromZero)
{
    struct {
        float x, step, want;
    } cases[] = {
        {2.4f, 1, 2}, {2.5f, 1, 3}, {-2.5f, 1, -3}, {-2.4f, 1, -2},  {0.26f, 0.5f, 0.5f},
        {0, 1, 0},    {7.2f, 2, 8}, {-7.2f, 2, -8}, {149, 100, 100}, {150, 100, 200},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sq_round(c.x, c.step), c.want) << c.x << " by " << c.step;
}

TEST(Rounding, RangeWidensToATidyStep)
{
    struct {
        float low, high, want_low, want_high;
    } cases[] = {
        {0.3f, 7.2f, 0, 8},
        {-3, 12, -4, 12},
        {0, 100, 0, 100},
        {2, 3, 2, 3},
        {5, 5, 5, 5},
        {7.2f, 0.3f, 7, 1},  // the step from the width's magnitude
        {0.012f, 0.047f, 0.01f, 0.05f},
    };
    for (const auto &c : cases) {
        float low = c.low, high = c.high;
        sq_round_scale(&low, &high);
        // Multiples of a step such as 0.01 are not exact in a float, so the last bits may differ.
        EXPECT_FLOAT_EQ(low, c.want_low) << c.low << " " << c.high;
        EXPECT_FLOAT_EQ(high, c.want_high) << c.low << " " << c.high;
    }
}

// An infinite width gives no usable step, so even the finite end has to stay as it was.
TEST(Rounding, RangeWithAnInfiniteEndIsLeftAsItIs)
{
    const float inf = std::numeric_limits<float>::infinity();
    float low = 0, high = inf;
    sq_round_scale(&low, &high);
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, inf);
    low = -inf;
    high = inf;
    sq_round_scale(&low, &high);
    EXPECT_EQ(low, -inf);
}

}  // namespace
