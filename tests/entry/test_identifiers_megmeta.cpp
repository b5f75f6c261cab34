// megmeta's errors through the project's MEX layer, each with its
// identifier, and a string scalar as the file name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mexlayer.h"
#include "tests/entry/argument_arrays.h"
#include "tests/fixtures/native_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

TEST(MegmetaIdentifiers, EveryErrorHasItsIdentifier)
{
    fixtures::TempDir dir;
    entry_tests::Arrays arrays;
    const mxArray *missing = arrays.add("missing", mxCreateString(dir.file("missing.raw").c_str()));
    const mxArray *folder = arrays.add("folder", mxCreateString(dir.path().c_str()));
    struct Case {
        const char *what;
        int nlhs;
        std::vector<const mxArray *> inputs;
        const char *identifier;
        const char *error;
    } cases[] = {
        {"no input", 1, {}, "megreader:NotEnoughInputs", "One input required."},
        {"two outputs", 2, {missing}, "megreader:TooManyOutputs", "Too many output arguments"},
        {"missing file", 1, {missing}, "megreader:FileNotFound", "File not found."},
        {"folder", 1, {folder}, "megreader:FileNotFound", "File not found."},
    };
    for (const Case &c : cases) {
        mexlayer::Call call = mexlayer::call(c.nlhs, c.inputs);
        EXPECT_TRUE(call.raised) << c.what;
        EXPECT_EQ(call.identifier, c.identifier) << c.what;
        EXPECT_EQ(call.error, c.error) << c.what;
    }
}

TEST(MegmetaIdentifiers, StringScalarNamesTheFile)
{
    fixtures::TempDir dir;
    fixtures::write_file(dir.file("rec.raw"), fixtures::header640_bytes(*fixtures::make_header640(3)));
    entry_tests::Arrays arrays;
    mexlayer::Call call = mexlayer::call(1, {arrays.add("string", mexlayer::string_scalar(dir.file("rec.raw")))});
    ASSERT_FALSE(call.raised) << call.error;
    EXPECT_EQ(mexlayer::values(mexlayer::field(call.outputs[0], 0, "nchan")), std::vector<double>{3});
    mexlayer::Call none = mexlayer::call(1, {arrays.add("missing", mexlayer::string_scalar(dir.file("no.raw")))});
    EXPECT_EQ(none.identifier, "megreader:FileNotFound");
}

}  // namespace
