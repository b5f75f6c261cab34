// The DM1.0 reader on recordings written by the tests' own writer: keys of
// the header, channel sections, amplifier gains, sample count and coil
// geometry from the position tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "geometry/sq_lib_general.h"
#include "header/sq_ifn_reader.h"
#include "tests/fixtures/ifn_writer.h"
#include "tests/fixtures/position_writer.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/header/header_read.h"

namespace {

using fixtures::IfnChannel;
using fixtures::IfnRecording;

using header_tests::all_zero;
using header_tests::Read;

// Describes recordings as IfnRecording values, has the fixture writer turn them into bytes and
// checks what the DM1.0 reader makes of them. read() passes the bytes to this function, which
// moves the file position away from the start before calling the reader, so the reader has to find
// the beginning itself. Each result pairs the record with the text written to standard error; many
// tests compare that text in full, so an extra message fails them too. Tests that need coil
// positions keep a CalibrationSite alive while reading.
Read read_bytes(const std::string &bytes)
{
    return header_tests::read_bytes(bytes, [](FILE *f) {
        std::fseek(f, 17, SEEK_SET);  // any position
        return sq_read_ifn_header640(f);
    });
}

Read read(const IfnRecording &r) { return read_bytes(fixtures::ifn_recording_bytes(r)); }

// The exact message for one absent key. Comparing all of err with it also proves that no other key
// was reported.
std::string token_missing(const std::string &token)
{
    return "\nERROR in sq_parse_runfile. Token " + token + " not found in header";
}

// Label, number and gains keep the defaults of the fixture; the tests change them where they
// matter.
IfnChannel channel(const char *type, const char *unit = "fT")
{
    IfnChannel c;
    c.type = type;
    c.unit = unit;
    return c;
}

// 28 magnetic sensors (the last three of them references), two electric,
// an auxiliary and a trigger channel.
IfnRecording example()
{
    // The order fixes the indices used by the tests: 0 to 24 MAG, 25 to 27 MAGREF, 28 and 29
    // electric, 30 AUX and 31 DIG.
    IfnRecording r;
    for (int i = 0; i < 25; ++i)
        r.channels.push_back(channel("MAG"));
    for (int i = 0; i < 3; ++i)
        r.channels.push_back(channel("MAGREF"));
    r.channels.push_back(channel("ELE", "uV"));
    r.channels.push_back(channel("ELEC", "uV"));
    r.channels.push_back(channel("AUX", "V"));
    r.channels.push_back(channel("DIG", "bit"));
    // 0.125 is a power of two, so it survives the trip through text and can be compared exactly.
    r.lsb_to_mv = 0.125f;
    r.ntp = 100;
    return r;
}

TEST(IfnReader, HeaderFieldsAndChannels)
{
    fixtures::CalibrationSite site;
    IfnRecording r = example();
    r.channels[3].label = "Fz_3";
    r.channels[3].number = 77;
    r.channels[3].mv_to_unit = 2.5f;
    Read got = read(r);
    const header640 &h = *got.h;
    EXPECT_EQ(got.err, "");

    EXPECT_STREQ(h.first_name, "Ada");
    EXPECT_STREQ(h.last_name, "Lovelace");
    EXPECT_STREQ(h.time, "10:20:30");
    EXPECT_STREQ(h.date, "15/03/2008");
    EXPECT_EQ(h.smpfq, 1000.0f);
    EXPECT_EQ(h.nmagch, 25);
    EXPECT_EQ(h.nmagrefch, 3);
    EXPECT_EQ(h.nelech, 2);
    EXPECT_EQ(h.nelerefch, 0);
    EXPECT_EQ(h.nauxch, 1);
    EXPECT_EQ(h.nparamch, 1);  // the digital channel
    EXPECT_EQ(h.ndigitch, 0);
    // The sum of the kinds above: 25 + 3 + 2 + 1 + 1 = 32.
    EXPECT_EQ(h.nchan, 32);
    EXPECT_EQ(h.ntpdata, 100);

    // The header text ends where the samples begin, so its length is both the header size and the
    // offset of the first sample.
    const int header_bytes = static_cast<int>(fixtures::ifn_header_text(r).size());
    EXPECT_EQ(h.start_data, header_bytes);
    EXPECT_EQ(h.header_size, header_bytes);
    EXPECT_EQ(h.data_type, 0);
    EXPECT_EQ(h.rawfile, 1);
    EXPECT_EQ(h.multiplexed_data, 1);
    EXPECT_EQ(h.raw_header_type, 41);
    EXPECT_EQ(h.header_type, 41);
    EXPECT_EQ(h.isns, 36);
    EXPECT_EQ(h.itri, 0);
    EXPECT_STREQ(h.stname, "");  // stamped by the dispatcher, not here

    // The index counts from 0, while the default number and the digits in the default label count
    // from 1: index 25 is MAGREF26.
    struct {
        int i;
        unsigned char type;
        const char *label;
        int number;
        const char *unit;
    } channels[] = {
        {0, SQ_CH_MAGNETIC, "MAG1", 1, "fT"},           {3, SQ_CH_MAGNETIC, "Fz_3", 77, "fT"},
        {25, SQ_CH_MAGNETIC_REF, "MAGREF26", 26, "fT"}, {28, SQ_CH_ELECTRIC, "ELE29", 29, "uV"},
        {29, SQ_CH_ELECTRIC, "ELEC30", 30, "uV"},       {30, SQ_CH_AUXILIARY, "AUX31", 31, "V"},
        {31, SQ_CH_DIGITAL, "DIG32", 32, "bit"},
    };
    for (const auto &c : channels) {
        const ch_info &ch = h.ch[c.i];
        EXPECT_EQ(ch.type, c.type) << c.i;
        EXPECT_STREQ(ch.label, c.label);
        EXPECT_EQ(ch.number, c.number) << c.i;
        EXPECT_STREQ(ch.unit, c.unit) << c.i;
        EXPECT_EQ(ch.amvbit, 0.125f) << c.i;
        EXPECT_EQ(ch.flag, 0) << c.i;
    }
    EXPECT_EQ(h.ch[3].calib, 2.5f);
    EXPECT_EQ(h.ch[0].calib, 1.0f);
    EXPECT_EQ(h.ch[32].type, 0);  // behind nchan
}

TEST(IfnReader, MagneticChannelsTakeTheLayoutByTheirPlace)
{
    fixtures::CalibrationSite site;
    IfnRecording r;
    // A model word other than 28Canali selects layout 33.
    r.sensor_model = "Other";
    r.channels = {channel("ELE"), channel("MAG"), channel("MAGREF"), channel("xyz"), channel("mag")};
    r.channels[1].number = 5;  // the number in the file does not choose the sensor
    // The counts alone make nchan; a type name of no kind counts nowhere, so
    // the header counts it among the unused channels to reach all five.
    r.counts.none = 1;
    Read got = read(r);
    const header640 &h = *got.h;
    EXPECT_EQ(h.isns, 33);
    char date[16] = "15/03/2008";
    for (int i : {1, 2, 4}) {
        // The sensor is the channel's place counted from 1. Channel index 1 takes sensor 2
        // although its number says 5, and the electric channel in front still uses up a place.
        ch_info want = sq_get_ch_pos(i + 1, 33, date);
        EXPECT_EQ(h.ch[i].ncoils, want.ncoils) << i;
        // The whole arrays are compared, so the slots behind ncoils must match as well.
        EXPECT_EQ(std::memcmp(h.ch[i].wgt, want.wgt, sizeof want.wgt), 0) << i;
        EXPECT_EQ(std::memcmp(h.ch[i].pos, want.pos, sizeof want.pos), 0) << i;
    }
    EXPECT_EQ(h.ch[4].type, SQ_CH_MAGNETIC);  // any case
    EXPECT_EQ(h.ch[3].type, SQ_CH_UNKNOWN);
    for (int i : {0, 3}) {  // one unit coil at the origin facing +x
        ch_info want{};
        want.ncoils = 1;
        want.wgt[0] = 1.0f;
        want.pos[0].u_s.comp[0] = 1.0f;
        EXPECT_EQ(h.ch[i].ncoils, 1);
        EXPECT_EQ(std::memcmp(h.ch[i].wgt, want.wgt, sizeof want.wgt), 0) << i;
        EXPECT_EQ(std::memcmp(h.ch[i].pos, want.pos, sizeof want.pos), 0) << i;
    }
}

// Only the exact spelling gives layout 36, whose first sensor has one coil; a change of case or an
// added character falls back to 33, with two.
TEST(IfnReader, SensorModelWordMustMatchExactly)
{
    fixtures::CalibrationSite site;
    struct {
        const char *model;
        int isns;
        int coils_of_first;
    } cases[] = {{"28Canali", 36, 1}, {"28CANALI", 33, 2}, {"28canali", 33, 2}, {"28Canali2", 33, 2}};
    for (const auto &c : cases) {
        IfnRecording r;
        r.sensor_model = c.model;
        r.channels = {channel("MAG")};
        Read got = read(r);
        EXPECT_EQ(got.h->isns, c.isns) << c.model;
        EXPECT_EQ(got.h->ch[0].ncoils, c.coils_of_first) << c.model;
    }
}

TEST(IfnReader, NamesDefaultAndTakeOneWord)
{
    fixtures::CalibrationSite site;
    IfnRecording r;
    r.channels = {channel("AUX")};
    r.omit = {"Name="};
    // The value ends at the first blank, so only "de" is kept.
    r.surname = "de Morgan";
    Read got = read(r);
    EXPECT_STREQ(got.h->first_name, "FirstName");
    EXPECT_STREQ(got.h->last_name, "de");
    EXPECT_EQ(got.err, token_missing("Name="));

    // This replaces the earlier list, so the Name= line is written again.
    r.omit = {"Surname="};
    r.name = "AnExtremelyLongFirstNameOfMoreThan31Characters";
    got = read(r);
    // 31 characters are kept, which leaves room for the terminating zero in a field of 32.
    EXPECT_STREQ(got.h->first_name, "AnExtremelyLongFirstNameOfMoreT");
    EXPECT_STREQ(got.h->last_name, "LastName");
}

TEST(IfnReader, DigitalFlagAndUnusedChannelsCountAsParameters)
{
    fixtures::CalibrationSite site;
    IfnRecording r;
    r.channels = {channel("PAR"), channel("PAR"), channel("DIG"), channel("FLAG"), channel("AUX")};
    Read got = read(r);
    // Two PAR, one DIG and one FLAG make 4; the separate digital and flag counts stay 0, though
    // each channel keeps its own type.
    EXPECT_EQ(got.h->nparamch, 4);
    EXPECT_EQ(got.h->ndigitch, 0);
    EXPECT_EQ(got.h->nflagch, 0);
    EXPECT_EQ(got.h->nchan, 5);
    EXPECT_EQ(got.h->ch[3].type, SQ_CH_FLAG);

    // A missing count is taken as 0, so both nparamch and nchan drop by one even though five
    // channels are still described.
    r.omit = {"num_flag_channels="};
    got = read(r);
    EXPECT_EQ(got.h->nparamch, 3);
    EXPECT_EQ(got.h->nchan, 4);
    EXPECT_EQ(got.err, token_missing("num_flag_channels="));
}

TEST(IfnReader, TimePointsRunToTheEndDataLine)
{
    fixtures::CalibrationSite site;
    IfnRecording r;
    for (int i = 0; i < 28; ++i)
        r.channels.push_back(channel("MAG"));
    r.ntp = 2000;
    EXPECT_EQ(read(r).h->ntpdata, 2000);

    r.line_end = "\r\n";
    // The extra line break adds two bytes between the samples and the end line. That is less than
    // one time point of 28 channels, so the count must stay 2000.
    r.before_end_data = "\r\n";
    EXPECT_EQ(read(r).h->ntpdata, 2000);

    // Without the line the samples run to the end of the file.
    r.end_data = false;
    r.before_end_data = "";
    Read got = read(r);
    EXPECT_EQ(got.h->ntpdata, 2000);
    EXPECT_NE(got.err.find("No [ENDDATA] line"), std::string::npos);
}

// "mV_to_Unit0=" contains "Unit0=", so a search for the unit key stops at whichever of the two
// lines stands first.
TEST(IfnReader, UnitComesFromWhicheverKeyComesFirst)
{
    fixtures::CalibrationSite site;
    IfnRecording r;
    r.channels = {channel("MAG", "fT"), channel("ELE", "uVolts")};
    // A value other than the default shows which line the unit was taken from.
    r.channels[0].mv_to_unit = 0.5f;
    Read got = read(r);
    EXPECT_STREQ(got.h->ch[0].unit, "fT");
    EXPECT_STREQ(got.h->ch[1].unit, "uVolt");  // the field holds five characters

    r.unit_first = false;
    got = read(r);
    EXPECT_STREQ(got.h->ch[0].unit, "0.5");  // the value of "mV_to_Unit0="
    EXPECT_STREQ(got.h->ch[1].unit, "1");
}

TEST(IfnReader, CalibrationIsTheProductOfGainsAndConversion)
{
    fixtures::CalibrationSite site;
    IfnRecording r;
    r.channels = {channel("AUX"), channel("AUX"), channel("AUX"), channel("AUX")};
    struct {
        int first, second;
        float mv;
    } gains[] = {{10, 5, 0.5f}, {10, 5, 0.0f}, {0, 5, 3.0f}, {3, 7, 0.1f}};
    for (int i = 0; i < 4; ++i) {
        r.channels[i].amp_first = gains[i].first;
        r.channels[i].amp_second = gains[i].second;
        r.channels[i].mv_to_unit = gains[i].mv;
    }
    Read got = read(r);
    // 10 * 0.5 * 5 = 25.
    EXPECT_EQ(got.h->ch[0].calib, 25.0f);
    EXPECT_EQ(got.h->ch[1].calib, 1.0f);  // a product of 0 becomes 1
    EXPECT_EQ(got.h->ch[2].calib, 1.0f);
    // Float products depend on the order of the factors, so this follows first gain, conversion,
    // second gain to compare exactly.
    EXPECT_EQ(got.h->ch[3].calib, 3.0f * 0.1f * 7.0f);

    // An absent gain counts as 1.
    r.omit = {"AmpFirst0="};
    got = read(r);
    // 1 * 0.5 * 5 = 2.5, with the absent first gain as 1.
    EXPECT_EQ(got.h->ch[0].calib, 2.5f);
    EXPECT_EQ(got.err, token_missing("AmpFirst0="));

    // Without the section every gain is 1; the 0 rule still holds.
    r.omit = {"[Amplifiers]"};
    got = read(r);
    // With both gains 1 only the conversion is left: 0.5 here, while the 0 of channel 1 becomes 1.
    EXPECT_EQ(got.h->ch[0].calib, 0.5f);
    EXPECT_EQ(got.h->ch[1].calib, 1.0f);
    // The missing section is reported once, not again for every gain key in it.
    EXPECT_EQ(got.err, token_missing("[Amplifiers]"));
}

TEST(IfnReader, MissingChannelSectionLeavesDefaults)
{
    fixtures::CalibrationSite site;
    IfnRecording r;
    r.channels = {channel("MAG"), channel("AUX")};
    r.omit = {"[AcquiredChannels]"};
    Read got = read(r);
    // The channel keys now stand behind "[Channels]" up to its next "[": the
    // section searched is gone, so none of them is read.
    EXPECT_EQ(got.err, token_missing("[AcquiredChannels]"));
    // nchan comes from the counts in the header, not from the channel descriptions, so it survives
    // the loss of their section.
    EXPECT_EQ(got.h->nchan, 2);
    EXPECT_EQ(got.h->ch[0].type, 0);
    EXPECT_STREQ(got.h->ch[0].label, "");
    EXPECT_EQ(got.h->ch[0].calib, 1.0f);
    // The type was never read, so this channel is not treated as magnetic and gets the single
    // default coil.
    EXPECT_EQ(got.h->ch[0].ncoils, 1);
}

TEST(IfnReader, EveryChannelOfAFullHeaderIsRead)
{
    // 640 channels: the section text is far above 16384 characters.
    fixtures::CalibrationSite site;
    IfnRecording r;
    for (int i = 0; i < SQ_MAX_CHANNELS; ++i)
        r.channels.push_back(channel("AUX"));
    // The last slot is marked, so a section text cut short on the way would show up here.
    r.channels[639].label = "LAST";
    r.channels[639].amp_first = 3;
    r.ntp = 3;
    Read got = read(r);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.h->nchan, SQ_MAX_CHANNELS);
    EXPECT_EQ(got.h->ntpdata, 3);
    EXPECT_STREQ(got.h->ch[639].label, "LAST");
    EXPECT_EQ(got.h->ch[639].number, 640);
    EXPECT_EQ(got.h->ch[639].calib, 3.0f);
}

TEST(IfnReader, MoreChannelsThanTheRecordHoldsAreRefused)
{
    fixtures::CalibrationSite site;
    IfnRecording r;
    r.channels = {channel("AUX")};
    // 600 + 41 = 641, one above the limit. The stated counts decide, not the single channel
    // described.
    r.counts.aux = 600;
    r.counts.none = 41;
    Read got = read(r);
    EXPECT_TRUE(all_zero(*got.h));
    EXPECT_EQ(got.err, "\n ERROR! nchan 641 exceeds the 640 channels a header can hold\n");

    // The sum of these does not fit a 32-bit int. Wrapped around it would be -2 and slip under the
    // limit, so the reader has to refuse it all the same.
    r.counts.aux = 2147483647;
    r.counts.none = 2147483647;
    got = read(r);
    EXPECT_TRUE(all_zero(*got.h));
}

// Without channels a time point has no size to divide the data by, so ntpdata must come out as 0
// while the fixed fields are still set.
TEST(IfnReader, NoChannelsStopsAfterTheFixedFields)
{
    fixtures::CalibrationSite site;
    IfnRecording r;
    r.ntp = 0;
    Read got = read(r);
    EXPECT_EQ(got.h->nchan, 0);
    EXPECT_EQ(got.h->ntpdata, 0);
    EXPECT_EQ(got.h->rawfile, 1);
    EXPECT_EQ(got.h->header_type, 41);
    EXPECT_EQ(got.err, "");
}

// No calibration site is needed: the reader gives up before it looks for coil positions.
TEST(IfnReader, HeaderWithoutDataLineIsNotRead)
{
    IfnRecording r;
    r.channels = {channel("AUX")};
    r.omit = {"[DATA]"};
    Read got = read(r);
    EXPECT_TRUE(all_zero(*got.h));
    EXPECT_EQ(got.err, "\n ERROR! No [DATA] line found: the header has no end\n");
}

TEST(IfnReader, NoConfigurationMeansNoCoilsForMagneticChannels)
{
    fixtures::TempDir empty_home;
    fixtures::CalibrationSite site;  // then HOME is pointed away from it
    fixtures::set_env("HOME", empty_home.path());
    IfnRecording r;
    r.channels = {channel("MAG"), channel("AUX")};
    Read got = read(r);
    // Only the magnetic channel depends on the configuration; the auxiliary one gets its unit coil
    // without it, and the rest of the header is still returned.
    EXPECT_EQ(got.h->ch[0].ncoils, 0);
    EXPECT_EQ(got.h->ch[1].ncoils, 1);
    EXPECT_EQ(got.err, "\n ERROR !  Configuration file not found.");
}

}  // namespace
