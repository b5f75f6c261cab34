// Rounding of a number, and of both ends of an axis range, to multiples of
// a tidy step.
#include <cmath>

#include "geometry/sq_lib_general.h"

float sq_round(float value, float step)
{
    const double half = static_cast<double>(step) / 2.0;
    const float y = value > 0.0f ? static_cast<float>(value + half) : static_cast<float>(value - half);
    return static_cast<float>(y - std::fmod(static_cast<double>(y), static_cast<double>(step)));
}

void sq_round_scale(float *low, float *high)
{
    if (low == nullptr || high == nullptr)
        return;
    float d = *high - *low;
    // The decade loops below would never end on an infinite width.
    if (!std::isfinite(d))
        return;
    int e = 0;
    if (d == 0.0f) {
        d = 1.0f;
    } else {
        d = std::fabs(d);
        while (d < 1.0f) {
            d *= 10.0f;
            --e;
        }
    }
    while (d > 10.0f) {
        d /= 10.0f;
        ++e;
    }

    float m = 10.0f;
    if (d <= 1.0f)
        m = 1.0f;
    else if (d <= 2.0f)
        m = 2.0f;
    else if (d <= 5.0f)
        m = 5.0f;
    const float step = m * static_cast<float>(std::pow(10.0, e - 1));

    float l = sq_round(*low, step);
    if (l > *low)
        l -= step;
    float h = sq_round(*high, step);
    if (h < *high)
        h += step;
    *low = l;
    *high = h;
}
