// Seeds of fuzz_rtea_header: RTE-A blocks of a few channels in both byte
// orders, one of the full 64 channels and one cut short.
#include <string>

#include "fuzz/fuzz_input.h"
#include "tests/fixtures/old_writer.h"

using namespace fixtures;

int main(int argc, char **argv)
{
    const std::string dir = fuzz::seed_folder(argc, argv);
    RteaBlock b;
    b.nchan = 3;
    b.itri = 2;
    b.smpfq = 1000;
    b.ntp_factor_a = 4;
    b.ntp_factor_b = 2048;
    b.amvbit = rtea(0.125f);
    b.ntpch = 2048;
    b.ntppre = 100;
    b.navrg = 64;
    b.isns = 33;
    b.hw_low_fr = rtea(0.5f);
    b.hw_hig_fr = rtea(250.0f);
    b.chcode = {201, 119, 219};
    b.calib = {rtea(1.5f), rtea(0.002f), 0};
    const std::string bytes = rtea_block_bytes(b);
    fuzz::write_seed(dir, "rtea.raw", bytes);
    fuzz::write_seed(dir, "rtea_native.raw", rtea_block_bytes(b, ByteOrder::native));
    fuzz::write_seed(dir, "rtea_short.raw", bytes.substr(0, 600));
    b.nchan = 64;
    b.chcode.assign(64, 201);
    b.calib.assign(256, rtea(1.0f));
    fuzz::write_seed(dir, "rtea_full.raw", rtea_block_bytes(b));
    return 0;
}
