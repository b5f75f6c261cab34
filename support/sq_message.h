// Where the library's messages go: the standard error stream, or a sink the
// calling thread installs (the Python module routes them to MNE's logger).
#pragma once

#include <cstdarg>

// A note says what the library did or looked for (the configured folders,
// a master header not found, the calibration file used); a warning says
// that the file or the request is at fault (a file cut short, a count past
// its table, a text cut at its width).
enum sq_message_kind { SQ_NOTE = 0, SQ_WARNING = 1 };

// Receives one message, formatted, exactly as it would reach the standard
// error stream. Must not throw.
typedef void (*sq_message_sink)(sq_message_kind kind, const char *text, void *context);

// Sends a printf-style message of the given kind: to the calling thread's
// sink when one is installed, else to the standard error stream unchanged.
// (MinGW-w64 formats with its own C99 printf, which the compiler knows as
// gnu_printf.)
#ifdef __MINGW32__
#define SQ_PRINTF_STYLE gnu_printf
#else
#define SQ_PRINTF_STYLE printf
#endif
void sq_message(sq_message_kind kind, const char *format, ...) __attribute__((format(SQ_PRINTF_STYLE, 2, 3)));
void sq_vmessage(sq_message_kind kind, const char *format, va_list args) __attribute__((format(SQ_PRINTF_STYLE, 2, 0)));

// Writes a printf-style line of the library's own to standard output (the
// calibration files listed, the percent done), unless quiet; never to a
// thread's sink.
void sq_print(const char *format, ...) __attribute__((format(SQ_PRINTF_STYLE, 1, 2)));

#define sq_note(...) sq_message(SQ_NOTE, __VA_ARGS__)
#define sq_warn(...) sq_message(SQ_WARNING, __VA_ARGS__)

// Silences every message of the library in the whole process while set
// (also the notes the library writes to standard output); returns the
// previous setting. Off by default.
bool sq_set_quiet(bool quiet);
bool sq_quiet();

// Installs a sink for the calling thread while it lives and restores the
// one before it after; a null sink drops every message.
class sq_message_scope {
public:
    sq_message_scope(sq_message_sink sink, void *context);
    ~sq_message_scope();
    sq_message_scope(const sq_message_scope &) = delete;
    sq_message_scope &operator=(const sq_message_scope &) = delete;

private:
    bool saved_installed_;
    sq_message_sink saved_sink_;
    void *saved_context_;
};
