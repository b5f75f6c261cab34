// The two readers behind the plug-ins' entry points.
#pragma once

#include <cstdio>

#include "header/header640.h"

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

// The recording at `path` opened for binary reading, or null when it cannot
// be opened or is no regular file (a folder, a FIFO, a device): opened
// without waiting, so that a FIFO never blocks the host.
FILE *sq_open_recording(const char *path);
