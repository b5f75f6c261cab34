// Fuzz target: the sensor position files behind sq_get_ch_pos. Bytes 0 to 5
// choose the sensor code, which files can be read, the channel number and the
// length of the measurement date that follows; the rest is the content of
// the dated position file and of the fixed-name fallback file in the
// calibration folder that the scratch home's browser.ini names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "fuzz/fuzz_input.h"
#include "geometry/sq_lib_general.h"
#include "tests/fixtures/position_writer.h"

namespace {

std::string folder(const std::string &name)
{
    std::string dir = fuzz::scratch_dir() + "/" + name;
    mkdir(dir.c_str(), 0700);
    return dir;
}

const std::string &home()
{
    static const std::string dir = folder("home");
    return dir;
}

const std::string &cal()
{
    static const std::string dir = folder("cal");
    return dir;
}

struct Layout {
    int isns;
    const char *prefix;    // of the dated file, null for a built-in layout
    const char *fallback;  // fixed name, null for none
};

// The measured layouts, the built-in ones and one code that is neither.
constexpr Layout kLayouts[] = {
    {45, "pos045", nullptr},          {55, "pos55", "chpos_55.dat"}, {153, "pos153", "chpos_153.dat"},
    {154, "pos154", "chpos_154.dat"}, {28, nullptr, nullptr},        {31, nullptr, nullptr},
    {36, nullptr, nullptr},           {99, nullptr, nullptr},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("HOME", home().c_str(), 1);
    fixtures::write_browser_ini(home(), cal() + "/");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 6)
        return 0;
    const Layout &layout = kLayouts[data[0] % 8];
    // Without a readable dated file, a dated name that cannot be opened (a
    // link to nothing) sends the reader to the fallback file.
    const bool dated = !(data[0] & 0x10);
    const bool fallback = data[0] & 0x20;
    const bool info = data[0] & 0x40;
    int32_t ich;
    std::memcpy(&ich, data + 1, sizeof ich);
    std::size_t date_length = std::min<std::size_t>(data[5], size - 6);
    std::string date(reinterpret_cast<const char *>(data + 6), date_length);
    if (data[5] == 0)
        date = "15MAR2008";
    const std::uint8_t *content = data + 6 + date_length;
    const std::size_t content_size = size - 6 - date_length;

    for (const Layout &l : kLayouts) {
        if (l.prefix != nullptr)
            unlink((cal() + "/" + fixtures::dated_position_name(l.prefix, "20080101")).c_str());
        if (l.fallback != nullptr)
            unlink((cal() + "/" + l.fallback).c_str());
    }
    if (layout.prefix != nullptr) {
        const std::string path = cal() + "/" + fixtures::dated_position_name(layout.prefix, "20080101");
        if (dated ? !fuzz::write_bytes(path, content, content_size) : symlink("missing", path.c_str()) != 0)
            std::abort();
    }
    if (layout.fallback != nullptr && fallback)
        if (!fuzz::write_bytes(cal() + "/" + layout.fallback, content, content_size))
            std::abort();

    std::vector<char> date_text(date.c_str(), date.c_str() + date.size() + 1);
    const ch_info c = info ? sq_get_ch_info(ich, 2, layout.isns, date_text.data())
                           : sq_get_ch_pos(ich, layout.isns, date_text.data());
    if (c.ncoils < 0 || c.ncoils > 10)
        std::abort();
    for (int k = c.ncoils; k < 10; ++k)
        if (c.wgt[k] != 0.0f)
            std::abort();
    if (std::memchr(c.label, '\0', sizeof c.label) == nullptr)
        std::abort();
    return 0;
}
