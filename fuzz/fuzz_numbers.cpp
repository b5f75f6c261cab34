// Fuzz target: the library's own number conversions against glibc's. The
// bytes, as a text, are parsed by rk_strtod and rk_strtof and by strtod
// and strtof, which must agree to the bit, in the characters taken and in
// errno; their first bytes, as a double and a float, are printed as the
// library's texts, which must read back to the same bits and equal
// snprintf's. Any difference aborts.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/rk_numbers.h"

namespace {

template <typename T, typename P, typename Q>
void parse_both(const std::string &text, P ours, Q theirs)
{
    char *end_ours = nullptr, *end_theirs = nullptr;
    errno = 0;
    const T a = ours(text.c_str(), &end_ours);
    const int errno_ours = errno;
    errno = 0;
    const T b = theirs(text.c_str(), &end_theirs);
    const int errno_theirs = errno;
    if (std::memcmp(&a, &b, sizeof a) != 0 || end_ours != end_theirs ||
        (errno_ours == ERANGE) != (errno_theirs == ERANGE))
        std::abort();
}

void print_both(double v, char conversion, int precision)
{
    char ours[1200], theirs[1200], format[16];
    rk_format_double(ours, sizeof ours, v, conversion, precision);
    std::snprintf(format, sizeof format, "%%.%d%c", precision, conversion);
    std::snprintf(theirs, sizeof theirs, format, v);
    if (std::strcmp(ours, theirs) != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size < 4096 ? size : 4096);
    parse_both<double>(text, rk_strtod, [](const char *s, char **e) { return std::strtod(s, e); });
    parse_both<float>(text, rk_strtof, [](const char *s, char **e) { return std::strtof(s, e); });
    if (size >= sizeof(double)) {
        double d;
        std::memcpy(&d, data, sizeof d);
        float f;
        std::memcpy(&f, data, sizeof f);
        char shortest[RK_SHORTEST_ROOM];
        if (std::isfinite(d)) {
            rk_format_shortest(shortest, sizeof shortest, d);
            const double back = rk_strtod(shortest, nullptr);
            if (std::memcmp(&back, &d, sizeof d) != 0)
                std::abort();
            const int precision = size > sizeof d ? data[sizeof d] % 40 : 3;
            print_both(d, 'f', precision);
            print_both(d, 'e', precision);
            print_both(d, 'g', precision);
        }
        if (std::isfinite(f)) {
            rk_format_shortest(shortest, sizeof shortest, f);
            const float back = rk_strtof(shortest, nullptr);
            if (std::memcmp(&back, &f, sizeof f) != 0)
                std::abort();
        }
    }
    return 0;
}
