// The header of a recording as the JSON text megdump prints.
#pragma once

#include <string>

#include "header/header640.h"
#include "header/sq_header_fields.h"

namespace megtools {

// The 81 fields of `h` as one JSON object, with the names, order and nesting
// of the struct megmeta returns: structs are objects, struct arrays and
// columns of numbers are arrays, texts are strings (Latin-1 bytes as UTF-8),
// floats take their shortest exact text and NaN and infinities are null.
// `entries` chooses between the table entries in use and all of them. No
// line break at the end.
std::string header_json(const header640 &h, sq_fields::Entries entries);

}  // namespace megtools
