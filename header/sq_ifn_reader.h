// Reader of the DM1.0 text header format.
#pragma once

#include <cstdio>

#include "header640.h"

// The header of a DM1.0 recording: key=value lines in sections, ended by a
// "[DATA]" line, then 16-bit samples time point by time point up to an
// "[ENDDATA]" line. The file may be at any position. Coil geometry of the
// magnetic channels comes from the sensor position tables of the recording's
// sensor system and date. The record is all zero when the header has no
// "[DATA]" line, cannot be held in memory, or counts more than 640 channels.
header640 sq_read_ifn_header640(FILE *file);
