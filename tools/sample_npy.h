// The binary forms of megdump's samples: a .npy file of float64 that numpy
// reads (and memory-maps) as it is, and bare little-endian values.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace megtools {

// The header of a .npy file (format 1.0) holding `rows` x `cols`
// little-endian float64 values in C order: the magic, the version, the
// length of the dictionary and the dictionary itself, padded with spaces
// and ended by a line feed so that the values start at a multiple of 64
// bytes.
std::string npy_header(long long rows, long long cols);

// Writes `n` values at byte `position` of `file` as little-endian numbers
// of their own width, whatever the machine's byte order; false when the
// seek or a write fails.
bool write_little_endian_at(std::FILE *file, long long position, const double *values, std::size_t n);
bool write_little_endian_at(std::FILE *file, long long position, const float *values, std::size_t n);

}  // namespace megtools
