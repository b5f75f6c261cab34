// The tools' JSON writer: layout, escaping, numbers that read back exactly,
// and calls out of order.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "tests/tools/json_reader.h"
#include "tools/json_writer.h"

namespace {

using megtools::JsonWriter;
using tools_tests::Json;
using tools_tests::read_json;

// The writer appends to the string it is given, so a temporary one will do: it ends with the
// statement and the text stays in `out`. The value stands at the top level, which is a whole JSON
// text that read_json can parse.
std::string string_json(const std::string &text)
{
    std::string out;
    JsonWriter(out).string(text);
    return out;
}

// T chooses the overload, and with it how many digits are needed: 0.1f gives "0.1", the same value
// widened to double "0.10000000149011612".
template <typename T>
std::string number_json(T value)
{
    std::string out;
    JsonWriter(out).number(value);
    return out;
}

TEST(JsonWriter, LayoutOfObjectsAndArrays)
{
    std::string out;
    JsonWriter w(out);
    w.begin_object();
    w.key("a");
    w.number(1LL);
    w.key("b");
    // An array of plain values stays on one line. One that holds an array or object puts each
    // element on a line of its own, two spaces deeper.
    w.begin_array();
    w.number(1LL);
    w.string("x");
    w.null();
    w.end_array();
    w.key("c");
    w.begin_array();
    w.begin_object();
    w.key("x");
    w.begin_array();
    // Even an empty inner array makes its parent break over lines, so it is the kind of element
    // that counts, not what it holds.
    w.begin_array();
    w.end_array();
    w.end_array();
    w.end_object();
    w.begin_object();
    w.end_object();
    w.end_array();
    w.key("d");
    w.begin_object();
    w.end_object();
    w.key("e");
    w.begin_array();
    w.end_array();
    w.end_object();
    EXPECT_TRUE(w.complete());
    EXPECT_EQ(out, "{\n"
                   "  \"a\": 1,\n"
                   "  \"b\": [1, \"x\", null],\n"
                   "  \"c\": [\n"
                   "    {\n"
                   "      \"x\": [\n"
                   "        []\n"
                   "      ]\n"
                   "    },\n"
                   "    {}\n"
                   "  ],\n"
                   "  \"d\": {},\n"
                   "  \"e\": []\n"
                   "}");
    // Guards the expected text itself: a layout spelled wrongly above could match the writer and
    // still be no JSON.
    EXPECT_NO_THROW(read_json(out));
}

TEST(JsonWriter, EscapesQuotesBackslashesAndControlCharacters)
{
    struct Case {
        // A std::string, not a const char *, because one case holds a NUL byte and is built with
        // its length of 3.
        std::string text;
        std::string json;
    } cases[] = {
        {"", "\"\""},
        {"plain text 123", "\"plain text 123\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\data\\x", "\"C:\\\\data\\\\x\""},
        {"/", "\"/\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        {"\x01\x1f", "\"\\u0001\\u001f\""},
        {"\x7f", "\"\x7f\""},  // DEL is no control character to JSON
    };
    for (const Case &c : cases) {
        const std::string json = string_json(c.text);
        EXPECT_EQ(json, c.json);
        // Reading back checks that the escapes mean the text that went in, apart from how they are
        // spelled.
        EXPECT_EQ(read_json(json).text, c.text) << c.json;
    }
}

// A bad sequence is replaced byte by byte, not as a whole: the three bytes E0 80 AF give three
// U+FFFD, and in E2 82 'a' the two bytes are replaced while the 'a' stays.
TEST(JsonWriter, KeepsWellFormedUtf8AndReplacesEveryOtherByte)
{
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        // Some literals are split before the "a" because a hex escape takes every hex digit that
        // follows: "\x80a" would be a single escape.
        std::string text;
        std::string kept;  // the string the JSON text holds
    } cases[] = {
        {"\xC3\xA9", "\xC3\xA9"},                  // U+00E9
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},          // U+20AC
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // U+1F600
        {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},          // U+FFFF
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
        {"\xE9", fffd},                            // a Latin-1 byte
        {"\x80"
         "a",
         fffd + "a"},                                     // a stray continuation byte
        {"\xC0\x80", fffd + fffd},                        // overlong zero
        {"\xE0\x80\xAF", fffd + fffd + fffd},             // overlong '/'
        {"\xED\xA0\x80", fffd + fffd + fffd},             // surrogate U+D800
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"\xF5\x80", fffd + fffd},
        {"\xFF", fffd},
        {"\xE2\x82", fffd + fffd},  // cut at the end
        {"\xE2\x82"
         "a",
         fffd + fffd + "a"},  // cut by a plain character
    };
    for (const Case &c : cases) {
        const std::string json = string_json(c.text);
        EXPECT_EQ(json, "\"" + c.kept + "\"");
        EXPECT_EQ(read_json(json).text, c.kept);
    }
}

TEST(JsonWriter, NumbersThatAreNotFiniteAreNull)
{
    const float f_inf = std::numeric_limits<float>::infinity();
    const double d_inf = std::numeric_limits<double>::infinity();
    // The negated NaN differs in its sign bit only and must not come out as "-null" or "-nan".
    for (float f : {f_inf, -f_inf, std::nanf(""), -std::nanf("")})
        EXPECT_EQ(number_json(f), "null") << f;
    for (double d : {d_inf, -d_inf, std::nan(""), -std::nan("")})
        EXPECT_EQ(number_json(d), "null") << d;
}

// Shortest means the fewest digits that still read back to the same value in its own type. Minus
// zero keeps its sign, and exponents have at least two digits, as in 1.5e-06.
TEST(JsonWriter, NumbersTakeTheirShortestExactText)
{
    struct FloatCase {
        float value;
        const char *json;
    } floats[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.33333334"},
        {1000.0f, "1000"},
        {16777216.0f, "16777216"},
        {1.5e-6f, "1.5e-06"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {FLT_MIN, "1.1754944e-38"},
        {FLT_MAX, "3.4028235e+38"},
    };
    for (const FloatCase &c : floats)
        EXPECT_EQ(number_json(c.value), c.json);
    struct DoubleCase {
        double value;
        const char *json;
    } doubles[] = {
        {0.1, "0.1"},
        {static_cast<double>(0.1f), "0.10000000149011612"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {DBL_MAX, "1.7976931348623157e+308"},
    };
    for (const DoubleCase &c : doubles)
        EXPECT_EQ(number_json(c.value), c.json);
    // Integers must not pass through double on the way: 9223372036854775807 would be rounded to
    // 9223372036854775808.
    struct IntegerCase {
        long long value;
        const char *json;
    } integers[] = {
        {0, "0"},
        {-2147483648LL, "-2147483648"},
        {std::numeric_limits<long long>::max(), "9223372036854775807"},
    };
    for (const IntegerCase &c : integers)
        EXPECT_EQ(number_json(c.value), c.json);
}

// Every finite float of a wide random sample of bit patterns, and every
// double, reads back to the same bits from its JSON text; each text is a
// JSON number.
TEST(JsonWriter, FloatsAndDoublesReadBackToTheSameBits)
{
    // The seed is fixed and the standard fixes the generator's sequence, so a failure comes back
    // in every run.
    std::mt19937_64 random(20240601);
    int checked = 0;
    for (int i = 0; i < 200000; ++i) {
        // One draw serves both types: its low 32 bits are the float, all 64 the double.
        const std::uint64_t bits = random();
        float f;
        const std::uint32_t fbits = static_cast<std::uint32_t>(bits);
        std::memcpy(&f, &fbits, sizeof f);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(f)) {
            const std::string json = number_json(f);
            const Json parsed = read_json(json);
            ASSERT_EQ(parsed.kind, Json::Kind::number) << json;
            // strtof rounds the decimal text once. Going through strtod and narrowing the result
            // could round twice.
            const float back = std::strtof(json.c_str(), nullptr);
            // Bits are compared because == would take -0 for 0.
            ASSERT_EQ(std::memcmp(&back, &f, sizeof f), 0) << json;
            ++checked;
        }
        if (std::isfinite(d)) {
            const std::string json = number_json(d);
            ASSERT_EQ(read_json(json).kind, Json::Kind::number) << json;
            const double back = std::strtod(json.c_str(), nullptr);
            ASSERT_EQ(std::memcmp(&back, &d, sizeof d), 0) << json;
        }
    }
    // One float pattern in 256 is infinite or NaN, so about 199,200 of the 200,000 draws count.
    // The bound keeps the test from passing with hardly any checked.
    EXPECT_GT(checked, 190000);
}

TEST(JsonWriter, CallsOutOfOrderThrow)
{
    const std::function<void(JsonWriter &)> misuses[] = {
        [](JsonWriter &w) { w.key("a"); },  // outside an object
        [](JsonWriter &w) {
            w.begin_object();
            w.number(1LL);
        },  // value without a name
        [](JsonWriter &w) {
            w.begin_object();
            w.key("a");
            w.key("b");
        },  // name where a value is due
        [](JsonWriter &w) {
            w.begin_object();
            w.key("a");
            // The name "a" still waits for its value.
            w.end_object();
        },
        [](JsonWriter &w) {
            w.begin_array();
            w.key("a");
        },
        [](JsonWriter &w) { w.end_object(); },
        [](JsonWriter &w) {
            w.begin_array();
            // The closing call must match what was opened last, here and in the next case.
            w.end_object();
        },
        [](JsonWriter &w) {
            w.begin_object();
            w.end_array();
        },
        [](JsonWriter &w) {
            w.null();
            w.null();
        },  // after the text is complete
        [](JsonWriter &w) {
            w.begin_array();
            w.end_array();
            // A closed outermost array completes the text just as a lone value does.
            w.begin_array();
        },
    };
    for (std::size_t i = 0; i < std::size(misuses); ++i) {
        // A fresh string and writer for each misuse, so that no state is carried from one case to
        // the next.
        std::string out;
        JsonWriter w(out);
        EXPECT_THROW(misuses[i](w), std::logic_error) << "case " << i;
    }
}

}  // namespace
