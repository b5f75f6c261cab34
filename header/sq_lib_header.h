// The header dispatcher, the legacy conversion, the master header and the
// readers of every header format.
#pragma once

#include <cstdio>

#include "header256.h"
#include "header640.h"

// The header of the recording open in `file` (any position), or an all-zero
// record when its format is not recognised. `path` is the name the file was
// opened under; it is used only to look for a master header.
header640 sq_read_header(FILE *file, const char *path);

// Format codes of the two oldest binary layouts. No recognition rule of
// sq_read_header selects them: neither layout carries a magic, so a caller
// that knows a file is in one of them names it to sq_read_header_as.
constexpr int SQ_FORMAT_OLDEST = 1;
constexpr int SQ_FORMAT_RTEA = 2;

// Reads the recording open in `file` as the format `format_code` says,
// without looking at its first words, and then goes on as sq_read_header
// does: the master-header check for raw data and the stamping with
// "SQ_BIOMAG" and "2.0". The codes are those of the dispatcher: 1 oldest
// layout, 2 RTE-A (which also gets raw_header_type 2 and stendian "LE"),
// 3 BIOMAG_RUNFILE, 10 legacy 256-channel, 20 version 2.0, 31
// ATB-BIOMAGDATA, 41 DM1.0, 51 BMDSYS-Apollo55. An unknown code gives the
// all-zero record.
header640 sq_read_header_as(FILE *file, const char *path, int format_code);

// A legacy 256-channel record as a header640; all zero when its nsmpl
// exceeds 4096.
header640 sq_header_to_header640(header h);
// The same conversion into a record the caller holds.
void sq_header_to_header640_into(const header &h, header640 &r);

// The master header of the raw file at `path`, or an all-zero record when
// none could be read.
header640 sq_read_mhd(const char *path);
