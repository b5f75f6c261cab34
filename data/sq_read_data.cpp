// The sample reader: chosen channels of a recording, time-multiplexed or
// stored channel by channel, as floats scaled to physical units, into a
// buffer per channel or into one column-major matrix of doubles.
#include "data/sq_lib_file.h"
#include "support/sq_message.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

// Processors with SSE2 (every x86-64) sort adjacent channels with vector code
// written out by hand and store large reads past the cache; others take the
// portable loops, which give the same bits (MEG_NO_SSE2 builds those here).
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(MEG_NO_SSE2)
#include <emmintrin.h>
#define MEG_SSE2 1
#endif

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

// The requested channels, each with its scale.
struct Channels {
    int list[SQ_MAX_READ_CHANNELS];
    float factor[SQ_MAX_READ_CHANNELS];  // scale of each, when `scaled`
    int count;
    bool scaled;
};

// Where the values go. Rows: one buffer per entry of the list, of floats as
// the reader's callers pass them, or of doubles (a channel-major read), each
// the double of the float times factors[k] when factors are given. Matrix:
// one column-major matrix of doubles with a row per entry and a column per
// time point, so that a time point's values lie together as they do in
// time-multiplexed data; entry k of time point t is values[t * pitch + k]
// (pitch 0: the count of the list), the double of the float Rows would
// hold, times factors[k] when factors are given.
template <typename T>
struct RowsOf {
    T *const *buffers;
    const double *factors;  // of double rows; null for none
    bool has(int k) const { return buffers != nullptr && buffers[k] != nullptr; }
};
using Rows = RowsOf<float>;
using DoubleRows = RowsOf<double>;

struct Matrix {
    double *values;
    long long pitch;
    const double *factors;
    bool has(int) const { return values != nullptr; }
};

// The value stored for a delivered (and scaled) float of entry k.
inline float out_value(float f, const Rows &, int) { return f; }
inline double widen(float f, const double *factors, int k)
{
    return factors != nullptr ? static_cast<double>(f) * factors[k] : static_cast<double>(f);
}
inline double out_value(float f, const DoubleRows &out, int k) { return widen(f, out.factors, k); }

// Builds the channel list, or reports why the request cannot be served.
template <typename Out>
bool make_channels(Channels &c, const header640 &h, const Out &out, int nch, const int *chlist, FILE *file)
{
    if (file == nullptr) {
        sq_warn("%s", no_file);
        return false;
    }
    if (h.nchan < 1 || h.nchan > SQ_MAX_CHANNELS) {
        sq_warn(msg::bad_nchan, h.nchan);
        return false;
    }
    if (nch > SQ_MAX_READ_CHANNELS) {
        sq_warn(too_many, nch);
        return false;
    }
    if (nch > 0 && chlist == nullptr) {
        sq_warn(no_list, nch);
        return false;
    }
    c.count = nch > 0 ? nch : h.nchan;
    for (int k = 0; k < c.count; ++k) {
        int channel = nch > 0 ? chlist[k] : k + 1;
        if (channel < 1 || channel > h.nchan) {
            sq_warn(bad_channel, channel, h.nchan);
            return false;
        }
        if (!out.has(k)) {
            sq_warn(no_buffer, k + 1);
            return false;
        }
        c.list[k] = channel;
        c.factor[k] = 1.0f;
    }
    c.scaled = false;
    return true;
}

// How each stored type reaches a float: integers to the nearest float, float
// bit patterns copied unchanged (they travel as 32-bit integers). `swap` is
// the reversal of sq_swap_short and sq_swap_int, written out here so that the
// sorting loops reverse the values as they go.
struct Short {
    using stored = std::int16_t;
    static void swap_all(stored *v, int n) { sq_swap_array2(v, n); }
    static stored swap(stored v)
    {
        const auto u = static_cast<std::uint16_t>(v);
        return static_cast<stored>(static_cast<std::uint16_t>((u << 8) | (u >> 8)));
    }
    static float deliver(stored v) { return static_cast<float>(v); }
};

inline std::int32_t swap32(std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    return static_cast<std::int32_t>((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24));
}

struct Int {
    using stored = std::int32_t;
    static void swap_all(stored *v, int n) { sq_swap_array4(v, n); }
    static stored swap(stored v) { return swap32(v); }
    static float deliver(stored v) { return static_cast<float>(v); }
};

struct Float {
    using stored = std::int32_t;
    static void swap_all(stored *v, int n) { sq_swap_array4(v, n); }
    static stored swap(stored v) { return swap32(v); }
    static float deliver(stored v)
    {
        float f;
        std::memcpy(&f, &v, sizeof f);
        return f;
    }
};

// Requested channels are sorted out in blocks of `block_channels` entries of
// the list, `block_points` time points at a time: the block's values are read
// time point by time point, transposed into a `Stage`, and each channel's
// values go to its buffer as one run. Loads and stores both run over
// neighbouring addresses, and the caller's buffers are filled eight at a time:
// 256 buffers taking short pieces in turn leave the memory system waiting.
constexpr int block_channels = 8;
constexpr int block_points = 32;
// Runs of a large read (at least `stream_bytes` of floats in all) are
// `stage_points` long and stored past the cache where the processor can: the
// values would leave the cache before the caller looks at them, and a store
// that does not first fetch the line it fills halves the traffic to memory.
constexpr int stage_points = 512;
constexpr long long stream_bytes = 16LL << 20;

struct Stage {
    alignas(64) float v[block_channels][stage_points];
};

// One block as its values come: the places of its channels in a time point
// (from 0) and their scales.
struct Block {
    int index[block_channels];
    float factor[block_channels];
};

// Values of `m` time points (at most block_points) of `n` values each from
// `src` on, converted and scaled, into the stage from column `col`. The
// compiler turns the second loop into vector transposes.
template <typename Type, bool swap_each, bool scaled, bool adjacent>
void transpose(const typename Type::stored *src, int n, const Block &b, int m, Stage &stage, int col)
{
    typename Type::stored rows[block_points][block_channels];
    for (int i = 0; i < m; ++i) {
        const typename Type::stored *row = src + static_cast<long long>(i) * n;
        if (adjacent)
            std::memcpy(rows[i], row + b.index[0], sizeof rows[i]);
        else
            for (int j = 0; j < block_channels; ++j)
                rows[i][j] = row[b.index[j]];
    }
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < block_channels; ++j) {
            const typename Type::stored v = rows[i][j];
            const float f = Type::deliver(swap_each ? Type::swap(v) : v);
            stage.v[j][col + i] = scaled ? f * b.factor[j] : f;
        }
}

#if defined(MEG_SSE2)
// The same for channels side by side, written out in SSE2 for the widths the
// compiler leaves slow: the same conversions and single-precision products,
// so the same bits. Four time points per step; the last m % 4 as above.
template <bool swap_each, bool scaled>
void transpose_sse2(const std::int16_t *src, int n, const Block &b, int m, Stage &stage, int col)
{
    __m128 factor[block_channels];
    for (int j = 0; j < block_channels; ++j)
        factor[j] = _mm_set1_ps(b.factor[j]);
    const std::int16_t *first = src + b.index[0];
    const int whole = m - m % 4;
    for (int i = 0; i < whole; i += 4) {
        __m128i r[4];
        for (int q = 0; q < 4; ++q) {
            r[q] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(first + static_cast<long long>(i + q) * n));
            if (swap_each)
                r[q] = _mm_or_si128(_mm_slli_epi16(r[q], 8), _mm_srli_epi16(r[q], 8));
        }
        // Each 32-bit lane holds a pair of neighbouring channels; after the
        // 4x4 transpose of lanes, pair p holds four time points, the first
        // channel of the pair in the low halves (x86 is little-endian).
        const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]), t1 = _mm_unpacklo_epi32(r[2], r[3]);
        const __m128i t2 = _mm_unpackhi_epi32(r[0], r[1]), t3 = _mm_unpackhi_epi32(r[2], r[3]);
        const __m128i pair[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1), _mm_unpacklo_epi64(t2, t3),
                                 _mm_unpackhi_epi64(t2, t3)};
        for (int p = 0; p < 4; ++p) {
            __m128 low = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(pair[p], 16), 16));
            __m128 high = _mm_cvtepi32_ps(_mm_srai_epi32(pair[p], 16));
            if (scaled) {
                low = _mm_mul_ps(low, factor[2 * p]);
                high = _mm_mul_ps(high, factor[2 * p + 1]);
            }
            _mm_store_ps(&stage.v[2 * p][col + i], low);
            _mm_store_ps(&stage.v[2 * p + 1][col + i], high);
        }
    }
    if (whole < m)
        transpose<Short, swap_each, scaled, true>(src + static_cast<long long>(whole) * n, n, b, m - whole, stage,
                                                  col + whole);
}

template <typename Type, bool swap_each, bool scaled>
void transpose_sse2(const std::int32_t *src, int n, const Block &b, int m, Stage &stage, int col)
{
    __m128 factor[block_channels];
    for (int j = 0; j < block_channels; ++j)
        factor[j] = _mm_set1_ps(b.factor[j]);
    const std::int32_t *first = src + b.index[0];
    const int whole = m - m % 4;
    for (int i = 0; i < whole; i += 4)
        for (int half = 0; half < 2; ++half) {
            __m128i r[4];
            for (int q = 0; q < 4; ++q) {
                r[q] = _mm_loadu_si128(
                    reinterpret_cast<const __m128i *>(first + static_cast<long long>(i + q) * n + 4 * half));
                if (swap_each) {
                    const __m128i x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(r[q], 0xB1), 0xB1);
                    r[q] = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
                }
            }
            const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]), t1 = _mm_unpacklo_epi32(r[2], r[3]);
            const __m128i t2 = _mm_unpackhi_epi32(r[0], r[1]), t3 = _mm_unpackhi_epi32(r[2], r[3]);
            const __m128i column[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1),
                                       _mm_unpacklo_epi64(t2, t3), _mm_unpackhi_epi64(t2, t3)};
            for (int p = 0; p < 4; ++p) {
                const int j = 4 * half + p;
                __m128 f = std::is_same<Type, Int>::value ? _mm_cvtepi32_ps(column[p]) : _mm_castsi128_ps(column[p]);
                if (scaled)
                    f = _mm_mul_ps(f, factor[j]);
                _mm_store_ps(&stage.v[j][col + i], f);
            }
        }
    if (whole < m)
        transpose<Type, swap_each, scaled, true>(src + static_cast<long long>(whole) * n, n, b, m - whole, stage,
                                                 col + whole);
}
#endif

template <typename Type, bool swap_each, bool scaled, bool adjacent>
void transpose_any(const typename Type::stored *src, int n, const Block &b, int m, Stage &stage, int col)
{
#if defined(MEG_SSE2)
    if (adjacent) {
        if constexpr (std::is_same<Type, Short>::value)
            transpose_sse2<swap_each, scaled>(src, n, b, m, stage, col);
        else
            transpose_sse2<Type, swap_each, scaled>(src, n, b, m, stage, col);
        return;
    }
#endif
    transpose<Type, swap_each, scaled, adjacent>(src, n, b, m, stage, col);
}

// Copies a run of `len` values; with `stream`, past the cache where the
// processor can (every store of the run, so that lines shared with the next
// run are not fetched).
void write_run(float *dst, const float *src, int len, bool stream)
{
#if defined(MEG_SSE2)
    if (stream) {
        int i = 0;
        auto one = [&](int k) {
            int v;
            std::memcpy(&v, src + k, sizeof v);
            _mm_stream_si32(reinterpret_cast<int *>(dst + k), v);
        };
        for (; i < len && reinterpret_cast<std::uintptr_t>(dst + i) % 16 != 0; ++i)
            one(i);
        for (; i + 4 <= len; i += 4)
            _mm_stream_ps(dst + i, _mm_loadu_ps(src + i));
        for (; i < len; ++i)
            one(i);
        return;
    }
#else
    (void)stream;
#endif
    if (len == block_points)
        std::memcpy(dst, src, block_points * sizeof(float));
    else
        std::memcpy(dst, src, static_cast<std::size_t>(len) * sizeof(float));
}

// The same for a run of doubles: each float widened and times `factor`
// when there is one, exactly as the scalar product gives it.
void write_run(double *dst, const float *src, int len, bool stream, const double *factor)
{
    int i = 0;
#if defined(MEG_SSE2)
    if (stream) {
        for (; i < len && reinterpret_cast<std::uintptr_t>(dst + i) % 16 != 0; ++i)
            dst[i] = widen(src[i], factor, 0);
        const __m128d f = _mm_set1_pd(factor != nullptr ? *factor : 1.0);
        for (; i + 2 <= len; i += 2) {
            __m128d d = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(src + i))));
            if (factor != nullptr)
                d = _mm_mul_pd(d, f);
            _mm_stream_pd(dst + i, d);
        }
    }
#else
    (void)stream;
#endif
    for (; i < len; ++i)
        dst[i] = widen(src[i], factor, 0);
}

void put_run(const Rows &out, int k, long long at, const float *src, int len, bool stream)
{
    write_run(out.buffers[k] + at, src, len, stream);
}

void put_run(const DoubleRows &out, int k, long long at, const float *src, int len, bool stream)
{
    write_run(out.buffers[k] + at, src, len, stream, out.factors != nullptr ? out.factors + k : nullptr);
}

// Bytes of one value of an output, for the choice of storing past the cache.
template <typename T>
constexpr int value_bytes(const RowsOf<T> &)
{
    return sizeof(T);
}
constexpr int value_bytes(const Matrix &) { return sizeof(double); }

#if defined(MEG_SSE2)
// Stores the eight values of one channel past the cache from `dst` on (16
// bytes aligned): as floats, or widened to doubles times `factor` when
// there is one.
inline void stream_eight(float *dst, __m128 low, __m128 high, const double *)
{
    _mm_stream_ps(dst, low);
    _mm_stream_ps(dst + 4, high);
}

inline void stream_eight(double *dst, __m128 low, __m128 high, const double *factor)
{
    __m128d d[4] = {_mm_cvtps_pd(low), _mm_cvtps_pd(_mm_movehl_ps(low, low)), _mm_cvtps_pd(high),
                    _mm_cvtps_pd(_mm_movehl_ps(high, high))};
    if (factor != nullptr) {
        const __m128d f = _mm_set1_pd(*factor);
        for (__m128d &v : d)
            v = _mm_mul_pd(v, f);
    }
    for (int q = 0; q < 4; ++q)
        _mm_stream_pd(dst + 2 * q, d[q]);
}

// Eight neighbouring 16-bit channels of eight time points from `src` on
// (rows `n` values apart) straight into their rows from `dst[j]` on, each 16
// bytes aligned: an 8x8 transpose leaves each channel's eight values in one
// register, which are widened, scaled in single precision and stored past
// the cache (as doubles times their factor for rows of doubles). The same
// conversions and products as the stage's, so the same bits.
template <bool swap_each, bool scaled, typename T>
void eight_to_rows(const std::int16_t *src, int n, const Block &b, T *const *dst, const double *factors)
{
    __m128i r[8];
    for (int q = 0; q < 8; ++q) {
        r[q] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + static_cast<long long>(q) * n));
        if (swap_each)
            r[q] = _mm_or_si128(_mm_slli_epi16(r[q], 8), _mm_srli_epi16(r[q], 8));
    }
    const __m128i t0 = _mm_unpacklo_epi16(r[0], r[1]), t1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i t2 = _mm_unpacklo_epi16(r[2], r[3]), t3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i t4 = _mm_unpacklo_epi16(r[4], r[5]), t5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i t6 = _mm_unpacklo_epi16(r[6], r[7]), t7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
    const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
    const __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
    const __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
    const __m128i channel[8] = {_mm_unpacklo_epi64(u0, u4), _mm_unpackhi_epi64(u0, u4), _mm_unpacklo_epi64(u1, u5),
                                _mm_unpackhi_epi64(u1, u5), _mm_unpacklo_epi64(u2, u6), _mm_unpackhi_epi64(u2, u6),
                                _mm_unpacklo_epi64(u3, u7), _mm_unpackhi_epi64(u3, u7)};
    for (int j = 0; j < 8; ++j) {
        __m128 low = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(channel[j], channel[j]), 16));
        __m128 high = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(channel[j], channel[j]), 16));
        if (scaled) {
            const __m128 f = _mm_set1_ps(b.factor[j]);
            low = _mm_mul_ps(low, f);
            high = _mm_mul_ps(high, f);
        }
        stream_eight(dst[j], low, high, factors != nullptr ? factors + j : nullptr);
    }
}

// A block of eight neighbouring 16-bit channels into their rows, for a read
// stored past the cache: eight time points at a time where the rows line up
// on 16 bytes together (after the time points before that), the rest one by
// one as the stage gives them. False, with nothing stored, when the rows do
// not line up together.
template <typename Type, bool swap_each, bool scaled, typename T>
bool block_to_rows(const typename Type::stored *chunk, int n, long long ntp, const Channels &c, const RowsOf<T> &out,
                   int k0, long long at, const Block &b)
{
    if constexpr (!std::is_same<Type, Short>::value) {
        return false;
    } else {
        const auto offset = [&](int j) { return reinterpret_cast<std::uintptr_t>(out.buffers[k0 + j] + at) % 16; };
        for (int j = 1; j < block_channels; ++j)
            if (offset(j) != offset(0))
                return false;
        // Rows whose places lie near each other modulo 4 KiB (a row length
        // of a power of two, or rows allocated one by one) make the stores
        // of the eight rows wait on each other: those go through the stage,
        // whose long runs do not.
        constexpr std::uintptr_t page = 4096, apart = 256;
        for (int i = 0; i < block_channels; ++i)
            for (int j = i + 1; j < block_channels; ++j) {
                const std::uintptr_t d = (reinterpret_cast<std::uintptr_t>(out.buffers[k0 + i]) -
                                          reinterpret_cast<std::uintptr_t>(out.buffers[k0 + j])) %
                                         page;
                if (d < apart || d > page - apart)
                    return false;
            }
        const double *factors = out.factors != nullptr ? out.factors + k0 : nullptr;
        const auto one = [&](long long t) {
            for (int j = 0; j < block_channels; ++j) {
                const std::int16_t v = chunk[t * n + b.index[j]];
                const float f = Type::deliver(swap_each ? Type::swap(v) : v);
                out.buffers[k0 + j][at + t] = out_value(scaled ? f * c.factor[k0 + j] : f, out, k0 + j);
            }
        };
        long long t = 0;
        for (long long head = static_cast<long long>((16 - offset(0)) % 16 / sizeof(T)); t < head && t < ntp; ++t)
            one(t);
        T *dst[block_channels];
        for (; t + 8 <= ntp; t += 8) {
            for (int j = 0; j < block_channels; ++j)
                dst[j] = out.buffers[k0 + j] + at + t;
            eight_to_rows<swap_each, scaled>(chunk + t * n + b.index[0], n, b, dst, factors);
        }
        for (; t < ntp; ++t)
            one(t);
        return true;
    }
}
#endif

// Entries k0 to k0 + block_channels - 1 of the list, for `ntp` time points.
template <typename Type, bool swap_each, bool scaled, bool adjacent, typename T>
void sort_block(const typename Type::stored *chunk, int n, long long ntp, const Channels &c, const RowsOf<T> &out,
                int k0, long long at, bool stream)
{
    Stage stage;
    Block b;
    for (int j = 0; j < block_channels; ++j) {
        b.index[j] = c.list[k0 + j] - 1;
        b.factor[j] = c.factor[k0 + j];
    }
#if defined(MEG_SSE2)
    if constexpr (adjacent)
        if (stream && block_to_rows<Type, swap_each, scaled>(chunk, n, ntp, c, out, k0, at, b))
            return;
#endif
    const long long run = stream ? stage_points : block_points;
    for (long long t0 = 0; t0 < ntp; t0 += run) {
        const int len = static_cast<int>(ntp - t0 < run ? ntp - t0 : run);
        for (int t = 0; t < len; t += block_points) {
            const int m = len - t < block_points ? len - t : block_points;
            transpose_any<Type, swap_each, scaled, adjacent>(chunk + (t0 + t) * n, n, b, m, stage, t);
        }
        for (int j = 0; j < block_channels; ++j)
            put_run(out, k0 + j, at + t0, stage.v[j], len, stream);
    }
}

// True when entries k0 on are channels side by side in increasing order.
bool adjacent_channels(const Channels &c, int k0)
{
    for (int j = 1; j < block_channels; ++j)
        if (c.list[k0 + j] != c.list[k0] + j)
            return false;
    return true;
}

// Copies the requested channels of `ntp` whole time points of `n` values each
// into the buffers from place `at` on, scaled when the request is: whole
// blocks of the list as above, the entries left over one by one in tiles of
// time points small enough to stay in the cache while each takes its values.
template <typename Type, bool swap_each, bool scaled, typename T>
void demultiplex(const typename Type::stored *chunk, int n, long long ntp, const Channels &c, const RowsOf<T> &out,
                 long long at, bool stream)
{
    const int blocked = c.count - c.count % block_channels;
    for (int k0 = 0; k0 < blocked; k0 += block_channels) {
        if (adjacent_channels(c, k0))
            sort_block<Type, swap_each, scaled, true>(chunk, n, ntp, c, out, k0, at, stream);
        else
            sort_block<Type, swap_each, scaled, false>(chunk, n, ntp, c, out, k0, at, stream);
    }
#if defined(MEG_SSE2)
    // Stores past the cache are ordered with other threads' view only by a fence.
    if (stream && blocked > 0)
        _mm_sfence();
#endif

    constexpr long long tile_bytes = 32768;
    const long long row_bytes = static_cast<long long>(n) * sizeof(typename Type::stored);
    const long long tile = tile_bytes / row_bytes > 0 ? tile_bytes / row_bytes : 1;
    for (long long t0 = 0; t0 < ntp; t0 += tile) {
        const long long len = ntp - t0 < tile ? ntp - t0 : tile;
        for (int k = blocked; k < c.count; ++k) {
            const typename Type::stored *src = chunk + t0 * n + (c.list[k] - 1);
            T *dst = out.buffers[k] + at + t0;
            const float factor = c.factor[k];
            for (long long i = 0; i < len; ++i) {
                typename Type::stored v = src[i * n];
                const float f = Type::deliver(swap_each ? Type::swap(v) : v);
                dst[i] = out_value(scaled ? f * factor : f, out, k);
            }
        }
    }
}

// The requested channels of `ntp` whole time points of `n` values each into
// the matrix from column `at` on. A time point's entries are one run of the
// matrix, so values are taken and stored in the order memory holds them, with
// no transposition; entries that are neighbours in the list and in the time
// point (all channels in order, among others) are one loop the compiler
// turns into vector code. The stores are plain ones: the matrix is written
// in the order of its pages, each in the cache from its first touch, where
// stores past the cache measured slower.
template <typename Type, bool swap_each, bool scaled, bool adjacent>
void gather(const typename Type::stored *chunk, int n, long long ntp, const Channels &c, const Matrix &out,
            long long at)
{
    const int count = c.count;
    const int first = c.list[0] - 1;
    for (long long t = 0; t < ntp; ++t) {
        const typename Type::stored *row = chunk + t * n;
        double *dst = out.values + (at + t) * out.pitch;
        for (int k = 0; k < count; ++k) {
            const typename Type::stored v = adjacent ? row[first + k] : row[c.list[k] - 1];
            const float f = Type::deliver(swap_each ? Type::swap(v) : v);
            dst[k] = widen(scaled ? f * c.factor[k] : f, out.factors, k);
        }
    }
}

// True when the whole list is channels side by side in increasing order.
bool adjacent_list(const Channels &c)
{
    for (int k = 1; k < c.count; ++k)
        if (c.list[k] != c.list[0] + k)
            return false;
    return true;
}

template <typename Type, bool swap_each, bool scaled>
void demultiplex(const typename Type::stored *chunk, int n, long long ntp, const Channels &c, const Matrix &out,
                 long long at, bool)
{
    if (adjacent_list(c))
        gather<Type, swap_each, scaled, true>(chunk, n, ntp, c, out, at);
    else
        gather<Type, swap_each, scaled, false>(chunk, n, ntp, c, out, at);
}

template <typename Type, bool swap_each, typename Out>
void demultiplex_any(const typename Type::stored *chunk, int n, long long ntp, const Channels &c, const Out &out,
                     long long at, bool stream)
{
    if (c.scaled)
        demultiplex<Type, swap_each, true>(chunk, n, ntp, c, out, at, stream);
    else
        demultiplex<Type, swap_each, false>(chunk, n, ntp, c, out, at, stream);
}

// Whether a swapped chunk is reversed in one pass before the sorting. The
// blocks of Rows reverse their values as they sort them, and so do the
// entries left over, unless they are a large part of the time point: then
// one pass over the whole chunk is cheaper. Matrix reverses every value as
// it takes it.
template <typename T>
bool swap_whole_chunk(const Channels &c, int n, const RowsOf<T> &)
{
    return 4 * (c.count % block_channels) >= n;
}

bool swap_whole_chunk(const Channels &, int, const Matrix &) { return false; }

// Stores zeros into entry k's time points `from` to `to` (not included).
template <typename T>
void zero_tail(const Channels &, const RowsOf<T> &out, int k, long long from, long long to)
{
    for (long long i = from; i < to; ++i)
        out.buffers[k][i] = 0;
}

void zero_tail(const Channels &, const Matrix &out, int k, long long from, long long to)
{
    for (long long i = from; i < to; ++i)
        out.values[i * out.pitch + k] = 0.0;
}

// Time-multiplexed data: whole time points in chunks, each read at its own
// position, that stay in the cache while the channels are sorted out of them.
template <typename Type, typename Out>
int read_multiplexed(const header640 &h, const Channels &c, const Out &out, int offset, int npoints, FILE *file,
                     bool swapped)
{
    using stored = typename Type::stored;
    const int n = h.nchan;
    const Span span = clamp_span(h.ntpdata, npoints, offset);
    if (span.points == 0)
        return 0;

    // Each chunk is read at its own position: a position the file cannot
    // take (start_data negative) reads nothing.
    long long at = h.start_data + span.first * n * static_cast<long long>(sizeof(stored));

    const long long row_bytes = static_cast<long long>(n) * sizeof(stored);
    long long chunk_tp = SQ_CHUNK_BYTES / row_bytes > 0 ? SQ_CHUNK_BYTES / row_bytes : 1;
    if (chunk_tp > span.points)
        chunk_tp = span.points;
    std::unique_ptr<stored[]> chunk(new (std::nothrow) stored[chunk_tp * n]);
    if (!chunk) {
        sq_warn("%s", msg::no_memory);
        return 0;
    }

    const bool swap_chunk = swapped && swap_whole_chunk(c, n, out);
    const bool swap_each = swapped && !swap_chunk;
    const bool stream =
        static_cast<long long>(c.count) * span.points * static_cast<long long>(value_bytes(out)) >= stream_bytes;

    long long done = 0;
    long long values = 0;
    while (done < span.points) {
        const long long want_tp = span.points - done < chunk_tp ? span.points - done : chunk_tp;
        const std::size_t want = static_cast<std::size_t>(want_tp * n);
        const std::size_t got = read_values_at(file, at, chunk.get(), sizeof(stored), want);
        at += static_cast<long long>(got * sizeof(stored));
        values += static_cast<long long>(got);
        const long long got_tp = static_cast<long long>(got) / n;
        if (swap_chunk)
            Type::swap_all(chunk.get(), static_cast<int>(got_tp * n));
        if (swap_each)
            demultiplex_any<Type, true>(chunk.get(), n, got_tp, c, out, done, stream);
        else
            demultiplex_any<Type, false>(chunk.get(), n, got_tp, c, out, done, stream);
        done += got_tp;
        if (got < want)
            break;
    }

    const int result = static_cast<int>(values / n);
    if (result != span.points) {
        sq_warn(msg::short_read, span.points, result);
        for (int k = 0; k < c.count; ++k)
            zero_tail(c, out, k, result, span.points);
    }
    return result;
}

// A float buffer the values of entry k can be read into as they are stored.
float *float_buffer(const Rows &out, int k) { return out.buffers[k]; }
float *float_buffer(const DoubleRows &, int) { return nullptr; }
float *float_buffer(const Matrix &, int) { return nullptr; }

// Stores the `got` values of entry k read channel by channel; `in_place`
// when they were read into the entry's own float buffer.
template <typename Type>
void store_channel(const Channels &c, const Rows &rows, int k, const typename Type::stored *src, int got, bool in_place)
{
    float *out = rows.buffers[k];
    const float factor = c.factor[k];
    if (!in_place && c.scaled)
        for (int i = 0; i < got; ++i)
            out[i] = Type::deliver(src[i]) * factor;
    else if (!in_place)
        for (int i = 0; i < got; ++i)
            out[i] = Type::deliver(src[i]);
    else if (c.scaled)
        for (int i = 0; i < got; ++i)
            out[i] *= factor;
}

template <typename Type>
void store_channel(const Channels &c, const DoubleRows &rows, int k, const typename Type::stored *src, int got, bool)
{
    double *out = rows.buffers[k];
    const float factor = c.factor[k];
    for (int i = 0; i < got; ++i) {
        const float f = Type::deliver(src[i]);
        out[i] = widen(c.scaled ? f * factor : f, rows.factors, k);
    }
}

template <typename Type>
void store_channel(const Channels &c, const Matrix &matrix, int k, const typename Type::stored *src, int got, bool)
{
    double *out = matrix.values + k;
    const float factor = c.factor[k];
    for (int i = 0; i < got; ++i) {
        const float f = Type::deliver(src[i]);
        out[static_cast<long long>(i) * matrix.pitch] = widen(c.scaled ? f * factor : f, matrix.factors, k);
    }
}

// Channel by channel: one positioned read per channel, into a temporary
// buffer, or for floats going to float buffers straight into the caller's.
template <typename Type, typename Out>
int read_blocks(const header640 &h, const Channels &c, const Out &out, int offset, int npoints, FILE *file,
                bool swapped, bool is_float)
{
    using stored = typename Type::stored;
    const long long width = sizeof(stored);
    const long long stride = block_stride(h);
    const Span span = clamp_span(h.ntpch, npoints <= 0 ? h.ntpch : npoints, offset);
    if (span.points == 0)
        return 0;

    const bool in_place = is_float && std::is_same<Out, Rows>::value;
    std::unique_ptr<stored[]> temp;
    if (!in_place) {
        temp.reset(new (std::nothrow) stored[span.points]);
        if (!temp) {
            sq_warn("%s", msg::no_memory);
            return 0;
        }
    }

    int result = 0;
    for (int k = 0; k < c.count; ++k) {
        const long long at = h.start_data + ((c.list[k] - 1) * stride + span.first) * width;
        stored *dst = in_place ? reinterpret_cast<stored *>(float_buffer(out, k)) : temp.get();
        const int got = static_cast<int>(read_values_at(file, at, dst, sizeof(stored), span.points));
        if (swapped)
            Type::swap_all(dst, got);
        store_channel<Type>(c, out, k, dst, got, in_place);
        zero_tail(c, out, k, got, span.points);
        // A channel cut short (a file truncated while it is read) fails the
        // whole read: the result is the fewest points any channel gave.
        if (k == 0 || got < result)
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
    if (storage_of(data_type).width != 0)
        return true;
    switch (data_type) {
    case 7: sq_warn("%s", msg::rtea); return false;
    case 8: sq_warn("%s", msg::ascii); return false;
    default: sq_warn(msg::unknown_type, data_type); return false;
    }
}

template <typename Out>
int read_multiplexed_any(const header640 &h, const Channels &c, const Out &out, int offset, int npoints, FILE *file)
{
    const Storage storage = storage_of(h.data_type);
    if (storage.floats)
        return read_multiplexed<Float>(h, c, out, offset, npoints, file, storage.swapped);
    if (storage.width == 2)
        return read_multiplexed<Short>(h, c, out, offset, npoints, file, storage.swapped);
    return read_multiplexed<Int>(h, c, out, offset, npoints, file, storage.swapped);
}

template <typename Out>
int read_blocks_any(const header640 &h, const Channels &c, const Out &out, int offset, int npoints, FILE *file)
{
    const Storage storage = storage_of(h.data_type);
    if (storage.floats)
        return read_blocks<Float>(h, c, out, offset, npoints, file, storage.swapped, true);
    if (storage.width == 2)
        return read_blocks<Short>(h, c, out, offset, npoints, file, storage.swapped, false);
    return read_blocks<Int>(h, c, out, offset, npoints, file, storage.swapped, false);
}

// The output with its count-dependent parts settled: a matrix's pitch.
template <typename T>
RowsOf<T> settled(const RowsOf<T> &out, const Channels &)
{
    return out;
}

Matrix settled(const Matrix &out, const Channels &c)
{
    return Matrix{out.values, out.pitch > 0 ? out.pitch : c.count, out.factors};
}

// The reading of sq_read_data into any of the outputs.
template <typename Given>
int read_any(const Given &given, const header640 &h, int nch, const int *chlist, int offset, int npoints, FILE *file)
{
    if (!readable_type(h.data_type))
        return 0;
    Channels c;
    if (!make_channels(c, h, given, nch, chlist, file))
        return 0;
    const Given out = settled(given, c);
    if (h.rawfile == 1)
        set_scale(h, c);
    if (h.multiplexed_data == 1)
        return read_multiplexed_any(h, c, out, offset, npoints, file);
    if (h.multiplexed_data == 0)
        return read_blocks_any(h, c, out, offset, npoints, file);
    return 0;
}

// A per-type reader called on its own: the codes of the other types are read
// as this type, reversed only for this type's swapped code.
template <typename Type>
int read_typed(float **buffers, const header640 &h, int nch, const int *chlist, int offset, int npoints, FILE *file,
               int swapped_code, int also_swapped)
{
    Channels c;
    const Rows out{buffers, nullptr};
    if (!make_channels(c, h, out, nch, chlist, file))
        return 0;
    const bool swapped = h.data_type == swapped_code || h.data_type == also_swapped;
    return read_multiplexed<Type>(h, c, out, offset, npoints, file, swapped);
}

}  // namespace

int sq_read_data_ref(float **buffers, const header640 &h, int nch, const int *chlist, int offset, int npoints,
                     FILE *file)
{
    return read_any(Rows{buffers, nullptr}, h, nch, chlist, offset, npoints, file);
}

int sq_read_data_matrix(double *matrix, const header640 &h, int nch, const int *chlist, int offset, int npoints,
                        FILE *file)
{
    return read_any(Matrix{matrix, 0, nullptr}, h, nch, chlist, offset, npoints, file);
}

namespace sq_read_detail {

int read_double_rows(double *const *rows, const double *factors, const header640 &h, int nch, const int *chlist,
                     int offset, int npoints, FILE *file)
{
    return read_any(DoubleRows{rows, factors}, h, nch, chlist, offset, npoints, file);
}

int read_double_columns(double *matrix, long long pitch, const double *factors, const header640 &h, int nch,
                        const int *chlist, int offset, int npoints, FILE *file)
{
    return read_any(Matrix{matrix, pitch, factors}, h, nch, chlist, offset, npoints, file);
}

}  // namespace sq_read_detail

int sq_read_data(float **buffers, header640 h, int nch, const int *chlist, int offset, int npoints, FILE *file)
{
    return sq_read_data_ref(buffers, h, nch, chlist, offset, npoints, file);
}

int sq_read_data_short(float **buffers, header640 h, int nch, const int *chlist, int offset, int npoints, FILE *file)
{
    return read_typed<Short>(buffers, h, nch, chlist, offset, npoints, file, 0, 6);
}

int sq_read_data_int(float **buffers, header640 h, int nch, const int *chlist, int offset, int npoints, FILE *file)
{
    return read_typed<Int>(buffers, h, nch, chlist, offset, npoints, file, 1, 1);
}

int sq_read_data_float(float **buffers, header640 h, int nch, const int *chlist, int offset, int npoints, FILE *file)
{
    return read_typed<Float>(buffers, h, nch, chlist, offset, npoints, file, 2, 2);
}
