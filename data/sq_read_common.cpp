// The layout rules, the span rule and the positioned reads shared by the
// sample readers.
#include "data/sq_read_common.h"
#include "support/rk_stream.h"
#include "support/sq_message.h"

namespace sq_read_detail {

Storage storage_of(int data_type)
{
    switch (data_type) {
    case 0: return Storage{2, false, true};
    case 1: return Storage{4, false, true};
    case 2: return Storage{4, true, true};
    case 3: return Storage{2, false, false};
    case 4: return Storage{4, false, false};
    case 5: return Storage{4, true, false};
    case 6: return Storage{2, false, true};
    // The zero width is what readable_type tests to refuse a code before a reader is picked.
    default: return Storage{0, false, false};
    }
}

long long block_stride(const header640 &h)
{
    // Widened before the 63 is added, so a large ntpch cannot overflow int; 100 gives 64 * (163 /
    // 64) = 128, and 128 stays 128.
    return h.ave_alignement == 1 ? 64 * ((static_cast<long long>(h.ntpch) + 63) / 64) : h.ntpch;
}

Span clamp_span(int ntp, int npoints, int offset)
{
    Span s{0, npoints < ntp ? npoints : ntp};
    if (s.points <= 0)
        return Span{0, 0};
    s.first = offset < 0 ? 0 : offset;
    // Not negative, since points is at most ntp. A late start moves back instead of shortening the
    // span: ntp 1000, npoints 300, offset 900 gives first 700.
    long long last_start = static_cast<long long>(ntp) - s.points;
    if (s.first > last_start)
        s.first = last_start;
    return s;
}

std::size_t read_values_at(FILE *file, long long pos, void *dst, std::size_t width, std::size_t count)
{
    if (pos < 0) {
        sq_warn(msg::seek_failed, pos);
        return 0;
    }
    const long long got = rk_read_at(file, dst, width * count, pos);
    // The division drops a value cut off by the end of the file: 7 bytes of width 2 count as 3.
    return got > 0 ? static_cast<std::size_t>(got) / width : 0;
}

}  // namespace sq_read_detail
