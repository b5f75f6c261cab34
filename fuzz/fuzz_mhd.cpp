// Fuzz target: the master-header path. The input is the master header of a
// fixed raw file, found through browser.ini and read by the dispatcher,
// which compares it with the raw file's own header. The input's size
// modulo 3 chooses where it lies: 1 beside the raw file (as a record of
// either layout does), 2 in the data tree as data/sbjt01/sbjt0101.raw.mhd,
// 0 there as sbjt0101.mhd (the last place looked at).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include <unistd.h>

#include "fuzz/fuzz_input.h"
#include "fuzz/master_site.h"
#include "header/sq_lib_header.h"
#include "tests/fixtures/temp_dir.h"

namespace {

struct Site {
    std::string raw;  // the raw file
    std::string raw_bytes;
    // The places of a master header, by the input's size modulo 3.
    std::string places[3];
};

const Site &site()
{
    static const Site s = [] {
        const std::string &dir = fuzz::scratch_dir();
        setenv("HOME", dir.c_str(), 1);
        fixtures::write_file(dir + "/browser.ini", "[paths]\ndata_root = " + dir + "/data/\nraw_data = " + dir + "\n");
        Site made;
        made.raw = dir + "/sbjt0101.raw";
        made.raw_bytes = fixtures::header640_bytes(*fuzz::master_site_raw_header());
        fixtures::write_file(made.raw, made.raw_bytes);
        std::filesystem::create_directories(dir + "/data/sbjt01");
        made.places[0] = dir + "/data/sbjt01/sbjt0101.mhd";
        made.places[1] = made.raw + ".mhd";
        made.places[2] = dir + "/data/sbjt01/sbjt0101.raw.mhd";
        return made;
    }();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Site &s = site();
    for (const std::string &place : s.places)
        unlink(place.c_str());
    if (!fuzz::write_bytes(s.places[size % 3], data, size))
        std::abort();
    FILE *file = fmemopen(const_cast<char *>(s.raw_bytes.data()), s.raw_bytes.size(), "rb");
    if (file == nullptr)
        return 0;
    new (fuzz::record_storage(sizeof(header640))) header640(sq_read_header(file, s.raw.c_str()));
    std::fclose(file);
    return 0;
}
