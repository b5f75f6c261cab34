// What both plug-ins need of the files they are given.
#include "entry/entry.h"

#include "support/rk_file.h"

FILE *sq_open_recording(const char *path) { return rk_fopen_regular(path); }
