// The complex FFT against a direct transform.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "signal/sq_lib_filter.h"

namespace {

using Samples = std::vector<float>;

// sum x[j] exp(direction * 2 pi i j m / nn), in double precision.
Samples direct_dft(const Samples &x, int direction)
{
    // Values lie as real, imaginary pairs, so 2 * nn floats hold nn complex points.
    const int nn = static_cast<int>(x.size() / 2);
    Samples out(x.size());
    for (int m = 0; m < nn; ++m) {
        std::complex<double> sum = 0.0;
        for (int j = 0; j < nn; ++j) {
            const double angle = direction * 2.0 * M_PI * double(j) * m / nn;
            sum += std::complex<double>(x[2 * j], x[2 * j + 1]) * std::polar(1.0, angle);
        }
        out[2 * m] = static_cast<float>(sum.real());
        out[2 * m + 1] = static_cast<float>(sum.imag());
    }
    return out;
}

// A given seed repeats the same values on each run, so a failure can be reproduced.
Samples random_values(int count, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    Samples x(static_cast<std::size_t>(count));
    for (float &v : x)
        v = dist(gen);
    return x;
}

TEST(Four1, MatchesTheDirectTransformBothWays)
{
    for (int nn : {2, 4, 8, 16, 64, 256}) {
        for (int direction : {1, -1}) {
            // The seeds run from 13 (nn 2, direction -1) to 1793 (nn 256, direction 1), a
            // different one for each case.
            const Samples x = random_values(2 * nn, static_cast<unsigned>(nn * 7 + direction));
            const Samples want = direct_dft(x, direction);
            Samples got = x;
            four1(got.data(), nn, direction);
            // The allowance grows with nn because each output sums nn terms: 4e-5 at nn 2, about
            // 5e-3 at nn 256.
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_NEAR(got[i], want[i], 2e-5 * nn) << "nn " << nn << " direction " << direction << " at " << i;
        }
    }
}

TEST(Four1, ImpulseGivesAFlatSpectrum)
{
    Samples x = {1, 0, 0, 0, 0, 0, 0, 0};
    four1(x.data(), 4, 1);
    // Only x[0] is nonzero and its angle is 0 for every m, so each output is exactly 1 + 0i and
    // needs no tolerance.
    EXPECT_EQ(x, (Samples{1, 0, 1, 0, 1, 0, 1, 0}));
}

TEST(Four1, ForwardThenInverseGivesNnTimesTheInput)
{
    const int nn = 128;
    const Samples x = random_values(2 * nn, 99);
    Samples y = x;
    four1(y.data(), nn, 1);
    four1(y.data(), nn, -1);
    // Neither direction divides by nn: the two passes add up nn equal copies of each point, here
    // 128, while the other points cancel.
    for (std::size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR(y[i], nn * x[i], 1e-3) << "at " << i;
}

TEST(Four1, LeavesArraysItCannotTransform)
{
    // The 12 floats below hold 6 points, enough for the largest nn here. The last case has a valid
    // length, so only its direction 0 can stop the transform.
    struct Case {
        int nn, direction;
    } cases[] = {{1, 1}, {3, 1}, {6, -1}, {0, 1}, {-4, 1}, {4, 0}};
    for (const Case &c : cases) {
        Samples x = random_values(12, 5);
        const Samples before = x;
        four1(x.data(), c.nn, c.direction);
        EXPECT_EQ(x, before) << "nn " << c.nn << " direction " << c.direction;
    }
}

}  // namespace
