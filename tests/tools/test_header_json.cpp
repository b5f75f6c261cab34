// The header as JSON against the struct megmeta returns: the same names in
// the same order and nesting, the same values (floats to the bit), and the
// tables cut to the entries in use unless all are asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "entry/header_struct.h"
#include "mexlayer.h"
#include "tests/fixtures/native_writer.h"
#include "tests/tools/json_reader.h"
#include "tools/header_json.h"

namespace {

using sq_fields::Entries;
using tools_tests::Json;
using tools_tests::read_json;

// Owns the struct array for one test, so that it is destroyed even when an ASSERT returns early.
// It must not be copied: both copies would destroy the same array.
struct Tree {
    mxArray *array;
    explicit Tree(const header640 &h) : array(header_struct(h)) {}
    ~Tree() { mexlayer::destroy(array); }
};

// Latin-1 codes are the same as the Unicode code points, so a byte from 0x80 up becomes exactly
// two UTF-8 bytes. 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
std::string utf8_of_latin1(const std::string &bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A JSON number against megmeta's double: integers exactly, other texts
// read as a float must give the same float; null stands for a value that
// is not finite.
void expect_number(const Json &j, double d, const std::string &where)
{
    if (j.kind == Json::Kind::null) {
        EXPECT_FALSE(std::isfinite(d)) << where;
        return;
    }
    ASSERT_EQ(j.kind, Json::Kind::number) << where;
    ASSERT_TRUE(std::isfinite(d)) << where << " is " << j.text;
    // The second branch has to parse as float: the text 0.1 read as a double differs from 0.1f
    // widened to double, which is about 0.100000001.
    if (j.text.find_first_of(".eE") == std::string::npos)
        EXPECT_EQ(static_cast<double>(std::strtoll(j.text.c_str(), nullptr, 10)), d) << where;
    else
        EXPECT_EQ(static_cast<double>(std::strtof(j.text.c_str(), nullptr)), d) << where << " is " << j.text;
}

// Declared ahead because the two functions call each other, once for each level of nesting. A
// failed ASSERT returns only from the call it stands in, so the callers carry on with the next
// member.
void expect_same(const Json &j, const mxArray *a, const std::string &where);

// Compares element `index`, counted from 0, of a struct array with one object. Members are matched
// by position and then by name, so a changed order fails too. `where` grows on the way down into
// paths such as "header.ch(1).label".
void expect_same_element(const Json &j, const mxArray *s, std::size_t index, const std::string &where)
{
    ASSERT_EQ(j.kind, Json::Kind::object) << where;
    const std::vector<std::string> names = mexlayer::field_names(s);
    ASSERT_EQ(j.members.size(), names.size()) << where;
    for (std::size_t k = 0; k < names.size(); ++k) {
        ASSERT_EQ(j.members[k].first, names[k]) << where;
        expect_same(j.members[k].second, mexlayer::field(s, index, names[k]), where + "." + names[k]);
    }
}

void expect_same(const Json &j, const mxArray *a, const std::string &where)
{
    ASSERT_NE(a, nullptr) << where;
    switch (mexlayer::kind(a)) {
    case mexlayer::Kind::Struct:
        // A single struct may appear as a plain object; any other number of elements needs a JSON
        // array of that length. An array holding one object is accepted for a single struct as
        // well.
        if (j.kind == Json::Kind::object) {
            ASSERT_EQ(mxGetM(a) * mxGetN(a), 1u) << where;
            expect_same_element(j, a, 0, where);
        } else {
            ASSERT_EQ(j.kind, Json::Kind::array) << where;
            ASSERT_EQ(j.elements.size(), mxGetM(a) * mxGetN(a)) << where;
            for (std::size_t i = 0; i < j.elements.size(); ++i)
                expect_same_element(j.elements[i], a, i, where + "(" + std::to_string(i + 1) + ")");
        }
        break;
    case mexlayer::Kind::Char:
        ASSERT_EQ(j.kind, Json::Kind::string) << where;
        EXPECT_EQ(j.text, utf8_of_latin1(mexlayer::text(a))) << where;
        break;
    case mexlayer::Kind::Double: {
        const std::vector<double> v = mexlayer::values(a);
        // As with structs, a lone number may stand without brackets, but only if there is exactly
        // one value.
        if (j.kind == Json::Kind::array) {
            ASSERT_EQ(j.elements.size(), v.size()) << where;
            for (std::size_t i = 0; i < v.size(); ++i)
                expect_number(j.elements[i], v[i], where + "(" + std::to_string(i + 1) + ")");
        } else {
            ASSERT_EQ(v.size(), 1u) << where;
            expect_number(j, v[0], where);
        }
        break;
    }
    }
}

// Numbers are compared as the text they were written in, so 1 and 1.0 would differ, while two
// values written as null are equal, which a comparison of NaN would not give. The order of members
// matters.
bool equal(const Json &a, const Json &b)
{
    if (a.kind != b.kind || a.text != b.text || a.boolean != b.boolean || a.elements.size() != b.elements.size() ||
        a.members.size() != b.members.size())
        return false;
    for (std::size_t i = 0; i < a.elements.size(); ++i)
        if (!equal(a.elements[i], b.elements[i]))
            return false;
    for (std::size_t i = 0; i < a.members.size(); ++i)
        if (a.members[i].first != b.members[i].first || !equal(a.members[i].second, b.members[i].second))
            return false;
    return true;
}

// Every byte of the record random: texts that fill their width without a
// zero byte, Latin-1 and control characters, floats of every kind (NaN and
// infinities among them), counts far outside their tables.
std::unique_ptr<header640> random_header(unsigned seed)
{
    auto h = std::make_unique<header640>();
    std::mt19937 random(seed);
    unsigned char *bytes = reinterpret_cast<unsigned char *>(h.get());
    // Each draw gives one byte, its lowest eight bits. The sequence of mt19937 is fixed by the
    // standard, so a seed gives the same bytes on every run and a failure can be repeated.
    for (std::size_t i = 0; i < sizeof(header640); ++i)
        bytes[i] = static_cast<unsigned char>(random());
    return h;
}

TEST(HeaderJson, AllEntriesAreTheStructMegmetaReturns)
{
    for (unsigned seed : {1u, 2u}) {
        auto h = random_header(seed);
        Tree megmeta(*h);
        const Json json = read_json(megtools::header_json(*h, Entries::all));
        // The fixed count catches a field that went missing from the struct and the JSON alike,
        // which comparing the two cannot show.
        ASSERT_EQ(json.members.size(), 81u);
        expect_same(json, megmeta.array, "header");
    }
}

TEST(HeaderJson, TextsFloatsAndNestingAsWritten)
{
    auto h = fixtures::make_header640(2);
    sq_text::copy(h->ch[0].label, "\xE9t\xE9 \"1\"");  // Latin-1
    std::memcpy(h->stname, "ABCDEFGHIJ", 10);          // fills its width: no zero byte
    // JSON has no way to write NaN or an infinity, so this value and the calib below are expected
    // as null.
    h->smpfq = std::nanf("");
    h->ch[1].calib = -HUGE_VALF;
    // Expected as 0.1, not as the longer digits that the float has when widened to double.
    h->ch[1].amvbit = 0.1f;
    h->r_center[2] = 1.5e-6f;
    const std::string text = megtools::header_json(*h, Entries::in_use);
    // The expected pieces include line breaks and indentation, so they check the layout as well;
    // amvbit and calib in one piece also shows that they follow each other directly.
    for (const char *expected : {
             "\n  \"stname\": \"ABCDEFGHIJ\",\n",
             "\n  \"smpfq\": null,\n",
             "\n      \"label\": \"\xC3\xA9t\xC3\xA9 \\\"1\\\"\",\n",
             "\n      \"amvbit\": 0.1,\n      \"calib\": null,\n",
             "\n  \"r_center\": {\n    \"comp\": [0, 0, 1.5e-06]\n  },\n",
             "\n  \"sub_info\": {\n    \"sex\": \"\",\n",
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.back(), '}');
}

// A count from the header is limited to the range from 0 to the size of its table: nchan = -1
// gives no channels, 640 gives all 640, and 641 still gives 640.
TEST(HeaderJson, InUseKeepsTheFirstEntriesOfTheFourTables)
{
    struct Case {
        int nchan, nsmpl, no_segments, num_markers;
        std::size_t ch, smpl, sgmt, marker;
    } cases[] = {
        {3, 2, 1, 2, 3, 2, 1, 2},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {-1, -4096, -5, -2147483647 - 1, 0, 0, 0, 0},
        {640, 4096, 5, 64, 640, 4096, 5, 64},
        {641, 4097, 6, 65, 640, 4096, 5, 64},
        {2147483647, 99999, 100, 1000, 640, 4096, 5, 64},
    };
    for (const Case &c : cases) {
        // Random bytes make it very likely that entries differ from each other, so that picking
        // the wrong ones would show. The counts are set afterwards, over the random ones.
        auto h = random_header(3);
        h->nchan = c.nchan;
        h->nsmpl = c.nsmpl;
        h->no_segments = c.no_segments;
        h->num_markers = c.num_markers;
        const Json used = read_json(megtools::header_json(*h, Entries::in_use));
        const Json all = read_json(megtools::header_json(*h, Entries::all));
        ASSERT_EQ(used.members.size(), all.members.size());
        const std::pair<const char *, std::size_t> tables[] = {
            {"ch", c.ch}, {"smpl", c.smpl}, {"sgmt", c.sgmt}, {"marker", c.marker}};
        for (const auto &[name, size] : tables) {
            const Json *u = used.member(name);
            const Json *a = all.member(name);
            ASSERT_TRUE(u && a) << name;
            ASSERT_EQ(u->kind, Json::Kind::array) << name;
            ASSERT_EQ(u->elements.size(), size) << name << " of nchan " << c.nchan;
            // The entries kept must be the first ones, unchanged: entry i of the short table
            // equals entry i of the full one.
            for (std::size_t i = 0; i < size; ++i)
                EXPECT_TRUE(equal(u->elements[i], a->elements[i])) << name << "(" << i + 1 << ")";
        }
        for (std::size_t k = 0; k < all.members.size(); ++k) {
            const std::string &name = all.members[k].first;
            EXPECT_EQ(used.members[k].first, name);
            // The four tables were compared above and may differ in length here; every other
            // member must be the same in both outputs.
            if (name != "ch" && name != "smpl" && name != "sgmt" && name != "marker") {
                EXPECT_TRUE(equal(used.members[k].second, all.members[k].second)) << name;
            }
        }
    }
}

}  // namespace
