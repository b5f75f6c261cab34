// The stand-in host keeps to what MathWorks documents of MATLAB's: an error
// leaves the entry point without unwinding it, only the entry's own thread
// may call the host, mxGetString converts to the default encoding
// (Windows-1252) and mxArrayToUTF8String to UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "mexlayer.h"

namespace {

bool g_destroyed = false;

struct Marker {
    ~Marker() { g_destroyed = true; }
};

void raising_entry(int, mxArray *[], int, const mxArray *[])
{
    Marker marker;
    mexErrMsgIdAndTxt("test:Raised", "raised %d", 7);
}

void threaded_entry(int, mxArray *plhs[], int, const mxArray *[])
{
    std::thread worker([] { mxDestroyArray(mxCreateDoubleScalar(1)); });
    worker.join();
    plhs[0] = mxCreateDoubleScalar(2);
}

struct EntryGuard {
    explicit EntryGuard(mexlayer::Entry entry) { mexlayer::set_entry(entry); }
    ~EntryGuard() { mexlayer::set_entry(nullptr); }
};

TEST(StandInHost, AnErrorLeavesWithoutUnwinding)
{
    const EntryGuard guard(raising_entry);
    g_destroyed = false;
    const mexlayer::Call call = mexlayer::call(0, {});
    EXPECT_TRUE(call.raised);
    EXPECT_EQ(call.identifier, "test:Raised");
    EXPECT_EQ(call.error, "raised 7");
    EXPECT_FALSE(g_destroyed);
}

TEST(StandInHost, OnlyTheEntrysThreadMayCallTheHost)
{
    const EntryGuard guard(threaded_entry);
    const mexlayer::Call call = mexlayer::call(1, {});
    EXPECT_TRUE(call.raised);
    EXPECT_EQ(call.error, "An mx or mex function was called from a thread other than the one mexFunction runs on.");
}

TEST(StandInHost, TextInTheDefaultEncodingAndInUtf8)
{
    struct Case {
        const char *utf8;
        const char *default_encoding;  // what mxGetString gives
    } cases[] = {
        {"rec.raw", "rec.raw"},
        {"Zo\xc3\xab.raw", "Zo\xeb.raw"},    // ë is in Windows-1252
        {"\xe2\x82\xac.raw", "\x80.raw"},    // so is the euro sign, at 0x80
        {"\xce\xa9\xce\xbc.raw", "??.raw"},  // Greek letters are not
        {"\xf0\x9f\x99\x82.raw", "??.raw"},  // a character beyond 16 bits: two units
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.utf8);
        mxArray *array = mexlayer::utf8_chars(c.utf8);
        char buf[64];
        EXPECT_EQ(mxGetString(array, buf, sizeof buf), 0);
        EXPECT_EQ(std::string(buf), c.default_encoding);
        char *utf8 = mxArrayToUTF8String(array);
        EXPECT_EQ(std::string(utf8), c.utf8);
        mxFree(utf8);
        mxArray *back = mxCreateString(c.default_encoding);
        EXPECT_EQ(mexlayer::text(back), c.default_encoding);
        mexlayer::destroy(back);
        mexlayer::destroy(array);
    }
}

}  // namespace
