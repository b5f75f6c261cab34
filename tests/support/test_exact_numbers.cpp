// Numbers read and written exactly, as glibc reads and writes them in the C
// locale, on every platform: tables of edge cases with glibc's answers, and
// a seeded run of random values and texts whose every answer is checked
// against the C library where it is glibc, and everywhere against one digest
// of those answers (so a Windows build gives glibc's results to the bit).
#include "support/rk_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// Comparing by bits tells -0 from 0 and lets a NaN match itself, sign and payload included, where
// == would do neither. memcpy reads the pattern without breaking the aliasing rules.
uint64_t bits_of(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
// A float argument picks this overload and keeps its own 32-bit pattern, so 0.1f gives 0x3dcccccd
// and is not widened to a double first.
uint32_t bits_of(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
// The inverse of bits_of. The tables give their doubles as bit patterns, so the expected values
// and the printed inputs don't depend on how a compiler or the reader under test turns decimal
// text into a number.
double double_of(uint64_t b)
{
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}
// Takes any 32-bit pattern, infinities and NaNs included; the random run has to filter those out
// itself.
float float_of(uint32_t b)
{
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// A text, and what glibc's strtod and strtof make of it: the bits, the
// characters taken and whether errno became ERANGE.
struct ParseCase {
    const char *text;
    uint64_t bits;
    // Counted from the start of the text, with leading blanks and the sign: "  \t+12e" takes 6, as
    // the e without digits is left behind. 0 means no number was found, as for ".".
    int taken;
    // Set on overflow, and on a tiny result that had to be rounded. 0x1p-1074 is subnormal but
    // exact, so it is false there; "2.2250738585072012e-308" rounds up to the smallest normal
    // double and is still true.
    bool range;
    // The float has its own column because its limits differ: "1e308" is an ordinary double but an
    // infinite float with ERANGE, and "1.4e-45" is in range only as a double.
    uint32_t float_bits;
    int float_taken;
    bool float_range;
};

// The rows sit on boundaries. 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes
// to the even one, while a further ".0000000001" tips it up. For floats, 0x1.000001p0 is such a
// tie and gives 1, and 0x1.0000018p0 lies above it and gives the next float. Broken endings give
// back what doesn't fit: "0x" takes only the zero, "nan(" only the three letters. A decimal or hex
// number in nan(...) becomes the payload, so 123 shows up as 0x7b.
const ParseCase parse_cases[] = {
    {"0", 0x0000000000000000ull, 1, false, 0x00000000u, 1, false},
    {"-0", 0x8000000000000000ull, 2, false, 0x80000000u, 2, false},
    {"1", 0x3ff0000000000000ull, 1, false, 0x3f800000u, 1, false},
    {"1.5", 0x3ff8000000000000ull, 3, false, 0x3fc00000u, 3, false},
    {"0.1", 0x3fb999999999999aull, 3, false, 0x3dcccccdu, 3, false},
    {"  \t+12e", 0x4028000000000000ull, 6, false, 0x41400000u, 6, false},
    {"12e+", 0x4028000000000000ull, 2, false, 0x41400000u, 2, false},
    {"1e-", 0x3ff0000000000000ull, 1, false, 0x3f800000u, 1, false},
    {"1.", 0x3ff0000000000000ull, 2, false, 0x3f800000u, 2, false},
    {".", 0x0000000000000000ull, 0, false, 0x00000000u, 0, false},
    {"-.5e-3x", 0xbf40624dd2f1a9fcull, 6, false, 0xba03126fu, 6, false},
    {"2,5", 0x4000000000000000ull, 1, false, 0x40000000u, 1, false},
    {"00000000000000000000001e-20", 0x3bc79ca10c924223ull, 27, false, 0x1e3ce508u, 27, false},
    {"9007199254740993", 0x4340000000000000ull, 16, false, 0x5a000000u, 16, false},
    {"9007199254740993.0000000001", 0x4340000000000001ull, 27, false, 0x5a000000u, 27, false},
    {"1e23", 0x44b52d02c7e14af6ull, 4, false, 0x65a96816u, 4, false},
    {"8.589973e9", 0x42000004b0400000ull, 10, false, 0x50000026u, 10, false},
    {"123456789012345678901234567890", 0x45f8ee90ff6c373eull, 30, false, 0x6fc77488u, 30, false},
    {"1e308", 0x7fe1ccf385ebc8a0ull, 5, false, 0x7f800000u, 5, true},
    {"1.7976931348623157e308", 0x7fefffffffffffffull, 22, false, 0x7f800000u, 22, true},
    {"1.7976931348623158e308", 0x7fefffffffffffffull, 22, false, 0x7f800000u, 22, true},
    {"1.797693134862315807e308", 0x7fefffffffffffffull, 24, false, 0x7f800000u, 24, true},
    {"1.8e308", 0x7ff0000000000000ull, 7, true, 0x7f800000u, 7, true},
    {"1e500", 0x7ff0000000000000ull, 5, true, 0x7f800000u, 5, true},
    {"1e99999999999999999999", 0x7ff0000000000000ull, 22, true, 0x7f800000u, 22, true},
    {"2.2250738585072011e-308", 0x000fffffffffffffull, 23, true, 0x00000000u, 23, true},
    {"2.2250738585072012e-308", 0x0010000000000000ull, 23, true, 0x00000000u, 23, true},
    {"2.2250738585072014e-308", 0x0010000000000000ull, 23, false, 0x00000000u, 23, true},
    {"4.9406564584124654e-324", 0x0000000000000001ull, 23, true, 0x00000000u, 23, true},
    {"2.4703282292062327e-324", 0x0000000000000000ull, 23, true, 0x00000000u, 23, true},
    {"2.4703282292062328e-324", 0x0000000000000001ull, 23, true, 0x00000000u, 23, true},
    {"1e-400", 0x0000000000000000ull, 6, true, 0x00000000u, 6, true},
    {"1e-99999999999999999999", 0x0000000000000000ull, 23, true, 0x00000000u, 23, true},
    {"0e500", 0x0000000000000000ull, 5, false, 0x00000000u, 5, false},
    {"3.4028235e38", 0x47efffffe54daff8ull, 12, false, 0x7f7fffffu, 12, false},
    {"3.4028236e38", 0x47effffff514a7bcull, 12, false, 0x7f800000u, 12, true},
    {"1.17549435e-38", 0x380fffffff9fdba8ull, 14, false, 0x00800000u, 14, false},
    {"1.4e-45", 0x369ff868bf4d956aull, 7, false, 0x00000001u, 7, true},
    {"7e-46", 0x368ff868bf4d956aull, 5, false, 0x00000000u, 5, true},
    {"7.1e-46", 0x369036aa2680f22cull, 7, false, 0x00000001u, 7, true},
    {"inf", 0x7ff0000000000000ull, 3, false, 0x7f800000u, 3, false},
    {"-Infinity", 0xfff0000000000000ull, 9, false, 0xff800000u, 9, false},
    {"infinit", 0x7ff0000000000000ull, 3, false, 0x7f800000u, 3, false},
    {"+inf", 0x7ff0000000000000ull, 4, false, 0x7f800000u, 4, false},
    {"infx", 0x7ff0000000000000ull, 3, false, 0x7f800000u, 3, false},
    {"nan", 0x7ff8000000000000ull, 3, false, 0x7fc00000u, 3, false},
    {"-nan", 0xfff8000000000000ull, 4, false, 0xffc00000u, 4, false},
    {"nan(123)", 0x7ff800000000007bull, 8, false, 0x7fc0007bu, 8, false},
    {"nan(0x7)", 0x7ff8000000000007ull, 8, false, 0x7fc00007u, 8, false},
    {"nan(abc)", 0x7ff8000000000000ull, 8, false, 0x7fc00000u, 8, false},
    {"nan(", 0x7ff8000000000000ull, 3, false, 0x7fc00000u, 3, false},
    {"NaN()", 0x7ff8000000000000ull, 5, false, 0x7fc00000u, 5, false},
    {"-nan(12)", 0xfff800000000000cull, 8, false, 0xffc0000cu, 8, false},
    {"nan(18446744073709551616)", 0x7fffffffffffffffull, 25, true, 0x7fffffffu, 25, true},
    {"nan(99999999999999999999x)", 0x7ff8000000000000ull, 26, true, 0x7fc00000u, 26, true},
    {"nanx", 0x7ff8000000000000ull, 3, false, 0x7fc00000u, 3, false},
    {"0x1.8p3", 0x4028000000000000ull, 7, false, 0x41400000u, 7, false},
    {"0x", 0x0000000000000000ull, 1, false, 0x00000000u, 1, false},
    {"0x.8", 0x3fe0000000000000ull, 4, false, 0x3f000000u, 4, false},
    {"0X1P-1074", 0x0000000000000001ull, 9, false, 0x00000000u, 9, true},
    {"0x1p-1075", 0x0000000000000000ull, 9, true, 0x00000000u, 9, true},
    {"0x1.0000000000001p-1075", 0x0000000000000001ull, 23, true, 0x00000000u, 23, true},
    {"0x1.fffffffffffff8p1023", 0x7ff0000000000000ull, 23, true, 0x7f800000u, 23, true},
    {"0x1.fffffffffffff7ffp1023", 0x7fefffffffffffffull, 25, false, 0x7f800000u, 25, true},
    {"0x123456789abcdef0123p0", 0x44723456789abcdfull, 23, false, 0x6391a2b4u, 23, false},
    {"0x1p", 0x3ff0000000000000ull, 3, false, 0x3f800000u, 3, false},
    {"0x1p+", 0x3ff0000000000000ull, 3, false, 0x3f800000u, 3, false},
    {"0x1.000001p0", 0x3ff0000010000000ull, 12, false, 0x3f800000u, 12, false},
    {"0x1.0000018p0", 0x3ff0000018000000ull, 13, false, 0x3f800001u, 13, false},
};

// Each text is read twice, as double and as float, and all three results of each reading are
// compared: value, end and errno.
TEST(ExactNumbers, TextsReadAsGlibcReadsThem)
{
    for (const ParseCase &c : parse_cases) {
        char *end = nullptr;
        // A successful C library call does not clear errno, so an ERANGE left by the row before
        // would be counted against this one.
        errno = 0;
        const double d = rk_strtod(c.text, &end);
        EXPECT_EQ(bits_of(d), c.bits) << c.text;
        EXPECT_EQ(end - c.text, c.taken) << c.text;
        EXPECT_EQ(errno == ERANGE, c.range) << c.text;
        // Cleared again because the double reading may just have set it, as "1e500" does.
        errno = 0;
        const float f = rk_strtof(c.text, &end);
        EXPECT_EQ(bits_of(f), c.float_bits) << c.text;
        EXPECT_EQ(end - c.text, c.float_taken) << c.text;
        EXPECT_EQ(errno == ERANGE, c.float_range) << c.text;
    }
}

// One value with one printf conversion and precision, and the full text expected for it.
struct PrintCase {
    uint64_t bits;
    char conversion;
    // Digits after the point for 'f' and 'e', significant digits for 'g', as in printf.
    int precision;
    const char *text;
};

// Each value comes in five rows: %.3f, %.0f, %.6g, %.17g and %.0e. Rounding works on the exact
// binary value, so only true ties go to the even digit: 0.5 prints as "0", 1.5 and 2.5 both as
// "2". 99.9995 is stored as slightly less (99.999499999999998 to 17 digits) and so gives "99.999"
// with three decimals, while 0.0025 is stored as slightly more and gives "0.003". %g changes to an
// exponent once the number needs more places than the precision, so 123456789.125 is 1.23457e+08
// at 6 but written out at 17.
const PrintCase print_cases[] = {
    {0x0000000000000000ull, 'f', 3, "0.000"},
    {0x0000000000000000ull, 'f', 0, "0"},
    {0x0000000000000000ull, 'g', 6, "0"},
    {0x0000000000000000ull, 'g', 17, "0"},
    {0x0000000000000000ull, 'e', 0, "0e+00"},
    {0x8000000000000000ull, 'f', 3, "-0.000"},
    {0x8000000000000000ull, 'f', 0, "-0"},
    {0x8000000000000000ull, 'g', 6, "-0"},
    {0x8000000000000000ull, 'g', 17, "-0"},
    {0x8000000000000000ull, 'e', 0, "-0e+00"},
    {0x3fe0000000000000ull, 'f', 3, "0.500"},
    {0x3fe0000000000000ull, 'f', 0, "0"},
    {0x3fe0000000000000ull, 'g', 6, "0.5"},
    {0x3fe0000000000000ull, 'g', 17, "0.5"},
    {0x3fe0000000000000ull, 'e', 0, "5e-01"},
    {0x3ff8000000000000ull, 'f', 3, "1.500"},
    {0x3ff8000000000000ull, 'f', 0, "2"},
    {0x3ff8000000000000ull, 'g', 6, "1.5"},
    {0x3ff8000000000000ull, 'g', 17, "1.5"},
    {0x3ff8000000000000ull, 'e', 0, "2e+00"},
    {0x4004000000000000ull, 'f', 3, "2.500"},
    {0x4004000000000000ull, 'f', 0, "2"},
    {0x4004000000000000ull, 'g', 6, "2.5"},
    {0x4004000000000000ull, 'g', 17, "2.5"},
    {0x4004000000000000ull, 'e', 0, "2e+00"},
    {0xc004000000000000ull, 'f', 3, "-2.500"},
    {0xc004000000000000ull, 'f', 0, "-2"},
    {0xc004000000000000ull, 'g', 6, "-2.5"},
    {0xc004000000000000ull, 'g', 17, "-2.5"},
    {0xc004000000000000ull, 'e', 0, "-2e+00"},
    {0x3f40624dd2f1a9fcull, 'f', 3, "0.001"},
    {0x3f40624dd2f1a9fcull, 'f', 0, "0"},
    {0x3f40624dd2f1a9fcull, 'g', 6, "0.0005"},
    {0x3f40624dd2f1a9fcull, 'g', 17, "0.00050000000000000001"},
    {0x3f40624dd2f1a9fcull, 'e', 0, "5e-04"},
    {0x3f589374bc6a7efaull, 'f', 3, "0.002"},
    {0x3f589374bc6a7efaull, 'f', 0, "0"},
    {0x3f589374bc6a7efaull, 'g', 6, "0.0015"},
    {0x3f589374bc6a7efaull, 'g', 17, "0.0015"},
    {0x3f589374bc6a7efaull, 'e', 0, "2e-03"},
    {0x3f647ae147ae147bull, 'f', 3, "0.003"},
    {0x3f647ae147ae147bull, 'f', 0, "0"},
    {0x3f647ae147ae147bull, 'g', 6, "0.0025"},
    {0x3f647ae147ae147bull, 'g', 17, "0.0025000000000000001"},
    {0x3f647ae147ae147bull, 'e', 0, "3e-03"},
    {0x3ff3c0c1fc8f3238ull, 'f', 3, "1.235"},
    {0x3ff3c0c1fc8f3238ull, 'f', 0, "1"},
    {0x3ff3c0c1fc8f3238ull, 'g', 6, "1.23456"},
    {0x3ff3c0c1fc8f3238ull, 'g', 17, "1.2345600000000001"},
    {0x3ff3c0c1fc8f3238ull, 'e', 0, "1e+00"},
    {0x444b1ae4d6e2ef50ull, 'f', 3, "1000000000000000000000.000"},
    {0x444b1ae4d6e2ef50ull, 'f', 0, "1000000000000000000000"},
    {0x444b1ae4d6e2ef50ull, 'g', 6, "1e+21"},
    {0x444b1ae4d6e2ef50ull, 'g', 17, "1e+21"},
    {0x444b1ae4d6e2ef50ull, 'e', 0, "1e+21"},
    {0x4480f0cf064dd592ull, 'f', 3, "10000000000000000000000.000"},
    {0x4480f0cf064dd592ull, 'f', 0, "10000000000000000000000"},
    {0x4480f0cf064dd592ull, 'g', 6, "1e+22"},
    {0x4480f0cf064dd592ull, 'g', 17, "1e+22"},
    {0x4480f0cf064dd592ull, 'e', 0, "1e+22"},
    {0x419d6f3454800000ull, 'f', 3, "123456789.125"},
    {0x419d6f3454800000ull, 'f', 0, "123456789"},
    {0x419d6f3454800000ull, 'g', 6, "1.23457e+08"},
    {0x419d6f3454800000ull, 'g', 17, "123456789.125"},
    {0x419d6f3454800000ull, 'e', 0, "1e+08"},
    {0x3fb999999999999aull, 'f', 3, "0.100"},
    {0x3fb999999999999aull, 'f', 0, "0"},
    {0x3fb999999999999aull, 'g', 6, "0.1"},
    {0x3fb999999999999aull, 'g', 17, "0.10000000000000001"},
    {0x3fb999999999999aull, 'e', 0, "1e-01"},
    {0x3fd5555555555555ull, 'f', 3, "0.333"},
    {0x3fd5555555555555ull, 'f', 0, "0"},
    {0x3fd5555555555555ull, 'g', 6, "0.333333"},
    {0x3fd5555555555555ull, 'g', 17, "0.33333333333333331"},
    {0x3fd5555555555555ull, 'e', 0, "3e-01"},
    {0x0000000000000001ull, 'f', 3, "0.000"},
    {0x0000000000000001ull, 'f', 0, "0"},
    {0x0000000000000001ull, 'g', 6, "4.94066e-324"},
    {0x0000000000000001ull, 'g', 17, "4.9406564584124654e-324"},
    {0x0000000000000001ull, 'e', 0, "5e-324"},
    {0x7fefffffffffffffull, 'f', 3,
     "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955863276687817154045895351"
     "43824642343213268894641827684675467035375169860499105765512820762454900903893289440758685084551339423045832369032"
     "22948165808559332123348274797826204144723168738177180919299881250404026184124858368.000"},
    {0x7fefffffffffffffull, 'f', 0,
     "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955863276687817154045895351"
     "43824642343213268894641827684675467035375169860499105765512820762454900903893289440758685084551339423045832369032"
     "22948165808559332123348274797826204144723168738177180919299881250404026184124858368"},
    {0x7fefffffffffffffull, 'g', 6, "1.79769e+308"},
    {0x7fefffffffffffffull, 'g', 17, "1.7976931348623157e+308"},
    {0x7fefffffffffffffull, 'e', 0, "2e+308"},
    {0x0010000000000000ull, 'f', 3, "0.000"},
    {0x0010000000000000ull, 'f', 0, "0"},
    {0x0010000000000000ull, 'g', 6, "2.22507e-308"},
    {0x0010000000000000ull, 'g', 17, "2.2250738585072014e-308"},
    {0x0010000000000000ull, 'e', 0, "2e-308"},
    {0x4023000000000000ull, 'f', 3, "9.500"},
    {0x4023000000000000ull, 'f', 0, "10"},
    {0x4023000000000000ull, 'g', 6, "9.5"},
    {0x4023000000000000ull, 'g', 17, "9.5"},
    {0x4023000000000000ull, 'e', 0, "1e+01"},
    {0x4058fff7ced91687ull, 'f', 3, "99.999"},
    {0x4058fff7ced91687ull, 'f', 0, "100"},
    {0x4058fff7ced91687ull, 'g', 6, "99.9995"},
    {0x4058fff7ced91687ull, 'g', 17, "99.999499999999998"},
    {0x4058fff7ced91687ull, 'e', 0, "1e+02"},
    {0xbf3a36e2eb1c432dull, 'f', 3, "-0.000"},
    {0xbf3a36e2eb1c432dull, 'f', 0, "-0"},
    {0xbf3a36e2eb1c432dull, 'g', 6, "-0.0004"},
    {0xbf3a36e2eb1c432dull, 'g', 17, "-0.00040000000000000002"},
    {0xbf3a36e2eb1c432dull, 'e', 0, "-4e-04"},
    {0x7ff0000000000000ull, 'f', 3, "inf"},
    {0x7ff0000000000000ull, 'f', 0, "inf"},
    {0x7ff0000000000000ull, 'g', 6, "inf"},
    {0x7ff0000000000000ull, 'g', 17, "inf"},
    {0x7ff0000000000000ull, 'e', 0, "inf"},
    {0xfff0000000000000ull, 'f', 3, "-inf"},
    {0xfff0000000000000ull, 'f', 0, "-inf"},
    {0xfff0000000000000ull, 'g', 6, "-inf"},
    {0xfff0000000000000ull, 'g', 17, "-inf"},
    {0xfff0000000000000ull, 'e', 0, "-inf"},
    {0x7ff8000000000000ull, 'f', 3, "nan"},
    {0x7ff8000000000000ull, 'f', 0, "nan"},
    {0x7ff8000000000000ull, 'g', 6, "nan"},
    {0x7ff8000000000000ull, 'g', 17, "nan"},
    {0x7ff8000000000000ull, 'e', 0, "nan"},
    {0xfff8000000000000ull, 'f', 3, "-nan"},
    {0xfff8000000000000ull, 'f', 0, "-nan"},
    {0xfff8000000000000ull, 'g', 6, "-nan"},
    {0xfff8000000000000ull, 'g', 17, "-nan"},
    {0xfff8000000000000ull, 'e', 0, "-nan"},
    {0x3ee4f8b588e368f1ull, 'f', 3, "0.000"},
    {0x3ee4f8b588e368f1ull, 'f', 0, "0"},
    {0x3ee4f8b588e368f1ull, 'g', 6, "1e-05"},
    {0x3ee4f8b588e368f1ull, 'g', 17, "1.0000000000000001e-05"},
    {0x3ee4f8b588e368f1ull, 'e', 0, "1e-05"},
    {0x40f86a0000000000ull, 'f', 3, "100000.000"},
    {0x40f86a0000000000ull, 'f', 0, "100000"},
    {0x40f86a0000000000ull, 'g', 6, "100000"},
    {0x40f86a0000000000ull, 'g', 17, "100000"},
    {0x40f86a0000000000ull, 'e', 0, "1e+05"},
    {0x430c6bf526340000ull, 'f', 3, "1000000000000000.000"},
    {0x430c6bf526340000ull, 'f', 0, "1000000000000000"},
    {0x430c6bf526340000ull, 'g', 6, "1e+15"},
    {0x430c6bf526340000ull, 'g', 17, "1000000000000000"},
    {0x430c6bf526340000ull, 'e', 0, "1e+15"},
    {0x437b69b4ba630f35ull, 'f', 3, "123456789012345680.000"},
    {0x437b69b4ba630f35ull, 'f', 0, "123456789012345680"},
    {0x437b69b4ba630f35ull, 'g', 6, "1.23457e+17"},
    {0x437b69b4ba630f35ull, 'g', 17, "1.2345678901234568e+17"},
    {0x437b69b4ba630f35ull, 'e', 0, "1e+17"},
};

TEST(ExactNumbers, ValuesPrintedAsGlibcPrintsThem)
{
    for (const PrintCase &c : print_cases) {
        // The longest text here is the largest double with three decimals: 309 digits, the point,
        // 3 decimals and the terminator make 313 characters.
        char text[400];
        const int n = rk_format_double(text, sizeof text, double_of(c.bits), c.conversion, c.precision);
        // std::hex stays in force on the stream, so std::dec must come before the precision or it
        // would be shown in hex too.
        EXPECT_STREQ(text, c.text) << std::hex << c.bits << " %." << std::dec << c.precision << c.conversion;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.text)));
    }
}

TEST(ExactNumbers, PrintedLikeSnprintfIntoSmallRoom)
{
    // Filled beforehand so that a call which writes nothing can be told from one which writes an
    // empty string.
    char text[4] = "xyz";
    // The whole text is "1.235", so 5 is returned although only three characters and the
    // terminator fit. Rounding comes before the cut, and the cut text does not round again.
    EXPECT_EQ(rk_format_double(text, sizeof text, 1.23456, 'f', 3), 5);
    EXPECT_STREQ(text, "1.2");
    // With no room nothing may be written, not even a terminator, so the text of the call before
    // must still stand. The length of "1.000" is returned all the same.
    EXPECT_EQ(rk_format_double(text, 0, 1.0, 'f', 3), 5);
    EXPECT_STREQ(text, "1.2");
    // A conversion other than those supported is answered with -1 instead of a length.
    EXPECT_EQ(rk_format_double(text, sizeof text, 1.0, 'x', 3), -1);
    char shortest[2];
    // The shortest form follows the same rule: "0.25" needs 4, and a room of 2 holds one digit and
    // the terminator.
    EXPECT_EQ(rk_format_shortest(shortest, sizeof shortest, 0.25), 4);
    EXPECT_STREQ(shortest, "0");
}

// The shortest text is the one with the fewest digits that still reads back as the same double.
struct ShortestCase {
    uint64_t bits;
    const char *text;
};
// Floats need their own expected texts, since fewer digits tell neighbouring floats apart: a third
// is "0.33333334" here and "0.3333333333333333" as a double.
struct ShortestFloatCase {
    uint32_t bits;
    const char *text;
};

// Fixed and exponent notation compete on length. 100000 has six characters and becomes "1e+05",
// 0.0005 becomes "5e-04", but 0.0015 stays fixed because "1.5e-03" is longer. 123456789012345680
// also stays fixed, at 18 characters against 22.
const ShortestCase shortest_cases[] = {
    {0x0000000000000000ull, "0"},
    {0x8000000000000000ull, "-0"},
    {0x3fe0000000000000ull, "0.5"},
    {0x3ff8000000000000ull, "1.5"},
    {0x4004000000000000ull, "2.5"},
    {0xc004000000000000ull, "-2.5"},
    {0x3f40624dd2f1a9fcull, "5e-04"},
    {0x3f589374bc6a7efaull, "0.0015"},
    {0x3f647ae147ae147bull, "0.0025"},
    {0x3ff3c0c1fc8f3238ull, "1.23456"},
    {0x444b1ae4d6e2ef50ull, "1e+21"},
    {0x4480f0cf064dd592ull, "1e+22"},
    {0x419d6f3454800000ull, "123456789.125"},
    {0x3fb999999999999aull, "0.1"},
    {0x3fd5555555555555ull, "0.3333333333333333"},
    {0x0000000000000001ull, "5e-324"},
    {0x7fefffffffffffffull, "1.7976931348623157e+308"},
    {0x0010000000000000ull, "2.2250738585072014e-308"},
    {0x4023000000000000ull, "9.5"},
    {0x4058fff7ced91687ull, "99.9995"},
    {0xbf3a36e2eb1c432dull, "-4e-04"},
    {0x7ff0000000000000ull, "inf"},
    {0xfff0000000000000ull, "-inf"},
    {0x7ff8000000000000ull, "nan"},
    {0xfff8000000000000ull, "-nan"},
    {0x3ee4f8b588e368f1ull, "1e-05"},
    {0x40f86a0000000000ull, "1e+05"},
    {0x430c6bf526340000ull, "1e+15"},
    {0x437b69b4ba630f35ull, "123456789012345680"},
};
// These are the floats nearest to numbers in the double table, so the text can differ:
// 123456789.125 has no float of its own and becomes 123456792. With only eight digits needed,
// 1.2345679e+17 is now shorter than the number written out.
const ShortestFloatCase shortest_float_cases[] = {
    {0x00000000u, "0"},          {0x80000000u, "-0"},
    {0x3f000000u, "0.5"},        {0x3fc00000u, "1.5"},
    {0x40200000u, "2.5"},        {0xc0200000u, "-2.5"},
    {0x3a03126fu, "5e-04"},      {0x3ac49ba6u, "0.0015"},
    {0x3b23d70au, "0.0025"},     {0x3f9e0610u, "1.23456"},
    {0x6258d727u, "1e+21"},      {0x64078678u, "1e+22"},
    {0x4ceb79a3u, "123456792"},  {0x3dcccccdu, "0.1"},
    {0x3eaaaaabu, "0.33333334"}, {0x7f800000u, "inf"},
    {0x41180000u, "9.5"},        {0x42c7ffbeu, "99.9995"},
    {0xb9d1b717u, "-4e-04"},     {0xff800000u, "-inf"},
    {0x7fc00000u, "nan"},        {0xffc00000u, "-nan"},
    {0x3727c5acu, "1e-05"},      {0x47c35000u, "1e+05"},
    {0x58635fa9u, "1e+15"},      {0x5bdb4da6u, "1.2345679e+17"},

};

TEST(ExactNumbers, ShortestTextsOfDoublesAndFloats)
{
    for (const ShortestCase &c : shortest_cases) {
        char text[RK_SHORTEST_ROOM];
        rk_format_shortest(text, sizeof text, double_of(c.bits));
        EXPECT_STREQ(text, c.text) << std::hex << c.bits;
    }
    for (const ShortestFloatCase &c : shortest_float_cases) {
        char text[RK_SHORTEST_ROOM];
        // The argument has to stay a float. Widened to double, 0.1f would need the digits
        // 0.10000000149011612 to be told from its neighbours.
        rk_format_shortest(text, sizeof text, float_of(c.bits));
        EXPECT_STREQ(text, c.text) << std::hex << c.bits;
    }
}

// 64-bit FNV-1a over everything a seeded run answers.
class Digest {
public:
    // Each byte is xored in before the multiplication, which wraps modulo 2^64 as unsigned
    // arithmetic does. The result depends on the order of the bytes, so the same answers added in
    // another order give another digest. Numbers go in as they lie in memory, which ties an
    // expected digest to the byte order of the machine.
    void add(const void *data, std::size_t size)
    {
        const auto *p = static_cast<const unsigned char *>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ ^= p[i];
            hash_ *= 1099511628211ull;
        }
    }
    // The extra byte is the string's terminator. It separates texts, so that "1" followed by "23"
    // does not hash like "12" followed by "3".
    void add(const std::string &text) { add(text.data(), text.size() + 1); }
    uint64_t value() const { return hash_; }

private:
    // The standard starting value of 64-bit FNV-1a; the factor in add is its prime.
    uint64_t hash_ = 14695981039346656037ull;
};

// The length returned by the formatter is dropped, so callers must keep the text below 1200
// characters or it is cut. The longest use is 1100 decimals of a value below 2^52 or equal to it:
// at most 16 digits, the point and the decimals, 1117 in all.
std::string formatted(double v, char conversion, int precision)
{
    char text[1200];
    rk_format_double(text, sizeof text, v, conversion, precision);
    return text;
}

// A template so that a float reaches the formatter as a float and gets the shorter float text.
template <typename T>
std::string shortest(T v)
{
    char text[RK_SHORTEST_ROOM];
    rk_format_shortest(text, sizeof text, v);
    return text;
}

// A decimal text of random digits, point and exponent.
std::string random_decimal(std::mt19937_64 &random)
{
    std::string s;
    // 1 to 30 digits, which goes well past the 17 that identify a double, so the reader has to
    // round long inputs too. Leading zeros can occur.
    const int digits = 1 + static_cast<int>(random() % 30);
    for (int k = 0; k < digits; ++k)
        s += static_cast<char>('0' + random() % 10);
    // The position is 0 to size - 1, so the text may begin with the point, as ".52", but the point
    // never follows the last digit.
    if (random() % 2 == 0)
        s.insert(random() % s.size(), ".");
    // The exponent runs from -350 to 349, far enough on both sides for doubles to overflow and
    // underflow. A draw of 12 gives e-338.
    return s + "e" + std::to_string(static_cast<int>(random() % 700) - 350);
}

// Parses `text` both ways, adding the answers to the digest; where the C
// library is glibc, its answers must be the same.
void parse_both(const std::string &text, Digest &digest)
{
    // One end pointer serves every reading below, so each count of characters must be taken before
    // the next call overwrites it.
    char *end = nullptr;
    errno = 0;
    const double d = rk_strtod(text.c_str(), &end);
    // Saved at once, because errno is cleared for the float reading and any library call in
    // between could change it.
    const bool range = errno == ERANGE;
    const long taken = static_cast<long>(end - text.c_str());
    errno = 0;
    const float f = rk_strtof(text.c_str(), &end);
    const bool float_range = errno == ERANGE;
    const long float_taken = static_cast<long>(end - text.c_str());
    const uint64_t db = bits_of(d);
    const uint32_t fb = bits_of(f);
    digest.add(&db, sizeof db);
    digest.add(&fb, sizeof fb);
    // Only the first byte is added, since long has 8 bytes on 64-bit Linux and 4 on 64-bit
    // Windows, and the digest must not depend on that. On a little-endian machine this is the
    // length modulo 256: a text of 776 characters goes in as 8.
    digest.add(&taken, 1);
    digest.add(&float_taken, 1);
#ifdef __GLIBC__
    errno = 0;
    const double want = std::strtod(text.c_str(), &end);
    EXPECT_EQ(db, bits_of(want)) << text;
    EXPECT_EQ(taken, end - text.c_str()) << text;
    // The range flags are compared here but are not part of the digest, so a platform without
    // glibc does not check them in this function.
    EXPECT_EQ(range, errno == ERANGE) << text;
    errno = 0;
    const float want_float = std::strtof(text.c_str(), &end);
    EXPECT_EQ(fb, bits_of(want_float)) << text;
    EXPECT_EQ(float_taken, end - text.c_str()) << text;
    EXPECT_EQ(float_range, errno == ERANGE) << text;
#else
    (void)range;
    (void)float_range;
#endif
}

// Adds the printed text to the digest on every platform and, with glibc, also compares it with
// what snprintf prints.
void print_both(double v, char conversion, int precision, Digest &digest)
{
    const std::string text = formatted(v, conversion, precision);
    digest.add(text);
#ifdef __GLIBC__
    char format[16], want[1200];
    // Builds the format from its parts: precision 17 and 'g' give "%.17g". The doubled percent
    // sign stands for the one that has to remain.
    std::snprintf(format, sizeof format, "%%.%d%c", precision, conversion);
    std::snprintf(want, sizeof want, format, v);
    EXPECT_EQ(text, want) << format << " of " << std::hexfloat << v;
#endif
}

// Random bit patterns are printed, shortened and read back, and random decimal texts are read.
// Every answer goes into one digest, so the order of the calls and of the random draws is part of
// the expected result.
TEST(ExactNumbers, SeededValuesAndTextsAsTheCLibraryGivesThem)
{
    // The standard fixes the output of this generator for a given seed, so every platform sees the
    // same sequence. The draws are reduced with %, because the results of the standard
    // distributions may differ between libraries.
    std::mt19937_64 random(20270103);
    Digest digest;
    for (int i = 0; i < 20000; ++i) {
        // A random pattern spreads the values over all exponents, from subnormals to the largest,
        // instead of crowding them in one range. A pattern with all exponent bits set is infinite
        // or NaN and is skipped below.
        const double d = double_of(random());
        // Drawn before either value is tested, so the float does not depend on whether the double
        // was finite.
        const float f = float_of(static_cast<uint32_t>(random()));
        if (std::isfinite(d)) {
            print_both(d, 'f', 3, digest);
            print_both(d, 'g', 17, digest);
            print_both(d, 'g', 6, digest);
            // Precisions 0 to 19, so some texts have fewer digits than identify the value and some
            // have more.
            print_both(d, 'e', static_cast<int>(random() % 20), digest);
            const std::string s = shortest(d);
            digest.add(s);
            // The shortest text must lead back to the very same double; this holds on every
            // platform without a C library to compare with.
            EXPECT_EQ(bits_of(rk_strtod(s.c_str(), nullptr)), bits_of(d)) << s;
            // 17 significant digits identify every double, so this text reads back to the same
            // value.
            parse_both(formatted(d, 'g', 17), digest);
            // With few digits the text may stand for another number, even one out of range: the
            // largest double at precision 0 is "2e+308", which overflows when read.
            parse_both(formatted(d, 'e', static_cast<int>(random() % 20)), digest);
            // Every digit of the value.
            if (i % 10 == 0)
                parse_both(formatted(d, 'e', 770), digest);
        }
        if (std::isfinite(f)) {
            // The float gets the same round trip through its own shortest form and the float
            // reader.
            const std::string s = shortest(f);
            digest.add(s);
            EXPECT_EQ(bits_of(rk_strtof(s.c_str(), nullptr)), bits_of(f)) << s;
            // The float is widened to double without loss for printing, and nine significant
            // digits are enough to identify it.
            parse_both(formatted(f, 'g', 9), digest);
        }
        parse_both(random_decimal(random), digest);
    }
    // One changed answer changes the digest, and so does a change to the seed, the number of
    // passes, a draw or what is added. The expected value must then be taken from a run in which
    // the glibc comparisons pass; the message prints the new one.
    EXPECT_EQ(digest.value(), 0xfad182ab4ab0abd1ull) << std::hex << digest.value();
}

// The exact decimal halfway between the positive doubles a < b: their
// exact fixed texts (every double has at most 1074 decimals) added digit by
// digit and halved.
std::string halfway(double a, double b)
{
    // With 1100 decimals both texts are exact and end in zeros. Having equally many decimals, they
    // need padding only on the left for their points to line up.
    std::string x = formatted(a, 'f', 1100), y = formatted(b, 'f', 1100);
    const std::size_t width = std::max(x.size(), y.size());
    x.insert(0, width - x.size(), '0');
    y.insert(0, width - y.size(), '0');
    // One place more than the operands, for a carry out of the first digit. Digit i of the
    // operands therefore lands at i + 1.
    std::string sum(width + 1, '0');
    int carry = 0;
    // Runs from the last character to the first. The test comes before the decrement, so the
    // unsigned index stops after 0 and does not wrap.
    for (std::size_t i = width; i-- > 0;) {
        // The carry is left alone here and so passes over the point into the whole part.
        if (x[i] == '.') {
            sum[i + 1] = '.';
            continue;
        }
        // Column addition: 7 and 8 with a carry of 1 make 16, which writes 6 and carries 1.
        const int d = (x[i] - '0') + (y[i] - '0') + carry;
        sum[i + 1] = static_cast<char>('0' + d % 10);
        carry = d / 10;
    }
    sum[0] = static_cast<char>('0' + carry);
    // Halving can need one decimal more than the sum has; the added zero gives a remainder from
    // the last digit a place to go.
    sum += '0';
    std::string half;
    int rest = 0;
    // Long division by 2 from the left, the remainder carried into the next digit. For 1.0 and 1.5
    // the sum 02.50 becomes 01.25: 2 gives 1, 5 gives 2 with 1 left over, and 10 gives 5. The
    // leading zeros stay, which a number reader accepts.
    for (char c : sum) {
        if (c == '.') {
            half += '.';
            continue;
        }
        const int d = rest * 10 + (c - '0');
        half += static_cast<char>('0' + d / 2);
        rest = d % 2;
    }
    return half;
}

// Halfway texts round to the double of even mantissa; one more digit on
// either side decides for that side.
TEST(ExactNumbers, HalfwayTextsRoundToEvenAndADigitDecides)
{
    std::mt19937_64 random(7);
    Digest digest;
    for (int i = 0; i < 300; ++i) {
        // Below 2^52, where a halfway point is no whole number.
        const double a = double_of(random() % 0x4330000000000000ull);
        // The next double upwards has the next bit pattern, so exactly one of the two has an even
        // last bit.
        const double b = std::nextafter(a, INFINITY);
        if (!std::isfinite(b))
            continue;
        const std::string mid = halfway(a, b);
        // Finds the last digit that counts, as the text trails off in zeros.
        const std::size_t last = mid.find_last_not_of('0');
        // Halfway points here are fractions with a power of two below the line, and such decimals
        // end in 5. The code below overwrites that digit, so the test stops if it is anything
        // else.
        ASSERT_EQ(mid[last], '5') << mid;
        // The lowest bit of the pattern is the lowest bit of the mantissa; a tie goes to the
        // neighbour where it is 0.
        const double even = (bits_of(a) & 1u) == 0 ? a : b;
        EXPECT_EQ(rk_strtod(mid.c_str(), nullptr), even) << std::hexfloat << a;
        // For a midpoint of 1.25 this is 1.25000001, just above the tie, so the upper neighbour
        // must win even when the lower one is even.
        const std::string above = mid.substr(0, last + 1) + "000001";
        std::string below = mid.substr(0, last + 1);
        // The final 5 becomes 4 and nines follow, so 1.25 turns into 1.24999999, just below the
        // tie. A reader that drops late digits or rounds twice would get one of these texts wrong.
        below.back() = '4';
        below += "999999";
        EXPECT_EQ(rk_strtod(above.c_str(), nullptr), b) << std::hexfloat << a;
        EXPECT_EQ(rk_strtod(below.c_str(), nullptr), a) << std::hexfloat << a;
        // The same three texts also go through the float reader and, where available, the
        // comparison with glibc.
        parse_both(mid, digest);
        parse_both(above, digest);
        parse_both(below, digest);
    }
}

// A line of text and what scanning one integer and six floats from it should yield.
struct ScanCase {
    const char *text;
    // The count of items stored, the integer included, so a complete line gives 7. It is 0 if the
    // integer does not match and EOF if the input ends before anything is read.
    int got;
    int number;
    // Only the first got - 1 entries are compared; the zeros after them are fillers.
    float values[6];
};

// Scanning a stream is stricter than strtof: "0x" and "infin" fail as items here, while strtof
// would take the 0 or the inf in front. An exponent without digits still passes, so "1e" is 1. A
// bad item ends the line: in "1,5" the 1 is stored and the comma stops the next float. 99999999999
// does not fit an int, and 1215752191 is its low 32 bits.
const ScanCase scan_cases[] = {
    {"12 1.5 -2.25 3e1 0.1 0.2 0.3\n", 7, 12, {1.5f, -2.25f, 30.0f, 0.1f, 0.2f, 0.3f}},
    {"  7\t0x1p-2 inf -nan 1e 2 3", 7, 7, {0.25f, INFINITY, NAN, 1.0f, 2.0f, 3.0f}},
    {"4 1 2\n", 3, 4, {1.0f, 2.0f, 0, 0, 0, 0}},
    {"x 1 2", 0, 0, {0, 0, 0, 0, 0, 0}},
    {"", EOF, 0, {0, 0, 0, 0, 0, 0}},
    {"99999999999 1,5 2", 2, 1215752191, {1.0f, 0, 0, 0, 0, 0}},
    {"-3 1e+ 2", 3, -3, {1.0f, 2.0f, 0, 0, 0, 0}},
    {"5 .5 5. -.e1", 3, 5, {0.5f, 5.0f, 0, 0, 0, 0}},
    {"6 0x 1", 1, 6, {0, 0, 0, 0, 0, 0}},
    {"8 infinity infin 1", 2, 8, {INFINITY, 0, 0, 0, 0, 0}},
    {"9 1e5e 2", 2, 9, {1e5f, 0, 0, 0, 0, 0}},
};

TEST(ExactNumbers, PositionLinesScannedAsFscanfTakesThem)
{
    for (const ScanCase &c : scan_cases) {
        FILE *file = std::tmpfile();
        // Stops the test, as everything below needs an open file.
        ASSERT_NE(file, nullptr);
        std::fputs(c.text, file);
        // Goes back to the start, and also makes the change from writing to reading, which C
        // allows only after a flush or a repositioning.
        std::rewind(file);
        int number = 0;
        float values[6] = {};
        const int got = rk_scan_channel_position(file, &number, values);
        EXPECT_EQ(got, c.got) << c.text;
        // With 0 or EOF no integer was stored, so there is nothing to compare.
        if (got >= 1) {
            EXPECT_EQ(number, c.number) << c.text;
        }
        // The integer counts as one item, hence k + 1. For 0 and EOF the loop does not run at all.
        for (int k = 0; k + 1 < got; ++k) {
            // A NaN equals nothing, itself included, so it needs its own test. That test ignores
            // the sign of "-nan"; the bit comparison with fscanf below covers it.
            if (std::isnan(c.values[k])) {
                EXPECT_TRUE(std::isnan(values[k])) << c.text;
            } else {
                EXPECT_EQ(values[k], c.values[k]) << c.text << " item " << k;
            }
        }
#ifdef __GLIBC__
        // Rewinding also clears the end-of-file mark the first scan may have left, so fscanf
        // starts from the same state on the same text.
        std::rewind(file);
        int want_number = 0;
        float want[6] = {};
        const int want_got = std::fscanf(file, "%d %f %f %f %f %f %f", &want_number, &want[0], &want[1], &want[2],
                                         &want[3], &want[4], &want[5]);
        EXPECT_EQ(got, want_got) << c.text;
        // Compares by bits, and only the items that were stored.
        for (int k = 0; k + 1 < got; ++k)
            EXPECT_EQ(bits_of(values[k]), bits_of(want[k])) << c.text << " item " << k;
#endif
        // Closing a tmpfile also removes it, so each row starts with a new, empty file.
        std::fclose(file);
    }
}

}  // namespace
