// The two readers behind the plug-ins' entry points.
#pragma once

#include <cstdio>

#include "header/header640.h"

// Opens `path` for binary reading and puts its header into `header`;
// returns 0, or -1 (record untouched) when it is no file that can be opened.
int biomagreader(header640 *header, char *path);

// Opens `path` for binary reading, reads its header and the `npoints` time
// points from `offset` on of the `n` channels of `list` into `buffers`;
// returns 0, or -1 when it is no file that can be opened. What the sample
// reader delivers is not looked at: unread samples stay as they were.
int biomagreaderdata(float **buffers, int n, int *list, int offset, int npoints, char *path);

// 1 when the open file is a folder (fopen accepts one for reading on Linux).
int sq_is_directory(FILE *file);
