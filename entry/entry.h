// The two readers behind the plug-ins' entry points.
#pragma once

#include "header/header640.h"

// Opens `path` for binary reading and puts its header into `header`;
// returns 0, or -1 (record untouched) when it is no file that can be opened.
int biomagreader(header640 *header, char *path);
