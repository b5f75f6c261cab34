// Numbers in text read and written in the C locale, whatever locale the
// process has chosen: a header, an INI file or a position file means the
// same on every machine and in every host (a host may switch to a locale
// whose decimal separator is a comma).
#pragma once

#include <cstddef>

// strtod and strtof as in the C locale.
double rk_strtod(const char *text, char **end);
float rk_strtof(const char *text, char **end);

// snprintf as in the C locale.
int rk_snprintf(char *dest, std::size_t size, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// While it lives, the calling thread reads and writes numbers as in the C
// locale (for the scanf family, say); the thread's own locale, and the
// process's, come back afterwards. Other threads are not affected.
class rk_c_numbers {
public:
    rk_c_numbers();
    ~rk_c_numbers();
    rk_c_numbers(const rk_c_numbers &) = delete;
    rk_c_numbers &operator=(const rk_c_numbers &) = delete;

private:
    void *previous_;
};
