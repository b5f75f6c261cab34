// The sample reader: chosen channels of a recording, time-multiplexed or
// stored channel by channel, as floats scaled to physical units.
#include "data/sq_lib_file.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "data/sq_read_common.h"
#include "header/sq_lib_conv.h"

using namespace sq_read_detail;

namespace {

static_assert(sizeof(short) == 2 && sizeof(int) == 4 && sizeof(float) == 4);

// Messages of this file's own checks, which keep reads inside the record's
// channel table and the caller's arrays.
constexpr char too_many[] = "\n ERROR! %d channels requested, at most 640 are read in one call";
constexpr char bad_channel[] = "\n ERROR! Channel %d outside 1 to nchan (%d)";
constexpr char no_list[] = "\n ERROR! No channel list for %d channels";
constexpr char no_buffer[] = "\n ERROR! No buffer for entry %d of the channel list";
constexpr char no_file[] = "\n ERROR! No open file to read samples from";

// The requested channels, each with its destination and scale.
struct Channels {
    float **buffers;
    int list[SQ_MAX_READ_CHANNELS];
    float factor[SQ_MAX_READ_CHANNELS];  // scale of each, when `scaled`
    int count;
    bool scaled;
};

// Builds the channel list, or reports why the request cannot be served.
bool make_channels(Channels &c, const header640 &h, float **buffers, int nch, const int *chlist,
                   FILE *file)
{
    if (file == nullptr) {
        std::fputs(no_file, stderr);
        return false;
    }
    if (h.nchan < 1 || h.nchan > SQ_MAX_CHANNELS) {
        std::fprintf(stderr, msg::bad_nchan, h.nchan);
        return false;
    }
    if (nch > SQ_MAX_READ_CHANNELS) {
        std::fprintf(stderr, too_many, nch);
        return false;
    }
    if (nch > 0 && chlist == nullptr) {
        std::fprintf(stderr, no_list, nch);
        return false;
    }
    c.buffers = buffers;
    c.count = nch > 0 ? nch : h.nchan;
    for (int k = 0; k < c.count; ++k) {
        int channel = nch > 0 ? chlist[k] : k + 1;
        if (channel < 1 || channel > h.nchan) {
            std::fprintf(stderr, bad_channel, channel, h.nchan);
            return false;
        }
        if (buffers == nullptr || buffers[k] == nullptr) {
            std::fprintf(stderr, no_buffer, k + 1);
            return false;
        }
        c.list[k] = channel;
        c.factor[k] = 1.0f;
    }
    c.scaled = false;
    return true;
}

// How each stored type reaches a float: integers to the nearest float, float
// bit patterns copied unchanged (they travel as 32-bit integers).
struct Short {
    using stored = std::int16_t;
    static void swap_all(stored *v, int n) { sq_swap_array2(v, n); }
    static stored swap(stored v) { return sq_swap_short(v); }
    static float deliver(stored v) { return static_cast<float>(v); }
};

struct Int {
    using stored = std::int32_t;
    static void swap_all(stored *v, int n) { sq_swap_array4(v, n); }
    static stored swap(stored v) { return sq_swap_int(v); }
    static float deliver(stored v) { return static_cast<float>(v); }
};

struct Float {
    using stored = std::int32_t;
    static void swap_all(stored *v, int n) { sq_swap_array4(v, n); }
    static stored swap(stored v) { return sq_swap_int(v); }
    static float deliver(stored v)
    {
        float f;
        std::memcpy(&f, &v, sizeof f);
        return f;
    }
};

// Copies the requested channels of `ntp` whole time points of `n` values each
// into the buffers from place `at` on, scaled when the request is. Works in
// tiles of time points small enough to stay in the cache while every channel
// takes its values.
template <typename Type, bool swap_each, bool scaled>
void demultiplex(const typename Type::stored *chunk, int n, long long ntp, const Channels &c,
                 long long at)
{
    constexpr long long tile_bytes = 32768;
    const long long row_bytes = static_cast<long long>(n) * sizeof(typename Type::stored);
    const long long tile = tile_bytes / row_bytes > 0 ? tile_bytes / row_bytes : 1;
    for (long long t0 = 0; t0 < ntp; t0 += tile) {
        const long long len = ntp - t0 < tile ? ntp - t0 : tile;
        for (int k = 0; k < c.count; ++k) {
            const typename Type::stored *src = chunk + t0 * n + (c.list[k] - 1);
            float *dst = c.buffers[k] + at + t0;
            const float factor = c.factor[k];
            for (long long i = 0; i < len; ++i) {
                typename Type::stored v = src[i * n];
                const float f = Type::deliver(swap_each ? Type::swap(v) : v);
                dst[i] = scaled ? f * factor : f;
            }
        }
    }
}

template <typename Type, bool swap_each>
void demultiplex_any(const typename Type::stored *chunk, int n, long long ntp, const Channels &c,
                     long long at)
{
    if (c.scaled)
        demultiplex<Type, swap_each, true>(chunk, n, ntp, c, at);
    else
        demultiplex<Type, swap_each, false>(chunk, n, ntp, c, at);
}

void zero_tail(float *buffer, long long from, long long to)
{
    for (long long i = from; i < to; ++i)
        buffer[i] = 0.0f;
}

// Time-multiplexed data: one seek, then whole time points in chunks that stay
// in the cache while the channels are sorted out of them.
template <typename Type>
int read_multiplexed(const header640 &h, Channels &c, int offset, int npoints, FILE *file,
                     bool swapped)
{
    using stored = typename Type::stored;
    const int n = h.nchan;
    const Span span = clamp_span(h.ntpdata, npoints, offset);
    if (span.points == 0)
        return 0;

    // A position the file cannot take (start_data negative) reads nothing,
    // rather than whatever lies where the file happens to be.
    const bool placed = seek_to(file, h.start_data + span.first * n * static_cast<long long>(sizeof(stored)));

    const long long row_bytes = static_cast<long long>(n) * sizeof(stored);
    long long chunk_tp = SQ_CHUNK_BYTES / row_bytes > 0 ? SQ_CHUNK_BYTES / row_bytes : 1;
    if (chunk_tp > span.points)
        chunk_tp = span.points;
    std::unique_ptr<stored[]> chunk(new (std::nothrow) stored[chunk_tp * n]);
    if (!chunk) {
        std::fputs(msg::no_memory, stderr);
        return 0;
    }

    // Reversing the whole chunk costs a pass over every value; for a few
    // channels of many, reversing the chosen values alone is cheaper.
    const bool swap_chunk = swapped && 4 * c.count >= n;
    const bool swap_each = swapped && !swap_chunk;

    long long done = 0;
    long long values = 0;
    while (placed && done < span.points) {
        const long long want_tp = span.points - done < chunk_tp ? span.points - done : chunk_tp;
        const std::size_t want = static_cast<std::size_t>(want_tp * n);
        const std::size_t got = std::fread(chunk.get(), sizeof(stored), want, file);
        values += static_cast<long long>(got);
        const long long got_tp = static_cast<long long>(got) / n;
        if (swap_chunk)
            Type::swap_all(chunk.get(), static_cast<int>(got_tp * n));
        if (swap_each)
            demultiplex_any<Type, true>(chunk.get(), n, got_tp, c, done);
        else
            demultiplex_any<Type, false>(chunk.get(), n, got_tp, c, done);
        done += got_tp;
        if (got < want)
            break;
    }

    const int result = static_cast<int>(values / n);
    if (result != span.points) {
        std::fprintf(stderr, msg::short_read, span.points, result);
        for (int k = 0; k < c.count; ++k)
            zero_tail(c.buffers[k], result, span.points);
    }
    return result;
}

// Channel by channel: one seek and one read per channel, into a temporary
// buffer for integers and straight into the caller's buffer for floats.
template <typename Type>
int read_blocks(const header640 &h, Channels &c, int offset, int npoints, FILE *file,
                bool swapped, bool is_float)
{
    using stored = typename Type::stored;
    const long long width = sizeof(stored);
    const long long stride = h.ave_alignement == 1
                                 ? 64 * ((static_cast<long long>(h.ntpch) + 63) / 64)
                                 : h.ntpch;
    const Span span = clamp_span(h.ntpch, npoints <= 0 ? h.ntpch : npoints, offset);
    if (span.points == 0)
        return 0;

    std::unique_ptr<stored[]> temp;
    if (!is_float) {
        temp.reset(new (std::nothrow) stored[span.points]);
        if (!temp) {
            std::fputs(msg::no_memory, stderr);
            return 0;
        }
    }

    int result = 0;
    for (int k = 0; k < c.count; ++k) {
        const bool placed = seek_to(file, h.start_data + ((c.list[k] - 1) * stride + span.first) * width);
        stored *dst = is_float ? reinterpret_cast<stored *>(c.buffers[k]) : temp.get();
        const int got = placed ? static_cast<int>(std::fread(dst, sizeof(stored), span.points, file)) : 0;
        if (swapped)
            Type::swap_all(dst, got);
        float *out = c.buffers[k];
        const float factor = c.factor[k];
        if (!is_float && c.scaled)
            for (int i = 0; i < got; ++i)
                out[i] = Type::deliver(dst[i]) * factor;
        else if (!is_float)
            for (int i = 0; i < got; ++i)
                out[i] = Type::deliver(dst[i]);
        else if (c.scaled)
            for (int i = 0; i < got; ++i)
                out[i] *= factor;
        zero_tail(c.buffers[k], got, span.points);
        result = got;
    }
    return result;
}

// Raw data to physical units: amvbit / calib, times 1000 for magnetic
// channels of raw_header_type 2; parameter, digital and flag channels as read.
// The factors are applied as the values are stored.
void set_scale(const header640 &h, Channels &c)
{
    c.scaled = true;
    for (int k = 0; k < c.count; ++k) {
        const ch_info &d = h.ch[c.list[k] - 1];
        float factor = d.amvbit / d.calib;
        if ((d.type == SQ_CH_MAGNETIC || d.type == SQ_CH_MAGNETIC_REF) && h.raw_header_type == 2)
            factor *= 1000;
        if (d.type == SQ_CH_PARAMETER || d.type == SQ_CH_DIGITAL || d.type == SQ_CH_FLAG)
            factor = 1;
        c.factor[k] = factor;
    }
}

// Rejects the storage codes no reader exists for.
bool readable_type(int data_type)
{
    switch (data_type) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6:
        return true;
    case 7:
        std::fputs(msg::rtea, stderr);
        return false;
    case 8:
        std::fputs(msg::ascii, stderr);
        return false;
    default:
        std::fprintf(stderr, msg::unknown_type, data_type);
        return false;
    }
}

// Codes whose values are stored in the other byte order.
bool swapped_type(int data_type)
{
    return data_type == 0 || data_type == 6 || data_type == 1 || data_type == 2;
}

int read_multiplexed_any(const header640 &h, Channels &c, int offset, int npoints, FILE *file)
{
    const bool swapped = swapped_type(h.data_type);
    switch (h.data_type) {
    case 0: case 3: case 6:
        return read_multiplexed<Short>(h, c, offset, npoints, file, swapped);
    case 1: case 4:
        return read_multiplexed<Int>(h, c, offset, npoints, file, swapped);
    default:
        return read_multiplexed<Float>(h, c, offset, npoints, file, swapped);
    }
}

int read_blocks_any(const header640 &h, Channels &c, int offset, int npoints, FILE *file)
{
    const bool swapped = swapped_type(h.data_type);
    switch (h.data_type) {
    case 0: case 3: case 6:
        return read_blocks<Short>(h, c, offset, npoints, file, swapped, false);
    case 1: case 4:
        return read_blocks<Int>(h, c, offset, npoints, file, swapped, false);
    default:
        return read_blocks<Float>(h, c, offset, npoints, file, swapped, true);
    }
}

// A per-type reader called on its own: the codes of the other types are read
// as this type, reversed only for this type's swapped code.
template <typename Type>
int read_typed(float **buffers, const header640 &h, int nch, const int *chlist, int offset,
               int npoints, FILE *file, int swapped_code, int also_swapped)
{
    Channels c;
    if (!make_channels(c, h, buffers, nch, chlist, file))
        return 0;
    const bool swapped = h.data_type == swapped_code || h.data_type == also_swapped;
    return read_multiplexed<Type>(h, c, offset, npoints, file, swapped);
}

} // namespace

int sq_read_data_ref(float **buffers, const header640 &h, int nch, const int *chlist,
                     int offset, int npoints, FILE *file)
{
    if (!readable_type(h.data_type))
        return 0;
    Channels c;
    if (!make_channels(c, h, buffers, nch, chlist, file))
        return 0;
    if (h.rawfile == 1)
        set_scale(h, c);
    if (h.multiplexed_data == 1)
        return read_multiplexed_any(h, c, offset, npoints, file);
    if (h.multiplexed_data == 0)
        return read_blocks_any(h, c, offset, npoints, file);
    return 0;
}

int sq_read_data(float **buffers, header640 h, int nch, const int *chlist, int offset,
                 int npoints, FILE *file)
{
    return sq_read_data_ref(buffers, h, nch, chlist, offset, npoints, file);
}

int sq_read_data_short(float **buffers, header640 h, int nch, const int *chlist, int offset,
                       int npoints, FILE *file)
{
    return read_typed<Short>(buffers, h, nch, chlist, offset, npoints, file, 0, 6);
}

int sq_read_data_int(float **buffers, header640 h, int nch, const int *chlist, int offset,
                     int npoints, FILE *file)
{
    return read_typed<Int>(buffers, h, nch, chlist, offset, npoints, file, 1, 1);
}

int sq_read_data_float(float **buffers, header640 h, int nch, const int *chlist, int offset,
                       int npoints, FILE *file)
{
    return read_typed<Float>(buffers, h, nch, chlist, offset, npoints, file, 2, 2);
}
