// The in-place radix-2 complex fast Fourier transform.
#include <cmath>
#include <utility>

#include "signal/sq_lib_filter.h"

namespace {

// Transforms in two phases: the complex values are first put into bit-reversed order, then merged
// by butterflies in blocks that double in size until one block spans the array. Everything happens
// inside data, with no scaling of the result.
constexpr double two_pi = 6.28318530717959;

bool is_power_of_two(int nn) { return nn > 0 && (nn & (nn - 1)) == 0; }

}  // namespace

void four1(float *data, int nn, int direction)
{
    // The upper limit keeps n at or below 2^30, so that i + istep still fits an int.
    if (data == nullptr || !is_power_of_two(nn) || direction == 0 || nn > (1 << 29))
        return;
    const int n = nn * 2;  // floats

    // Bit reversal: i and j are float positions of complex values.
    int j = 0;
    for (int i = 0; i < n; i += 2) {
        if (j > i) {
            std::swap(data[j], data[i]);
            std::swap(data[j + 1], data[i + 1]);
        }
        // Adds one to j from the top bit downwards, carrying to lower bits. For nn = 8, complex
        // positions 0, 1, 2, 3 pair with 0, 4, 2, 6.
        int m = nn;
        while (m >= 2 && j >= m) {
            j -= m;
            m >>= 1;
        }
        j += m;
    }

    // Danielson-Lanczos stages; mmax floats per half block.
    for (int mmax = 2; mmax < n; mmax *= 2) {
        const int istep = mmax * 2;
        const double theta = two_pi / (static_cast<double>(direction) * mmax);
        const double wtemp = std::sin(0.5 * theta);
        // Equals cos(theta) - 1, written with the half-angle sine to keep precision when theta is
        // small.
        const double wpr = -2.0 * wtemp * wtemp;
        const double wpi = std::sin(theta);
        double wr = 1.0;
        double wi = 0.0;
        for (int m = 0; m < mmax; m += 2) {
            for (int i = m; i < n; i += istep) {
                const int k = i + mmax;
                const float tempr = static_cast<float>(wr * data[k] - wi * data[k + 1]);
                const float tempi = static_cast<float>(wr * data[k + 1] + wi * data[k]);
                data[k] = data[i] - tempr;
                data[k + 1] = data[i + 1] - tempi;
                data[i] += tempr;
                data[i + 1] += tempi;
            }
            // The old wr is saved because the update of wi needs it too.
            const double w = wr;
            wr = w + w * wpr - wi * wpi;
            wi = wi + wi * wpr + w * wpi;
        }
    }
}
