// The C locale for the numbers of the library's texts, taken per thread.
#include "support/rk_numbers.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

// Made once; null only when the system cannot make it, and then the
// process's own locale is used.
locale_t c_locale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

double rk_strtod(const char *text, char **end)
{
    const locale_t c = c_locale();
    return c != static_cast<locale_t>(0) ? strtod_l(text, end, c) : std::strtod(text, end);
}

float rk_strtof(const char *text, char **end)
{
    const locale_t c = c_locale();
    return c != static_cast<locale_t>(0) ? strtof_l(text, end, c) : std::strtof(text, end);
}

int rk_snprintf(char *dest, std::size_t size, const char *format, ...)
{
    rk_c_numbers numbers;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(dest, size, format, args);
    va_end(args);
    return n;
}

rk_c_numbers::rk_c_numbers() : previous_(nullptr)
{
    const locale_t c = c_locale();
    if (c != static_cast<locale_t>(0))
        previous_ = uselocale(c);
}

rk_c_numbers::~rk_c_numbers()
{
    if (previous_ != nullptr)
        uselocale(static_cast<locale_t>(previous_));
}
