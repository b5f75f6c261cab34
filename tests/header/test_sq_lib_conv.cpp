// Byte reversal of values, arrays and records; RTE-A float conversion.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "header/sq_lib_conv.h"
#include "tests/fixtures/native_writer.h"

namespace {

// Exposes the stored pattern of a float through memcpy, which avoids the undefined behaviour of a
// pointer cast. Comparing patterns also tells 0.0 from -0.0, which == does not.
std::uint32_t bits(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Two RTE-A words in machine order, high word first.
float rtea(std::uint16_t high, std::uint16_t low)
{
    std::uint16_t words[2] = {high, low};
    return float_rtea2ieee(reinterpret_cast<const char *>(words));
}

TEST(ByteOrder, SingleValues)
{
    EXPECT_EQ(sq_swap_short(0x1234), 0x3412);
    EXPECT_EQ(sq_swap_int(0x12345678), 0x78563412);
    EXPECT_EQ(int_pc2ieee(0x12345678), 0x78563412);
    // The bytes are read with the high one first whatever the machine's order: 12 34 gives 0x1234,
    // and FF FE gives 0xFFFE, which is -2 as a signed short.
    const unsigned char a[] = {0x12, 0x34}, b[] = {0xFF, 0xFE};
    EXPECT_EQ(short_pc2ieee(reinterpret_cast<const char *>(a)), 0x1234);
    EXPECT_EQ(short_pc2ieee(reinterpret_cast<const char *>(b)), -2);
}

TEST(ByteOrder, ArraysReverseWholeWordsOnly)
{
    unsigned char buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The count is in four-byte words, not bytes. Zero and negative counts must leave the buffer
    // alone.
    sq_swap_array4(buf, 0);
    sq_swap_array4(buf, -3);
    EXPECT_EQ(buf[0], 1);
    sq_swap_array4(buf, 2);
    EXPECT_EQ(std::memcmp(buf, "\4\3\2\1\10\7\6\5", 8), 0);
    // One pair only: the leading 4, 3 left by the call above becomes 3, 4.
    sq_swap_array2(buf, 1);
    EXPECT_EQ(buf[0], 3);
    EXPECT_EQ(buf[1], 4);

    char src[7] = {1, 2, 3, 4, 5, 6, 7}, dst[7] = {};
    sq_swapb(src, dst, 7);  // the odd byte at the end is no whole pair
    EXPECT_EQ(std::memcmp(dst, "\2\1\4\3\6\5\0", 7), 0);
    sq_swapw(src, src, 7);  // in place; the last three bytes are no whole group
    EXPECT_EQ(std::memcmp(src, "\4\3\2\1\5\6\7", 7), 0);
}

TEST(Rtea, ToIeee)
{
    EXPECT_EQ(bits(rtea(0, 0)), 0u);
    // The fraction 0x400000 / 2^23 is 0.5. The low byte holds the exponent with its sign in the
    // lowest bit: 0x02 means 1, giving 0.5 * 2 = 1.0, and 0xFF below means -1, giving 0.25.
    EXPECT_EQ(rtea(0x4000, 0x0002), 1.0f);
    EXPECT_EQ(rtea(0x4000, 0x0000), 0.5f);
    EXPECT_EQ(rtea(0x4000, 0x00FF), 0.25f);
    EXPECT_EQ(rtea(0x6000, 0x0000), 0.75f);
}

TEST(Rtea, FromIeee)
{
    // The high word comes back in the upper 16 bits of the int, so 1.0 is the pair 0x4000, 0x0002
    // of the test above.
    EXPECT_EQ(float_ieee2rtea(1.0f), 0x40000002);
    EXPECT_EQ(float_ieee2rtea(0.75f), 0x60000000);
    EXPECT_EQ(float_ieee2rtea(0.0f), 0);
}

TEST(Rtea, RoundTripOfNormalisedPositiveValues)
{
    // IEEE to RTE-A drops the lowest fraction bit; values without it survive.
    for (float v : {1.0f, 0.5f, 3.0f, 1234.5f, 1.25f * 0x1p-60f, 1.75f * 0x1p70f}) {
        int r = float_ieee2rtea(v);
        // The int is split into two words, high word first, because the way back reads words in
        // machine order. Passing the address of r itself would give the low word first on a
        // little-endian machine.
        std::uint16_t words[2] = {static_cast<std::uint16_t>(static_cast<std::uint32_t>(r) >> 16),
                                  static_cast<std::uint16_t>(r & 0xFFFF)};
        EXPECT_EQ(bits(float_rtea2ieee(reinterpret_cast<const char *>(words))), bits(v)) << v;
    }
}

TEST(RecordSwap, Header640TwiceIsIdentityAndStringsStayPut)
{
    // The values are spread from the front of the record to its last dummy word, so a range left
    // out of the reversal shows up in one of the checks below.
    auto h = fixtures::make_header640(3);
    sq_text::copy(h->first_name, "Ada");
    h->smpfq = 1000.0f;
    h->sub_info.height = 1.8f;
    h->header_size = 298432;
    h->ch[2].calib = 2.5f;
    h->ch[2].pos[9].u_s.comp[2] = 1.0f;
    h->dummy[63] = 7;
    auto once = std::make_unique<header640>(*h);
    sq_swap_header640_in_place(*once);
    EXPECT_EQ(once->nchan, sq_swap_int(3));
    EXPECT_EQ(once->header_size, sq_swap_int(298432));
    EXPECT_EQ(once->dummy[63], sq_swap_int(7));
    EXPECT_STREQ(once->first_name, "Ada");
    EXPECT_STREQ(once->ch[2].label, "C3");
    // The channels are counted with the reversed nchan: 50331648 here, so all
    // 640 are reversed and reversing again must count them the same way.
    auto twice = std::make_unique<header640>(*once);
    sq_swap_header640_in_place(*twice);
    EXPECT_EQ(twice->nchan, 3);
    EXPECT_EQ(twice->ch[2].calib, 2.5f);
    EXPECT_EQ(std::memcmp(twice.get(), h.get(), sizeof(header640)), 0);
}

TEST(RecordSwap, OnlyChannelsInUseAreReversed)
{
    auto h = fixtures::make_header640(0);
    // The channel count is taken after nchan has been reversed. Here it becomes 3, so ch[2] is the
    // last channel reversed and ch[3] keeps its bytes.
    h->nchan = sq_swap_int(3);  // reads as 3 once reversed
    h->ch[2].number = 0x01000000;
    h->ch[3].number = 0x01000000;
    sq_swap_header640_in_place(*h);
    EXPECT_EQ(h->nchan, 3);
    EXPECT_EQ(h->ch[2].number, 1);
    EXPECT_EQ(h->ch[3].number, 0x01000000);
}

TEST(RecordSwap, LegacyRangesAndTheUnreversedGap)
{
    auto h = fixtures::make_legacy_header(0);
    h->nchan = sq_swap_int(2);
    h->ch[1].ncoils = 0x01000000;
    h->nsmpl = 0x02000000;
    h->source_files[0] = 0x03000000;
    // The bytes at this offset belong to no reversed range. Were they reversed as a four-byte
    // word, the 1 would move from gap[0] to gap[3].
    unsigned char *gap = reinterpret_cast<unsigned char *>(h.get()) + 169608;
    gap[0] = 1;
    sq_swap_header256_in_place(*h);
    EXPECT_EQ(h->nchan, 2);
    EXPECT_EQ(h->ch[1].ncoils, 1);
    EXPECT_EQ(h->nsmpl, 2);
    EXPECT_EQ(h->source_files[0], 3);
    EXPECT_EQ(gap[0], 1);
    EXPECT_EQ(gap[3], 0);
}

TEST(RecordSwap, ByValueFormsMatchInPlace)
{
    // The in-place call works on a copy, so the by-value form starts from the same untouched
    // record. Comparing all bytes covers fields that no other check names.
    auto h = fixtures::make_header640(5);
    h->ntpdata = 12345;
    auto copy = std::make_unique<header640>(*h);
    sq_swap_header640_in_place(*copy);
    auto by_value = std::make_unique<header640>(sq_swap_header640(*h));
    EXPECT_EQ(std::memcmp(copy.get(), by_value.get(), sizeof(header640)), 0);

    auto l = fixtures::make_legacy_header(4);
    auto lcopy = std::make_unique<header>(*l);
    sq_swap_header256_in_place(*lcopy);
    auto lvalue = std::make_unique<header>(sq_swap_header256(*l));
    EXPECT_EQ(std::memcmp(lcopy.get(), lvalue.get(), sizeof(header)), 0);
}

}  // namespace
