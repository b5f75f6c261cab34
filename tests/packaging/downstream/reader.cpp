// reader.cpp: what a recording holds, and its first second in SI units.
#include <cstdio>
#include <vector>

#include <megreader/megreader.hpp>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    megreader_set_quiet(1);  // no notes of the library on standard error (the master-header search, ...)
    try {
        const megreader::Recording recording(argv[1]);  // closed when it goes
        const megreader::Header &h = recording.header();
        const int points = static_cast<int>(h.smpfq);  // one second
        std::vector<int> channels;
        std::vector<double> factors;
        for (int c = 1; c <= h.nchan; ++c) {
            const megreader::Channel channel = recording.channel(c);
            std::printf("%-8.16s %-9s %s\n", h.ch[c - 1].label, megreader::kind_name(channel.kind).c_str(),
                        channel.unit.c_str());
            channels.push_back(c);
            factors.push_back(channel.factor);  // fT to T, uV to V, ...
        }
        // Channel after channel, as NumPy's C order; Order::column_major for MATLAB's.
        const std::vector<double> samples =
            recording.read(channels, 0, points, megreader::Order::channel_major, factors);
        std::printf("%d channels, %d points at %g Hz; the first value %g\n", h.nchan, points, h.smpfq, samples[0]);
    } catch (const megreader::Error &error) {
        std::fprintf(stderr, "%s\n", error.what());  // names the file and the cause
        return 1;
    }
    return 0;
}
