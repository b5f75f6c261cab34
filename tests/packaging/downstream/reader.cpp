// A C++ caller of the installed library: the header and 1000 points of
// channel 1 of the recording it is given.
#include <cstdio>
#include <vector>

#include <megreader/data/sq_lib_file.h>
#include <megreader/header/sq_lib_header.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: reader FILE\n");
        return 2;
    }
    FILE *file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const header640 h = sq_read_header(file, argv[1]);  // all zero: no recognised format
    std::vector<float> samples(1000);
    float *buffers[] = {samples.data()};
    const int channels[] = {1};
    const int n = sq_read_data(buffers, h, 1, channels, 0, 1000, file);
    std::fclose(file);
    std::printf("%d channels at %g Hz; channel 1 (%s): %d points, the first %g %s\n", h.nchan, h.smpfq,
                h.ch[0].label, n, samples[0], h.ch[0].unit);
    return n == 1000 ? 0 : 1;
}
