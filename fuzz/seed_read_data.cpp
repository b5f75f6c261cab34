// Seeds of fuzz_read_data: requests every reader serves over the fixed
// recording, in each storage code and layout, scaled and not, through the
// file's descriptor and through a stream in memory; one that runs past the
// end of the file, eight channels apart and side by side, and reads of
// 16 MiB and more.
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/sample_request.h"

using fuzz::SampleRequest;

namespace {

SampleRequest base()
{
    SampleRequest r{};
    r.nchan = fuzz::sample_file_nchan;
    r.ntpdata = fuzz::sample_file_ntp;
    r.ntpch = fuzz::sample_file_ntp;
    r.data_type = 3;
    r.multiplexed_data = 1;
    r.amvbit = 1.0f;
    r.calib = 1.0f;
    r.type = 2;
    r.reader = fuzz::reader_data;
    r.nch = 2;
    r.offset = 10;
    r.npoints = 50;
    r.chlist[0] = 1;
    r.chlist[1] = fuzz::sample_file_nchan;
    return r;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string dir = fuzz::seed_folder(argc, argv);
    for (int type = 0; type <= 8; ++type) {
        SampleRequest r = base();
        r.data_type = type;
        fuzz::write_seed(dir, "multiplexed_" + std::to_string(type), fuzz::sample_request_bytes(r));
        r.multiplexed_data = 0;
        r.ntpch = 32;
        fuzz::write_seed(dir, "blocks_" + std::to_string(type), fuzz::sample_request_bytes(r));
        r.ave_alignement = 1;
        r.ntpch = 20;
        r.npoints = 0;
        fuzz::write_seed(dir, "aligned_" + std::to_string(type), fuzz::sample_request_bytes(r));
    }
    for (int reader = 0; reader < fuzz::reader_count; ++reader) {
        SampleRequest r = base();
        r.reader = reader;
        r.rawfile = 1;
        r.raw_header_type = 2;
        r.calib = 4.0f;
        fuzz::write_seed(dir, "reader_" + std::to_string(reader), fuzz::sample_request_bytes(r));
        r.reader = reader + fuzz::reader_count;
        fuzz::write_seed(dir, "in_memory_" + std::to_string(reader), fuzz::sample_request_bytes(r));
    }
    // Eight entries of the list, side by side and apart, swapped and not.
    for (int type : {0, 3}) {
        SampleRequest r = base();
        r.data_type = type;
        r.nch = 8;
        for (int k = 0; k < 8; ++k)
            r.chlist[k] = k + 1;
        fuzz::write_seed(dir, "adjacent_" + std::to_string(type), fuzz::sample_request_bytes(r));
        const int apart[8] = {8, 1, 3, 2, 7, 5, 6, 4};
        for (int k = 0; k < 8; ++k)
            r.chlist[k] = apart[k];
        fuzz::write_seed(dir, "apart_" + std::to_string(type), fuzz::sample_request_bytes(r));
    }
    // 8 channels of 2^19 points: 16 MiB of floats, stored past the cache;
    // the recording is shorter, so the read is short.
    SampleRequest large = base();
    large.nch = 8;
    for (int k = 0; k < 8; ++k)
        large.chlist[k] = k + 1;
    large.offset = 0;
    large.npoints = 1 << 19;
    large.ntpdata = 1 << 19;
    fuzz::write_seed(dir, "large_read", fuzz::sample_request_bytes(large));
    SampleRequest all = base();
    all.nch = 0;
    all.npoints = 300;
    all.ntpdata = 1000;  // more than the file holds: a short read
    fuzz::write_seed(dir, "short_read", fuzz::sample_request_bytes(all));
    return 0;
}
