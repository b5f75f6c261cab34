// The header dispatcher, the legacy conversion, the master header and the
// readers of every header format.
#pragma once

#include <cstdio>

#include "header/header256.h"
#include "header/header640.h"

// The header of the recording open in `file` (any position), or an all-zero
// record when its format is not recognised. `path` is the name the file was
// opened under; it is used only to look for a master header.
header640 sq_read_header(FILE *file, const char *path);

// A legacy 256-channel record as a header640; all zero when its nsmpl
// exceeds 4096.
header640 sq_header_to_header640(header h);
// The same conversion into a record the caller holds.
void sq_header_to_header640_into(const header &h, header640 &r);

// The master header of the raw file at `path`, or an all-zero record when
// none could be read.
header640 sq_read_mhd(const char *path);
