// The span rule and 64-bit positioning shared by the sample readers.
#include "data/sq_read_common.h"
#include "support/sq_message.h"

#include <sys/types.h>

static_assert(sizeof(off_t) == 8, "file positions must be 64-bit");

namespace sq_read_detail {

Span clamp_span(int ntp, int npoints, int offset)
{
    Span s{0, npoints < ntp ? npoints : ntp};
    if (s.points <= 0)
        return Span{0, 0};
    s.first = offset < 0 ? 0 : offset;
    long long last_start = static_cast<long long>(ntp) - s.points;
    if (s.first > last_start)
        s.first = last_start;
    return s;
}

bool seek_to(FILE *file, long long pos)
{
    if (fseeko(file, static_cast<off_t>(pos), SEEK_SET) == 0)
        return true;
    sq_warn(msg::seek_failed, pos);
    return false;
}

} // namespace sq_read_detail
