// Fuzz target: the sample readers under a fuzzed header, against a fixed
// small recording, read through a real file's descriptor (positioned reads,
// as every caller reads) or through a stream in memory, as the request
// chooses. The buffers hold exactly the points each reader promises to
// deliver, so any write past them is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "data/sq_lib_file.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/sample_request.h"
#include "tests/fixtures/sample_writer.h"
#include "tests/fixtures/temp_dir.h"

namespace {

const std::string &recording_path()
{
    static const std::string path = [] {
        fixtures::SampleLayout layout;
        layout.nchan = fuzz::sample_file_nchan;
        layout.ntp = fuzz::sample_file_ntp;
        layout.start_data = 0;
        auto h = fixtures::make_sample_header(layout);
        const std::string made = fuzz::scratch_dir() + "/recording.raw";
        fixtures::write_recording(made, *h);
        return made;
    }();
    return path;
}

const std::string &recording()
{
    static const std::string bytes = fixtures::read_file(recording_path());
    return bytes;
}

// Bounds of what the harness, as a caller, is willing to hold: enough for
// the reads of 16 MiB and more, whose runs are stored past the cache.
constexpr long long max_points = 1 << 20;
constexpr long long max_values = (1 << 22) + (1 << 16);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const fuzz::SampleRequest r = fuzz::sample_request(data, size);
    static header640 *h = new header640();
    std::memset(h, 0, sizeof *h);
    h->nchan = r.nchan;
    h->ntpdata = r.ntpdata;
    h->ntpch = r.ntpch;
    h->data_type = r.data_type;
    h->start_data = r.start_data;
    h->multiplexed_data = r.multiplexed_data;
    h->rawfile = r.rawfile;
    h->raw_header_type = r.raw_header_type;
    h->ave_alignement = r.ave_alignement;
    for (ch_info &c : h->ch) {
        c.type = static_cast<unsigned char>(r.type);
        c.amvbit = r.amvbit;
        c.calib = r.calib;
    }

    const int reader = static_cast<int>(static_cast<unsigned>(r.reader) % fuzz::reader_count);
    const bool in_memory = (static_cast<unsigned>(r.reader) / fuzz::reader_count) % 2 == 1;
    const bool one = reader == fuzz::reader_channel || reader == fuzz::reader_flag;
    // What a caller must hold, as the readers' comments promise it.
    const bool blocks =
        (reader == fuzz::reader_data || reader == fuzz::reader_channel || reader == fuzz::reader_matrix) &&
        r.multiplexed_data == 0;
    long long points = r.npoints > 0 ? r.npoints : (blocks ? r.ntpch : 0);
    if (points < 0)
        points = 0;
    // A list longer than the readers take is refused before it is looked
    // at: the harness holds the 640 entries and buffers they may use.
    int count = one ? 1 : r.nch > 0 ? r.nch : (r.nchan >= 1 && r.nchan <= 640 ? r.nchan : 1);
    if (count > SQ_MAX_READ_CHANNELS)
        count = SQ_MAX_READ_CHANNELS;
    if (points > max_points || points * count > max_values)
        return 0;

    std::vector<int> chlist(r.nch > 0 ? (r.nch < SQ_MAX_READ_CHANNELS ? r.nch : SQ_MAX_READ_CHANNELS) : 0);
    for (std::size_t k = 0; k < chlist.size(); ++k)
        chlist[k] = r.chlist[k % 8];
    std::vector<std::unique_ptr<float[]>> owned(count);
    std::vector<float *> buffers(count);
    for (int k = 0; k < count; ++k) {
        owned[k].reset(new float[points]);
        buffers[k] = owned[k].get();
    }

    FILE *file = in_memory ? fmemopen(const_cast<char *>(recording().data()), recording().size(), "rb")
                           : std::fopen(recording_path().c_str(), "rb");
    if (file == nullptr)
        return 0;
    const int *list = chlist.empty() ? nullptr : chlist.data();
    const int channel = r.chlist[0];
    int got = 0;
    switch (reader) {
    case fuzz::reader_data: got = sq_read_data_ref(buffers.data(), *h, r.nch, list, r.offset, r.npoints, file); break;
    case fuzz::reader_short:
        got = sq_read_data_short(buffers.data(), *h, r.nch, list, r.offset, r.npoints, file);
        break;
    case fuzz::reader_int: got = sq_read_data_int(buffers.data(), *h, r.nch, list, r.offset, r.npoints, file); break;
    case fuzz::reader_float:
        got = sq_read_data_float(buffers.data(), *h, r.nch, list, r.offset, r.npoints, file);
        break;
    case fuzz::reader_channel: got = sq_read_ch(buffers[0], *h, channel, r.offset, r.npoints, file); break;
    case fuzz::reader_flag: {
        std::unique_ptr<int[]> values(new int[points]);
        got = sq_read_data_flag(values.get(), *h, channel, r.offset, r.npoints, file);
        break;
    }
    default: {
        std::unique_ptr<double[]> matrix(new double[points * count]);
        got = sq_read_data_matrix(matrix.get(), *h, r.nch, list, r.offset, r.npoints, file);
        break;
    }
    }
    std::fclose(file);
    if (got < 0 || got > points)
        __builtin_trap();
    return 0;
}
