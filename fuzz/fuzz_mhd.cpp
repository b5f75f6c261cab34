// Fuzz target: the master-header path. The input is the master header of a
// fixed raw file, found beside it through browser.ini and read by the
// dispatcher, which compares it with the raw file's own header.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/master_site.h"
#include "header/sq_lib_header.h"
#include "tests/fixtures/temp_dir.h"

namespace {

struct Site {
    std::string raw;  // the raw file; its master header is raw + ".mhd"
    std::string raw_bytes;
};

const Site &site()
{
    static const Site s = [] {
        const std::string &dir = fuzz::scratch_dir();
        setenv("HOME", dir.c_str(), 1);
        fixtures::write_file(dir + "/browser.ini",
                             "[paths]\ndata_root = " + dir + "/data/\nraw_data = " + dir + "\n");
        Site made;
        made.raw = dir + "/sbjt0101.raw";
        made.raw_bytes = fixtures::header640_bytes(*fuzz::master_site_raw_header());
        fixtures::write_file(made.raw, made.raw_bytes);
        return made;
    }();
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Site &s = site();
    if (!fuzz::write_bytes(s.raw + ".mhd", data, size))
        std::abort();
    FILE *file = fmemopen(const_cast<char *>(s.raw_bytes.data()), s.raw_bytes.size(), "rb");
    if (file == nullptr)
        return 0;
    new (fuzz::record_storage(sizeof(header640))) header640(sq_read_header(file, s.raw.c_str()));
    std::fclose(file);
    return 0;
}
