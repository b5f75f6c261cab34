// The flag reader (one channel of a raw multiplexed integer recording, as
// integers) and the single-channel reader.
#include "data/sq_lib_file.h"
#include "support/sq_message.h"

#include <cstdint>
#include <memory>
#include <new>

#include "data/sq_read_common.h"
#include "data/sq_recording.h"
#include "header/sq_lib_conv.h"

using namespace sq_read_detail;

namespace {

// The flag reader's temporary buffer: 48 MiB, rounded down to whole time
// points.
constexpr long long flag_chunk_bytes = 50331648;

// Called before each chunk is read, so the first figure is 0%. `total` must be above zero;
// read_flag ensures that by returning early on an empty span.
void report_progress(long long done, long long total)
{
    // Worked in float and cut, not rounded: 2 of 3 values print 66%.
    const int percent = static_cast<int>(static_cast<float>(done) * 100.0f / static_cast<float>(total));
    sq_print(" %d%% ", percent);
    if (!sq_quiet())
        std::fflush(stdout);
}

// Reads whole time points with every channel's values and copies out the one channel asked for.
// Returns the time points delivered, counted from the start of the clamped span.
template <typename Stored>
int read_flag(int *buffer, const header640 &h, int channel, int offset, int npoints, FILE *file, bool swapped)
{
    // Time-multiplexed: one time point's values follow the last one's.
    const long long n = h.nchan;
    const Span span = clamp_span(sq_points_stored(h), npoints, offset);
    if (span.points == 0)
        return 0;

    // Each chunk is read at its own position; a position the file cannot
    // take reads nothing (see sq_read_data).
    long long at = h.start_data + span.first * n * static_cast<long long>(sizeof(Stored));

    // Two divisions in turn, each rounding down: with 2-byte values and 100 channels, 25165824
    // values fit, which makes 251658 time points.
    long long chunk_tp = flag_chunk_bytes / static_cast<long long>(sizeof(Stored)) / n;
    // With a chunk of zero time points the loop below would ask for nothing, get nothing and never
    // end.
    if (chunk_tp < 1)
        chunk_tp = 1;
    if (chunk_tp > span.points)
        chunk_tp = span.points;
    std::unique_ptr<Stored[]> chunk(new (std::nothrow) Stored[chunk_tp * n]);
    // `buffer` stays unwritten here, unlike after a short read, which zeroes the rest.
    if (!chunk) {
        sq_warn("%s", msg::no_memory);
        return 0;
    }

    const long long total = span.points * n;
    long long done = 0;
    long long values = 0;
    while (done < span.points) {
        report_progress(values, total);
        const long long want_tp = span.points - done < chunk_tp ? span.points - done : chunk_tp;
        const std::size_t want = static_cast<std::size_t>(want_tp * n);
        const std::size_t got = read_values_at(file, at, chunk.get(), sizeof(Stored), want);
        at += static_cast<long long>(got * sizeof(Stored));
        values += static_cast<long long>(got);
        // A time point cut off midway is dropped: 10 values of 4 channels give 2 time points.
        const long long got_tp = static_cast<long long>(got) / n;
        // Channels count from 1: of 4 channels, channel 3 takes values 2, 6, 10 and so on.
        const Stored *src = chunk.get() + (channel - 1);
        for (long long i = 0; i < got_tp; ++i) {
            Stored v = src[i * n];
            if (swapped) {
                if constexpr (sizeof(Stored) == 2)
                    v = sq_swap_short(v);
                else
                    v = sq_swap_int(v);
            }
            buffer[done + i] = v;
        }
        done += got_tp;
        if (got < want)
            break;
    }

    const int result = static_cast<int>(values / n);
    // Zeroes the undelivered rest of the span, so the caller finds no stale values there. Entries
    // past span.points are not touched.
    if (result != span.points) {
        sq_warn(msg::short_read, span.points, result);
        for (long long i = result; i < span.points; ++i)
            buffer[i] = 0;
    }
    return result;
}

}  // namespace

int sq_read_data_flag(int *buffer, header640 h, int channel, int offset, int npoints, FILE *file)
{
    if (h.multiplexed_data != 1 || h.rawfile != 1) {
        sq_warn("%s", msg::flag_layout);
        return 0;
    }
    // Integers only.
    const Storage storage = storage_of(h.data_type);
    if (storage.width == 0 || storage.floats) {
        sq_warn(msg::flag_type, h.data_type);
        return 0;
    }
    // Must come before read_flag, which divides by the channel count.
    if (h.nchan < 1 || h.nchan > SQ_MAX_CHANNELS) {
        sq_warn(msg::bad_nchan, h.nchan);
        return 0;
    }
    if (channel < 1 || channel > h.nchan) {
        sq_warn(msg::flag_channel, channel);
        return 0;
    }
    // Refused without a warning, unlike the cases above.
    if (buffer == nullptr || file == nullptr)
        return 0;
    if (storage.width == 2)
        return read_flag<std::int16_t>(buffer, h, channel, offset, npoints, file, storage.swapped);
    return read_flag<std::int32_t>(buffer, h, channel, offset, npoints, file, storage.swapped);
}

int sq_read_ch(float *buffer, header640 h, int channel, int offset, int npoints, FILE *file)
{
    float *buffers[1] = {buffer};
    const int list[1] = {channel};
    return sq_read_data_ref(buffers, h, 1, list, offset, npoints, file);
}
