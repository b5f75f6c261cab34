// megmeta on a native record whose texts fill their fields without a zero
// byte and whose counts lie outside their tables: every text is cut at its
// field's width, every table keeps its fixed size.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "mexlayer.h"
#include "tests/fixtures/native_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

template <std::size_t N>
void fill(char (&field)[N], char c)
{
    std::memset(field, c, N);
}

TEST(HostileMegmeta, TextsWithoutZeroBytesAreCutAtTheirWidth)
{
    fixtures::TempDir dir;
    auto h = fixtures::make_header640(2);
    fill(h->stendian, 'E');
    fill(h->first_name, 'F');
    fill(h->last_name, 'L');
    fill(h->id, 'I');
    fill(h->notes, 'N');
    fill(h->time, 'T');
    fill(h->date, 'D');
    fill(h->conf_file, 'C');
    fill(h->sub_info.notes, 'S');
    for (ch_info &c : h->ch) {
        fill(c.label, 'B');
        fill(c.unit, 'U');
    }
    h->nchan = 900;  // past the table, but read in this byte order (at most 1024)
    h->nsmpl = -1;
    h->num_markers = INT_MAX;
    h->no_segments = INT_MIN;
    fixtures::write_file(dir.file("rec.raw"), fixtures::header640_bytes(*h));

    mxArray *name = mxCreateString(dir.file("rec.raw").c_str());
    mexlayer::Call call = mexlayer::call(1, {name});
    mexlayer::destroy(name);
    ASSERT_FALSE(call.raised) << call.error;
    const mxArray *a = call.outputs[0];
    struct Text {
        const char *field;
        std::size_t width;
        char c;
    };
    const Text texts[] = {
        {"stendian", sizeof h->stendian, 'E'},   {"first_name", sizeof h->first_name, 'F'},
        {"last_name", sizeof h->last_name, 'L'}, {"id", sizeof h->id, 'I'},
        {"notes", sizeof h->notes, 'N'},         {"time", sizeof h->time, 'T'},
        {"date", sizeof h->date, 'D'},           {"conf_file", sizeof h->conf_file, 'C'},
    };
    for (const Text &t : texts)
        EXPECT_EQ(mexlayer::text(mexlayer::field(a, 0, t.field)), std::string(t.width, t.c)) << t.field;
    const mxArray *sub = mexlayer::field(a, 0, "sub_info");
    EXPECT_EQ(mexlayer::text(mexlayer::field(sub, 0, "notes")), std::string(sizeof h->sub_info.notes, 'S'));
    const mxArray *ch = mexlayer::field(a, 0, "ch");
    EXPECT_EQ(mxGetM(ch), 640u);
    EXPECT_EQ(mexlayer::text(mexlayer::field(ch, 639, "label")), std::string(sizeof h->ch[0].label, 'B'));
    EXPECT_EQ(mexlayer::text(mexlayer::field(ch, 639, "unit")), std::string(sizeof h->ch[0].unit, 'U'));
    EXPECT_EQ(mxGetM(mexlayer::field(a, 0, "smpl")), 4096u);
    EXPECT_EQ(mxGetM(mexlayer::field(a, 0, "marker")), 64u);
    EXPECT_EQ(mexlayer::values(mexlayer::field(a, 0, "nchan")), std::vector<double>{900.0});
}

}  // namespace
