// First difference, straight-line repair, envelope and reference removal.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "signal/sq_lib_filter.h"

namespace {

using Samples = std::vector<float>;

// A size mismatch ends this helper at the ASSERT, before the loop could index past the shorter
// vector. The ASSERT returns from the helper alone, so the calling test goes on.
void expect_samples(const Samples &got, const Samples &want, float tolerance = 1e-6f)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "sample " << i;
}

TEST(DerivateFlt, DifferenceAlignedWithTheLaterSample)
{
    // Each output from the second on is the sample minus its predecessor, and the first output
    // repeats the first difference: 1, 2, 4, 7 gives 1, 2, 3, with the 1 doubled at the front to
    // keep the length.
    struct Case {
        Samples in, out;
    } cases[] = {
        {{1, 2, 4, 7}, {1, 1, 2, 3}},
        {{3, 5}, {2, 2}},
        {{-1, 1, -1}, {2, 2, -2}},
        {{9}, {9}},  // too short for a difference: unchanged
    };
    for (Case &c : cases) {
        Samples x = c.in;
        sq_derivate_flt(x.data(), static_cast<int>(x.size()));
        expect_samples(x, c.out);
    }
    // A null channel with count 0 has to return without being read.
    sq_derivate_flt(nullptr, 0);
}

TEST(ArtefactFilter, PutsTheStretchOnTheLineBetweenItsNeighbours)
{
    // The line runs between the zero-based samples index - 2 and index - 2 + count, and the count
    // - 1 samples between them are replaced. Index 3 with count 2 is anchored on x[1] = 10 and
    // x[3] = 30, so the 99 becomes 20.
    struct Case {
        int index, count;
        Samples in, out;
    } cases[] = {
        {3, 2, {0, 10, 99, 30, 40}, {0, 10, 20, 30, 40}},
        {2, 4, {0, -5, 7, 100, 4}, {0, 1, 2, 3, 4}},
        // The ends must lie inside the channel: an index below 2 or an empty
        // stretch changes nothing.
        {1, 2, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {3, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (Case &c : cases) {
        Samples x = c.in;
        sq_artefact_filter(x.data(), c.index, c.count);
        expect_samples(x, c.out, 1e-5f);
    }
}

TEST(RectifierFlt, MeanOfAbsoluteValuesWithOneExtraInTheDivisor)
{
    // With half width w the window runs from i - w to i + w - 1, clipped to the channel, and the
    // divisor is the number of values plus one. For w = 1, sample 0 sees one value, 2 / 2 = 1, and
    // the others see two, 4 / 3.
    Samples x = {-2, 2, -2, 2};
    sq_rectifier_flt(x.data(), 4, 1);
    expect_samples(x, {1, 4.0f / 3, 4.0f / 3, 4.0f / 3});
}

TEST(RectifierFlt, NegativeHalfWidthMeansFive)
{
    Samples x(40, -1.0f);
    sq_rectifier_flt(x.data(), 40, -3);
    EXPECT_FLOAT_EQ(x[0], 5.0f / 6);     // values 0..4
    EXPECT_FLOAT_EQ(x[20], 10.0f / 11);  // values 15..24
    EXPECT_FLOAT_EQ(x[39], 6.0f / 7);    // values 34..39
}

TEST(RectifierFlt, HalfWidthIsAtMostHalfTheChannel)
{
    Samples x = {1, -1, 1, -1};
    sq_rectifier_flt(x.data(), 4, 100);  // as with half width 2
    expect_samples(x, {2.0f / 3, 3.0f / 4, 4.0f / 5, 3.0f / 4});
}

TEST(RectifierFlt, ZeroHalfWidthLeavesTheChannel)
{
    Samples x = {1, -2, 3};
    sq_rectifier_flt(x.data(), 3, 0);
    expect_samples(x, {1, -2, 3});
}

Samples ramp_noise(int n)
{
    // A fixed seed and wrapping unsigned arithmetic give the same reference on each run: values
    // from 0 to 9.99 on a slope of 0.01 per sample.
    Samples r(n);
    unsigned state = 12345;
    for (int i = 0; i < n; ++i) {
        state = state * 1103515245u + 12345u;
        r[i] = static_cast<float>((state >> 8) % 1000) / 100.0f + 0.01f * i;
    }
    return r;
}

TEST(CorrelationFlt, MultipleOfTheReferencePlusConstantVanishes)
{
    const int n = 200;
    const Samples r = ramp_noise(n);
    Samples x(n);
    // The slope of -2.5 and the offset of 7 must both be fitted, since an offset left in would
    // show up as a residue of 7.
    for (int i = 0; i < n; ++i)
        x[i] = -2.5f * r[i] + 7.0f;
    const Samples r_before = r;
    sq_correlation_flt(x.data(), r.data(), n, 5);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(x[i], 0.0f, 1e-4f) << "sample " << i;
    EXPECT_EQ(r, r_before);
}

TEST(CorrelationFlt, KeepsWhatTheReferenceDoesNotExplain)
{
    // An alternating signal is orthogonal to a constant-slope reference over
    // any window of even length away from the ends; the result is the
    // signal with its mean removed.
    const int n = 100;
    Samples r(n), x(n);
    for (int i = 0; i < n; ++i) {
        r[i] = static_cast<float>(i);
        x[i] = (i % 2 ? 1.0f : -1.0f) + 3.0f;
    }
    // The offset of 3 has to go with the mean. The 4 samples at each end, where the window is cut
    // short, are not checked.
    sq_correlation_flt(x.data(), r.data(), n, 4);
    for (int i = 4; i < n - 4; ++i)
        EXPECT_NEAR(x[i], i % 2 ? 1.0f : -1.0f, 0.2f) << "sample " << i;
}

TEST(CorrelationFlt, HalfWidthBelowOneLeavesTheChannel)
{
    Samples x = {1, 2, 3}, r = {3, 1, 2};
    sq_correlation_flt(x.data(), r.data(), 3, 0);
    expect_samples(x, {1, 2, 3});
}

}  // namespace
