// Zero-phase Butterworth-type low-pass and high-pass filters of second and
// fourth order, and the padded band-pass built from them.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "signal/sq_lib_filter.h"
#include "signal/work_buffer.h"
#include "support/sq_message.h"

namespace {

// Filters run over a channel twice, from the last sample to the first and then forwards, so that
// the phase shift of one pass cancels that of the other. Both public filters go through
// butterworth, which turns the cut-off into k and picks one section or a cascade of two. The
// band-pass copies the channel into a padded buffer, runs the low-pass and then the high-pass over
// all of it, and copies only the middle back.
const char *const msg_no_bandpass_buffer = "\n ERROR!  Can't allocate filter buffer memory. Skipping bandpass filter.";
const char *const msg_lowpass_too_high = "\n ERROR!  Lowpass > smpfq/2. Skipping lowpass filter.";

constexpr double pi = 3.14159265;

// Samples of mirrored padding at each end of the band-pass buffer.
constexpr int pad = 512;

enum class Kind { lowpass, highpass };

// Correction factors of K and damping values of the sections.
constexpr double q_highpass_2 = 0.8014;
constexpr double q_highpass_4 = 0.8952;
constexpr double q_lowpass_2 = 1.2478;
constexpr double q_lowpass_4 = 1.0783;
constexpr double z_highpass_2 = 1.4142;
constexpr double z_lowpass_2 = 1.414;
constexpr double z_fourth_first = 0.765;
constexpr double z_fourth_second = 1.848;

// One second-order recursive section with its two states.
class Section {
public:
    Section(Kind kind, double k, double z) : kind_(kind)
    {
        // With these coefficients a low-pass section passes a constant at gain 1, and a high-pass
        // section passes an alternating signal at half the sampling frequency at gain 1.
        const double den = k * k + 2.0 * z * k + 4.0;
        a1_ = (8.0 - 2.0 * k * k) / den;
        a2_ = -(k * k - 2.0 * z * k + 4.0) / den;
        g_ = kind == Kind::highpass ? 4.0 / den : k * k / den;
    }

    // Must be called before each pass, or the states left from the previous direction would leak
    // into the next.
    void start(double state) { w1_ = w2_ = state; }

    double step(double u)
    {
        const double w = g_ * u + a1_ * w1_ + a2_ * w2_;
        // Both kinds share the recursion and differ in the weights here: 1, -2, 1 cancels a
        // constant, while 1, 2, 1 cancels an alternating signal.
        const double out = kind_ == Kind::highpass ? w - 2.0 * w1_ + w2_ : w + 2.0 * w1_ + w2_;
        w2_ = w1_;
        w1_ = w;
        return out;
    }

private:
    Kind kind_;
    double a1_ = 0.0, a2_ = 0.0, g_ = 0.0;
    double w1_ = 0.0, w2_ = 0.0;
};

void second_order(float *x, int n, Kind kind, double k)
{
    Section s(kind, k, kind == Kind::highpass ? z_highpass_2 : z_lowpass_2);
    s.start((static_cast<double>(x[n - 2]) + x[n - 1]) / 2.0);
    for (int i = n - 1; i >= 0; --i)
        x[i] = static_cast<float>(s.step(x[i]));
    // Taken from samples the backward pass has already filtered, so it cannot be computed earlier.
    s.start((static_cast<double>(x[0]) + x[1]) / 2.0);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(s.step(x[i]));
}

void fourth_order(float *x, int n, Kind kind, double k)
{
    Section first(kind, k, z_fourth_first);
    Section second(kind, k, z_fourth_second);

    const double end_mean = (static_cast<double>(x[n - 1]) + x[n - 2] + x[n - 3] + x[n - 4]) / 4.0;
    first.start(end_mean);
    second.start(end_mean);
    // The high-pass's backward pass stops short of the first two samples.
    const int stop = kind == Kind::highpass ? 2 : 0;
    // The second section takes each output of the first at once, so the cascade needs no
    // intermediate buffer.
    for (int i = n - 1; i >= stop; --i)
        x[i] = static_cast<float>(second.step(first.step(x[i])));

    const double start_mean = (static_cast<double>(x[0]) + x[1] + x[2] + x[3]) / 4.0;
    first.start(start_mean);
    second.start(start_mean);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(second.step(first.step(x[i])));
}

void butterworth(float *x, float fs, float fc, float order, int n, Kind kind)
{
    const bool second = order == 0.0f;
    // The start values average two or four samples, which sets these minimum lengths.
    if (x == nullptr || n < (second ? 2 : 4))
        return;
    double q;
    if (kind == Kind::highpass)
        q = second ? q_highpass_2 : q_highpass_4;
    else
        q = second ? q_lowpass_2 : q_lowpass_4;
    // The tangent makes up for the frequency warping of the digital section, and q shifts the
    // cut-off because two passes attenuate twice. A fourth-order low-pass with fc 10 and fs 100
    // gets k = 2 * 0.3249 * 1.0783, about 0.7007.
    const double k = 2.0 * std::tan(pi * fc / fs) * q;
    if (second)
        second_order(x, n, kind, k);
    else
        fourth_order(x, n, kind, k);
}

}  // namespace

void sq_flthp(float *x, float fs, float fc, float order, int n) { butterworth(x, fs, fc, order, n, Kind::highpass); }

void sq_fltlp(float *x, float fs, float fc, float order, int n) { butterworth(x, fs, fc, order, n, Kind::lowpass); }

void sq_bandpass_filter(float *x, int n, float fs, float lp, float hp)
{
    if (x == nullptr || n <= 0)
        return;
    const std::int64_t total = std::int64_t(n) + 2 * pad;
    if (total > INT32_MAX)
        return;
    sq_signal::FloatBuffer buffer = sq_signal::make_buffer(total);
    if (!buffer) {
        sq_warn("%s", msg_no_bandpass_buffer);
        return;
    }
    if (lp > fs * 0.5) {
        sq_warn("%s", msg_lowpass_too_high);
        // Drops only the low-pass; the high-pass below still runs.
        lp = 0.0f;
    }

    float mean = 0.0f;
    // Without a high-pass the mean stays 0, so a low-pass alone keeps the channel's offset.
    if (hp > 0.0f) {
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
            sum += x[i];
        mean = sum / static_cast<float>(n);
    }
    // y[-pad] .. y[n + pad - 1]; y[0] .. y[n - 1] is the channel.
    float *y = buffer.get() + pad;
    for (int i = 0; i < n; ++i)
        y[i] = x[i] - mean;

    // Point reflection about the last sample, then about the first. For a
    // short channel the end padding reaches into the still empty start area.
    for (int k = 0; k < pad; ++k)
        y[n + k] = static_cast<float>(2.0 * y[n - 1] - y[n - 2 - k]);
    // Must follow the end padding, which it reads when the channel is short: with n = 100, k = 99
    // uses y[100]. Values 2 and 5 at the start give -1 before them, which continues the slope.
    for (int k = 0; k < pad; ++k)
        y[-1 - k] = static_cast<float>(2.0 * y[0] - y[1 + k]);

    if (lp > 0.0f)
        sq_fltlp(buffer.get(), fs, lp, 1.0f, static_cast<int>(total));
    if (hp > 0.0f)
        sq_flthp(buffer.get(), fs, hp, 1.0f, static_cast<int>(total));

    for (int i = 0; i < n; ++i)
        x[i] = y[i];
}
