// Pieces the sample readers share: their fixed messages, the span rule of
// time-multiplexed reading and positioning the file by 64-bit offsets.
#pragma once

#include <cstdio>

namespace sq_read_detail {

// The readers' messages, one place each; all go to the standard error stream.
namespace msg {
inline constexpr char rtea[] = "\n ERROR! RTE_A float data reader not implemented";
inline constexpr char ascii[] =
    "\n ERROR! Please be patient, ASCII data reader still not implemented";
inline constexpr char unknown_type[] = "\n ERROR! Unknown data type. Code: %d";
inline constexpr char no_memory[] = "\n ERROR! Not enough memory for data transfer\n";
inline constexpr char seek_failed[] = "\n ERROR! fseek failed to position file pointer (pos: %lld)";
inline constexpr char short_read[] =
    "\n ERROR! fread failed to get all requested data (req: %d, got: %d)";
inline constexpr char flag_layout[] = "\n ERROR in sq_read_data_flag! Only multiplexed file allowed";
inline constexpr char flag_type[] = "\n ERROR in sq_read_data_flag! Illegal data type (%d)";
inline constexpr char flag_channel[] = "\n ERROR in sq_read_data_flag! Illegal ch number (%d)";
// A channel count no header holds: a chunk of whole time points would not fit.
inline constexpr char bad_nchan[] = "\n ERROR! nchan %d outside the 1 to 640 channels a header can hold";
} // namespace msg

// The time points a time-multiplexed read delivers: at most `ntpdata`, none
// for a request of 0 or fewer, starting no earlier than 0 and early enough to
// end within the recording.
struct Span {
    long long first;
    int points;
};
Span clamp_span(int ntp, int npoints, int offset);

// Positions `file` at byte `pos`; reports a failure and leaves the file where
// it was.
bool seek_to(FILE *file, long long pos);

} // namespace sq_read_detail
