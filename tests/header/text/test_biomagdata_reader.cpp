// The readers of the two sibling sectioned formats, ATB-BIOMAGDATA and
// BMDSYS-Apollo55: what they share, where they differ, and damaged headers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "header/sq_text_readers.h"
#include "tests/fixtures/runfile_writer.h"
#include "tests/header/text/text_read.h"

namespace {

using fixtures::BiomagDataFormat;
using fixtures::BiomagDataRecording;
using fixtures::SensorChannel;
using fixtures::SensorSection;
using header_tests::contains;
using text_tests::expect_vec;
using text_tests::replaced;

constexpr BiomagDataFormat both_formats[] = {BiomagDataFormat::atb, BiomagDataFormat::bmdsys};

// Feeds the text to the reader of the given format. The bytes may stop at the end of the header,
// since tests that alter only keywords need no samples behind them.
header_tests::Read read_text(BiomagDataFormat format, const std::string &bytes)
{
    return header_tests::read_bytes(bytes,
                                    format == BiomagDataFormat::atb ? sq_read_atb_header640 : sq_read_bmdsys_header640);
}

// Puts the samples straight behind the header text, so the length of the text is also the offset
// of the first sample.
header_tests::Read read_recording(const BiomagDataRecording &r)
{
    return read_text(r.format, fixtures::biomagdata_text(r) + fixtures::biomagdata_samples(r));
}

const char *format_name(BiomagDataFormat f) { return f == BiomagDataFormat::atb ? "atb" : "bmdsys"; }

// Gives a description with a calibration of 1.0, which the readers turn into 1 / 1.0. Tests that
// are not about calibration therefore see a neutral factor.
SensorChannel sensor(SensorSection section, int number)
{
    SensorChannel c;
    c.section = section;
    c.number = number;
    c.calibration = 1.0f;
    return c;
}

TEST(BiomagDataReader, ReadsTheExampleRecordingOfEachFormat)
{
    for (BiomagDataFormat format : both_formats) {
        SCOPED_TRACE(format_name(format));
        const bool atb = format == BiomagDataFormat::atb;
        BiomagDataRecording rec = fixtures::example_biomagdata(format);
        // Kept apart from the samples because its length is the start_data expected below.
        const std::string text = fixtures::biomagdata_text(rec);
        auto r = read_recording(rec);
        const header640 &h = *r.h;
        EXPECT_EQ(r.err, "");

        EXPECT_STREQ(h.first_name, "FirstName");
        EXPECT_STREQ(h.last_name, "LastName");
        EXPECT_STREQ(h.time, "10:20:30");
        EXPECT_STREQ(h.date, "12.03.2002");
        // Only the bmdsys reader takes the patient comment over into notes.
        EXPECT_STREQ(h.notes, atb ? "" : "healthy");
        EXPECT_FLOAT_EQ(h.smpfq, 1000.0f);
        // The five channels are the sum of the four kinds checked next: 2 magnetic, 1 electric, 1
        // digital and 1 flag.
        EXPECT_EQ(h.nchan, 5);
        EXPECT_EQ(h.nmagch, 2);
        EXPECT_EQ(h.nelech, 1);
        EXPECT_EQ(h.ndigitch, 1);
        EXPECT_EQ(h.nflagch, 1);
        EXPECT_EQ(h.no_segments, 1);
        EXPECT_EQ(h.ntpdata, 20);
        EXPECT_EQ(h.ntpref, 0);
        EXPECT_EQ(h.start_data, static_cast<int>(text.size()));
        EXPECT_EQ(h.header_size, h.start_data);
        EXPECT_EQ(h.data_type, 0);
        EXPECT_EQ(h.rawfile, 1);
        EXPECT_EQ(h.multiplexed_data, 1);
        EXPECT_EQ(h.raw_header_type, atb ? 31 : 51);
        EXPECT_EQ(h.header_type, atb ? 31 : 51);
        EXPECT_EQ(h.isns, atb ? 55 : 45);
        // itri counts channels from 1: the flag channel numbered 2 sits at ch[4], so the trigger
        // is channel 5.
        EXPECT_EQ(h.itri, 5);

        const ch_info &mag = h.ch[0];
        EXPECT_STREQ(mag.label, "MAG_001");
        EXPECT_EQ(mag.type, SQ_CH_MAGNETIC);
        EXPECT_EQ(mag.number, 1);
        EXPECT_STREQ(mag.unit, "T");
        EXPECT_EQ(mag.ncoils, 1);
        EXPECT_FLOAT_EQ(mag.wgt[0], 1.0f);
        if (atb)
            expect_vec(mag.pos[0].r_s, 1.5f, 2.0f, -3.0f);
        else
            expect_vec(mag.pos[0].r_s, 15.0f, 20.0f, -30.0f);  // "cm"
        expect_vec(mag.pos[0].u_s, 0.0f, 0.6f, 0.8f);
        // calib is the reciprocal of the calibration written in the file, so 2.0 here stands for
        // 0.5 there.
        EXPECT_FLOAT_EQ(mag.calib, 2.0f);
        EXPECT_FLOAT_EQ(mag.amvbit, 1.0f);
        EXPECT_FLOAT_EQ(h.ch[1].calib, 0.5f);

        const ch_info &elec = h.ch[2];
        EXPECT_STREQ(elec.label, "ELEC_001");
        EXPECT_EQ(elec.type, SQ_CH_ELECTRIC);
        EXPECT_STREQ(elec.unit, "V");
        expect_vec(elec.pos[0].r_s, 2.5f, 0.0f, 0.0f);
        expect_vec(elec.pos[0].u_s, 0.0f, 0.0f, 0.0f);  // not read
        EXPECT_FLOAT_EQ(elec.calib, 0.25f);

        const ch_info &digital = h.ch[3];
        // The bmdsys reader labels this digital channel FLG_002, the same text as the flag channel
        // behind it. Code that has to tell the two apart must look at the type and not at the
        // label.
        EXPECT_STREQ(digital.label, atb ? "ID_UPPER" : "FLG_002");
        EXPECT_EQ(digital.type, SQ_CH_DIGITAL);
        // The atb reader leaves calib of a digital channel at 0, while the bmdsys reader sets it
        // to 1. amvbit is 1 in both.
        EXPECT_FLOAT_EQ(digital.calib, atb ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(digital.amvbit, 1.0f);
        EXPECT_EQ(digital.ncoils, 0);
        EXPECT_STREQ(digital.unit, "");

        const ch_info &flag = h.ch[4];
        EXPECT_STREQ(flag.label, "FLG_002");
        EXPECT_EQ(flag.type, SQ_CH_FLAG);
        EXPECT_EQ(flag.number, 2);
        EXPECT_FLOAT_EQ(flag.calib, 1.0f);
        // The first entry behind nchan stays zero, so nothing was written past the last channel.
        EXPECT_EQ(h.ch[5].type, 0);
    }
}

TEST(BiomagDataReader, DataTypeWords)
{
    struct Case {
        const char *word;
        int data_type;
        bool known;
    };
    // The words are matched with their case. An unknown word leaves data_type at 0, the same
    // number HP16 gives, so only rawfile tells a recognised HP16 from a failure.
    const Case cases[] = {
        {"PC16", 3, true}, {"PC32", 4, true}, {"HP16", 0, true}, {"HP32", 1, true}, {"pc16", 0, false},
    };
    for (const Case &c : cases) {
        BiomagDataRecording rec = fixtures::example_biomagdata(BiomagDataFormat::atb);
        rec.data_type = c.word;
        auto r = read_recording(rec);
        EXPECT_EQ(r.h->data_type, c.data_type) << c.word;
        EXPECT_EQ(r.h->rawfile, c.known ? 1 : 0) << c.word;
        EXPECT_EQ(r.err, c.known ? "" : std::string("\n ERROR! Unknown data format: ") + c.word);
    }

    BiomagDataRecording rec = fixtures::example_biomagdata(BiomagDataFormat::atb);
    // Without the keyword two messages are expected: the parser reports the missing token, then
    // the empty word is refused as an unknown format, with nothing behind the colon.
    std::string text = replaced(fixtures::biomagdata_text(rec), "STORED_DATA_TYPE:", "DATA_TYPE:");
    EXPECT_EQ(read_text(rec.format, text).err,
              "\nERROR in sq_parse_runfile. Token STORED_DATA_TYPE: not found in header"
              "\n ERROR! Unknown data format: ");
}

TEST(BiomagDataReader, ExactlyOneSegment)
{
    struct Case {
        int segments;
        const char *message;
    };
    // Any count but 1 ends the reading after the channel counts and before the sensor sections.
    // That is why nchan is 5 below while ch[0] is still empty.
    const Case cases[] = {
        {0, "\n ERROR! At least one data segment must be present 0"},
        {-1, "\n ERROR! At least one data segment must be present -1"},
        {2, "\n ERROR! Only one data segment must be present 2"},
    };
    for (const Case &c : cases) {
        BiomagDataRecording rec = fixtures::example_biomagdata(BiomagDataFormat::bmdsys);
        rec.segments = c.segments;
        // PC32 would give data_type 4, so the 0 expected below shows that the data type was never
        // applied.
        rec.data_type = "PC32";
        auto r = read_recording(rec);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.h->no_segments, c.segments);
        EXPECT_EQ(r.h->data_type, 0);
        EXPECT_EQ(r.h->rawfile, 0);
        EXPECT_EQ(r.h->nchan, 5);
        EXPECT_EQ(r.h->ch[0].type, 0);
    }
}

TEST(BiomagDataReader, SensorSystemCode)
{
    struct Case {
        BiomagDataFormat format;
        int nmagch;
        int isns;
    };
    // For atb the code depends on the number of magnetic channels, and the limit lies between 100
    // and 101. The bmdsys reader gives 45 for small and large counts alike.
    const Case cases[] = {
        {BiomagDataFormat::atb, 148, 154}, {BiomagDataFormat::atb, 101, 154},   {BiomagDataFormat::atb, 100, 55},
        {BiomagDataFormat::atb, 31, 55},   {BiomagDataFormat::bmdsys, 148, 45}, {BiomagDataFormat::bmdsys, 31, 45},
    };
    for (const Case &c : cases) {
        BiomagDataRecording rec = fixtures::example_biomagdata(c.format);
        std::string text = replaced(fixtures::biomagdata_text(rec), "STORED_MAG_CHANNELS: 2",
                                    "STORED_MAG_CHANNELS: " + std::to_string(c.nmagch));
        auto r = read_text(c.format, text);
        EXPECT_EQ(r.h->isns, c.isns) << format_name(c.format) << " " << c.nmagch;
        // Only the magnetic count was changed, while the packet size is still 5. For 148 the kinds
        // add up to 148 + 1 + 1 + 1 = 151, which draws this warning but does not stop the reading.
        EXPECT_EQ(r.err, "\n WARNING! Total number of channels different from the sum of all "
                         "channels of different kind");
    }
}

TEST(BiomagDataReader, CoordinateUnitsScaleOnlyMagneticPositions)
{
    struct Case {
        const char *units;
        float scale;
    };
    // Only the lower-case "cm" scales, turning 1.5 into 15.0. Other texts, "CM" and the empty one
    // included, leave the numbers as they stand.
    const Case cases[] = {{"cm", 10.0f}, {"mm", 1.0f}, {"CM", 1.0f}, {"", 1.0f}};
    for (const Case &c : cases) {
        BiomagDataRecording rec;
        rec.format = BiomagDataFormat::bmdsys;
        rec.coordinate_units = c.units;
        SensorChannel mag = sensor(SensorSection::magnetic, 1);
        mag.position[0] = 1.5f;
        mag.position[1] = 2.0f;
        mag.position[2] = -3.0f;
        SensorChannel ref = sensor(SensorSection::reference, 1);
        ref.position[0] = 1.5f;
        rec.channels = {mag, ref};
        auto r = read_recording(rec);
        expect_vec(r.h->ch[0].pos[0].r_s, 1.5f * c.scale, 2.0f * c.scale, -3.0f * c.scale);
        // The reference channel has the same 1.5 in the same recording and must stay unscaled even
        // when the unit is "cm".
        expect_vec(r.h->ch[1].pos[0].r_s, 1.5f, 0.0f, 0.0f);
        EXPECT_STREQ(r.h->ch[1].label, "REF_001");
        EXPECT_EQ(r.h->ch[1].type, SQ_CH_MAGNETIC_REF);
        // An empty unit is reported as a missing token, yet the positions are still read, with a
        // factor of 1.
        EXPECT_EQ(contains(r.err, "Token COORDINATE_UNITS: not found"), c.units[0] == '\0') << c.units;
    }
}

TEST(BiomagDataReader, SensorNumberMatchesOnlyThreeDigitSlotNames)
{
    BiomagDataRecording rec;
    rec.channels = {sensor(SensorSection::magnetic, 7), sensor(SensorSection::magnetic, 8)};
    // The reader looks for the number padded to three digits, so sensor 7 needs MAG_007 and does
    // not match MAG_7. Sensor 8 matches and lands in ch[1], since the place in the slot map
    // decides the channel index.
    rec.slot_map = {"MAG_7", "MAG_008"};
    auto r = read_recording(rec);
    EXPECT_EQ(r.h->ch[0].type, 0);
    EXPECT_STREQ(r.h->ch[1].label, "MAG_008");
    EXPECT_EQ(r.h->ch[1].number, 8);
    EXPECT_EQ(r.err, "");  // a magnetic name missing from the slot map is passed over silently
}

TEST(BiomagDataReader, AuxiliaryChannelsOfTheTwoFormats)
{
    for (BiomagDataFormat format : both_formats) {
        SCOPED_TRACE(format_name(format));
        BiomagDataRecording rec;
        rec.format = format;
        // Index 2 is the unit of the electric section. An auxiliary channel takes its unit from
        // there.
        rec.units[2] = "uV";
        SensorChannel aux = sensor(SensorSection::auxiliary, 3);
        aux.position[0] = 0.5f;
        // The length of 2 shows whether the direction is normalised: the atb reader must return 1,
        // 0, 0. Its position also comes out ten times larger, 0.5 as 5.0.
        aux.orientation[0] = 2.0f;
        aux.orientation[2] = 0.0f;
        aux.calibration = 0.125f;
        rec.channels = {aux};
        auto r = read_recording(rec);
        const ch_info &ch = r.h->ch[0];
        EXPECT_STREQ(ch.label, "AUX_003");
        EXPECT_EQ(ch.type, SQ_CH_AUXILIARY);
        EXPECT_EQ(ch.number, 3);
        EXPECT_STREQ(ch.unit, "uV");  // the electric section's
        // 1 / 0.125 = 8, in both formats.
        EXPECT_FLOAT_EQ(ch.calib, 8.0f);
        EXPECT_FLOAT_EQ(ch.amvbit, 1.0f);
        if (format == BiomagDataFormat::atb) {
            EXPECT_EQ(ch.ncoils, 1);
            EXPECT_FLOAT_EQ(ch.wgt[0], 1.0f);
            expect_vec(ch.pos[0].r_s, 5.0f, 0.0f, 0.0f);
            expect_vec(ch.pos[0].u_s, 1.0f, 0.0f, 0.0f);
        } else {
            // The bmdsys reader takes no geometry for auxiliary channels, so the coil count,
            // weight, position and direction all stay zero although the file describes them.
            EXPECT_EQ(ch.ncoils, 0);
            EXPECT_FLOAT_EQ(ch.wgt[0], 0.0f);
            expect_vec(ch.pos[0].r_s, 0.0f, 0.0f, 0.0f);
            expect_vec(ch.pos[0].u_s, 0.0f, 0.0f, 0.0f);
        }
    }
}

TEST(BiomagDataReader, DigitalChannelNamesOfTheTwoFormats)
{
    struct Case {
        BiomagDataFormat format;
        const char *word;  // written behind START_DESCRIPTION_SENSOR:, "" for the number
        int number;
        const char *slot;  // "" when the slot map lacks the channel
        const char *label;
        float calib;
        const char *err;
    };
    const BiomagDataFormat atb = BiomagDataFormat::atb, bmdsys = BiomagDataFormat::bmdsys;
    // The atb reader goes by the written word and builds DIGDAT_ names from plain numbers. The
    // bmdsys reader maps number 1 to PACKET_ID_UPPER and 2 to PACKET_ID_LOWER, and higher numbers
    // such as 5 to DIGDAT_005. A name missing from the slot map is passed over by atb and reported
    // by bmdsys.
    const Case cases[] = {
        {atb, "PACKET_ID_UPPER", 0, "PACKET_ID_UPPER", "ID_UPPER", 0.0f, ""},
        {atb, "PACKET_ID_LOWER", 0, "PACKET_ID_LOWER", "ID_LOWER", 0.0f, ""},
        {atb, "", 1, "DIGDAT_001", "DIGDAT_001", 0.0f, ""},
        {atb, "", 5, "DIGDAT_005", "DIGDAT_005", 0.0f, ""},
        {atb, "", 1, "", "", 0.0f, ""},
        {bmdsys, "", 1, "PACKET_ID_UPPER", "FLG_002", 1.0f, ""},
        {bmdsys, "", 2, "PACKET_ID_LOWER", "ID_LOWER", 1.0f, ""},
        {bmdsys, "PACKET_ID_UPPER", 0, "PACKET_ID_UPPER", "FLG_002", 1.0f, ""},
        {bmdsys, "", 5, "DIGDAT_005", "DIGDAT_005", 1.0f, ""},
        {bmdsys, "", 1, "", "", 0.0f, "\n ERROR! channel PACKET_ID_UPPER is not in stored slot map"},
    };
    for (const Case &c : cases) {
        BiomagDataRecording rec;
        rec.format = c.format;
        SensorChannel digital = sensor(SensorSection::digital, c.number);
        digital.name = c.word;
        rec.channels = {sensor(SensorSection::magnetic, 1), digital};
        // "OTHER" fills the second slot when the channel is to be missing, so the map still has
        // two entries and ch[1] exists but matches nothing.
        rec.slot_map = {"MAG_001", c.slot[0] != '\0' ? c.slot : "OTHER"};
        auto r = read_recording(rec);
        const ch_info &ch = r.h->ch[1];
        SCOPED_TRACE(std::string(format_name(c.format)) + " " + c.word + " " + std::to_string(c.number));
        EXPECT_STREQ(ch.label, c.label);
        // A digital channel that is not in the slot map leaves its entry empty, with type and
        // number 0.
        EXPECT_EQ(ch.type, c.slot[0] != '\0' ? SQ_CH_DIGITAL : 0);
        EXPECT_EQ(ch.number, c.slot[0] != '\0' ? c.number : 0);
        EXPECT_FLOAT_EQ(ch.calib, c.calib);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(BiomagDataReader, FlagChannelNumberedTwoIsTheTrigger)
{
    struct Case {
        const char *name;
        int number;
        int itri;
    };
    // The trigger needs the number 2 taken from the name. FLG_002 at ch[2] gives itri 3, counted
    // from 1. FLG_001 has another number and TRIG has none, so itri stays 0, which means no
    // trigger was found.
    const Case cases[] = {{"FLG_002", 2, 3}, {"FLG_001", 1, 0}, {"TRIG", 0, 0}};
    for (const Case &c : cases) {
        BiomagDataRecording rec;
        SensorChannel flag;
        flag.section = SensorSection::flag;
        flag.name = c.name;
        rec.channels = {sensor(SensorSection::magnetic, 1), sensor(SensorSection::magnetic, 2), flag};
        auto r = read_recording(rec);
        EXPECT_STREQ(r.h->ch[2].label, c.name);
        EXPECT_EQ(r.h->ch[2].number, c.number) << c.name;
        EXPECT_EQ(r.h->itri, c.itri) << c.name;
    }
}

TEST(BiomagDataReader, SensorCalibration)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::optional<float> calibration;
        float calib;
    };
    // A missing calibration leaves the factor at 1, and 4.0 gives 1 / 4. Zero is divided by like
    // any other value and gives infinity, so users of calib have to expect it.
    const Case cases[] = {{std::nullopt, 1.0f}, {4.0f, 0.25f}, {0.0f, inf}};
    for (const Case &c : cases) {
        BiomagDataRecording rec;
        SensorChannel mag = sensor(SensorSection::magnetic, 1);
        mag.calibration = c.calibration;
        rec.channels = {mag};
        EXPECT_FLOAT_EQ(read_recording(rec).h->ch[0].calib, c.calib);
    }
}

TEST(BiomagDataReader, ReferenceDataEndsTheKeywordTextOnlyBeforeStartData)
{
    BiomagDataRecording rec = fixtures::example_biomagdata(BiomagDataFormat::atb);
    // The keyword appears twice with different values, so the 7 expected below shows that the
    // first one, 0, is not the one taken.
    rec.before_data = "START_REFERENCE_DATA\nTOTAL_REFERENCE_PACKETS: 0\nTOTAL_REFERENCE_PACKETS: 7\n";
    std::string text = fixtures::biomagdata_text(rec);
    // A keyword behind the reference line is no longer in the keyword text.
    text = replaced(text, "TIME: 10:20:30\n", "");
    // TIME is moved behind the reference line, not just removed. The missing-token message then
    // proves that the keyword search stops at that line.
    text = replaced(text, "START_REFERENCE_DATA\n", "START_REFERENCE_DATA\nTIME: 11:00\n");
    auto r = read_text(rec.format, text + fixtures::biomagdata_samples(rec));
    EXPECT_EQ(r.h->ntpref, 7);
    // Cutting the keyword text short must not move the data: start_data still counts the whole
    // header, reference lines included.
    EXPECT_EQ(r.h->start_data, static_cast<int>(text.size()));
    EXPECT_STREQ(r.h->time, "");
    EXPECT_EQ(r.err, "\nERROR in sq_parse_runfile. Token TIME: not found in header");

    rec.before_data = "";
    text = fixtures::biomagdata_text(rec);
    // The same lines now follow the samples. They lie behind the start of the data, so they
    // neither set ntpref nor shorten the keyword text.
    r = read_text(rec.format,
                  text + fixtures::biomagdata_samples(rec) + "\nSTART_REFERENCE_DATA\nTOTAL_REFERENCE_PACKETS: 7\n");
    EXPECT_EQ(r.h->ntpref, 0);
    EXPECT_EQ(r.err, "");
}

TEST(BiomagDataReader, PatientCommentIsOneWord)
{
    BiomagDataRecording rec = fixtures::example_biomagdata(BiomagDataFormat::bmdsys);
    rec.comment = "two words";
    EXPECT_STREQ(read_recording(rec).h->notes, "two");
    // With no blank in it this comment is a single word, so only the length limit acts and 255 of
    // the 400 characters remain.
    rec.comment = std::string(400, 'c');
    EXPECT_EQ(std::string(read_recording(rec).h->notes), std::string(255, 'c'));
}

TEST(BiomagDataReader, UnitTextIsCutTo15AndTheChannelUnitTo5)
{
    BiomagDataRecording rec;
    // Ten characters fit within the first limit of 15, so the cut to "femto" comes from the
    // channel's own limit of 5.
    rec.units[0] = "femtoTesla";
    rec.channels = {sensor(SensorSection::magnetic, 1)};
    EXPECT_STREQ(read_recording(rec).h->ch[0].unit, "femto");
}

TEST(BiomagDataReader, FewerDescriptionsThanAnnounced)
{
    BiomagDataRecording rec = fixtures::example_biomagdata(BiomagDataFormat::atb);
    // The announced number is far beyond what the section holds. The reader has to stop at the end
    // of the section, report the shortfall once and keep the two descriptions it found.
    std::string text = replaced(fixtures::biomagdata_text(rec), "NO_OF_SENSORS: 2", "NO_OF_SENSORS: 2000000000");
    auto r = read_text(rec.format, text);
    EXPECT_EQ(r.err, "\n ERROR! START_MAGNETIC_SENSOR_DESCRIPTION holds 2 of the 2000000000 sensor "
                     "descriptions it announces");
    EXPECT_FLOAT_EQ(r.h->ch[0].calib, 2.0f);
    EXPECT_FLOAT_EQ(r.h->ch[1].calib, 0.5f);
    EXPECT_STREQ(r.h->ch[2].label, "ELEC_001");  // a description never runs into the next section
    EXPECT_FLOAT_EQ(r.h->ch[2].calib, 0.25f);
}

TEST(BiomagDataReader, OverlongDescriptionIsCut)
{
    BiomagDataRecording rec = fixtures::example_biomagdata(BiomagDataFormat::atb);
    // The newlines push the rest of the description behind the 16383 characters that are kept. The
    // sensor number stands before them and is still read, so the channel gets its label but not
    // its calibration.
    std::string text = replaced(fixtures::biomagdata_text(rec), "START_DESCRIPTION_SENSOR: 1\n",
                                "START_DESCRIPTION_SENSOR: 1\n" + std::string(17000, '\n'));
    auto r = read_text(rec.format, text);
    EXPECT_TRUE(contains(r.err, "\n WARNING! Sensor description 0 of START_MAGNETIC_SENSOR_DESCRIPTION "
                                "longer than 16383 characters is cut"));
    EXPECT_STREQ(r.h->ch[0].label, "MAG_001");
    EXPECT_FLOAT_EQ(r.h->ch[0].calib, 1.0f);  // its calibration lay behind the cut
    // The cut is confined to one description: the next sensor keeps its own calibration.
    EXPECT_FLOAT_EQ(r.h->ch[1].calib, 0.5f);
}

TEST(BiomagDataReader, MissingSectionIsReportedAndTheOthersRead)
{
    BiomagDataRecording rec = fixtures::example_biomagdata(BiomagDataFormat::atb);
    // Renaming the heading hides the section from the parser while its text stays in place.
    // Sections are looked up by their own headings, so the digital one behind it is still read.
    std::string text =
        replaced(fixtures::biomagdata_text(rec), "START_ELECTRIC_SENSOR_DESCRIPTION", "ELECTRIC_SENSORS");
    auto r = read_text(rec.format, text);
    EXPECT_EQ(r.err, "\nERROR in sq_parse_runfile. Token START_ELECTRIC_SENSOR_DESCRIPTION not found in header");
    EXPECT_EQ(r.h->ch[2].type, 0);
    EXPECT_EQ(r.h->ch[3].type, SQ_CH_DIGITAL);
}

TEST(BiomagDataReader, PacketSizeBeyondTheSlotMapIsRefused)
{
    BiomagDataRecording rec = fixtures::example_biomagdata(BiomagDataFormat::bmdsys);
    // One more than the limit of 256. The size is refused and not reduced to 256, so nchan stays 0
    // and the header is not marked as a raw file.
    std::string text = replaced(fixtures::biomagdata_text(rec), "STORED_PKT_SIZE: 5", "STORED_PKT_SIZE: 257");
    auto r = read_text(rec.format, text);
    EXPECT_EQ(r.err, "\n ERROR! STORED_PKT_SIZE: 257 is outside the 0 to 256 channels this format can hold");
    EXPECT_EQ(r.h->nchan, 0);
    EXPECT_EQ(r.h->rawfile, 0);
}

}  // namespace
