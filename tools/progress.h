// megdump's progress line on standard error: percent done, megabytes of
// the recording read per second and the time left, for reads long enough
// to wonder about.
#pragma once

#include <chrono>
#include <string>

namespace megtools {

class Progress {
public:
    // `total` bytes of the recording are to be read; the line is shown only
    // when `shown`, and only once the read has run `after` seconds.
    Progress(long long total, bool shown, double after = 1.0);
    // `bytes` more of them were read.
    void advance(long long bytes);
    // Ends the line (at 100 %) when it was shown.
    void finish();

    // The text of the line for `done` of `total` bytes after `seconds`.
    static std::string line(long long done, long long total, double seconds);

private:
    using Clock = std::chrono::steady_clock;
    long long total_;
    long long done_ = 0;
    bool enabled_;
    bool drawn_ = false;
    double after_;
    Clock::time_point start_;
    Clock::time_point last_;
};

// Whether megdump shows its progress: standard error is a terminal and
// the samples do not go to that terminal too (standard output is not one,
// or they go to a file). MEGDUMP_PROGRESS_AFTER, in seconds, says how long
// a read runs before the line shows (1 by default).
bool progress_wanted(bool to_file);
double progress_after();

}  // namespace megtools
