// reader.cpp: what a recording holds, and its first second in SI units.
#include <cstdio>
#include <vector>

#include <megreader/data/sq_recording.h>
#include <megreader/support/sq_message.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    sq_set_quiet(true);  // no notes of the library on standard error (the master-header search, ...)
    sq_result result;
    sq_recording *recording = sq_recording_open(argv[1], SQ_OPEN_RECORDING, &result);
    if (recording == nullptr) {
        std::fprintf(stderr, "%s\n", result.message);  // names the file and the cause
        return 1;
    }
    const header640 &h = *sq_recording_header(recording);
    const int points = static_cast<int>(h.smpfq);  // one second
    std::vector<int> channels;
    std::vector<double> factors;
    for (int c = 1; c <= h.nchan; ++c) {
        sq_channel channel;
        sq_recording_channel(recording, c, &channel, &result);
        std::printf("%-8s %-9s %s\n", h.ch[c - 1].label, sq_channel_kind_name(channel.kind), channel.unit.si);
        channels.push_back(c);
        factors.push_back(channel.unit.factor);  // fT to T, uV to V, ...
    }
    // Channel after channel, as NumPy's C order; SQ_COLUMN_MAJOR for MATLAB's.
    std::vector<double> samples(channels.size() * points);
    const sq_status status = sq_recording_read_doubles(recording, channels.data(), channels.size(), 0, points,
                                                       samples.data(), SQ_CHANNEL_MAJOR, factors.data(), &result);
    if (status == SQ_OK)
        std::printf("%d channels, %d points at %g Hz; the first value %g\n", h.nchan, points, h.smpfq, samples[0]);
    else
        std::fprintf(stderr, "%s\n", result.message);
    sq_recording_free(recording);
    return status == SQ_OK ? 0 : 1;
}
