// Byte order and RTE-A number conversion.
#include "header/sq_lib_conv.h"

#include <cstdint>
#include <cstring>

namespace {

// Whole words are loaded and stored through memcpy, so any alignment is
// fine and the compiler can vectorise the loops over sample blocks.
void swap_words4(void *record, std::size_t offset, int count)
{
    // The offset is in bytes but count is in 4-byte words; a count of 0 or less changes nothing.
    auto *p = static_cast<unsigned char *>(record) + offset;
    for (int i = 0; i < count; ++i) {
        std::uint32_t w;
        std::memcpy(&w, p + 4 * static_cast<std::size_t>(i), 4);
        w = __builtin_bswap32(w);
        std::memcpy(p + 4 * static_cast<std::size_t>(i), &w, 4);
    }
}

// Channels in use, as far as the record can hold them.
int channels_in_use(int nchan, int room)
{
    // Keeps the channel loops inside the record when the count is damaged: -5 gives 0, 100000
    // gives room.
    if (nchan < 0)
        return 0;
    return nchan < room ? nchan : room;
}

// Swaps only the numeric words and leaves the single bytes and texts between them alone. The 71
// words are ncoils, 10 weights and 10 positions of 6 floats each.
void swap_channel(ch_info &c)
{
    swap_words4(&c, offsetof(ch_info, number), 1);
    swap_words4(&c, offsetof(ch_info, amvbit), 2);
    swap_words4(&c, offsetof(ch_info, ncoils), 71);
}

// Ties the 71 to the layout: a changed ch_info stops the build instead of being swapped wrongly.
static_assert(offsetof(ch_info, ncoils) + 71 * 4 == sizeof(ch_info));

}  // namespace

short sq_swap_short(short value)
{
    // Unsigned, so the right shift brings in zeros and no copies of the sign bit: 0x1234 becomes
    // 0x3412.
    auto u = static_cast<std::uint16_t>(value);
    return static_cast<short>(static_cast<std::uint16_t>((u << 8) | (u >> 8)));
}

int sq_swap_int(int value)
{
    auto u = static_cast<std::uint32_t>(value);
    u = (u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24);
    return static_cast<int>(u);
}

int int_pc2ieee(int value) { return sq_swap_int(value); }

// Reads the first byte as the high one on any host: 0x01 0x02 gives 258, and 0xFF 0xFE gives
// 65534, which becomes -2 as a short.
short short_pc2ieee(const char *bytes)
{
    auto hi = static_cast<unsigned char>(bytes[0]);
    auto lo = static_cast<unsigned char>(bytes[1]);
    return static_cast<short>(static_cast<std::uint16_t>(hi * 256 + lo));
}

// The count is in 16-bit values, not bytes.
void sq_swap_array2(void *buffer, int count)
{
    auto *p = static_cast<unsigned char *>(buffer);
    for (int i = 0; i < count; ++i) {
        std::uint16_t w;
        std::memcpy(&w, p + 2 * static_cast<std::size_t>(i), 2);
        w = __builtin_bswap16(w);
        std::memcpy(p + 2 * static_cast<std::size_t>(i), &w, 2);
    }
}

void sq_swap_array4(void *buffer, int count) { swap_words4(buffer, 0, count); }

void sq_swapb(const char *src, char *dst, int length)
{
    // The length is in bytes. An odd last byte is not copied, so that place in dst keeps its old
    // content. Both bytes are read before either is written, so src and dst may be the same
    // buffer.
    for (int i = 0; i + 1 < length; i += 2) {
        char a = src[i], b = src[i + 1];
        dst[i] = b;
        dst[i + 1] = a;
    }
}

void sq_swapw(const char *src, char *dst, int length)
{
    for (int i = 0; i + 3 < length; i += 4) {
        char a = src[i], b = src[i + 1], c = src[i + 2], d = src[i + 3];
        dst[i] = d;
        dst[i + 1] = c;
        dst[i + 2] = b;
        dst[i + 3] = a;
    }
}

float float_rtea2ieee(const char *rtea)
{
    std::uint16_t words[2];
    std::memcpy(words, rtea, sizeof words);
    // The first 16-bit word is the high half, each word being read in the host's byte order.
    std::uint32_t v = (static_cast<std::uint32_t>(words[0]) << 16) | words[1];
    // Without this an all-zero number would get exponent 126 and come out as 0.5.
    if (v == 0)
        return 0.0f;
    std::uint32_t e7 = (v >> 1) & 0x7Fu;
    // The lowest bit marks a negative exponent. For 1.0 the low byte is 0x02, so 1 + 126 = 127;
    // for 0.25 it is 0xFF, so 127 - 2 = 125.
    std::uint32_t exponent = ((v & 1u) ? e7 - 2u : e7 + 126u) & 0xFFu;
    std::uint32_t fraction = ((v >> 8) & 0x3FFFFFu) << 1;
    if (v & 0x80000000u)
        fraction = (fraction ^ 0x7FFFFFu) + 1u;
    std::uint32_t bits = (v & 0x80000000u) | (exponent << 23) | fraction;
    float result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

int float_ieee2rtea(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Zero has no leading one bit, and the mantissa step below would give it one.
    if (bits == 0)
        return 0;
    int e = static_cast<int>((bits >> 23) & 0xFFu);
    // The mantissa here lies from 0.5 up to 1, where IEEE has 1 up to 2, hence 126 and not 127:
    // 1.0 is 0.5 times 2 to the power 1, so E is 1.
    int E = e - 126;
    std::uint32_t exponent = E >= 0 ? (static_cast<std::uint32_t>(E) << 1) & 0xFEu
                                    : ((static_cast<std::uint32_t>(E + 128) << 1) | 1u) & 0xFFu;
    std::uint32_t fraction = bits & 0x7FFFFFu;
    if (value < 0.0f)
        fraction = (fraction ^ 0x7FFFFFu) + 1u;
    // Makes IEEE's implied leading one explicit, which costs the lowest fraction bit, so a round
    // trip can lose it. For 1.0 this gives 0x400000 and a result of 0x40000002.
    std::uint32_t mantissa = ((fraction >> 1) | 0x400000u) & 0x7FFFFFu;
    std::uint32_t result = (bits & 0x80000000u) | (mantissa << 8) | exponent;
    return static_cast<int>(result);
}

header640 sq_swap_header640(header640 h)
{
    sq_swap_header640_in_place(h);
    return h;
}

void sq_swap_header640_in_place(header640 &h)
{
    swap_words4(&h, offsetof(header640, sub_info) + offsetof(sub_info_rec, height), 5);
    // Has to precede the channel loop, which needs nchan in host order; the record must therefore
    // come in with foreign byte order. The texts around the swapped ranges are left as they are.
    swap_words4(&h, offsetof(header640, nchan), 21168);
    swap_words4(&h, offsetof(header640, header_size), 6);
    int n = channels_in_use(h.nchan, SQ_MAX_CHANNELS);
    // Slots behind the channels in use keep their foreign byte order and must not be read as
    // numbers.
    for (int i = 0; i < n; ++i)
        swap_channel(h.ch[i]);
    swap_words4(&h, offsetof(header640, r_center), 767);
}

// These hold the literal word counts to the record's layout, so a field added inside a swapped
// range fails to compile.
static_assert(offsetof(header640, nchan) + 21168 * 4 == offsetof(header640, conf_file));
static_assert(offsetof(header640, r_center) + 767 * 4 == sizeof(header640));

header sq_swap_header256(header h)
{
    sq_swap_header256_in_place(h);
    return h;
}

void sq_swap_header256_in_place(header &h)
{
    swap_words4(&h, offsetof(header, nchan), 281);
    int n = channels_in_use(h.nchan, SQ_LEGACY_CHANNELS);
    for (int i = 0; i < n; ++i)
        swap_channel(h.ch[i]);
    // Stops at the reserved bytes, which stay unswapped; source_files behind them needs its own
    // call.
    swap_words4(&h, offsetof(header, r_center), 21031);
    swap_words4(&h, offsetof(header, source_files), 100);
}

static_assert(offsetof(header, nchan) + 281 * 4 == offsetof(header, ch));
static_assert(offsetof(header, r_center) + 21031 * 4 == offsetof(header, reserved_169608));
static_assert(offsetof(header, source_files) + 100 * 4 == sizeof(header));
