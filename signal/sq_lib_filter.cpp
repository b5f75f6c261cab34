// The small filters of one channel: first difference, straight-line repair,
// envelope, reference removal and notch.
#include "signal/sq_lib_filter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "signal/work_buffer.h"
#include "support/sq_message.h"

namespace {

// Each filter here rewrites one channel in place and returns early, with the channel untouched,
// when its arguments are out of range. The two filters that sum over a window first collect into a
// temporary buffer, and a failed allocation ends in a warning and an unchanged channel. The others
// work directly on the samples, so the direction of their loops matters. No state passes from one
// call to the next.
const char *const msg_no_buffer_nl = "\n ERROR!  can't allocate buffer memory\n";
const char *const msg_no_buffer = "\n ERROR!  can't allocate buffer memory";

constexpr double pi = 3.14159265;

}  // namespace

void sq_derivate_flt(float *x, int n)
{
    if (x == nullptr || n < 2)
        return;
    for (int i = 0; i < n - 1; ++i)
        x[i] = x[i + 1] - x[i];
    // Runs downwards so that no difference is overwritten before it has moved up: 1, 4, 9 is first
    // 3, 5, 9 and then 3, 3, 5.
    for (int k = n - 1; k >= 1; --k)
        x[k] = x[k - 1];
}

void sq_artefact_filter(float *x, int index, int count)
{
    if (x == nullptr || index < 2 || count < 1)
        return;
    const std::int64_t first = std::int64_t(index) - 2;
    const std::int64_t last = first + count;
    if (last > INT32_MAX)
        return;
    const float a = x[first];
    const float b = x[last];
    const float step = (b - a) / static_cast<float>(count);
    // Index 5 and count 3 rewrite x[4] to x[6] starting from x[3]. The end value is read
    // beforehand because x[6] is rewritten too.
    for (std::int64_t p = first + 1; p <= last; ++p)
        x[p] = x[p - 1] + step;
}

void sq_rectifier_flt(float *x, int n, int h)
{
    if (x == nullptr || n <= 0 || h == 0)
        return;
    if (h < 0)
        h = 5;
    const int m = h < n / 2 ? h : n / 2;
    sq_signal::FloatBuffer a = sq_signal::make_buffer(n);
    if (!a) {
        sq_warn("%s", msg_no_buffer_nl);
        return;
    }
    for (int i = 0; i < n; ++i)
        a[i] = std::fabs(x[i]);
    for (int i = 0; i < n; ++i) {
        const int lo = i - m > 0 ? i - m : 0;
        const int hi = i + m < n ? i + m : n;
        float sum = 0.0f;
        for (int k = lo; k < hi; ++k)
            sum += a[k];
        x[i] = sum / static_cast<float>(hi - lo + 1);
    }
}

void sq_correlation_flt(float *x, const float *r, int n, int h)
{
    if (x == nullptr || r == nullptr || n <= 0 || h < 1)
        return;
    sq_signal::FloatBuffer out = sq_signal::make_buffer(n);
    if (!out) {
        sq_warn("%s", msg_no_buffer);
        return;
    }
    double mx = 0.0;
    double mr = 0.0;
    for (int k = 0; k < n; ++k) {
        mx += x[k];
        mr += r[k];
    }
    mx /= n;
    mr /= n;
    for (int j = 0; j < n; ++j) {
        const int lo = j > h ? j - h : 0;
        const int hi = j < n - h ? j + h : n;
        double srr = 0.0;
        double sxr = 0.0;
        for (int k = lo; k < hi; ++k) {
            const double dr = r[k] - mr;
            srr += dr * dr;
            sxr += (x[k] - mx) * dr;
        }
        // The quotient sxr / srr is the least-squares gain of the reference within this window,
        // though the deviations are taken from the means of the whole channel.
        out[j] = static_cast<float>((x[j] - mx) - sxr * (r[j] - mr) / srr);
    }
    for (int j = 0; j < n; ++j)
        x[j] = out[j];
}

void notch_filter(float *x, int n, float f0, float bw, float fs)
{
    if (x == nullptr || n < 2)
        return;
    // The zeros lie on the unit circle at f0 and the poles at the same angle with radius r, so a
    // larger bw moves the poles inwards and widens the notch.
    const double r = 1.0 - pi * bw / fs;
    const double w = std::cos(6.2831853 * f0 / fs);
    double x1 = 0.0, x2 = 0.0;  // inputs one and two samples back
    double y1 = 0.0, y2 = 0.0;  // outputs one and two samples back, as stored
    for (int i = 0; i < n; ++i) {
        const double x0 = x[i];
        const float y0 = static_cast<float>(x0 - 2.0 * w * x1 + x2 + 2.0 * w * r * y1 - r * r * y2);
        x[i] = y0;
        x2 = x1;
        x1 = x0;
        y2 = y1;
        y1 = y0;
    }
}
