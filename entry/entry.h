// The two readers behind the plug-ins' entry points.
#pragma once

#include <cstdio>

#include "header/header640.h"
#include "mex.h"

// Opens `path` for binary reading and puts its header into `header`;
// returns 0, or -1 when it is no file that can be opened (the record then
// untouched) or a read of its header fails (an I/O error).
int biomagreader(header640 *header, char *path);

// Opens `path` for binary reading, reads its header and the `npoints` time
// points from `offset` on of the `n` channels of `list` into `buffers`;
// returns 0, or -1 when it is no file that can be opened or a read of it
// fails (an I/O error). What the sample reader delivers is not looked at
// otherwise: unread samples stay as they were.
int biomagreaderdata(float **buffers, int n, int *list, int offset, int npoints, char *path);
// The same into `matrix`, n x npoints doubles column by column (MATLAB's
// order), as sq_read_data_matrix fills it, on several threads for a large
// read, with zeros where it delivers nothing: on 0 every element is written.
// Puts the header's nchan into `nchan` and returns -2, reading nothing,
// when an entry of `list` lies outside 1 to nchan of a header that
// describes channels (nchan 1 to 640).
int biomagreaderdata_matrix(double *matrix, int n, int *list, int offset, int npoints, char *path, int *nchan);

// Copies the file name `array` into `name` (`size` bytes, zero-terminated)
// and returns true when it is one: a char row (or an empty char array, which
// names no file) or a string scalar, that fits and holds no zero byte.
// Anything else (another class, a column, a matrix of rows, a string array
// of other than one element, a missing string) is no name; `name` is then
// empty.
bool sq_take_name(const mxArray *array, char *name, mwSize size);
// True when `array` is a char row too long for a name of `size` bytes: the
// entries refuse it with a message of its own rather than "not found".
bool sq_name_too_long(const mxArray *array, mwSize size);

// The identifiers of the plug-ins' errors, one per cause, the same in both.
namespace sq_error_id {
constexpr const char *not_enough_inputs = "megreader:NotEnoughInputs";
constexpr const char *too_many_outputs = "megreader:TooManyOutputs";
constexpr const char *invalid_argument = "megreader:InvalidArgument";
constexpr const char *file_not_found = "megreader:FileNotFound";
constexpr const char *read_failed = "megreader:ReadFailed";
constexpr const char *out_of_memory = "megreader:OutOfMemory";
constexpr const char *invalid_channel = "megreader:InvalidChannel";
constexpr const char *too_many_channels = "megreader:TooManyChannels";
constexpr const char *no_configuration = "megreader:NoConfiguration";
constexpr const char *unknown_format = "megreader:UnknownFormat";
constexpr const char *unreadable = "megreader:Unreadable";
constexpr const char *config_not_saved = "megreader:ConfigNotSaved";
}  // namespace sq_error_id

// Raises the host error `message` (taken as it is, never as a format) with
// the identifier `id`; the host ends the call there.
void sq_raise(const char *id, const char *message);

// The recording at `path` opened for binary reading, or null when it cannot
// be opened or is no regular file (a folder, a FIFO, a device): opened
// without waiting, so that a FIFO never blocks the host.
FILE *sq_open_recording(const char *path);

// The console setting every plug-in of the host follows: megreader_quiet
// sets the environment variable MEGREADER_QUIET, which each plug-in (with a
// library of its own) reads at the start of each call and passes to
// sq_set_quiet. Quiet while it is set to anything but "" or "0". Returns
// the setting taken.
bool sq_follow_quiet();
