// Writes the recording the benchmarks read (octave_bench.sh, bench_megread.py):
// 256 magnetic channels in fT of 16-bit raw values in the swapped byte order
// (data_type 0, rawfile 1) at 1000 Hz, 1 GiB of samples unless NCHAN and NTP
// say otherwise, each channel with a scale.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tests/fixtures/sample_writer.h"

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: write_bench_recording PATH [NCHAN [NTP]]\n");
        return 2;
    }
    fixtures::SampleLayout layout;
    layout.nchan = argc > 2 ? std::atoi(argv[2]) : 256;
    layout.ntp = argc > 3 ? std::atoi(argv[3]) : (1 << 30) / (2 * layout.nchan);
    layout.data_type = 0;
    layout.rawfile = 1;
    if (layout.nchan < 1 || layout.nchan > 640 || layout.ntp < 1) {
        std::fprintf(stderr, "write_bench_recording: NCHAN 1 to 640 and NTP of at least 1\n");
        return 2;
    }
    try {
        auto h = fixtures::make_sample_header(layout);
        h->smpfq = 1000.0f;
        for (int k = 0; k < layout.nchan; ++k) {
            h->ch[k].amvbit = 0.5f + 0.25f * static_cast<float>(k % 7);
            h->ch[k].calib = 1.3f;
            sq_text::copy(h->ch[k].unit, sizeof h->ch[k].unit, "fT");
        }
        fixtures::write_recording(argv[1], *h);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "write_bench_recording: %s\n", e.what());
        return 1;
    }
    return 0;
}
