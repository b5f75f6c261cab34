// The conversion of legacy 256-channel records into header640.
#include <gtest/gtest.h>

#include <memory>

#include "header/sq_lib_header.h"
#include "tests/fixtures/native_writer.h"

namespace {

// Builds legacy records in memory, converts them and checks the header640 that comes back; no file
// is involved. Each test starts from a valid record of the fixture, changes the fields of interest
// and passes it to convert(), which keeps the large result on the heap. The tests pin down the
// storage and format codes derived from older fields, the trial limit, and which tables are
// copied, filled with fixed values or left zero.
std::unique_ptr<header640> convert(const header &h) { return std::make_unique<header640>(sq_header_to_header640(h)); }

// The storage code depends on isns only when rawfile is 1: 39 gives 6, while 40 and 41 give 0.
// With rawfile 0 it is 2 for both isns values, and rawfile 2 or -1 gives 0.
TEST(LegacyConversion, StorageCode)
{
    struct Case {
        int rawfile, isns, data_type;
    } cases[] = {{1, 39, 6}, {1, 40, 0}, {1, 41, 0}, {0, 0, 2}, {0, 50, 2}, {2, 0, 0}, {-1, 0, 0}};
    for (const Case &c : cases) {
        auto h = fixtures::make_legacy_header(2);
        h->rawfile = c.rawfile;
        h->isns = c.isns;
        auto r = convert(*h);
        EXPECT_EQ(r->data_type, c.data_type) << c.rawfile << " " << c.isns;
        EXPECT_EQ(r->multiplexed_data, c.rawfile);
    }
}

// Types 0 and 1 become 10 and 11, and their raw code is worked out from the magnetic channel count
// with the year or the first label: 28 channels in 2004 give 41, in 1999 they give 2.
TEST(LegacyConversion, FormatCodes)
{
    struct Case {
        int header_type, nmagch;
        const char *date, *label;
        int raw_header_type, new_header_type;
    } cases[] = {
        {0, 28, "12/03/ 2004", "", 41, 10},
        {0, 28, "12/03/ 1999", "", 2, 10},
        {0, 29, "12/03/98", "", 41, 10},  // no year above 999 read: 2003
        {0, 29, "1-2003", "", 41, 10},    // reads -2003: counts as 2003
        {1, 31, "", "MAG_REF1", 3, 11},
        {1, 31, "", "MAG_000", 31, 11},
        {1, 31, "", "MAG_0001", 0, 11},
        {0, 30, "", "EEG", 0, 10},
        {2, 0, "", "", 2, 2},
        {3, 0, "", "", 3, 3},
        {4, 0, "", "", 31, 31},
        {5, 0, "", "", 0, 0},
        {-1, 0, "", "", 0, 0},
    };
    for (const Case &c : cases) {
        auto h = fixtures::make_legacy_header(c.nmagch);
        h->header_type = c.header_type;
        h->nmagch = c.nmagch;
        sq_text::copy(h->date, c.date);
        sq_text::copy(h->ch[0].label, c.label);
        auto r = convert(*h);
        EXPECT_EQ(r->raw_header_type, c.raw_header_type) << c.header_type << " " << c.date << " " << c.label;
        EXPECT_EQ(r->header_type, c.new_header_type) << c.header_type;
    }
}

TEST(LegacyConversion, TrialLimit)
{
    auto h = fixtures::make_legacy_header(1);
    h->nsmpl = 4096;
    h->smpl[4095].ntptot = 77;
    auto kept = convert(*h);
    EXPECT_EQ(kept->nsmpl, 4096);
    EXPECT_EQ(kept->smpl[4095].ntptot, 77);

    // One trial more than smpl can hold refuses the whole record, not just the surplus.
    h->nsmpl = 4097;
    testing::internal::CaptureStderr();
    auto rejected = convert(*h);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\n ERROR! nsmpl 4097 exceeds the 4096 trials a header can hold\n");
    // An accepted record carries SQ_BIOMAG here, so the empty name marks the refusal.
    EXPECT_EQ(rejected->stname[0], '\0');
    EXPECT_EQ(rejected->nchan, 0);
    EXPECT_EQ(rejected->no_segments, 0);
}

TEST(LegacyConversion, FixedFieldsAndCopies)
{
    auto h = fixtures::make_legacy_header(256);
    sq_text::copy(h->notes, "left auditory");
    h->header_size = 170200;
    h->ntpdata = 9000;
    h->nsmpl = 2;
    h->smpl[1].start = 500;
    h->ref_ch[255] = 12;
    h->ch[255].calib = 3.0f;
    h->cosdir[1][2] = 0.5f;
    h->dummy[0] = 9;
    auto r = convert(*h);
    EXPECT_STREQ(r->stname, "SQ_BIOMAG");
    EXPECT_STREQ(r->stver, "2.0");
    EXPECT_STREQ(r->stendian, "");
    EXPECT_STREQ(r->notes, "left auditory");
    EXPECT_EQ(r->no_segments, 1);
    // The one segment is made up from the legacy header_size, ntpdata and nsmpl.
    EXPECT_EQ(r->sgmt[0].start, 170200);
    EXPECT_EQ(r->sgmt[0].ntptot, 9000);
    EXPECT_EQ(r->sgmt[0].no_samples, 2);
    EXPECT_EQ(r->smpl[1].start, 500);
    EXPECT_EQ(r->ref_ch[255], 12);
    EXPECT_EQ(r->nrefchan, 0);
    EXPECT_EQ(r->ch[255].calib, 3.0f);
    // Slot 256 is the first one a legacy record has no channel for.
    EXPECT_EQ(r->ch[256].type, 0);
    EXPECT_EQ(r->cosdir[1][2], 0.5f);
    EXPECT_EQ(r->ave_alignement, 1);
    EXPECT_EQ(r->dummy[0], 0);  // never copied
}

}  // namespace
