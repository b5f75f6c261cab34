// The walk over a header640 that builds the MATLAB struct megmeta returns.
#pragma once

#include "mex.h"

#include "header/header640.h"

// The complete record as a 1 x 1 struct of 81 fields in the record's order;
// every element of every array is exported, in use or not.
mxArray *header_struct(const header640 &h);
