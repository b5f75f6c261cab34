// megmeta called directly through the project's MEX layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "entry/entry.h"
#include "mexlayer.h"
#include "tests/fixtures/native_writer.h"
#include "tests/fixtures/runfile_writer.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/home_guard.h"

namespace {

using mexlayer::Kind;

const std::string usage = "\nmegmeta v2.0\n\n"
                          "Reader of biomagnetic data header.\n\n"
                          "Usage:\n\n"
                          "megmeta( [path +]file name  )\n\n\n"
                          "Example:\n\n"
                          "a = megmeta('e:/raw/sbjt01/sbjt0101.raw')\n\n\n"
                          "Result is a struct with header fields.\n\n\n\n";

struct Name {
    mxArray *array;
    explicit Name(const std::string &text) : array(mxCreateString(text.c_str())) {}
    ~Name() { mexlayer::destroy(array); }
};

// Follows fields: each step names a field and the element of the current
// array (counted from 0) to take it from.
const mxArray *path(const mxArray *s, std::initializer_list<std::pair<const char *, std::size_t>> steps)
{
    for (const auto &step : steps)
        s = mexlayer::field(s, step.second, step.first);
    return s;
}

TEST(Megmeta, CallChecksPrintUsageAndRaise)
{
    Name name("x");
    struct Case {
        int nlhs;
        std::vector<const mxArray *> inputs;
        const char *error;
    } cases[] = {
        {1, {}, "One input required."},
        {0, {}, "One input required."},
        {2, {name.array}, "Too many output arguments"},
    };
    for (const Case &c : cases) {
        mexlayer::Call call = mexlayer::call(c.nlhs, c.inputs);
        EXPECT_TRUE(call.raised);
        EXPECT_EQ(call.error, c.error);
        EXPECT_EQ(call.console, usage);
        EXPECT_TRUE(call.outputs.empty());
    }
}

TEST(Megmeta, NamesThatOpenNoFile)
{
    fixtures::TempDir dir;
    for (const std::string &text : {dir.file("missing.raw"), dir.path()}) {
        Name name(text);
        mexlayer::Call call = mexlayer::call(1, {name.array});
        EXPECT_TRUE(call.raised) << text;
        EXPECT_EQ(call.error, "File not found.");
        EXPECT_EQ(call.console, "");
    }
    mxArray *number = mxCreateDoubleScalar(3);
    mexlayer::Call call = mexlayer::call(1, {number});
    EXPECT_EQ(call.error, "File not found.");
    mexlayer::destroy(number);
}

// A name of 256 characters or more is refused as such, also when the file
// is there.
TEST(Megmeta, NameLongerThanTheEntryTakes)
{
    fixtures::TempDir dir;
    const std::string folder = dir.file(std::string(200, 'd'));
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + std::string(300 - folder.size(), 'a');
    fixtures::write_file(path, "");
    Name name(path);
    mexlayer::Call call = mexlayer::call(1, {name.array});
    EXPECT_TRUE(call.raised);
    EXPECT_EQ(call.error, "File name longer than 255 characters.");
    EXPECT_EQ(call.identifier, "megreader:InvalidArgument");
}

TEST(Megmeta, StructOfARecording)
{
    fixtures::TempDir dir;
    auto h = fixtures::make_header640(3);
    h->sub_info.sex = 'M';
    h->smpfq = 1000.0f;
    h->cosdir[1][0] = 0.1f;
    h->cosdir[1][1] = 0.2f;
    h->cosdir[1][2] = 0.3f;
    h->ch[0].pos[0].r_s.comp[1] = 4.5f;
    h->ch[0].wgt[9] = -1.0f;
    h->ave_filt[14].param[4] = 9.0f;
    h->ref_ch[639] = 5;
    h->marker[63].u_s.comp[0] = 1.0f;
    sq_text::copy(h->conf_file, "site.cfg");
    // A label that fills its field without a zero byte is cut at the width.
    for (char &c : h->ch[2].label)
        c = 'L';
    fixtures::write_file(dir.file("rec.raw"), fixtures::header640_bytes(*h));

    Name name(dir.file("rec.raw"));
    mexlayer::Call call = mexlayer::call(1, {name.array});
    ASSERT_FALSE(call.raised) << call.error;
    ASSERT_EQ(call.outputs.size(), 1u);
    const mxArray *a = call.outputs[0];

    std::vector<std::string> names = mexlayer::field_names(a);
    ASSERT_EQ(names.size(), 81u);
    EXPECT_EQ(names.front(), "stname");
    EXPECT_EQ(names[7], "sub_info");
    EXPECT_EQ(names[43], "ch");
    EXPECT_EQ(names.back(), "dummy");

    EXPECT_EQ(mexlayer::text(path(a, {{"stname", 0}})), "SQ_BIOMAG");
    EXPECT_EQ(mexlayer::text(path(a, {{"conf_file", 0}})), "site.cfg");
    EXPECT_EQ(mexlayer::text(path(a, {{"sub_info", 0}, {"sex", 0}})), "M");
    EXPECT_EQ(mexlayer::values(path(a, {{"smpfq", 0}})), std::vector<double>{1000.0});
    EXPECT_EQ(mexlayer::values(path(a, {{"nchan", 0}})), std::vector<double>{3.0});

    const mxArray *ch = path(a, {{"ch", 0}});
    EXPECT_EQ(mxGetM(ch), 640u);
    EXPECT_EQ(mxGetN(ch), 1u);
    EXPECT_EQ(mexlayer::text(path(ch, {{"label", 3}})), "");
    EXPECT_EQ(mexlayer::text(path(ch, {{"label", 2}})), std::string(16, 'L'));
    EXPECT_EQ(mexlayer::text(path(ch, {{"label", 1}})), "C2");
    EXPECT_EQ(mexlayer::field_names(ch), (std::vector<std::string>{"type", "number", "label", "flag", "amvbit", "calib",
                                                                   "unit", "ncoils", "wgt", "pos"}));
    const mxArray *comp = path(ch, {{"pos", 0}, {"r_s", 0}, {"comp", 0}});
    EXPECT_EQ(mxGetM(comp), 3u);
    EXPECT_EQ(mxGetN(comp), 1u);
    EXPECT_EQ(mexlayer::values(comp), (std::vector<double>{0.0, 4.5, 0.0}));
    EXPECT_EQ(mxGetM(path(ch, {{"pos", 639}})), 10u);
    EXPECT_EQ(mexlayer::values(path(ch, {{"wgt", 0}}))[9], -1.0);

    EXPECT_EQ(mexlayer::values(path(a, {{"cosdir", 0}, {"comp", 1}})), (std::vector<double>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(mxGetM(path(a, {{"smpl", 0}})), 4096u);
    EXPECT_EQ(mxGetM(path(a, {{"sgmt", 0}})), 5u);
    EXPECT_EQ(mxGetM(path(a, {{"marker", 0}})), 64u);
    EXPECT_EQ(mexlayer::values(path(a, {{"marker", 0}, {"u_s", 63}, {"comp", 0}}))[0], 1.0);
    EXPECT_EQ(mexlayer::values(path(a, {{"ave_filt", 0}, {"param", 14}}))[4], 9.0);
    EXPECT_EQ(mexlayer::values(path(a, {{"ref_ch", 0}})).size(), 640u);
    EXPECT_EQ(mexlayer::values(path(a, {{"ref_ch", 0}}))[639], 5.0);
    EXPECT_EQ(mexlayer::values(path(a, {{"i_coil", 0}})).size(), 64u);
    EXPECT_EQ(mexlayer::values(path(a, {{"source_files", 0}})).size(), 32u);
    EXPECT_EQ(mexlayer::values(path(a, {{"dummy", 0}})).size(), 64u);
}

TEST(Megmeta, UnrecognisedFileGivesZerosAndEmptyTexts)
{
    fixtures::TempDir dir;
    fixtures::write_file(dir.file("notes.txt"), "hello world\n");
    Name name(dir.file("notes.txt"));
    mexlayer::Call call = mexlayer::call(0, {name.array});
    ASSERT_FALSE(call.raised);
    ASSERT_EQ(call.outputs.size(), 1u);
    const mxArray *a = call.outputs[0];
    EXPECT_EQ(mexlayer::text(mexlayer::field(a, 0, "stname")), "");
    EXPECT_EQ(mexlayer::text(mexlayer::field(mexlayer::field(a, 0, "sub_info"), 0, "sex")), "");
    EXPECT_EQ(mexlayer::values(mexlayer::field(a, 0, "nchan")), std::vector<double>{0.0});
}

}  // namespace

namespace {

TEST(Megmeta, TextFormats)
{
    fixtures::TempDir dir;
    struct Case {
        std::string file;
        double nchan;
        const char *first_label;
    } cases[] = {{"runfile.rec", 3, "MAG_1"}, {"atb.rec", 5, "MAG_001"}, {"bmdsys.rec", 5, "MAG_001"}};
    fixtures::write_runfile(dir.file("runfile.rec"), fixtures::example_runfile());
    fixtures::write_biomagdata(dir.file("atb.rec"), fixtures::example_biomagdata(fixtures::BiomagDataFormat::atb));
    fixtures::write_biomagdata(dir.file("bmdsys.rec"),
                               fixtures::example_biomagdata(fixtures::BiomagDataFormat::bmdsys));
    support_tests::HomeGuard home;
    home.set(dir.path());  // no configuration: no master header, a warning
    for (const Case &c : cases) {
        Name name(dir.file(c.file));
        testing::internal::CaptureStderr();
        mexlayer::Call call = mexlayer::call(1, {name.array});
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(call.outputs.size(), 1u) << c.file;
        const mxArray *a = call.outputs[0];
        EXPECT_EQ(mexlayer::values(mexlayer::field(a, 0, "nchan")), std::vector<double>{c.nchan});
        EXPECT_EQ(mexlayer::text(mexlayer::field(mexlayer::field(a, 0, "ch"), 0, "label")), c.first_label);
        EXPECT_EQ(mexlayer::values(mexlayer::field(a, 0, "smpfq")), std::vector<double>{1000.0});
    }
}

// A null file name or record is refused, never followed.
TEST(MegmetaReader, NullPathOrRecordIsRefused)
{
    auto h = std::make_unique<header640>();
    char name[] = "no-such-file.raw";
    EXPECT_EQ(biomagreader(h.get(), nullptr), -1);
    EXPECT_EQ(biomagreader(nullptr, name), -1);
}

}  // namespace
