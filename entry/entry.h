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
// order), as sq_read_data_matrix fills it; what it leaves unread stays as it was.
int biomagreaderdata_matrix(double *matrix, int n, int *list, int offset, int npoints, char *path);

// Copies the file name `array` into `name` (`size` bytes, zero-terminated)
// and returns true when it is one: a char row (or an empty char array, which
// names no file) that fits and holds no zero byte. Anything else (another
// class, a column, a matrix of rows) is no name; `name` is then empty.
bool sq_take_name(const mxArray *array, char *name, mwSize size);
// True when `array` is a char row too long for a name of `size` bytes: the
// entries refuse it with a message of its own rather than "not found".
bool sq_name_too_long(const mxArray *array, mwSize size);

// The recording at `path` opened for binary reading, or null when it cannot
// be opened or is no regular file (a folder, a FIFO, a device): opened
// without waiting, so that a FIFO never blocks the host.
FILE *sq_open_recording(const char *path);
