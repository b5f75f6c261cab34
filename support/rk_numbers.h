// Numbers in text read and written in the C locale, whatever locale the
// process has chosen and whatever runtime it links: a header, an INI file or
// a position file means the same on every machine and in every host (a host
// may switch to a locale whose decimal separator is a comma, and the Windows
// runtimes round and spell numbers their own way). Every conversion is made
// here, exactly: a text is rounded once to the nearest value (ties to even),
// and a value is printed from its exact decimal expansion, so the results are
// those of glibc in the C locale on every platform.
#pragma once

#include <cstddef>
#include <cstdio>

// strtod and strtof in the C locale: leading white space, a sign, then a
// decimal number with an optional exponent, a hexadecimal float ("0x1.8p3",
// the exponent optional), "inf", "infinity" or "nan" with an optional
// "(chars)", letters in either case. Rounded once, to nearest with ties to
// even; errno is ERANGE when the value overflows, or is tiny and inexact.
// `*end` (when `end` is not null) is the first character after the number,
// or `text` when there is none.
double rk_strtod(const char *text, char **end);
float rk_strtof(const char *text, char **end);

// printf's "%.<precision>f", "%.<precision>e" or "%.<precision>g" of `value`
// (`conversion` 'f', 'e' or 'g'; a negative precision is 6), as snprintf
// writes it into `dest`: at most size - 1 characters and a terminating zero
// (nothing when `size` is 0). Gives the length of the whole text, or -1 for
// another conversion. Infinities and NaN are "inf", "-inf", "nan", "-nan".
int rk_format_double(char *dest, std::size_t size, double value, char conversion, int precision);

// Room for any text of rk_format_shortest, with its terminating zero.
constexpr std::size_t RK_SHORTEST_ROOM = 32;

// The shortest text that reads back as the same value of its type, in the
// plain notation ("%f" style, "0.001") or the exponent one ("1e-04"),
// whichever is shorter (the plain one on a tie); among texts of that many
// digits, the one nearest the value. A whole number in plain notation is
// written with all its digits ("123456789012345683968"). "inf", "-inf",
// "nan" and "-nan" for the others. Written as rk_format_double writes.
int rk_format_shortest(char *dest, std::size_t size, double value);
int rk_format_shortest(char *dest, std::size_t size, float value);

// fscanf(file, "%d %f %f %f %f %f %f", ...) in the C locale, as glibc's
// fscanf takes each item: the longest text that is or begins a number, and
// a matching failure when what was taken is no number. Gives the items
// converted, or EOF when the input ends before the first.
int rk_scan_channel_position(FILE *file, int *number, float values[6]);
