// Numbers in text read and written in the C locale, whatever locale the
// process has chosen: a header, an INI file or a position file means the
// same on every machine and in every host (a host may switch to a locale
// whose decimal separator is a comma).
#pragma once

#include <cstddef>
#include <cstdio>

// strtod and strtof as in the C locale.
double rk_strtod(const char *text, char **end);
float rk_strtof(const char *text, char **end);

// snprintf as in the C locale.
int rk_snprintf(char *dest, std::size_t size, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// fscanf(file, "%d %f %f %f %f %f %f", ...) as in the C locale: a channel
// number and six floats, the conversions made as fscanf gives them.
int rk_scan_channel_position(FILE *file, int *number, float values[6]);
