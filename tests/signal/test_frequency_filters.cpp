// The zero-phase low-pass and high-pass, the padded band-pass and the notch,
// judged by what they do to sines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "signal/sq_lib_filter.h"

namespace {

using Samples = std::vector<float>;

constexpr double fs = 1000.0;
constexpr double two_pi = 6.283185307179586;

Samples sine(int n, double f, double amplitude = 1.0, double offset = 0.0)
{
    Samples x(n);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(offset + amplitude * std::sin(two_pi * f * i / fs));
    return x;
}

// Amplitude of the sine and cosine parts at f over [from, to), a whole
// number of periods.
struct Fit {
    double sin_part, cos_part;
    double amplitude() const { return std::hypot(sin_part, cos_part); }
};

Fit fit(const Samples &x, double f, int from, int to)
{
    double s = 0.0, c = 0.0;
    for (int i = from; i < to; ++i) {
        const double t = two_pi * f * i / fs;
        s += x[i] * std::sin(t);
        c += x[i] * std::cos(t);
    }
    return {2.0 * s / (to - from), 2.0 * c / (to - from)};
}

// Amplitude response of an ideal Butterworth design of `order`, run twice.
double butterworth_twice(double ratio, int order) { return 1.0 / (1.0 + std::pow(ratio, 2 * order)); }

enum Kind { lowpass, highpass };

void run(Kind kind, Samples &x, double fc, float order)
{
    if (kind == lowpass)
        sq_fltlp(x.data(), static_cast<float>(fs), static_cast<float>(fc), order, static_cast<int>(x.size()));
    else
        sq_flthp(x.data(), static_cast<float>(fs), static_cast<float>(fc), order, static_cast<int>(x.size()));
}

struct Band {
    Kind kind;
    float order;
    int design_order;
    const char *name;
};

const Band bands[] = {
    {lowpass, 0.0f, 2, "low-pass, second order"},         {lowpass, 1.0f, 4, "low-pass, fourth order"},
    {highpass, 0.0f, 2, "high-pass, second order"},       {highpass, 1.0f, 4, "high-pass, fourth order"},
    {highpass, NAN, 4, "high-pass, not-a-number switch"},
};

TEST(ButterworthFilters, PassBandKeepsAmplitudeAndPhase)
{
    const double fc = 40.0;
    for (const Band &b : bands) {
        const double f = b.kind == lowpass ? fc / 10 : fc * 10;
        Samples x = sine(4000, f);
        run(b.kind, x, fc, b.order);
        const Fit r = fit(x, f, 1000, 3000);
        EXPECT_NEAR(r.sin_part, 1.0, 0.005) << b.name;
        EXPECT_NEAR(r.cos_part, 0.0, 1e-3) << b.name << ": the passes must cancel their phase shifts";
    }
}

TEST(ButterworthFilters, StopBandLosesWhatTheDesignOrderGives)
{
    const double fc = 40.0;
    for (const Band &b : bands) {
        const double f = b.kind == lowpass ? fc * 4 : fc / 4;
        Samples x = sine(4000, f);
        run(b.kind, x, fc, b.order);
        const double limit = 3.0 * butterworth_twice(4.0, b.design_order);
        EXPECT_LT(fit(x, f, 1000, 3000).amplitude(), limit) << b.name;
    }
}

TEST(ButterworthFilters, CutOffIsNearHalfPower)
{
    const double fc = 40.0;
    for (const Band &b : bands) {
        Samples x = sine(4000, fc);
        run(b.kind, x, fc, b.order);
        const Fit r = fit(x, fc, 1000, 3000);
        EXPECT_NEAR(r.amplitude(), std::sqrt(0.5), 0.07) << b.name;
        EXPECT_NEAR(r.cos_part, 0.0, 1e-3) << b.name;
    }
}

TEST(ButterworthFilters, StatesStartAtTheMeanOfTheEndSamples)
{
    // Not at the recursion's steady state for that level: a constant channel
    // gets a transient at both ends.
    Samples x(50, 1.0f);
    sq_fltlp(x.data(), 1000.0f, 40.0f, 0.0f, 50);
    EXPECT_NEAR(x[0], 3.94, 0.005);
    EXPECT_NEAR(x[49], 2.34, 0.005);
    EXPECT_NEAR(x[25], 1.0, 0.02);
}

TEST(ButterworthFilters, ChannelsBelowTheMinimumLengthAreLeft)
{
    struct Case {
        Kind kind;
        float order;
        int n;
    } cases[] = {{lowpass, 0.0f, 1}, {highpass, 0.0f, 1}, {lowpass, 1.0f, 3}, {highpass, 1.0f, 3}};
    for (const Case &c : cases) {
        Samples x = {4, -3, 2};
        x.resize(static_cast<std::size_t>(c.n));
        const Samples before = x;
        run(c.kind, x, 40.0, c.order);
        EXPECT_EQ(x, before) << "n " << c.n;
    }
}

std::string bandpass_messages(Samples &x, float lp, float hp)
{
    testing::internal::CaptureStderr();
    sq_bandpass_filter(x.data(), static_cast<int>(x.size()), static_cast<float>(fs), lp, hp);
    return testing::internal::GetCapturedStderr();
}

TEST(BandpassFilter, PassesTheBandAndRemovesTheMean)
{
    const int n = 2000;
    Samples x = sine(n, 20.0, 1.0, 5.0);
    const Samples slow = sine(n, 0.25, 3.0), fast = sine(n, 300.0, 2.0);
    for (int i = 0; i < n; ++i)
        x[i] += slow[i] + fast[i];
    EXPECT_EQ(bandpass_messages(x, 60.0f, 5.0f), "");
    // Away from the ends: the padding mirrors each end about its last value,
    // and the level step that makes reaches a few hundred samples in.
    const Fit r = fit(x, 20.0, 500, 1500);
    EXPECT_NEAR(r.sin_part, 1.0, 0.01);
    EXPECT_NEAR(r.cos_part, 0.0, 0.01);
    double residual = 0.0;
    for (int i = 500; i < 1500; ++i)
        residual = std::fmax(residual, std::fabs(x[i] - std::sin(two_pi * 20.0 * i / fs)));
    EXPECT_LT(residual, 0.01) << "offset, drift and the 300 Hz part must be gone";
}

TEST(BandpassFilter, MirroredPaddingKeepsTheEndsOfAStraightLine)
{
    // Point reflection continues a line, so a zero-phase low-pass keeps it
    // up to both ends; the bare low-pass starts from the end samples' mean
    // and bends them.
    const int n = 300;
    Samples line(n);
    for (int i = 0; i < n; ++i)
        line[i] = 2.0f + 0.01f * i;
    Samples padded = line, bare = line;
    EXPECT_EQ(bandpass_messages(padded, 40.0f, 0.0f), "");
    sq_fltlp(bare.data(), static_cast<float>(fs), 40.0f, 1.0f, n);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(padded[i], line[i], 1e-3) << "sample " << i;
    EXPECT_GT(std::fabs(bare[0] - line[0]), 0.5f);
}

TEST(BandpassFilter, LowpassAboveHalfTheSamplingFrequencyOnlyHighPasses)
{
    const int n = 500;
    const Samples input = sine(n, 3.0, 1.0, 2.0);
    Samples skipped = input, high_only = input;
    EXPECT_EQ(bandpass_messages(skipped, 600.0f, 10.0f), "\n ERROR!  Lowpass > smpfq/2. Skipping lowpass filter.");
    EXPECT_EQ(bandpass_messages(high_only, 0.0f, 10.0f), "");
    EXPECT_EQ(skipped, high_only);
}

TEST(BandpassFilter, ShortChannelsStayFinite)
{
    // The end padding of a channel shorter than the padding reads the
    // still empty start area.
    for (int n = 1; n <= 5; ++n) {
        Samples x = sine(n, 50.0, 1.0, 0.5);
        EXPECT_EQ(bandpass_messages(x, 100.0f, 2.0f), "");
        for (float v : x)
            EXPECT_TRUE(std::isfinite(v)) << "n " << n;
    }
}

TEST(NotchFilter, RemovesItsFrequencyAndKeepsOthers)
{
    const int n = 4000;
    Samples hum = sine(n, 50.0, 1.0);
    notch_filter(hum.data(), n, 50.0f, 2.0f, static_cast<float>(fs));
    EXPECT_LT(fit(hum, 50.0, 2000, 4000).amplitude(), 0.01);

    struct Case {
        double f;
    } kept[] = {{5.0}, {200.0}};
    for (const Case &c : kept) {
        Samples x = sine(n, c.f, 1.0);
        notch_filter(x.data(), n, 50.0f, 2.0f, static_cast<float>(fs));
        EXPECT_NEAR(fit(x, c.f, 2000, 4000).amplitude(), 1.0, 0.03) << c.f << " Hz";
    }
}

TEST(NotchFilter, FirstSampleIsUnchanged)
{
    Samples x = {0.7f, 0.2f, -0.4f, 1.0f};
    notch_filter(x.data(), 4, 50.0f, 5.0f, static_cast<float>(fs));
    EXPECT_EQ(x[0], 0.7f);
    EXPECT_NE(x[2], -0.4f);

    Samples one = {3.0f};
    notch_filter(one.data(), 1, 50.0f, 5.0f, static_cast<float>(fs));
    EXPECT_EQ(one[0], 3.0f);
}

}  // namespace
