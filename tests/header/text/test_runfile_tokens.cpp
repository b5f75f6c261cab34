// Keyword parsing of run-file texts: values behind a token, word stepping,
// and channel names and type names turned into type codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "header/sq_parse_runfile.h"

namespace {

// Runs a call and returns what it wrote to stderr; run is a plain function pointer, so a lambda
// passed here cannot capture and must create its own variables. The tests feed short literal texts
// to the parser. It looks for the first occurrence of a token, then steps through the words behind
// it, one for each known conversion in the format. The returned number counts those conversions,
// not the values that could be read, and 0 means that the token is absent.
std::string captured_stderr_of(void (*run)())
{
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

TEST(ParseRunfile, ValueFollowsTheTokenWhateverSeparatesThem)
{
    struct Case {
        const char *text;
        float expected;
    };
    const Case cases[] = {
        {"GAIN: 2.5", 2.5f},
        {"GAIN:\n2.5\n", 2.5f},
        {"GAIN:2.5 7", 2.5f},
        {"XGAIN: 7 GAIN: 2.5", 7.0f},  // the first occurrence, inside a longer keyword
    };
    for (const Case &c : cases) {
        float gain = 0.0f;
        EXPECT_EQ(sq_parse_runfile(c.text, "GAIN:", "%f", &gain), 1) << c.text;
        EXPECT_FLOAT_EQ(gain, c.expected) << c.text;
    }
}

TEST(ParseRunfile, ConsecutiveWordsFillTheDestinationsInOrder)
{
    float v[3] = {};
    int n = 0;
    char unit[16] = "";
    const char *text = "POSITION: 1.5\n -2 3e1 COUNT: 12 UNITS: fT/V x";
    // Blanks between the conversions make no difference, nor does the line break between the
    // words.
    EXPECT_EQ(sq_parse_runfile(text, "POSITION:", "%f%f %f", &v[0], &v[1], &v[2]), 3);
    EXPECT_FLOAT_EQ(v[0], 1.5f);
    EXPECT_FLOAT_EQ(v[1], -2.0f);
    EXPECT_FLOAT_EQ(v[2], 30.0f);
    EXPECT_EQ(sq_parse_runfile(text, "COUNT:", "%d", &n), 1);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(sq_parse_runfile(text, "UNITS:", "%s", unit), 1);
    EXPECT_STREQ(unit, "fT/V");
}

TEST(ParseRunfile, OtherConversionsTakeNoDestination)
{
    int n = 0;
    float f = 0.0f;
    // %q uses up neither a word nor a destination: %f takes the second word, 0.5, and the count is
    // 2.
    EXPECT_EQ(sq_parse_runfile("K: 4 0.5 9", "K:", "%d %q %f", &n, &f), 2);
    EXPECT_EQ(n, 4);
    EXPECT_FLOAT_EQ(f, 0.5f);
}

TEST(ParseRunfile, UnreadableValueKeepsItsDefaultAndUsesUpAWord)
{
    float a = -1.0f, b = -1.0f;
    // The count is 2 although abc gave no number, so a caller can detect a bad value only by the
    // default it set beforehand.
    EXPECT_EQ(sq_parse_runfile("G: abc 3", "G:", "%f %f", &a, &b), 2);
    EXPECT_FLOAT_EQ(a, -1.0f);
    EXPECT_FLOAT_EQ(b, 3.0f);

    int wrong_kind = 7;  // a "%f" value never lands in an int
    EXPECT_EQ(sq_parse_runfile("G: 2.5", "G:", "%f", &wrong_kind), 1);
    EXPECT_EQ(wrong_kind, 7);
}

TEST(ParseRunfile, TokenAtTheEndReadsNothing)
{
    float v[3] = {9.0f, 9.0f, 9.0f};
    // No words are left, yet the count is 3.
    EXPECT_EQ(sq_parse_runfile("X: 1 POSITION:", "POSITION:", "%f %f %f", &v[0], &v[1], &v[2]), 3);
    EXPECT_FLOAT_EQ(v[0], 9.0f);
    EXPECT_FLOAT_EQ(v[2], 9.0f);
}

TEST(ParseRunfile, AbsentTokenIsReportedAndTouchesNothing)
{
    std::string err = captured_stderr_of([] {
        float gain = 4.0f;
        EXPECT_EQ(sq_parse_runfile("UNITS: T", "GAIN:", "%f", &gain), 0);
        EXPECT_FLOAT_EQ(gain, 4.0f);
        EXPECT_EQ(sq_setpos_runfile("UNITS: T", "START_STORED_SLOT_MAP"), nullptr);
    });
    // Both messages name sq_parse_runfile, also the one that comes from sq_setpos_runfile.
    EXPECT_EQ(err, "\nERROR in sq_parse_runfile. Token GAIN: not found in header"
                   "\nERROR in sq_parse_runfile. Token START_STORED_SLOT_MAP not found in header");
}

TEST(ParseRunfile, WordIsCutToItsDestination)
{
    struct {
        char word[5];
        char guard[4];
    } out;
    // The fill shows any byte written past the word: 5 bytes hold ABCD and the closing zero, and
    // guard follows directly.
    std::memset(&out, 'z', sizeof out);
    EXPECT_EQ(sq_parse_runfile("NAME: ABCDEFGHIJ next", "NAME:", "%s", out.word), 1);
    EXPECT_STREQ(out.word, "ABCD");
    EXPECT_EQ(std::memcmp(out.guard, "zzzz", 4), 0);

    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    // The size passed, 3, is smaller than the array and is the one that counts: two characters and
    // the zero, with buffer[3] untouched.
    EXPECT_EQ(sq_parse_runfile("NAME: ABCDEFGHIJ", "NAME:", "%s", sq_runfile_dest(buffer, 3)), 1);
    EXPECT_STREQ(buffer, "AB");
    EXPECT_EQ(buffer[3], 'z');
}

TEST(SetposRunfile, PointsJustBehindTheFirstOccurrence)
{
    const char *text = "A START_STORED_SLOT_MAP\nMAG_1 START_STORED_SLOT_MAP";
    // The token starts at 2 and has 21 characters, so the result is the line break at 23, not the
    // word after it.
    EXPECT_EQ(sq_setpos_runfile(text, "START_STORED_SLOT_MAP"), text + 23);
}

TEST(AdvancePtr, LandsOnTheNextWord)
{
    struct Case {
        const char *text;
        int from;
        int expected;
    };
    // A step passes any blanks, then one word, then the blanks behind it. Starting at the blank
    // behind a token or at the first value therefore ends at the same place, the second value.
    const Case cases[] = {
        {"GAIN: 2.5 7", 5, 10},  // from the blank behind a token: skips the first word
        {"GAIN: 2.5 7", 6, 10},  // from the start of a word: the next one
        {"a\t\r\n b", 0, 5},     // any run of non-graphic characters
        {"last  ", 0, 6},        // at the end of the text: the end
        {"", 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sq_advance_ptr(c.text + c.from), c.text + c.expected) << c.text << " " << c.from;
}

TEST(Rnf2header, PrefixesInTheirOrder)
{
    struct Case {
        const char *name;
        unsigned char type;
        int number;
    };
    // MAG_REF_ and ELC_REF_ must be tried before MAG_ and ELC_, or MAG_REF_7 would come out as
    // type 2. A name with no known prefix gives type 32 and number 1.
    const Case cases[] = {
        {"MAG_REF_7", 8, 7}, {"MAG_12", 2, 12},  {"ELC_REF_1", 4, 1}, {"ELC_3", 1, 3},
        {"AUX_0", 16, 0},    {"TRIGGER", 32, 1}, {"mag_1", 32, 1},  // case-sensitive
        {"MAG_", 2, 0},                                             // no digits behind a known prefix: number 0
    };
    for (const Case &c : cases) {
        // The start value occurs in no case, so it shows that the number is always written, even
        // for MAG_ without digits.
        int number = -99;
        EXPECT_EQ(sq_rnf2header(c.name, &number), c.type) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
    }
}

TEST(Setchtype, KnownNamesAfterTurningToUpperCase)
{
    struct Case {
        const char *name;
        unsigned char type;
        const char *after;
    };
    // Each known kind has one bit of its own, NONE is 0, and 255 stands for an unknown name. Only
    // whole names count: PAR is known, PARAM is not.
    const Case cases[] = {
        {"NONE", 0, "NONE"},     {"mag", 2, "MAG"},       {"ELE", 1, "ELE"},       {"Elec", 1, "ELEC"},
        {"eleref", 4, "ELEREF"}, {"magref", 8, "MAGREF"}, {"AUX", 16, "AUX"},      {"par", 32, "PAR"},
        {"dig", 64, "DIG"},      {"flag", 128, "FLAG"},   {"PARAM", 255, "PARAM"}, {"MAGX", 255, "MAGX"},
        {"", 255, ""},
    };
    for (const Case &c : cases) {
        // The name is changed in place, so the function needs a writable copy of the literal.
        char name[16];
        std::strcpy(name, c.name);
        EXPECT_EQ(sq_setchtype(name), c.type) << c.name;
        EXPECT_STREQ(name, c.after);
    }
}

}  // namespace
