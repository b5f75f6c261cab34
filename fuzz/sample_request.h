// The input of fuzz_read_data: the layout fields of a header, the reader
// to call and its arguments, as the fuzzer's bytes hold them (the machine's
// byte order; missing bytes are zero). Shared with its seed writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace fuzz {

enum SampleReader : std::int32_t {
    reader_data = 0,  // sq_read_data_ref
    reader_short,     // sq_read_data_short
    reader_int,       // sq_read_data_int
    reader_float,     // sq_read_data_float
    reader_channel,   // sq_read_ch
    reader_flag,      // sq_read_data_flag
    reader_matrix,    // sq_read_data_matrix
    reader_count
};

struct SampleRequest {
    // Every field of header640 the sample readers look at.
    std::int32_t nchan, ntpdata, ntpch, data_type, start_data;
    std::int32_t multiplexed_data, rawfile, raw_header_type, ave_alignement;
    // Of every channel.
    float amvbit, calib;
    std::int32_t type;
    // The call: which reader (modulo reader_count; the next bit of
    // reader / reader_count reads through a stream in memory instead of the
    // file's descriptor), the list and the span.
    std::int32_t reader, nch, offset, npoints;
    std::int32_t chlist[8];  // repeated when nch is larger
};

inline SampleRequest sample_request(const std::uint8_t *data, std::size_t size)
{
    SampleRequest r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(&r, data, size < sizeof r ? size : sizeof r);
    return r;
}

inline std::string sample_request_bytes(const SampleRequest &r)
{
    return std::string(reinterpret_cast<const char *>(&r), sizeof r);
}

// The recording every request reads: eight 16-bit channels of 256 time
// points without a header (start_data 0), written by the tests' writer.
constexpr int sample_file_nchan = 8;
constexpr int sample_file_ntp = 256;

}  // namespace fuzz
