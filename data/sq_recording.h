// A recording opened once and asked what every adapter needs of it: its
// header, the layout of its samples, what each channel is, its trigger
// channel, segments and trials, and samples by span, as floats or as doubles
// in the caller's order. No exception leaves these functions: a failure is
// their result, with one message that names the file and the cause.
#pragma once

#include <cstddef>

#include "../header/header640.h"
#include "../header/sq_channels.h"
#include "../support/rk_file_identity.h"

// What a call ended with.
enum sq_status {
    SQ_OK = 0,
    SQ_CANNOT_OPEN,    // no file of that name can be opened for reading
    SQ_NOT_RECORDING,  // a file, but of no recognised format
    SQ_BAD_REQUEST,    // channels or time points outside the recording
    SQ_UNREADABLE,     // samples the reader cannot deliver (storage code, layout, file cut short)
    SQ_READ_FAILED,    // a read of the file failed (an I/O error)
    SQ_NO_MEMORY,      // not enough memory for the call
    SQ_CLOSED,         // the recording was closed
    SQ_CHANGED,        // the file is not the one expected (sq_recording_expect)
};

// The outcome of a call: its status, for SQ_CANNOT_OPEN and SQ_READ_FAILED
// the errno of the failure, and the message ("" for SQ_OK).
struct sq_result {
    sq_status status;
    int error_number;
    char message[512];
};

struct sq_recording;

// How a recording is opened: `SQ_OPEN_RECORDING` refuses a file of no
// recognised format (SQ_NOT_RECORDING); `SQ_OPEN_ANY` keeps it with the
// all-zero header the dispatcher gives it, as the plug-ins read such files.
enum sq_open_mode { SQ_OPEN_RECORDING, SQ_OPEN_ANY };

// Opens `path` without waiting on it and reads its header through the format
// dispatcher. Gives the recording, or null with `result` saying why: a
// folder (EISDIR) and anything else that is not a regular file (EINVAL, "not
// a regular file") cannot be opened; a failed read of the header is
// SQ_READ_FAILED. `result` may be null.
sq_recording *sq_recording_open(const char *path, sq_open_mode mode, sq_result *result);

// Why a file cannot be opened, for the errno of SQ_CANNOT_OPEN: "not a
// regular file" for EINVAL (a FIFO, a pipe or a device), else the system's
// text.
const char *sq_cannot_open_text(int error);

// Closes the file, after any read under way on another thread has ended;
// reads that begin while it waits wait for it, and reads afterwards give
// SQ_CLOSED. The header stays. Closing again does nothing. A child of
// fork() reads and closes its copy as the parent would, whatever the
// parent's threads were doing at the fork.
void sq_recording_close(sq_recording *recording);
// Closes and frees the recording; null does nothing.
void sq_recording_free(sq_recording *recording);
// 1 once the recording is closed, else 0.
int sq_recording_closed(const sq_recording *recording);

// The identity of the recording's file (rk_file_identity), taken when it
// was opened; false when the system could not tell it.
bool sq_recording_identity(const sq_recording *recording, rk_file_identity *identity);

// Ties the recording to `identity`, that of a recording of the same path
// taken elsewhere (in the process that sent it, or when its reads were
// planned): gives SQ_CHANGED when the file opened is another one, and from
// then on every read first checks that the open file still is that one,
// giving SQ_CHANGED with nothing read when its bytes changed since or
// another file took its name (which changes its change time).
sq_status sq_recording_expect(sq_recording *recording, const rk_file_identity &identity, sq_result *result);

const header640 *sq_recording_header(const sq_recording *recording);
const char *sq_recording_path(const sq_recording *recording);

// The layout of the samples in the file.
struct sq_layout {
    int value_width;    // bytes of one stored value; 0 when no reader knows the storage code
    int multiplexed;    // 1: the values of one time point lie together; 0: channel by channel
    long long stride;   // values from one channel's block to the next (channel by channel), or
                        // from one time point to the next (nchan, time-multiplexed)
    int points_stored;  // time points per channel the header describes (ntpdata or ntpch)
    int points_held;    // of those, the ones the file holds for every channel
};

// The time points per channel the header describes: ntpdata for
// time-multiplexed data, ntpch for data stored channel by channel; never
// below 0.
int sq_points_stored(const header640 &h);

// The storage codes (data_type) whose samples the library reads, in
// increasing order: writes at most `capacity` of them into `out` and gives
// how many there are.
int sq_readable_storage_codes(int *out, int capacity);

// The layout of `recording`; its points_held is within 0 and points_stored
// (0 when the samples have no reader).
sq_layout sq_recording_layout(const sq_recording *recording);

// Channel `channel` (from 1): its kind, coils, SI unit and factor. A channel
// outside 1 to nchan (or 640) gives SQ_BAD_REQUEST.
sq_status sq_recording_channel(const sq_recording *recording, int channel, sq_channel *out, sq_result *result);

// The channel that carries the trigger codes (sq_trigger_channel), or 0.
int sq_recording_trigger(const sq_recording *recording);

// A stretch of the recording in time points.
struct sq_span {
    int start;   // first time point, from 0
    int length;  // time points
    int pre;     // of a trial: its pre-trigger time points; 0 for a segment
    int type;
    int quality;  // of a trial; 0 for a segment
};

// The segments in use (the first no_segments entries) that have a length.
// A segment starts at the time point where its samples begin in the file:
// its start field is a byte position, that of time point 0 is start_data.
// A position that begins no time point of the samples (before them, within
// a time point, past the first channel's block, in a layout without a
// reader) gives start -1: the segment has no place in the recording. Writes
// at most `capacity` spans into `out` and gives how many there are.
int sq_recording_segments(const sq_recording *recording, sq_span *out, int capacity);

// The trials in use (the first nsmpl entries, at most 4096) as the header
// gives them: start from its start, length from ntptot, pre from ntppre.
// Writes at most `capacity` spans and gives how many there are.
int sq_recording_trials(const sq_recording *recording, sq_span *out, int capacity);

// Checks a request for time points offset to offset + npoints - 1 of the `n`
// channels of `channels` (from 1; repeats allowed; any number of them)
// without reading: SQ_UNREADABLE when the samples have no reader whatever is
// asked for (storage code, layout, nchan) or the file ends before the span
// does, SQ_BAD_REQUEST for a channel outside 1 to nchan or a span outside
// 0 to the points stored.
sq_status sq_recording_check(const sq_recording *recording, const int *channels, std::size_t n, int offset, int npoints,
                             sq_result *result);
// The first check of sq_recording_check alone: the samples have a reader.
sq_status sq_recording_check_readable(const sq_recording *recording, sq_result *result);

// The threads a read is split across for a request of `threads`: `threads`
// itself when above 0 (at most 64); for 0 the default, the whole number
// MEGREAD_THREADS holds when it is 1 or more, else the processors this
// process may run on, at most 4. A read takes at most one thread per 4 MiB
// of its file data and result, and one thread for a small read.
int sq_read_threads(int threads);

// Reads a checked request, scaled to physical units as the sample reader
// scales raw data: channel k at out + k * npoints. On a failure `out` is left
// unspecified. Each read is made at its own position: reads of one recording
// from several threads run at the same time. A read of many points is split
// into consecutive spans of time points read side by side on `threads`
// threads (sq_read_threads), under the one hold of the recording's lock the
// call takes; its messages, result and failure are those of one thread
// reading the spans in order (the messages reach the calling thread's sink).
sq_status sq_recording_read_floats(const sq_recording *recording, const int *channels, std::size_t n, int offset,
                                   int npoints, float *out, sq_result *result, int threads = 0);

// Where value t of channel k goes among doubles: channel-major (channel k's
// npoints values together: out[k * npoints + t], NumPy's C order and MNE's
// buffer) or column-major (time point t's n values together: out[t * n + k],
// MATLAB's order).
enum sq_order { SQ_CHANNEL_MAJOR, SQ_COLUMN_MAJOR };

// The same read as doubles straight into `out`, in `order`, each channel
// times factors[k] when `factors` is not null. The value of each sample is
// the float sq_recording_read_floats gives, as a double, times the factor.
sq_status sq_recording_read_doubles(const sq_recording *recording, const int *channels, std::size_t n, int offset,
                                    int npoints, double *out, sq_order order, const double *factors, sq_result *result,
                                    int threads = 0);
// The same into a part of a larger array: channel-major, row k from
// out + k * pitch on (pitch at least npoints); column-major, time point t
// from out + t * pitch on (pitch at least n).
sq_status sq_recording_read_doubles_strided(const sq_recording *recording, const int *channels, std::size_t n,
                                            int offset, int npoints, double *out, std::size_t pitch, sq_order order,
                                            const double *factors, sq_result *result, int threads = 0);

// The plug-in's read: the sample reader's own rules and messages, nothing
// checked beforehand, n x npoints doubles column-major into `matrix`, what
// it leaves unread as it was. `delivered` (when not null) receives the
// columns written from the first on: those from `delivered` to npoints - 1
// may hold what they held before (zeros after a short read). Gives SQ_OK,
// SQ_READ_FAILED when a read of the file fails, or SQ_CLOSED. A request
// within the recording and the file is split across `threads` threads as
// sq_recording_read_floats splits it.
sq_status sq_recording_read_as_stored(const sq_recording *recording, const int *channels, int n, int offset,
                                      int npoints, double *matrix, sq_result *result, int threads = 0,
                                      int *delivered = nullptr);
// The same into the float rows `buffers` (buffers[k] for channels[k]), as
// sq_read_data fills them.
sq_status sq_recording_read_rows_as_stored(const sq_recording *recording, float **buffers, int n, const int *channels,
                                           int offset, int npoints, sq_result *result);
