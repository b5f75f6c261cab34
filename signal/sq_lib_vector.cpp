// Small statistics over arrays of 32-bit floats.
#include "signal/sq_lib_vector.h"
#include "support/sq_message.h"

#include <cstdint>
#include <cstdio>

#include "signal/work_buffer.h"

namespace {

// Each function reads a caller's array and keeps no state between calls. A null array is never
// read: the sums give zero, the extremes give their starting sentinel and mean removal does
// nothing. Only sq_nthmax allocates, so only it can fail for want of memory.
const char *const msg_nthmax_no_memory = "\n ERROR!  sq_nthmax can't allocate memory";

}  // namespace

float sq_sum(const float *v, int stride, int count)
{
    if (v == nullptr || stride <= 0 || count <= 0)
        return 0.0f;
    float sum = 0.0f;
    // Widened before multiplying: a stride and count of 65536 each give 4294967296, which 32 bits
    // cannot hold.
    const std::int64_t end = std::int64_t(stride) * count;
    for (std::int64_t i = 0; i < end; i += stride)
        sum += v[i];
    return sum;
}

float sq_dot(const float *a, const float *b, int n)
{
    if (a == nullptr || b == nullptr || n <= 0)
        return 0.0f;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const float product = a[i] * b[i];
        sum += product;
    }
    return static_cast<float>(sum);
}

float sq_min(const float *v, int n)
{
    float least = SQ_VECTOR_SENTINEL;
    if (v == nullptr)
        return least;
    for (int i = n - 1; i >= 0; --i)
        if (v[i] < least)
            least = v[i];
    return least;
}

float sq_max(const float *v, int n)
{
    float most = -SQ_VECTOR_SENTINEL;
    if (v == nullptr)
        return most;
    for (int i = n - 1; i >= 0; --i)
        if (v[i] > most)
            most = v[i];
    return most;
}

void sq_meanzero(float *v, int n)
{
    if (v == nullptr || n <= 0)
        return;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += v[i];
    const float mean = sum / static_cast<float>(n);
    for (int i = 0; i < n; ++i)
        v[i] -= mean;
}

float sq_nthmax(const float *v, int n, int k)
{
    if (k < 1)
        return -SQ_VECTOR_SENTINEL;
    sq_signal::FloatBuffer top = sq_signal::make_buffer(k);
    if (!top) {
        sq_warn("%s", msg_nthmax_no_memory);
        return 0.0f;
    }
    for (int j = 0; j < k; ++j)
        top[j] = -SQ_VECTOR_SENTINEL;
    // A null array counts as empty, so the result is the negative sentinel.
    if (v == nullptr)
        n = 0;
    // The buffer holds the largest values seen so far, in descending order.
    for (int i = n - 1; i >= 0; --i) {
        int j = 0;
        // Equal values are stepped past, so duplicates take slots of their own: with k = 2, the
        // values 3, 5, 5 leave 5, 5 and return 5. A not-a-number compares false everywhere and is
        // dropped.
        while (j < k && !(top[j] < v[i]))
            ++j;
        if (j == k)
            continue;
        // Runs from the end so each value is copied before being overwritten; the smallest drops
        // out.
        for (int p = k - 1; p > j; --p)
            top[p] = top[p - 1];
        top[j] = v[i];
    }
    return top[k - 1];
}
