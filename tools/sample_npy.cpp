// The binary forms of megdump's samples.
#include "tools/sample_npy.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/rk_platform.h"

namespace megtools {

namespace {

bool little_endian()
{
    // The lowest-addressed byte of a 16-bit 1 is 1 only when the low byte is stored first.
    const std::uint16_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// One body serves double and float, with sizeof(Value) setting the width. A count of 0 still
// seeks, then succeeds without writing.
template <typename Value>
bool write_at(std::FILE *file, long long position, const Value *values, std::size_t n)
{
    if (rk_stream_seek(file, position, SEEK_SET) != 0)
        return false;
    if (little_endian())
        return std::fwrite(values, sizeof(Value), n, file) == n;
    // Another byte order: each value reversed in a block of its own.
    constexpr std::size_t block = 4096;
    unsigned char bytes[block * sizeof(Value)];
    for (std::size_t done = 0; done < n;) {
        const std::size_t m = n - done < block ? n - done : block;
        // Byte b of the output is taken from the mirrored place in the value: for a float, byte 0
        // comes from byte 3.
        for (std::size_t i = 0; i < m; ++i)
            for (std::size_t b = 0; b < sizeof(Value); ++b)
                bytes[i * sizeof(Value) + b] =
                    reinterpret_cast<const unsigned char *>(values + done + i)[sizeof(Value) - 1 - b];
        if (std::fwrite(bytes, sizeof(Value), m, file) != m)
            return false;
        done += m;
    }
    return true;
}

}  // namespace

std::string npy_header(long long rows, long long cols)
{
    std::string dict = "{'descr': '<f8', 'fortran_order': False, 'shape': (" + std::to_string(rows) + ", " +
                       std::to_string(cols) + "), }";
    // Magic (6), version (2), length (2), then the dictionary to a multiple
    // of 64, its last byte a line feed.
    const std::size_t fixed = 10;
    // Rounds up with room for the line feed: 2 x 3 values give a dictionary of 59 characters, 10 +
    // 59 + 1 = 70 becomes 128, and 58 spaces are added.
    const std::size_t total = (fixed + dict.size() + 1 + 63) / 64 * 64;
    dict.append(total - fixed - dict.size() - 1, ' ');
    dict += '\n';
    std::string out = "\x93NUMPY";
    out += '\x01';
    // Appended as a character, since a zero inside a string literal would end the text there.
    out += '\x00';
    // The length goes low byte first and counts padding and line feed: 118 in the 2 x 3 case.
    out += static_cast<char>(dict.size() & 0xFF);
    out += static_cast<char>((dict.size() >> 8) & 0xFF);
    return out + dict;
}

bool write_little_endian_at(std::FILE *file, long long position, const double *values, std::size_t n)
{
    return write_at(file, position, values, n);
}

bool write_little_endian_at(std::FILE *file, long long position, const float *values, std::size_t n)
{
    return write_at(file, position, values, n);
}

}  // namespace megtools
