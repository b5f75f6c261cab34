// Format recognition and reading of native headers by the dispatcher.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "header/sq_lib_conv.h"
#include "header/sq_lib_header.h"
#include "tests/fixtures/native_writer.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/home_guard.h"

namespace {

using fixtures::ByteOrder;

struct Read {
    std::unique_ptr<header640> h;
    std::string err;
    std::string out;
};

// Writes the bytes to a real file because the dispatcher takes both a stream and a path. Output is
// captured around the call alone, and the directory lives until the function returns, so files
// beside the path can still be looked up during the read.
Read read_bytes(const std::string &bytes)
{
    fixtures::TempDir dir;
    std::string path = dir.file("rec.raw");
    fixtures::write_file(path, bytes);
    FILE *f = std::fopen(path.c_str(), "rb");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    Read r;
    r.h = std::make_unique<header640>(sq_read_header(f, path.c_str()));
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    std::fclose(f);
    return r;
}

bool all_zero(const header640 &h)
{
    auto zero = std::make_unique<header640>();
    return std::memcmp(&h, zero.get(), sizeof h) == 0;
}

// Needs nchan of at least 1, since it fills the last channel. The values sit at the far ends of
// arrays, such as smpl[4095] and pos[9], where a swap that stops early would leave them reversed.
std::unique_ptr<header640> sample_header(int nchan)
{
    auto h = fixtures::make_header640(nchan);
    sq_text::copy(h->stendian, "BE");
    sq_text::copy(h->first_name, "Ada");
    sq_text::copy(h->sub_info.notes, "right handed");
    h->sub_info.sex = 'F';
    h->sub_info.birthyear = 1970;
    h->smpfq = 1024.0f;
    h->ntpdata = 50000;
    // A type other than 0 keeps the dispatcher from looking for a master header, whose warning
    // would break the checks for empty output.
    h->data_type = 2;
    h->header_size = sizeof(header640);
    h->smpl[4095].quality = -3;
    h->ch[nchan - 1].calib = 1.5e-15f;
    h->ch[nchan - 1].pos[9].r_s.comp[2] = -0.25f;
    h->cosdir[2][0] = 0.125f;
    h->dummy[63] = 42;
    return h;
}

TEST(ReadHeader, Version2InEitherByteOrderReadsBackAsWritten)
{
    for (ByteOrder order : {ByteOrder::native, ByteOrder::swapped}) {
        auto h = sample_header(3);
        Read r = read_bytes(fixtures::header640_bytes(*h, order));
        EXPECT_EQ(std::memcmp(r.h.get(), h.get(), sizeof(header640)), 0);
        EXPECT_STREQ(r.h->stendian, "BE");  // strings are never reversed
        EXPECT_EQ(r.err, "");
    }
}

TEST(ReadHeader, ChannelCountsAtTheByteOrderLimit)
{
    auto h = fixtures::make_header640(0);
    h->nchan = 1024;  // taken as this machine's order
    Read r = read_bytes(fixtures::header640_bytes(*h));
    EXPECT_EQ(r.h->nchan, 1024);

    // Unlike the two oldest layouts, the count is reported but not cut. Code that loops over ch up
    // to nchan has to limit itself to 640.
    h->nchan = 900;  // kept, with a warning: the record holds 640 channels
    r = read_bytes(fixtures::header640_bytes(*h));
    EXPECT_EQ(r.h->nchan, 900);
    EXPECT_NE(r.err.find("nchan 900 exceeds the 640 channels"), std::string::npos);
}

TEST(ReadHeader, LegacyLayoutIsConverted)
{
    for (ByteOrder order : {ByteOrder::native, ByteOrder::swapped}) {
        auto l = fixtures::make_legacy_header(3);
        l->header_size = 170200;
        // A start that disagrees with the header size on purpose: the result must take 170200 from
        // header_size and ignore this 5.
        l->start_data = 5;
        l->nmagch = 3;
        l->ntpdata = 777;
        l->ch[2].calib = 2.0f;
        Read r = read_bytes(fixtures::legacy_header_bytes(*l, order));
        EXPECT_STREQ(r.h->stname, "SQ_BIOMAG");
        EXPECT_STREQ(r.h->stver, "2.0");
        EXPECT_STREQ(r.h->stendian, "LE");
        EXPECT_STREQ(r.h->first_name, "Ada");
        EXPECT_EQ(r.h->start_data, 170200);
        EXPECT_EQ(r.h->ntpdata, 777);
        EXPECT_EQ(r.h->ch[2].calib, 2.0f);
        EXPECT_EQ(r.h->data_type, 2);
    }
}

TEST(ReadHeader, MasterHeaderIsLookedForOnlyForRawAcquisitionData)
{
    struct Case {
        int rawfile, isns;
        bool warned;
    } cases[] = {{1, 39, false}, {1, 40, true}, {0, 40, false}};
    fixtures::TempDir home_dir;  // no configuration there
    support_tests::HomeGuard home;
    // HOME points to an empty directory, so a configuration of the user running the tests cannot
    // supply a master header and hide the warning.
    home.set(home_dir.path());
    const std::string warning = "\n WARNING ! No master header found. \n";
    for (const Case &c : cases) {
        auto l = fixtures::make_legacy_header(2);
        l->rawfile = c.rawfile;
        l->isns = c.isns;
        Read r = read_bytes(fixtures::legacy_header_bytes(*l));
        // The warning must be the last text printed, though other messages may precede it. The
        // size test comes first because the subtraction would otherwise wrap around and compare
        // would throw.
        bool warned = r.err.size() >= warning.size() &&
                      r.err.compare(r.err.size() - warning.size(), warning.size(), warning) == 0;
        EXPECT_EQ(warned, c.warned) << r.err;
        EXPECT_STREQ(r.h->stname, "SQ_BIOMAG");
    }
}

TEST(ReadHeader, UnrecognisedFilesGiveTheAllZeroRecord)
{
    std::mt19937 random(7);
    std::string noise(4000, '\0');
    for (char &c : noise)
        c = static_cast<char>(random());
    // The near misses are one letter too many and the right word in lower case. The octal escape
    // ends after three digits, so the last string is the word, a zero byte and 2.0: 9 + 1 + 3 = 13
    // bytes.
    const std::string cases[] = {
        "", noise, "FORMAT: SOMETHING-ELSE\n", "SQ_BIOMAGX 2.0", std::string("sq_biomag\0002.0", 13),
    };
    for (const std::string &bytes : cases) {
        Read r = read_bytes(bytes);
        EXPECT_TRUE(all_zero(*r.h)) << bytes.substr(0, 20);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "");
    }
}

TEST(ReadHeader, ShortFileUsesWhatWasRead)
{
    auto h = sample_header(3);
    // The cut falls between nchan, which is still read, and smpfq, which stays 0.
    std::string bytes = fixtures::header640_bytes(*h).substr(0, 700);
    Read r = read_bytes(bytes);
    EXPECT_STREQ(r.h->first_name, "Ada");
    EXPECT_EQ(r.h->nchan, 3);
    EXPECT_EQ(r.h->smpfq, 0.0f);  // beyond the end of the file
    EXPECT_STREQ(r.h->stver, "2.0");
}

TEST(ReadHeader, WordsSplitAtZeroBytes)
{
    // stname and stver each hold their word and zero padding.
    auto h = fixtures::make_header640(1);
    std::string bytes = fixtures::header640_bytes(*h);
    // The explicit length of 10 includes the zero byte; built from the literal alone, the string
    // would end before it.
    ASSERT_EQ(bytes.compare(0, 10, std::string("SQ_BIOMAG\0", 10)), 0);
    Read r = read_bytes(bytes);
    EXPECT_EQ(r.h->nchan, 1);
    EXPECT_STREQ(r.h->ch[0].label, "C1");
}

TEST(ReadHeader, StampLeavesTheRestOfTheVersionField)
{
    auto h = fixtures::make_header640(1);
    // The version word and its zero byte fill positions 0 to 3. This byte lies beyond them and
    // survives if the dispatcher writes just the word, but not if it clears the whole field.
    h->stver[5] = 'x';  // after the version word's zero byte
    Read r = read_bytes(fixtures::header640_bytes(*h));
    EXPECT_STREQ(r.h->stver, "2.0");
    EXPECT_EQ(r.h->stver[5], 'x');
}

}  // namespace
