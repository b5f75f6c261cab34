// Readers of the text header formats written by other acquisition systems.
#pragma once

#include <cstdio>

#include "header640.h"

// The header of a BIOMAG_RUNFILE recording (a text header ended by a
// "START_DATA" line, then 16-bit samples time point by time point). The
// file may be at any position; the record is all zero when the header text
// cannot be held in memory.
header640 sq_read_ge_header640(FILE *file);

// The header of an ATB-BIOMAGDATA recording, with the same conventions.
header640 sq_read_atb_header640(FILE *file);

// The header of a BMDSYS-Apollo55 recording, with the same conventions.
header640 sq_read_bmdsys_header640(FILE *file);
