// Seeds of fuzz_old_header: oldest-layout records with magnetic, electric
// and unknown channel codes, in both byte orders, and one cut short.
#include <string>

#include "fuzz/fuzz_input.h"
#include "tests/fixtures/old_writer.h"

using namespace fixtures;

int main(int argc, char **argv)
{
    const std::string dir = fuzz::seed_folder(argc, argv);
    old_header h = make_old_header({201, 105, 219, 99, 120}, 29);
    h.flag[0] = 7;
    h.calib[1] = 2.5f;
    h.amvbit = 0.125f;
    h.smpfq = 1000;
    h.ntp_factor_a = 4;
    h.ntp_factor_b = 2048;
    h.header_size = 15340;
    h.itri = 3;
    h.ntpch = 2048;
    h.ntppre = 100;
    h.navrg = 64;
    h.r_center[2] = 10.0f;
    h.u_center[2] = 1.0f;
    h.cosdir[2][2] = 1.0f;
    const std::string bytes = old_header_bytes(h);
    fuzz::write_seed(dir, "oldest.raw", bytes);
    fuzz::write_seed(dir, "oldest_swapped.raw", old_header_bytes(h, ByteOrder::swapped));
    fuzz::write_seed(dir, "oldest_short.raw", bytes.substr(0, bytes.size() / 3));
    fuzz::write_seed(dir, "oldest_other_system.raw", old_header_bytes(make_old_header({202, 102}, 33)));
    return 0;
}
