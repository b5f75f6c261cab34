// The unit table, the channel kinds and the trigger channel of a header.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "header/sq_channels.h"

namespace {

TEST(UnitTable, EveryPrefixOnEveryBaseAndWhatIsNoUnit)
{
    struct Case {
        const char *text;
        const char *si;
        double factor;
    } cases[] = {
        {"fT", "T", 1e-15},       {"pT", "T", 1e-12},       {"nT", "T", 1e-9}, {"uV", "V", 1e-6}, {"\xb5V", "V", 1e-6},
        {"\xc2\xb5V", "V", 1e-6}, {"\xce\xbcV", "V", 1e-6}, {"mA", "A", 1e-3}, {"kV", "V", 1e3},  {"T", "T", 1.0},
        {" A ", "A", 1.0},        {"\tmV", "V", 1e-3},      {"", "", 1.0},     {"Hz", "", 1.0},   {"mm", "", 1.0},
        {"uT2", "", 1.0},         {"fT/cm", "", 1.0},       {"v", "", 1.0},    {"MV", "", 1.0},   {"\xb5", "", 1.0},
        {"kkV", "", 1.0},         {"deg", "", 1.0},
    };
    for (const Case &c : cases) {
        const sq_unit u = sq_unit_of(c.text, std::strlen(c.text));
        EXPECT_STREQ(u.si, c.si) << c.text;
        EXPECT_EQ(u.factor, c.factor) << c.text;
    }
}

// A unit field of six bytes without a zero byte is read to its width only.
TEST(UnitTable, AFieldIsReadToItsWidth)
{
    const char field[6] = {'m', 'V', ' ', ' ', ' ', ' '};
    EXPECT_STREQ(sq_unit_of(field, sizeof field).si, "V");
    const char longer[8] = {'m', 'V', ' ', ' ', ' ', ' ', 'x', '\0'};
    EXPECT_STREQ(sq_unit_of(longer, 6).si, "V");
}

class Channels : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.reset(new header640());
        h->nchan = 8;
        const unsigned char types[] = {SQ_CH_MAGNETIC,  SQ_CH_MAGNETIC_REF, SQ_CH_ELECTRIC_REF, SQ_CH_PARAMETER,
                                       SQ_CH_PARAMETER, SQ_CH_FLAG,         SQ_CH_DIGITAL,      SQ_CH_UNKNOWN};
        const char *units[] = {"fT", "mV", "uV", "V", "V", "V", "V", "kA"};
        for (int c = 0; c < 8; ++c) {
            h->ch[c].type = types[c];
            sq_text::copy(h->ch[c].unit, units[c]);
        }
    }
    std::unique_ptr<header640> h;
};

TEST_F(Channels, KindsUnitsAndTheTriggerChannel)
{
    // No itri, no label: no trigger channel; the digital channel is a trigger.
    EXPECT_EQ(sq_trigger_channel(*h), 0);
    const sq_channel_kind kinds[] = {SQ_KIND_MEG,   SQ_KIND_REFERENCE, SQ_KIND_EEG,     SQ_KIND_OTHER,
                                     SQ_KIND_OTHER, SQ_KIND_FLAG,      SQ_KIND_TRIGGER, SQ_KIND_OTHER};
    for (int c = 1; c <= 8; ++c)
        EXPECT_EQ(sq_channel_of(*h, c).kind, kinds[c - 1]) << c;
    // A MEG reference in volts is not scaled; codes never are.
    EXPECT_STREQ(sq_channel_of(*h, 1).unit.si, "T");
    EXPECT_STREQ(sq_channel_of(*h, 2).unit.si, "");
    EXPECT_STREQ(sq_channel_of(*h, 6).unit.si, "");
    EXPECT_STREQ(sq_channel_of(*h, 7).unit.si, "");
    EXPECT_EQ(sq_channel_of(*h, 8).unit.factor, 1e3);

    // itri names the parameter channel 5; the one labelled TRIGGER is a
    // trigger too, but itri's comes first.
    sq_text::copy(h->ch[3].label, " TRIGGER ");
    EXPECT_EQ(sq_trigger_channel(*h), 4);
    h->itri = 5;
    EXPECT_EQ(sq_trigger_channel(*h), 5);
    EXPECT_EQ(sq_channel_of(*h, 4).kind, SQ_KIND_TRIGGER);
    EXPECT_EQ(sq_channel_of(*h, 5).kind, SQ_KIND_TRIGGER);
    EXPECT_STREQ(sq_channel_of(*h, 5).unit.si, "");
    // itri on a flag channel makes it the trigger; on a MEG channel, or past
    // nchan, it names none.
    h->itri = 6;
    EXPECT_EQ(sq_trigger_channel(*h), 6);
    EXPECT_EQ(sq_channel_of(*h, 6).kind, SQ_KIND_TRIGGER);
    h->itri = 1;
    EXPECT_EQ(sq_trigger_channel(*h), 4);
    EXPECT_EQ(sq_channel_of(*h, 1).kind, SQ_KIND_MEG);
    h->itri = 9;
    EXPECT_EQ(sq_trigger_channel(*h), 4);
}

// A run file's itri counts channel blocks from 0: its trigger is the
// channel labelled AUX_0 or TRIGGER, an auxiliary channel as much as a
// parameter one, wherever its slot lies.
TEST(RunfileTrigger, TheChannelLabelledAux0OrTrigger)
{
    auto h = std::make_unique<header640>();
    h->nchan = 4;
    h->raw_header_type = h->header_type = 3;
    const char *labels[] = {"MAG_1", "AUX_0", "ELC_1", "AUX_1"};
    const unsigned char types[] = {SQ_CH_MAGNETIC, SQ_CH_AUXILIARY, SQ_CH_ELECTRIC, SQ_CH_AUXILIARY};
    for (int c = 0; c < 4; ++c) {
        sq_text::copy(h->ch[c].label, labels[c]);
        sq_text::copy(h->ch[c].unit, "V");
        h->ch[c].type = types[c];
    }
    // The AUX_0 block was the first in the text (itri 0), its slot the
    // second.
    h->itri = 0;
    EXPECT_EQ(sq_trigger_channel(*h), 2);
    EXPECT_EQ(sq_channel_of(*h, 2).kind, SQ_KIND_TRIGGER);
    EXPECT_STREQ(sq_channel_of(*h, 2).unit.si, "");
    EXPECT_EQ(sq_channel_of(*h, 4).kind, SQ_KIND_AUXILIARY);
    // An AUX_0 and a TRIGGER: the one whose place itri names, else the last.
    sq_text::copy(h->ch[3].label, "TRIGGER");
    h->ch[3].type = SQ_CH_PARAMETER;
    h->itri = 1;
    EXPECT_EQ(sq_trigger_channel(*h), 2);
    h->itri = 3;
    EXPECT_EQ(sq_trigger_channel(*h), 4);
    h->itri = 0;
    EXPECT_EQ(sq_trigger_channel(*h), 4);
    // Other formats' itri counts channels from 1, and AUX_0 is no label of
    // theirs.
    h->raw_header_type = h->header_type = 31;
    sq_text::copy(h->ch[3].label, "AUX_1");
    h->itri = 0;
    EXPECT_EQ(sq_trigger_channel(*h), 0);
    h->itri = 4;
    EXPECT_EQ(sq_trigger_channel(*h), 4);
}

}  // namespace
