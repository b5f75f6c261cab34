// The library's message channel: standard error by default, a thread's sink
// while one is installed.
#include "support/sq_message.h"

#include <atomic>
#include <cstdio>

namespace {

struct Sink {
    bool installed = false;
    sq_message_sink sink = nullptr;
    void *context = nullptr;
};

thread_local Sink current;

std::atomic<bool> quiet{false};

// Longest message a sink receives; longer ones are cut (the library's
// messages hold at most a path or two of 255 characters).
constexpr int max_message = 2048;

}  // namespace

bool sq_set_quiet(bool on) { return quiet.exchange(on); }

bool sq_quiet() { return quiet.load(); }

void sq_vmessage(sq_message_kind kind, const char *format, va_list args)
{
    if (quiet.load())
        return;
    if (!current.installed) {
        std::vfprintf(stderr, format, args);
        return;
    }
    if (current.sink == nullptr)
        return;
    char text[max_message];
    if (std::vsnprintf(text, sizeof text, format, args) < 0)
        return;
    current.sink(kind, text, current.context);
}

void sq_message(sq_message_kind kind, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    sq_vmessage(kind, format, args);
    va_end(args);
}

void sq_print(const char *format, ...)
{
    if (quiet.load())
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
}

sq_message_scope::sq_message_scope(sq_message_sink sink, void *context)
    : saved_installed_(current.installed), saved_sink_(current.sink), saved_context_(current.context)
{
    current.installed = true;
    current.sink = sink;
    current.context = context;
}

sq_message_scope::~sq_message_scope()
{
    current.installed = saved_installed_;
    current.sink = saved_sink_;
    current.context = saved_context_;
}
