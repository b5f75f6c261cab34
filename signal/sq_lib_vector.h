// Small statistics over arrays of 32-bit floats.
#pragma once

// The float nearest 1e38: the start of a running minimum; its negative starts
// a running maximum.
constexpr float SQ_VECTOR_SENTINEL = 1e38f;

// Sum of the count elements v[0], v[stride], v[2 * stride], ... in 32-bit
// arithmetic; 0 when count or stride is not positive.
float sq_sum(const float *v, int stride, int count);

// Sum of a[i] * b[i], each product in 32 bits, accumulated in 64 bits;
// 0 when n is not positive.
float sq_dot(const float *a, const float *b, int n);

// Smallest element (not-a-number elements are passed over); the sentinel
// SQ_VECTOR_SENTINEL when n is not positive.
float sq_min(const float *v, int n);

// Largest element; -SQ_VECTOR_SENTINEL when n is not positive.
float sq_max(const float *v, int n);

// Subtracts the mean (32-bit sum divided by n) from every element.
void sq_meanzero(float *v, int n);

// The k-th largest element, duplicates counted separately (k = 1 is the
// maximum); -SQ_VECTOR_SENTINEL when fewer than k elements exist or k < 1.
// 0, with a message, when the work buffer cannot be obtained.
float sq_nthmax(const float *v, int n, int k);
