// megmeta given names of every class and shape through the project's MEX
// layer: only a char row names a file.
#include <gtest/gtest.h>

#include <string>

#include "mexlayer.h"
#include "tests/entry/argument_arrays.h"
#include "tests/fixtures/native_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

TEST(MegmetaArguments, NamesThatAreNoCharRowOpenNothing)
{
    fixtures::TempDir dir;
    fixtures::write_file(dir.file("rec.raw"), fixtures::header640_bytes(*fixtures::make_header640(3)));
    entry_tests::Arrays names;
    entry_tests::add_no_names(names, dir.file("rec.raw"));
    for (const entry_tests::Arrays::Entry &e : names.entries) {
        mexlayer::Call call = mexlayer::call(1, {e.array});
        EXPECT_TRUE(call.raised) << e.what;
        EXPECT_EQ(call.error, "File not found.") << e.what;
        EXPECT_EQ(call.console, "") << e.what;
        EXPECT_TRUE(call.outputs.empty()) << e.what;
    }
    mxArray *row = names.add("char row", mxCreateString(dir.file("rec.raw").c_str()));
    mexlayer::Call call = mexlayer::call(1, {row});
    ASSERT_FALSE(call.raised) << call.error;
    EXPECT_EQ(mexlayer::values(mexlayer::field(call.outputs[0], 0, "nchan")), std::vector<double>{3});
}

}  // namespace
