// What the library says of a recording, as the JSON text megdump
// --recording prints.
#pragma once

#include <string>

#include "data/sq_recording.h"

namespace megtools {

// One JSON object of the library's answers for `recording`: "layout"
// (value_width, multiplexed, stride, points_stored, points_held), "channels"
// (for each channel in order its label, kind, coils, SI unit, "" for none,
// and the factor to it), "trigger" (the channel carrying the trigger codes,
// from 1, or 0), "segments" (start, length, type) and "trials" (start,
// length, pre, type, quality), starts in time points from 0 (a segment
// start of -1: its place in the file begins no time point). The names are
// those of the Python module's answers. No line break at the end.
std::string recording_json(const sq_recording *recording);

}  // namespace megtools
