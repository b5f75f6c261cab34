// The CSV text of samples: quoting of labels, numbers that read back as the
// same double, and the order of rows and columns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tools/sample_csv.h"

namespace {

TEST(SampleCsv, LabelsAreQuotedOnlyWhenTheyMustBe)
{
    struct Case {
        const char *label;
        const char *field;
    } cases[] = {
        {"MAG_001", "MAG_001"},
        {"", ""},
        {"a b", "a b"},
        {"A,B", "\"A,B\""},
        {"say \"x\"", "\"say \"\"x\"\"\""},
        {"\"", "\"\"\"\""},
        // Control characters are escaped as JSON escapes them, never raw:
        // a label cannot clear or retitle the terminal it is shown on.
        {"two\nlines", "two\\nlines"},
        {"cr\r", "cr\\r"},
        {"\x1b[2J", "\\u001b[2J"},
        {"\x1b]0;title\x07", "\\u001b]0;title\\u0007"},
        {"a\x7f\b\f", "a\\u007f\\b\\f"},
        {"\xC2\x9B"
         "31m",
         "\\u009b31m"},
        {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},
        {"back\\slash", "back\\slash"},
        {"a,\x1b", "\"a,\\u001b\""},
        {" lead", "\" lead\""},
        {"trail ", "\"trail \""},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        // Formulas in spreadsheet programs open as text.
        {"=1+2", "\"'=1+2\""},
        {"+MAG", "\"'+MAG\""},
        {"-REF", "\"'-REF\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\t=x", "\\t=x"},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"MAG-1=2", "MAG-1=2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(megtools::csv_field(c.label), c.field) << c.label;
}

TEST(SampleCsv, HeaderRow)
{
    EXPECT_EQ(megtools::csv_header_row({"C1", "A,B", "", "C1"}), "C1,\"A,B\",,C1\n");
    // A lone empty label would make a blank line, which readers skip.
    EXPECT_EQ(megtools::csv_header_row({""}), "\"\"\n");
    EXPECT_EQ(megtools::csv_header_row({"", ""}), ",\n");
}

TEST(SampleCsv, NumbersReadBackAsTheSameDouble)
{
    struct Case {
        double value;
        const char *text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {-31759.0, "-31759"},
        {0.5, "0.5"},
        {static_cast<double>(0.1f), "0.10000000149011612"},
        {1e-300, "1e-300"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
    };
    for (const Case &c : cases) {
        std::string out;
        megtools::append_csv_number(out, c.value);
        EXPECT_EQ(out, c.text);
    }
    // Samples are floats: each one, as a double, comes back to the bit.
    std::mt19937 random(7);
    for (int i = 0; i < 200000; ++i) {
        const std::uint32_t bits = random();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f))
            continue;
        const double d = f;
        std::string out;
        megtools::append_csv_number(out, d);
        const double back = std::strtod(out.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&back, &d, sizeof d), 0) << out;
    }
}

TEST(SampleCsv, OneRowPerTimePointOneColumnPerChannel)
{
    // Two channels of three points, channel after channel as the reader delivers them.
    const std::vector<float> values = {1.0f, 2.0f, 3.0f, -0.25f, 1e10f, 0.1f};
    std::string out;
    megtools::append_csv_rows(out, values.data(), 2, 3);
    EXPECT_EQ(out, "1,-0.25\n2,1e+10\n3,0.10000000149011612\n");
    out.clear();
    megtools::append_csv_rows(out, values.data(), 2, 0);
    EXPECT_EQ(out, "");
}

}  // namespace
