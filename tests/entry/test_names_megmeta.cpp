// megmeta on a file whose name lies outside the user's code page: the name
// reaches the library as UTF-8, as a char row and as a string scalar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mexlayer.h"
#include "tests/entry/greek_name.h"
#include "tests/support/home_guard.h"

namespace {

TEST(MegmetaNames, AGreekNameIsOpened)
{
    support_tests::HomeGuard home;
    fixtures::TempDir dir;
    home.set(dir.path());
    const std::string name = entry_tests::write_greek_recording(dir, 3, 100);
    mxArray *inputs[] = {mexlayer::utf8_chars(name), mexlayer::string_scalar(name)};
    entry_tests::expect_only_utf8_keeps(inputs[0], name);
    for (const mxArray *input : inputs) {
        SCOPED_TRACE(mxGetClassName(input));
        const mexlayer::Call call = mexlayer::call(1, {input});
        ASSERT_FALSE(call.raised) << call.error;
        ASSERT_EQ(call.outputs.size(), 1u);
        EXPECT_EQ(mexlayer::values(mexlayer::field(call.outputs[0], 0, "nchan")), std::vector<double>{3});
    }
    for (mxArray *a : inputs)
        mexlayer::destroy(a);
}

}  // namespace
