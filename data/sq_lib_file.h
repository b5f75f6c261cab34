// Sample readers of native recordings and the helpers that take file names
// apart and build the names of the data tree.
#pragma once

#include <cstdio>

#include "../header/header640.h"

// Names built and returned here fit buffers of this size (255 characters and
// the terminating zero).
constexpr int SQ_NAME_SIZE = 256;

// The words of the one fault of a channel count that no header holds, for
// every reader of samples (with the value of nchan).
#define SQ_BAD_NCHAN_TEXT "nchan %d outside the 1 to 640 channels a header can hold"

// At most this many channels are read in one call.
constexpr int SQ_MAX_READ_CHANNELS = 640;

// The time-multiplexed sample readers read through a temporary buffer of this
// many bytes, rounded down to a whole number of time points (at least one),
// so that a time point never straddles two reads and the buffer stays in the
// processor's cache while the channels are sorted out of it.
constexpr int SQ_CHUNK_BYTES = 262144;

// Reads `npoints` time points from time point `offset` on, of the `nch`
// channels of `chlist` (numbers from 1; all nchan channels in order when nch
// is 0 or less), from the recording open in `file` laid out as `h` says.
// buffers[k] receives channel chlist[k]; with h.rawfile 1 each channel is
// scaled to physical units. Returns the time points delivered per channel,
// 0 on failure; messages go to the standard error stream.
//
// Time-multiplexed data: the span is at most ntpdata points and is moved back
// to end within the recording; a negative offset counts as 0. Channel by
// channel: 0 or fewer points mean the whole block of ntpch points, and the
// span is kept inside the block in the same way; the result is the fewest
// points read for any channel of the list. Channel numbers outside 1 to nchan, nchan
// outside 1 to 640 or more than 640 channels are refused with a message and
// nothing is read. After a short read (a truncated file) each buffer holds
// zeros behind its values, up to the points the span would have delivered.
int sq_read_data(float **buffers, header640 h, int nch, const int *chlist, int offset, int npoints, FILE *file);
// The same reading for a header the caller keeps, without copying the
// 300 kB record.
int sq_read_data_ref(float **buffers, const header640 &h, int nch, const int *chlist, int offset, int npoints,
                     FILE *file);
// The same reading into one column-major matrix of doubles with a row per
// entry of the list and a column per time point (MATLAB's order): entry k of
// time point i goes to matrix[i * count + k], count being nch, or nchan when
// nch is 0 or less. Each value is the float sq_read_data delivers, as a
// double; the result, the messages and the zeros after a short read are
// sq_read_data's. The matrix needs room for count x the points delivered.
int sq_read_data_matrix(double *matrix, const header640 &h, int nch, const int *chlist, int offset, int npoints,
                        FILE *file);

// The time-multiplexed readers of 16-bit integers (data_type 0, 3, 6), 32-bit
// integers (1, 4) and 32-bit floats (2, 5), without scaling; same arguments
// and result as sq_read_data. Values are byte-reversed for codes 0 and 6,
// 1, and 2 respectively.
int sq_read_data_short(float **buffers, header640 h, int nch, const int *chlist, int offset, int npoints, FILE *file);
int sq_read_data_int(float **buffers, header640 h, int nch, const int *chlist, int offset, int npoints, FILE *file);
int sq_read_data_float(float **buffers, header640 h, int nch, const int *chlist, int offset, int npoints, FILE *file);

// One channel (from 1) into one buffer: sq_read_data for a list of one.
int sq_read_ch(float *buffer, header640 h, int channel, int offset, int npoints, FILE *file);

// One channel of a raw, time-multiplexed integer recording as integers,
// unscaled; prints its progress (" 0% " ...) on the standard output before
// each chunk. Returns the time points delivered, 0 on failure.
int sq_read_data_flag(int *buffer, header640 h, int channel, int offset, int npoints, FILE *file);

// 1 when `path` is a regular file that can be opened for reading (it is
// closed at once); a FIFO, a device or a folder counts as none.
int sq_file_exist(const char *path);

// Parts of a path into a caller buffer of SQ_NAME_SIZE bytes; a part longer
// than 255 characters is cut there. A null path gives the empty text.
//   folder:      a/b/c -> a/b, /file -> /, c:file -> c:, file -> ""
//   file name:   after the last "/", else backslash, else ":"
//   extension:   after the last "." (the whole path when it has none)
//   no extension: the file name cut at its first "."
void sq_get_filepath(char *dst, const char *path);
void sq_get_filename(char *dst, const char *path);
void sq_get_extension(char *dst, const char *path);
void sq_get_filename_noext(char *dst, const char *path);

// The number (base 10) formed by the last two characters of the file name
// without extension: /x/sbjt0107.raw gives 7. -1 when that name is shorter
// than two characters.
int sq_get_filenumber(const char *path);

// Builds into `dst` (SQ_NAME_SIZE bytes) the full name of `name` by the
// naming scheme of the data tree: an extension word beginning with "mhd"
// appends ".mhd", another replaces the extension; `extnumber` 0 to 99 is
// appended to the extension as two digits; a name without folder goes into
// the subject folder under `second` (no extension or ".raw") or `first`;
// `number` 0 to 99 replaces the last two characters of a base longer than 6
// (a negative number leaves the base as it is). A null or empty `ext` is no
// extension word. A result longer than 255 characters, or a number above 99,
// is refused with a message: `dst` is then the empty text.
void sq_find_filename(char *dst, const char *first, const char *second, const char *name, int number, const char *ext,
                      int extnumber);
