// Recordings of the text header formats for the Octave scripts.
#pragma once

#include <string>

// Writes runfile.rec, atb.rec and bmdsys.rec, the example recordings of the
// three text formats, into `data`.
void write_text_formats(const std::string &data);
