// Seeds of fuzz_mhd: master headers that agree with the raw file of the
// target, in both byte orders and in the legacy layout, and one that does
// not agree; the agreeing one in each of the three places (a byte or two
// behind the record move it, as the target's size rule says).
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/master_site.h"

using namespace fixtures;

int main(int argc, char **argv)
{
    const std::string dir = fuzz::seed_folder(argc, argv);
    auto m = fuzz::master_site_raw_header();
    m->ntpdata = 12000;  // the same when divided by 4096
    sq_text::copy(m->first_name, "Master");
    fuzz::write_seed(dir, "master.mhd", header640_bytes(*m));
    fuzz::write_seed(dir, "master_in_data_tree.raw.mhd", header640_bytes(*m) + "x");
    fuzz::write_seed(dir, "master_in_data_tree.mhd", header640_bytes(*m) + "xx");
    fuzz::write_seed(dir, "master_swapped.mhd", header640_bytes(*m, ByteOrder::swapped));
    m->nchan = 5;
    fuzz::write_seed(dir, "disagreeing.mhd", header640_bytes(*m));

    auto l = make_legacy_header(4, "Legacy");
    l->nmagch = 4;
    l->ntpdata = 10000;
    l->nsmpl = 1;
    fuzz::write_seed(dir, "legacy.mhd", legacy_header_bytes(*l));
    fuzz::write_seed(dir, "legacy_swapped.mhd", legacy_header_bytes(*l, ByteOrder::swapped));
    return 0;
}
