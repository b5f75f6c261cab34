// Writes the recording bench_megread.py reads: a native time-multiplexed
// raw file of NCHAN magnetic channels in fT of 16-bit values in the swapped
// byte order (data_type 0, rawfile 1), as bench_read_data writes it.
// Usage: write_bench_recording PATH NCHAN NTP.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tests/fixtures/mixed_recordings.h"
#include "tests/fixtures/sample_writer.h"

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: write_bench_recording PATH NCHAN NTP\n");
        return 2;
    }
    try {
        fixtures::SampleLayout layout;
        layout.nchan = std::atoi(argv[2]);
        layout.ntp = std::atoi(argv[3]);
        layout.data_type = 0;
        layout.rawfile = 1;
        if (layout.nchan < 1 || layout.nchan > SQ_MAX_CHANNELS || layout.ntp < 1) {
            std::fprintf(stderr, "write_bench_recording: NCHAN 1 to %d and NTP above 0\n", SQ_MAX_CHANNELS);
            return 2;
        }
        auto h = fixtures::make_sample_header(layout);
        h->smpfq = 1000.0f;
        for (int c = 0; c < layout.nchan; ++c) {
            sq_text::copy(h->ch[c].unit, sizeof h->ch[c].unit, "fT");
            h->ch[c].amvbit = 0.5f;
        }
        fixtures::write_recording(argv[1], *h, [](int c, long long t) { return (c * 31 + t) % 4000 - 2000; });
    } catch (const std::exception &e) {
        std::fprintf(stderr, "write_bench_recording: %s\n", e.what());
        return 1;
    }
    return 0;
}
