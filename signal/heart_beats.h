// The subtraction step of the heartbeat filter, apart from the reading of the
// template recording.
#pragma once

#include <cstdint>
#include <vector>

namespace sq_signal {

// Subtracts one fitted template per beat from every channel i whose
// templates[i] is not null (L samples each). data[i] holds n samples from
// sample `offset` on; onsets are the beat onsets of the template recording on
// the same time base. The fit of each beat uses a copy of the channel
// band-passed at fs (2 Hz high-pass) in `work` (n floats). Onsets in any
// order never index outside a channel or a template.
void subtract_heartbeats(float *const *data, const float *const *templates, int nch, int n, int offset, int L,
                         const std::vector<std::int64_t> &onsets, float fs, float *work);

}  // namespace sq_signal
