// The C locale for the numbers of the library's texts, taken per thread.
#include "support/rk_numbers.h"

#include <charconv>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#ifdef _WIN32

// The Windows runtime has no uselocale, and the msvcrt it links cannot give
// a thread a locale of its own: the numbers go through its calls that take
// the C locale as an argument.
namespace {

_locale_t c_locale()
{
    static const _locale_t locale = _create_locale(LC_NUMERIC, "C");
    return locale;
}

}  // namespace

double rk_strtod(const char *text, char **end)
{
    const _locale_t c = c_locale();
    return c != nullptr ? _strtod_l(text, end, c) : std::strtod(text, end);
}

// The runtime has no float parser taking a locale: the double's parse says
// where the number ends, and the float is parsed from the same characters
// directly, so that it is rounded once, as strtof rounds it.
float rk_strtof(const char *text, char **end)
{
    char *stop = nullptr;
    const double wide = rk_strtod(text, &stop);
    if (end != nullptr)
        *end = stop;
    const char *from = text;
    while (*from == ' ' || (*from >= '\t' && *from <= '\r'))
        ++from;
    if (*from == '+')
        ++from;
    float value = 0.0f;
    const std::from_chars_result parsed = std::from_chars(from, stop, value);
    if (parsed.ec == std::errc() && parsed.ptr == stop)
        return value;
    return static_cast<float>(wide);
}

int rk_snprintf(char *dest, std::size_t size, const char *format, ...)
{
    const _locale_t c = c_locale();
    va_list args;
    va_start(args, format);
    int n;
    if (c == nullptr) {
        n = std::vsnprintf(dest, size, format, args);
    } else {
        va_list again;
        va_copy(again, args);
        n = _vscprintf_l(format, c, args);
        if (size > 0) {
            // This one gives -1 and no terminator when the text does not fit.
            _vsnprintf_l(dest, size, format, c, again);
            if (n < 0 || static_cast<std::size_t>(n) >= size)
                dest[size - 1] = '\0';
        }
        va_end(again);
    }
    va_end(args);
    return n;
}

int rk_scan_channel_position(FILE *file, int *number, float values[6])
{
    const _locale_t c = c_locale();
    const char *format = "%d %f %f %f %f %f %f";
    if (c == nullptr)
        return std::fscanf(file, format, number, &values[0], &values[1], &values[2], &values[3], &values[4],
                           &values[5]);
    return _fscanf_l(file, format, c, number, &values[0], &values[1], &values[2], &values[3], &values[4], &values[5]);
}

#else

namespace {

// Made once; null only when the system cannot make it, and then the
// process's own locale is used.
locale_t c_locale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// While it lives, the calling thread reads and writes numbers as in the C
// locale (for the printf and scanf families); the thread's own locale, and
// the process's, come back afterwards. Other threads are not affected.
class rk_c_numbers {
public:
    rk_c_numbers()
    {
        const locale_t c = c_locale();
        if (c != static_cast<locale_t>(0))
            previous_ = uselocale(c);
    }
    ~rk_c_numbers()
    {
        if (previous_ != static_cast<locale_t>(0))
            uselocale(previous_);
    }
    rk_c_numbers(const rk_c_numbers &) = delete;
    rk_c_numbers &operator=(const rk_c_numbers &) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(0);
};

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

int rk_scan_channel_position(FILE *file, int *number, float values[6])
{
    rk_c_numbers numbers;
    return std::fscanf(file, "%d %f %f %f %f %f %f", number, &values[0], &values[1], &values[2], &values[3], &values[4],
                       &values[5]);
}

#endif
