// megdump's progress line.
#include "tools/progress.h"

#include <cmath>
#include <cstdio>

#include "support/rk_numbers.h"
#include "support/rk_platform.h"

#ifdef _WIN32
#include <io.h>
// Keeps one line on standard error up to date while samples are read. The caller reports bytes to
// advance, which redraws the line when enough time has passed, and calls finish to draw the final
// state and end the line. Both get their text from line, which works from bytes done, total and
// seconds.
#define megdump_isatty _isatty
#else
#include <unistd.h>
#define megdump_isatty isatty
#endif

namespace megtools {

namespace {

std::string clock_text(double seconds)
{
    // Rounds to whole seconds before splitting, so 59.6 gives 1:00 rather than 0:60; 3725.4 gives
    // 1:02:05.
    const long long s = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

}  // namespace

Progress::Progress(long long total, bool shown, double after)
    : total_(total), enabled_(shown && total > 0), after_(after), start_(Clock::now()), last_(start_)
{
}

std::string Progress::line(long long done, long long total, double seconds)
{
    const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds / 1e6 : 0.0;
    std::string text = "megdump: " + std::to_string(static_cast<int>(fraction * 100)) + "% ";
    char number[32];
    std::snprintf(number, sizeof number, "%.1f", rate);
    text += number;
    text += " MB/s, ";
    if (done >= total)
        text += "done in " + clock_text(seconds);
    else if (done > 0)
        text += clock_text(seconds * (1.0 - fraction) / fraction) + " left";
    else
        text += "starting";
    return text;
}

void Progress::advance(long long bytes)
{
    done_ += bytes;
    if (!enabled_)
        return;
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // The first drawing waits only for the delay; later ones keep at least a quarter second apart.
    if (seconds < after_ || (drawn_ && std::chrono::duration<double>(now - last_).count() < 0.25))
        return;
    last_ = now;
    drawn_ = true;
    // Blanks after the text cover a longer line before it.
    std::fprintf(stderr, "\r%-60s", line(done_, total_, seconds).c_str());
    std::fflush(stderr);
}

void Progress::finish()
{
    // If no line was drawn, no empty line is left behind.
    if (!drawn_)
        return;
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    std::fprintf(stderr, "\r%-60s\n", line(done_, total_, seconds).c_str());
    std::fflush(stderr);
}

bool progress_wanted(bool to_file) { return megdump_isatty(2) != 0 && (to_file || megdump_isatty(1) == 0); }

double progress_after()
{
    std::string value;
    if (!rk_environment("MEGDUMP_PROGRESS_AFTER", value) || value.empty())
        return 1.0;
    char *end = nullptr;
    const double seconds = rk_strtod(value.c_str(), &end);
    // Trailing characters, a negative number or NaN fall back to 1 second; NaN fails the
    // comparison.
    return end != nullptr && *end == '\0' && seconds >= 0 ? seconds : 1.0;
}

}  // namespace megtools
