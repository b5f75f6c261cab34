// The BIOMAG_RUNFILE reader: keyword text, channel blocks, dates and sensor
// system codes, and headers that are damaged or too large for their room.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "header/sq_text_readers.h"
#include "tests/fixtures/runfile_writer.h"
#include "tests/header/text/text_read.h"

namespace {

using fixtures::RunfileChannel;
using fixtures::RunfileRecording;
using header_tests::contains;
using text_tests::expect_vec;
using text_tests::replaced;

// Hands a header text, followed directly by its samples, to the run-file reader and returns the
// record with what was written to stderr. The tests build the text from a RunfileRecording, whose
// settings cover what the writer can express; damage beyond that is made by replacing pieces of
// the finished text. They then check the fields together with the messages, since many faults
// leave a partly filled record rather than none. Samples may be left out where only header fields
// are checked.
header_tests::Read read_text(const std::string &text, const std::string &samples = "")
{
    return header_tests::read_bytes(text + samples, sq_read_ge_header640);
}

// Text and samples come from the same recording, so both follow the settings a test has changed.
header_tests::Read read_recording(const RunfileRecording &r)
{
    return read_text(fixtures::runfile_text(r), fixtures::runfile_samples(r));
}

// Fields other than the name keep their defaults, so a test sets only the value it is about.
RunfileChannel channel(const char *name)
{
    RunfileChannel c;
    c.name = name;
    return c;
}

TEST(RunfileReader, ReadsTheExampleRecording)
{
    RunfileRecording rec = fixtures::example_runfile();
    rec.head_orientation[2] = 2.0f;  // the head frame is stored as read
    const std::string text = fixtures::runfile_text(rec);
    auto r = read_recording(rec);
    const header640 &h = *r.h;
    EXPECT_EQ(r.err, "");

    EXPECT_STREQ(h.first_name, "FirstName");
    EXPECT_STREQ(h.last_name, "LastName");
    EXPECT_STREQ(h.time, "10:20:30");
    EXPECT_STREQ(h.date, "12 MAR 2002");
    EXPECT_FLOAT_EQ(h.smpfq, 1000.0f);
    EXPECT_EQ(h.nchan, 3);
    EXPECT_EQ(h.nmagch, 1);
    EXPECT_EQ(h.nelech, 1);
    EXPECT_EQ(h.nparamch, 1);
    // The samples follow the text at once, so the offset of the first sample is the length of the
    // text.
    EXPECT_EQ(h.start_data, static_cast<int>(text.size()));
    EXPECT_EQ(h.header_size, h.start_data);
    EXPECT_EQ(h.ntpdata, 20);
    EXPECT_EQ(h.data_type, 0);
    EXPECT_EQ(h.rawfile, 1);
    EXPECT_EQ(h.multiplexed_data, 1);
    EXPECT_EQ(h.raw_header_type, 3);
    EXPECT_EQ(h.header_type, 3);
    EXPECT_EQ(h.isns, 153);
    // Blocks are counted from 0: TRIGGER is the third block and gives 2.
    EXPECT_EQ(h.itri, 2);
    EXPECT_EQ(h.no_segments, 0);

    const ch_info &mag = h.ch[0];
    EXPECT_STREQ(mag.label, "MAG_1");
    EXPECT_EQ(mag.type, SQ_CH_MAGNETIC);
    EXPECT_EQ(mag.number, 1);
    EXPECT_STREQ(mag.unit, "T");
    EXPECT_EQ(mag.ncoils, 1);
    EXPECT_FLOAT_EQ(mag.wgt[0], 1.0f);
    expect_vec(mag.pos[0].r_s, 10.0f, 20.0f, 30.0f);
    expect_vec(mag.pos[0].u_s, 0.0f, 0.0f, 1.0f);
    // The block holds GAIN: 2 and CONVERSION_FACTOR: 0.25, and 1 / (2 * 0.25) is 2.
    EXPECT_FLOAT_EQ(mag.calib, 2.0f);
    EXPECT_FLOAT_EQ(mag.amvbit, 1.0f);

    EXPECT_STREQ(h.ch[1].label, "ELC_1");
    EXPECT_EQ(h.ch[1].type, SQ_CH_ELECTRIC);
    EXPECT_STREQ(h.ch[1].unit, "V");
    EXPECT_FLOAT_EQ(h.ch[1].calib, 0.25f);

    const ch_info &trigger = h.ch[2];
    EXPECT_EQ(trigger.type, SQ_CH_PARAMETER);
    EXPECT_EQ(trigger.number, 1);
    EXPECT_STREQ(trigger.unit, "");
    EXPECT_FLOAT_EQ(trigger.calib, 1.0f);
    EXPECT_EQ(trigger.ncoils, 1);

    EXPECT_FLOAT_EQ(h.r_center[0], 0.5f);
    EXPECT_FLOAT_EQ(h.u_center[2], 2.0f);
    EXPECT_FLOAT_EQ(h.rotation_angle, 15.0f);
    // The entry behind the three channels in use stays untouched.
    EXPECT_EQ(h.ch[3].type, 0);
}

// A keyword moved from the header behind the landmarks shows where the
// keyword text ends.
TEST(RunfileReader, KeywordTextEndsAtTheEarliestLandmark)
{
    struct Case {
        const char *before_data;
        const char *after_data;
        bool found;
    };
    const Case cases[] = {
        {"START_SEGMENT_MAP\nNUMBER_OF_SEGMENTS: 1\nSTART_REFERENCE_DATA\n", "", false},
        {"START_REFERENCE_DATA\nNUMBER_OF_SEGMENTS: 1\nSTART_SEGMENT_MAP\n", "", false},
        {"NUMBER_OF_SEGMENTS: 1\nSTART_SEGMENT_MAP\n", "", true},
        // landmarks behind START_DATA do not count
        {"NUMBER_OF_SEGMENTS: 1\n", "\nSTART_REFERENCE_DATA\nSTART_SEGMENT_MAP\n", true},
    };
    for (const Case &c : cases) {
        RunfileRecording rec = fixtures::example_runfile();
        rec.before_data = c.before_data;
        // The writer's own line is taken out, leaving the one in before_data as the only
        // NUMBER_OF_SEGMENTS. It is found only if no landmark stands before it.
        std::string text = replaced(fixtures::runfile_text(rec), "NUMBER_OF_SEGMENTS: 1\n", "");
        auto r = read_text(text, fixtures::runfile_samples(rec) + c.after_data);
        EXPECT_EQ(r.h->rawfile, c.found ? 1 : 0) << c.before_data;
        // The start of the data is stored even in the cases where the missing keyword keeps
        // rawfile at 0.
        EXPECT_EQ(r.h->start_data, static_cast<int>(text.size()));
        EXPECT_EQ(contains(r.err, "Token NUMBER_OF_SEGMENTS: not found"), !c.found) << c.before_data;
    }
}

TEST(RunfileReader, PacketTotalMayStandBehindTheLandmarks)
{
    RunfileRecording rec = fixtures::example_runfile();
    rec.total_in_header = false;
    // The first total, 0, does not settle the count: the search goes on behind the landmark to the
    // indented line with 20.
    rec.before_data = "START_SEGMENT_MAP\nTOTAL_OUTPUT_PACKETS: 0\n  TOTAL_OUTPUT_PACKETS: 20\n";
    EXPECT_EQ(read_recording(rec).h->ntpdata, 20);

    rec.before_data = "";
    // Here the only total stands behind the samples, past START_DATA, and is still found.
    auto r = read_text(fixtures::runfile_text(rec), fixtures::runfile_samples(rec) + "\nTOTAL_OUTPUT_PACKETS: 33\n");
    EXPECT_EQ(r.h->ntpdata, 33);

    // With no total in the header, in before_data or behind the samples, the count stays 0.
    EXPECT_EQ(read_recording(rec).h->ntpdata, 0);
}

TEST(RunfileReader, DateYearsAndSensorSystem)
{
    struct Case {
        const char *date;
        int nmagch;
        const char *stored;
        int isns;
    };
    // A year such as 102 or 97 counts from 1900 and is written out in full, while 01 and
    // four-digit years stay as they are. The channel counts lie at the borders of the system
    // codes: 40 gives 153 but 41 gives 55, and in 2004, 100 gives 153 but 101 gives 154. With 148
    // channels the year decides: 2001 gives 153, 2002 gives 154.
    const Case cases[] = {
        {"12 MAR 102", 148, "12 MAR 2002", 154},
        {"12 MAR 101", 148, "12 MAR 2001", 153},
        {"12 MAR 01", 148, "12 MAR 01", 153},
        {"1 JAN 97", 1, "1 JAN 1997", 153},
        {"1 JAN 104", 101, "1 JAN 2004", 154},
        {"5 JUN 2004", 100, "5 JUN 2004", 153},
        {"5 JUN 2004", 55, "5 JUN 2004", 55},
        {"5 JUN 1990", 41, "5 JUN 1990", 55},
        {"5 JUN 2004", 40, "5 JUN 2004", 153},
        {"12 SEPTEMBER 104", 148, "12 SEPTEMBER 20", 153},  // cut to 15: no year left
    };
    for (const Case &c : cases) {
        RunfileRecording rec = fixtures::example_runfile();
        rec.date = c.date;
        // The changed count no longer agrees with the channel blocks. That only brings a warning,
        // so date and system code are still stored.
        std::string text = replaced(fixtures::runfile_text(rec), "STORED_MAG_CHANNELS: 1\n",
                                    "STORED_MAG_CHANNELS: " + std::to_string(c.nmagch) + "\n");
        auto r = read_text(text);
        EXPECT_STREQ(r.h->date, c.stored) << c.date;
        EXPECT_EQ(r.h->isns, c.isns) << c.date << " " << c.nmagch;
    }
}

TEST(RunfileReader, UnitIsCutAtTheFirstSlash)
{
    struct Case {
        const char *units;
        const char *unit;
    };
    // Either kind of slash ends the unit, whichever comes first: a/b\c gives a. Without a slash
    // Tesla stays whole, but microV loses its V.
    const Case cases[] = {
        {"T/V", "T"}, {"fT\\V", "fT"}, {"a/b\\c", "a"}, {"Tesla", "Tesla"}, {"microV", "micro"},
    };
    for (const Case &c : cases) {
        RunfileRecording rec;
        rec.channels = {channel("MAG_REF_2")};
        rec.channels[0].units = c.units;
        auto r = read_recording(rec);
        EXPECT_STREQ(r.h->ch[0].unit, c.unit) << c.units;
        // Type and number come from the name alone: MAG_REF_ gives the type and the 2 behind it
        // the number.
        EXPECT_EQ(r.h->ch[0].type, SQ_CH_MAGNETIC_REF);
        EXPECT_EQ(r.h->ch[0].number, 2);
    }
}

TEST(RunfileReader, CalibrationFromGainAndFactor)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::optional<float> gain, factor;
        float calib;
    };
    // The result is 1 / (gain * factor), with a missing value counting as 1: a gain of 2 alone
    // gives 0.5, a factor of 4 alone 0.25, and 2 with 0.25 gives 1 / 0.5 = 2. A gain of 0 divides
    // by zero and the infinity is kept.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 1.0f},
        {2.0f, std::nullopt, 0.5f},
        {std::nullopt, 4.0f, 0.25f},
        {2.0f, 0.25f, 2.0f},
        {0.0f, 1.0f, inf},  // only a result of exactly 0 is replaced
    };
    for (const Case &c : cases) {
        RunfileRecording rec;
        rec.channels = {channel("MAG_1")};
        rec.channels[0].gain = c.gain;
        rec.channels[0].conversion_factor = c.factor;
        EXPECT_FLOAT_EQ(read_recording(rec).h->ch[0].calib, c.calib);
    }
}

TEST(RunfileReader, OrientationOfLengthZeroStaysAsRead)
{
    RunfileRecording rec;
    rec.channels = {channel("MAG_1")};
    // The vector becomes 0, 0, 0, which has no length to divide by; scaling it to length 1 would
    // give NaN instead of the zeros expected here.
    rec.channels[0].orientation[2] = 0.0f;
    auto r = read_recording(rec);
    expect_vec(r.h->ch[0].pos[0].u_s, 0.0f, 0.0f, 0.0f);
}

TEST(RunfileReader, TriggerIsTheBlockCounterNotTheSlot)
{
    RunfileRecording rec;
    rec.channels = {channel("MAG_1"), channel("AUX_0"), channel("ELC_1"), channel("TRIGGER")};
    // The order here differs from that of the blocks: TRIGGER is the fourth block but has slot 0,
    // and AUX_0 has slot 1. An index of 3 can therefore come only from counting blocks.
    rec.slot_map = {"TRIGGER", "AUX_0", "MAG_1", "ELC_1"};
    auto r = read_recording(rec);
    EXPECT_EQ(r.h->itri, 3);  // the last of AUX_0 (block 1) and TRIGGER (block 3)
    EXPECT_STREQ(r.h->ch[0].label, "TRIGGER");
    EXPECT_STREQ(r.h->ch[2].label, "MAG_1");
    EXPECT_EQ(r.h->ch[1].type, SQ_CH_AUXILIARY);
}

TEST(RunfileReader, SlotMapShorterThanThePacketSize)
{
    RunfileRecording rec = fixtures::example_runfile();
    rec.slot_map = {"MAG_1", "TRIGGER"};
    // The writer takes the packet size from the slot map, here 2. Raising it to 3 leaves one slot
    // without a name, while ELC_1 has a block but no slot.
    std::string text = replaced(fixtures::runfile_text(rec), "STORED_PACKET_SIZE: 2", "STORED_PACKET_SIZE: 3");
    auto r = read_text(text);
    EXPECT_TRUE(contains(r.err, "\n ERROR. Number of channels in slot map and packet size do not match"));
    EXPECT_TRUE(contains(r.err, "\n ERROR! channel ELC_1 is not in slot map"));
    EXPECT_STREQ(r.h->ch[1].label, "TRIGGER");  // the third block is still read
    // No name was given for slot 2, so no block fills it.
    EXPECT_EQ(r.h->ch[2].type, 0);
}

TEST(RunfileReader, CountsThatDoNotAddUpAreOnlyAWarning)
{
    RunfileRecording rec = fixtures::example_runfile();
    // The kinds now sum to 1 + 1 + 1 + 2 = 5 against a packet size of 3.
    std::string text = replaced(fixtures::runfile_text(rec), "STORED_AUX_CHANNELS: 0", "STORED_AUX_CHANNELS: 2");
    auto r = read_text(text);
    EXPECT_EQ(r.err, "\n WARNING! Total number of channels different from the sum of all "
                     "channels of different kind");
    EXPECT_EQ(r.h->rawfile, 1);
}

TEST(RunfileReader, NoSegmentEndsReadingAfterTheCounts)
{
    for (int segments : {0, -2}) {
        RunfileRecording rec = fixtures::example_runfile();
        rec.segments = segments;
        auto r = read_recording(rec);
        EXPECT_EQ(r.err, "\n ERROR! At least one data segment must be present " + std::to_string(segments));
        // The counts and the date are read before the number of segments is checked, so they
        // remain in the record. The packet total and the channel blocks come later and stay zero.
        EXPECT_EQ(r.h->nchan, 3);
        EXPECT_STREQ(r.h->date, "12 MAR 2002");
        EXPECT_EQ(r.h->rawfile, 0);
        EXPECT_EQ(r.h->ntpdata, 0);
        EXPECT_EQ(r.h->ch[0].type, 0);
    }
}

TEST(RunfileReader, PacketSizeBeyondTheSlotMapIsRefused)
{
    // One size lies above the range and one below it. Neither is clamped: nchan stays 0, so no
    // later code can index channels by a bad count.
    for (const char *size : {"300", "-1"}) {
        RunfileRecording rec = fixtures::example_runfile();
        std::string text =
            replaced(fixtures::runfile_text(rec), "STORED_PACKET_SIZE: 3", std::string("STORED_PACKET_SIZE: ") + size);
        auto r = read_text(text);
        EXPECT_EQ(r.err, std::string("\n ERROR! STORED_PACKET_SIZE: ") + size +
                             " is outside the 0 to 256 channels this format can hold");
        EXPECT_EQ(r.h->nchan, 0);
        EXPECT_EQ(r.h->rawfile, 0);
    }
}

TEST(RunfileReader, OverlongSlotMapAndNamesAreCut)
{
    RunfileRecording rec;
    rec.channels = {channel("MAG_1")};
    for (int s = 0; s < 300; ++s)
        rec.slot_map.push_back("MAG_" + std::to_string(s + 1));
    // This name has 104 characters. The cut to 63 keeps MAG_ and 59 of the x.
    rec.slot_map[1] = "MAG_" + std::string(100, 'x');
    // A size of 300 would be refused before the slot map is read. With 256 the reader gets to the
    // map and meets the 44 names too many there.
    std::string text = replaced(fixtures::runfile_text(rec), "STORED_PACKET_SIZE: 300", "STORED_PACKET_SIZE: 256");
    auto r = read_text(text);
    EXPECT_TRUE(contains(r.err, "\n WARNING! Slot name longer than 63 characters cut to MAG_" + std::string(59, 'x')));
    EXPECT_TRUE(contains(r.err, "\n ERROR! Slot map holds more than 256 names; the rest are ignored"));
    EXPECT_EQ(r.h->nchan, 256);
    EXPECT_STREQ(r.h->ch[0].label, "MAG_1");
}

TEST(RunfileReader, OverlongWordsAreCutToTheirFields)
{
    RunfileRecording rec = fixtures::example_runfile();
    rec.time = std::string(40, '1');
    // The first word alone fills the 15 characters the date can hold, so neither the month nor the
    // year 102 reaches the field.
    rec.date = std::string(300, 'd') + " " + std::string(100, 'm') + " 102";
    rec.channels[0].name = "MAG_1" + std::string(300, 'n');
    // The slot holds the first 63 characters of the channel name, as a cut slot name would. The
    // name in the block keeps 255, so the two differ and the channel finds no slot.
    rec.slot_map = {rec.channels[0].name.substr(0, 63), "ELC_1", "TRIGGER"};
    auto r = read_recording(rec);
    EXPECT_EQ(std::string(r.h->time), std::string(11, '1'));
    EXPECT_EQ(std::string(r.h->date), std::string(15, 'd'));
    // The name is cut to 255 characters and so matches no slot.
    EXPECT_TRUE(contains(r.err, "is not in slot map"));
    EXPECT_EQ(r.h->ch[0].type, 0);
}

TEST(RunfileReader, DamagedChannelBlocks)
{
    RunfileRecording rec = fixtures::example_runfile();
    const std::string text = fixtures::runfile_text(rec);

    // The first block lost its end: it is reported and the others are read.
    auto r = read_text(replaced(text, "GAIN: 2\nCONVERSION_FACTOR: 0.25\nEND_DATA_WORD", ""));
    EXPECT_TRUE(contains(r.err, "\n ERROR! Channel block 0 has no END_DATA_WORD"));
    EXPECT_EQ(r.h->ch[0].type, 0);
    EXPECT_STREQ(r.h->ch[1].label, "ELC_1");
    EXPECT_STREQ(r.h->ch[2].label, "TRIGGER");

    // Fewer blocks than slots.
    std::string two = replaced(text, "START_DATA_WORD\nNAME: TRIGGER", "START_WORD\nNAME: TRIGGER");
    // The renamed start hides the third block, so the search for it fails. The two blocks before
    // it keep their slots and slot 2 stays empty.
    r = read_text(two);
    EXPECT_TRUE(contains(r.err, "Token START_DATA_WORD not found"));
    EXPECT_STREQ(r.h->ch[1].label, "ELC_1");
    EXPECT_EQ(r.h->ch[2].type, 0);

    // A block too long for its buffer is cut, and what lies behind the cut is
    // not found.
    std::string longer = replaced(text, "NAME: MAG_1\n", "NAME: MAG_1\n" + std::string(20000, ' ') + "\n");
    r = read_text(longer);
    EXPECT_TRUE(contains(r.err, "\n WARNING! Channel block 0 longer than 16383 characters is cut"));
    EXPECT_STREQ(r.h->ch[0].label, "MAG_1");
    // The 20,000 blanks push GAIN and CONVERSION_FACTOR behind the cut, so the calibration falls
    // back to 1 instead of 2. The next block is still found behind the long one.
    EXPECT_FLOAT_EQ(r.h->ch[0].calib, 1.0f);
    EXPECT_FLOAT_EQ(r.h->ch[1].calib, 0.25f);
}

TEST(RunfileReader, HeaderWithoutStartDataGivesAnEmptyRecord)
{
    std::string text = fixtures::runfile_text(fixtures::example_runfile());
    // START_DATAX begins with the keyword, as the START_DATA_WORD lines do, but neither may be
    // taken for the end of the header.
    auto r = read_text(replaced(text, "START_DATA\n", "START_DATAX\n"));
    EXPECT_EQ(r.err, "\n ERROR! No START_DATA line found: the header has no end");
    EXPECT_TRUE(header_tests::all_zero(*r.h));
}

TEST(RunfileReader, MissingHeadFrameLeavesItZero)
{
    std::string text = fixtures::runfile_text(fixtures::example_runfile());
    auto r = read_text(replaced(text, "START_PATIENT_COORDINATE_SYSTEM", "PATIENT_COORDINATES"));
    // Only the start of the section is reported, with no further message for each value missing
    // behind it.
    EXPECT_EQ(r.err, "\nERROR in sq_parse_runfile. Token START_PATIENT_COORDINATE_SYSTEM not found in header");
    EXPECT_FLOAT_EQ(r.h->r_center[0], 0.0f);
    EXPECT_FLOAT_EQ(r.h->rotation_angle, 0.0f);
}

}  // namespace
