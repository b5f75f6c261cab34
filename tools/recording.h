// A recording opened for the tools: its header read once, its samples read
// by span with every request checked first, and failures as exceptions that
// say which kind of failure it was.
#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "header/header640.h"

namespace megtools {

class RecordingError : public std::runtime_error {
public:
    enum class Kind {
        cannot_open,    // no file of that name can be opened for reading
        not_recording,  // a file, but of no recognised format
        bad_request,    // channels or time points outside the recording
        unreadable,     // samples the reader cannot deliver (storage code, layout, file cut short)
        read_failed,    // a read of the file failed (an I/O error)
    };
    RecordingError(Kind kind, const std::string &message, int error_number = 0)
        : std::runtime_error(message), kind_(kind), error_number_(error_number)
    {
    }
    Kind kind() const { return kind_; }
    // For cannot_open and read_failed: the errno value of the failure.
    int error_number() const { return error_number_; }

private:
    Kind kind_;
    int error_number_;
};

// Why a file cannot be opened, for the errno of a cannot_open failure:
// "not a regular file" for a FIFO, a pipe or a device, else the system's
// text.
std::string cannot_open_text(int error);

class Recording {
public:
    // Opens `path` without waiting and reads its header through the format
    // dispatcher. Throws cannot_open (a folder, with EISDIR, and anything
    // else that is not a regular file, a FIFO or a pipe say, with EINVAL,
    // count as files that cannot be opened), read_failed or not_recording.
    explicit Recording(const std::string &path);
    ~Recording();
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;

    const header640 &header() const { return *header_; }
    const std::string &path() const { return path_; }
    // Time points per channel (recording_points of the header).
    int points() const;

    // Reads time points offset to offset + npoints - 1 of `channels`
    // (numbers from 1; duplicates allowed; any number of them) into `out`,
    // channel k at out + k * npoints, scaled to physical units as the sample
    // reader does for raw data. Throws bad_request for a channel outside 1 to
    // nchan or a span outside 0 to points(), unreadable when the storage
    // code or layout has no reader, nchan is outside 1 to 640, or the file
    // ends before the span does, read_failed when a read fails; `out` is
    // then left unspecified. Each read is made at its own position, so that
    // readers sharing the file's descriptor (across fork()) never mix.
    void read(const std::vector<int> &channels, int offset, int npoints, float *out) const;

    // Makes every check of read for the same request without reading
    // anything, so that a caller can take a long span in parts and know
    // beforehand that every part can be read.
    void check(const std::vector<int> &channels, int offset, int npoints) const;

    // The first check of check: throws unreadable when the samples have no
    // reader whatever is asked for (storage code, layout, nchan), so that a
    // caller checking a request in its own terms names that cause first.
    void check_readable() const;

private:
    void check_size(const std::vector<int> &channels, int offset, int npoints) const;

    std::string path_;
    std::FILE *file_ = nullptr;
    std::unique_ptr<header640> header_;
};

} // namespace megtools
