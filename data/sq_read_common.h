// Pieces the sample readers share: their fixed messages, the layout rules
// (how a storage code stores a value, the stride of channel blocks), the
// span rule of time-multiplexed reading and reading the file at 64-bit
// positions.
#pragma once

#include <cstddef>
#include <cstdio>

#include "data/sq_lib_file.h"

namespace sq_read_detail {

// The readers' messages, one place each; all go to the standard error stream.
namespace msg {
inline constexpr char rtea[] = "\n ERROR! RTE_A float data reader not implemented";
inline constexpr char ascii[] = "\n ERROR! Please be patient, ASCII data reader still not implemented";
inline constexpr char unknown_type[] = "\n ERROR! Unknown data type. Code: %d";
inline constexpr char no_memory[] = "\n ERROR! Not enough memory for data transfer\n";
inline constexpr char seek_failed[] = "\n ERROR! fseek failed to position file pointer (pos: %lld)";
inline constexpr char short_read[] = "\n ERROR! fread failed to get all requested data (req: %d, got: %d)";
inline constexpr char flag_layout[] = "\n ERROR in sq_read_data_flag! Only multiplexed file allowed";
inline constexpr char flag_type[] = "\n ERROR in sq_read_data_flag! Illegal data type (%d)";
inline constexpr char flag_channel[] = "\n ERROR in sq_read_data_flag! Illegal ch number (%d)";
// A channel count no header holds: a chunk of whole time points would not fit.
inline constexpr char bad_nchan[] = "\n ERROR! " SQ_BAD_NCHAN_TEXT;
}  // namespace msg

// How a storage code (data_type) stores one value: its bytes (0 for the
// codes no reader has a path for: RTE-A floats, ASCII text, unknown ones),
// whether it is a float, and whether its bytes are in the other order.
struct Storage {
    int width;
    bool floats;
    bool swapped;
};
Storage storage_of(int data_type);

// Values from one channel's block to the next in a recording stored channel
// by channel: ntpch, rounded up to a multiple of 64 when the blocks are
// aligned (ave_alignement 1).
long long block_stride(const header640 &h);

// The time points a time-multiplexed read delivers: at most `ntpdata`, none
// for a request of 0 or fewer, starting no earlier than 0 and early enough to
// end within the recording.
struct Span {
    long long first;
    int points;
};
Span clamp_span(int ntp, int npoints, int offset);

// Reads up to `count` values of `width` bytes from byte `pos` of `file` on
// into `dst`, at that position: the file's offset is left alone, so readers
// that share its descriptor never mix. Gives the whole values read, fewer
// at the end of the file or on a failed read; a position the file cannot
// take (a negative one) reads nothing, with the message of a failed seek.
std::size_t read_values_at(FILE *file, long long pos, void *dst, std::size_t width, std::size_t count);

// The reading of sq_read_data_ref, with its rules, messages, result and
// zeros after a short read, into doubles in one pass per chunk: channel-major
// into `rows` (entry k's values from rows[k] on), or column-major into
// `matrix` with `pitch` doubles from one time point to the next (0: the
// count of the list). Each value is the double of the float sq_read_data
// delivers, times factors[k] when `factors` is not null.
int read_double_rows(double *const *rows, const double *factors, const header640 &h, int nch, const int *chlist,
                     int offset, int npoints, FILE *file);
int read_double_columns(double *matrix, long long pitch, const double *factors, const header640 &h, int nch,
                        const int *chlist, int offset, int npoints, FILE *file);

}  // namespace sq_read_detail
