// Byte reversal of values, arrays and whole header records, and conversion
// between RTE-A 32-bit floats and IEEE 754 single precision.
#pragma once

#include "header256.h"
#include "header640.h"

short sq_swap_short(short value);
int sq_swap_int(int value);
int int_pc2ieee(int value);
// A big-endian 16-bit value: first byte x 256 + second byte.
short short_pc2ieee(const char *bytes);

// In-place reversal of `count` 16-bit (32-bit) words; a count of 0 or less
// does nothing.
void sq_swap_array2(void *buffer, int count);
void sq_swap_array4(void *buffer, int count);

// Writes each whole byte pair (group of four) of `src` below `length`
// reversed into `dst`; src and dst may be the same buffer.
void sq_swapb(const char *src, char *dst, int length);
void sq_swapw(const char *src, char *dst, int length);

// RTE-A float held as two 16-bit words in machine order, high word first.
float float_rtea2ieee(const char *rtea);
// RTE-A bit pattern of an IEEE float; exponents outside -128..127 wrap
// modulo the 7-bit field (infinities and NaN have no RTE-A form).
int float_ieee2rtea(float value);

// Copies of the record with every numeric field byte-reversed; the channel
// part only for the channels in use, counted with the reversed nchan and
// never past the last element of ch.
header640 sq_swap_header640(header640 h);
header sq_swap_header256(header h);

// The same reversals done in place, for callers that keep records on the
// heap rather than copying 300 kB across the stack.
void sq_swap_header640_in_place(header640 &h);
void sq_swap_header256_in_place(header &h);
