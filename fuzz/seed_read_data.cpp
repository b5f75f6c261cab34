// Seeds of fuzz_read_data: requests every reader serves over the fixed
// recording, in each storage code and layout, scaled and not, and one that
// runs past the end of the file.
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

} // namespace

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
    }
    SampleRequest all = base();
    all.nch = 0;
    all.npoints = 300;
    all.ntpdata = 1000;  // more than the file holds: a short read
    fuzz::write_seed(dir, "short_read", fuzz::sample_request_bytes(all));
    return 0;
}
