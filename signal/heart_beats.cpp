// The subtraction step of the heartbeat filter: one fitted template per beat.
#include "signal/heart_beats.h"

#include <algorithm>
#include <cstring>

#include "signal/sq_lib_filter.h"

namespace {

// The fit of one beat: the plain inner product of the band-passed copy and
// the template over `length` samples, subtracted from the channel in the
// template's shape.
void subtract_one(float *channel, const float *copy, const float *tpl, std::int64_t length)
{
    float a = 0.0f;
    for (std::int64_t m = 0; m < length; ++m)
        a += copy[m] * tpl[m];
    for (std::int64_t m = 0; m < length; ++m)
        channel[m] = static_cast<float>(channel[m] - static_cast<double>(a) * tpl[m]);
}

}  // namespace

namespace sq_signal {

void subtract_heartbeats(float *const *data, const float *const *templates, int nch, int n, int offset, int L,
                         const std::vector<std::int64_t> &onsets, float fs, float *work)
{
    if (n <= 0 || L <= 0)
        return;
    const std::int64_t nb = static_cast<std::int64_t>(onsets.size());
    const std::int64_t begin = offset;
    const std::int64_t end = begin + n;

    std::int64_t j0 = 0;
    while (j0 < nb && onsets[j0] < begin)
        ++j0;
    std::int64_t j1 = nb - 1;
    while (j1 >= 0 && onsets[j1] >= end)
        --j1;

    for (int i = 0; i < nch; ++i) {
        float *channel = data[i];
        const float *tpl = templates[i];
        if (channel == nullptr || tpl == nullptr)
            continue;
        std::memcpy(work, channel, sizeof(float) * static_cast<std::size_t>(n));
        sq_bandpass_filter(work, n, fs, 0.0f, 2.0f);

        // The beat that began before the window and reaches into it.
        if (j0 > 0) {
            const std::int64_t d = begin - onsets[j0 - 1];  // at least 1
            if (d < L) {
                const std::int64_t next = j0 < nb ? onsets[j0] : end;
                const std::int64_t e = std::min({next - begin, std::int64_t(n), L - d});
                if (e > 0)
                    subtract_one(channel, work, tpl + d, e);
            }
        }

        // The beats that begin inside the window, each up to the next beat or
        // the end of the window, and at most one template long.
        for (std::int64_t j = j0; j <= j1; ++j) {
            const std::int64_t s = onsets[j] - begin;
            if (s < 0 || s >= n)
                continue;
            std::int64_t length = j < j1 ? onsets[j + 1] - onsets[j] : end - onsets[j];
            length = std::min({length, std::int64_t(L), n - s});
            if (length > 0)
                subtract_one(channel + s, work + s, tpl, length);
        }
    }
}

}  // namespace sq_signal
