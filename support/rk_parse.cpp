// Word splitting of the first bytes of a file, for format recognition.
#include "support/rk_parse.h"

#include <cstdarg>

namespace {

// One forward pass over the bytes: each 's' in the format skips separators, then takes the next
// word.
bool is_word_byte(unsigned char c) { return c >= 33 && c <= 127; }

}  // namespace

int rk_parse(const char *text, int size, const char *format, ...)
{
    // On this return no destination is written, not even a terminator.
    if (text == nullptr || format == nullptr || size <= 0)
        return 1;

    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    int at = 0;
    va_list args;
    va_start(args, format);
    for (int f = 0; f < 254 && format[f] != '\0'; ++f) {
        // Only the letter counts, so "%s %s" takes two arguments.
        if (format[f] != 's' && format[f] != 'S')
            continue;
        char *dest = va_arg(args, char *);
        while (at < size && !is_word_byte(bytes[at]))
            ++at;
        int n = 0;
        while (at < size && is_word_byte(bytes[at])) {
            // A null destination skips its word; past 255 bytes `at` still advances, so a cut
            // word's tail never becomes the next word.
            if (n < RK_PARSE_WORD_MAX && dest != nullptr)
                dest[n++] = static_cast<char>(bytes[at]);
            ++at;
        }
        if (dest != nullptr)
            dest[n] = '\0';
    }
    va_end(args);
    return 0;
}
