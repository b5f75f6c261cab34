// Byte reversal of the oldest binary header record.
#include "header/old_header.h"

#include "header/sq_lib_conv.h"

namespace {

// The numeric parts of the record, as ranges of 4-byte words.
struct word_range {
    std::size_t from;
    std::size_t to;
};

constexpr word_range numeric_ranges[] = {
    {offsetof(old_header, nchan), offsetof(old_header, flag)},
    {offsetof(old_header, cup_vertex_center), offsetof(old_header, unused_10664)},
    {offsetof(old_header, r_center), offsetof(old_header, unused_13640)},
};

static_assert(offsetof(old_header, flag) - offsetof(old_header, nchan) == 2580 * 4);
static_assert(offsetof(old_header, unused_10664) - offsetof(old_header, cup_vertex_center) == 7 * 4);
static_assert(offsetof(old_header, unused_13640) - offsetof(old_header, r_center) == 712 * 4);

}  // namespace

old_header sq_swap_old_header(old_header h)
{
    auto *bytes = reinterpret_cast<unsigned char *>(&h);
    for (const word_range &r : numeric_ranges)
        sq_swap_array4(bytes + r.from, static_cast<int>((r.to - r.from) / 4));
    return h;
}
