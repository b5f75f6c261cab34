// Header and sample reading for the tools, with every request checked before
// the library's readers see it.
#include "tools/recording.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "data/sq_lib_file.h"
#include "header/sq_lib_header.h"
#include "support/rk_platform.h"
#include "support/rk_stream.h"
#include "tools/header_fields.h"

namespace megtools {

namespace {

using Kind = RecordingError::Kind;

// The attribute has the compiler check each call's arguments against the pattern: the pattern is
// parameter 1 and the values start at parameter 2.
std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char *pattern, ...)
{
    // vsnprintf stops at the buffer's size, so a message keeps at most 511 characters and its
    // terminating zero.
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// Bytes of one stored value, 0 for the codes the sample reader has no path for.
int value_width(int data_type)
{
    // The zero result also serves check_readable as the test for an unknown code, so a code added
    // here is at once accepted there. check_size multiplies and divides by this width and relies
    // on that test having run.
    switch (data_type) {
    case 0: case 3: case 6: return 2;
    case 1: case 2: case 4: case 5: return 4;
    default: return 0;
    }
}

} // namespace

std::string cannot_open_text(int error)
{
    // rk_fopen_regular gives EINVAL for anything that is not a regular file
    // or a folder.
    if (error == EINVAL)
        return "not a regular file";
    return std::strerror(error);
}

// A constructor that throws gets no destructor call, so each failure after the open closes the
// file by hand before throwing.
Recording::Recording(const std::string &path) : path_(path)
{
    file_ = rk_fopen_regular(path.c_str());
    if (file_ == nullptr) {
        // errno is saved first because building the message strings may change it.
        const int error = errno;
        throw RecordingError(Kind::cannot_open, path + ": " + cannot_open_text(error), error);
    }
    // Built in place: the record is 300 kB, too large for a stack copy.
    rk_read_error_scope reads;
    header_.reset(new header640(sq_read_header(file_, path.c_str())));
    // A failed read is tested before the empty stname, so that an I/O error is not reported as an
    // unrecognised format.
    if (reads.error() != 0) {
        std::fclose(file_);
        file_ = nullptr;
        throw RecordingError(Kind::read_failed, path + ": " + std::strerror(reads.error()), reads.error());
    }
    if (sq_text::length(header_->stname) == 0) {
        std::fclose(file_);
        file_ = nullptr;
        throw RecordingError(Kind::not_recording, path + ": not a recognised recording");
    }
}

Recording::~Recording()
{
    if (file_ != nullptr)
        std::fclose(file_);
}

int Recording::points() const { return recording_points(*header_); }

void Recording::check_readable() const
{
    const header640 &h = *header_;
    // Codes 7 and 8 have no width either; they are tested ahead of the general case so that the
    // message can name what they are.
    if (h.data_type == 7)
        throw RecordingError(Kind::unreadable,
                             path_ + ": samples stored as RTE-A floats (data_type 7) cannot be read");
    if (h.data_type == 8)
        throw RecordingError(Kind::unreadable,
                             path_ + ": samples stored as ASCII text (data_type 8) cannot be read");
    if (value_width(h.data_type) == 0)
        throw RecordingError(Kind::unreadable,
                             format("%s: unknown storage code data_type %d", path_.c_str(), h.data_type));
    if (h.multiplexed_data != 0 && h.multiplexed_data != 1)
        throw RecordingError(Kind::unreadable,
                             format("%s: multiplexed_data %d names no sample layout (0 or 1)",
                                    path_.c_str(), h.multiplexed_data));
    if (h.nchan < 1 || h.nchan > SQ_MAX_CHANNELS)
        throw RecordingError(Kind::unreadable,
                             format("%s: nchan %d outside the 1 to 640 channels a header can hold",
                                    path_.c_str(), h.nchan));
}

void Recording::check_size(const std::vector<int> &channels, int offset, int npoints) const
{
    long long size = 0;
    bool regular = false;
    // Without a size to compare with, the check is skipped, and read still compares the number of
    // points delivered with the number asked for.
    if (!rk_descriptor_info(fileno(file_), &size, &regular) || !regular)
        return;
    const header640 &h = *header_;
    const long long width = value_width(h.data_type);
    const long long last = static_cast<long long>(offset) + npoints;  // one past the span
    long long end;
    if (h.multiplexed_data == 1) {
        // Multiplexed samples hold all channels of one time point together, so the end does not
        // depend on which channels are asked for. With start_data 1000, 10 channels of 2 bytes,
        // offset 5 and npoints 10, last is 15 and end is 1300.
        end = h.start_data + last * h.nchan * width;
        if (end > size) {
            // Counts whole time points only: in that example a file of 1250 bytes holds 250 / 20 =
            // 12. A file ending within its header gives 0.
            long long held = size > h.start_data ? (size - h.start_data) / (h.nchan * width) : 0;
            throw RecordingError(Kind::unreadable,
                                 format("%s: file cut short: it holds %lld of its %d time points",
                                        path_.c_str(), held, h.ntpdata));
        }
        return;
    }
    // With alignment on, each channel's block is rounded up to a multiple of 64 points: an ntpch
    // of 100 gives a stride of 128.
    const long long stride = h.ave_alignement == 1 ? 64 * ((static_cast<long long>(h.ntpch) + 63) / 64)
                                                   : h.ntpch;
    // The highest channel's block ends last, so testing it covers the others. max_element needs a
    // non-empty list, which check ensures by returning early.
    const int highest = *std::max_element(channels.begin(), channels.end());
    end = h.start_data + ((highest - 1) * stride + last) * width;
    if (end > size)
        throw RecordingError(Kind::unreadable,
                             format("%s: file cut short: the block of channel %d ends past its %lld bytes",
                                    path_.c_str(), highest, size));
}

void Recording::check(const std::vector<int> &channels, int offset, int npoints) const
{
    // Comes first because the channel test below relies on a valid nchan.
    check_readable();
    const header640 &h = *header_;
    for (int c : channels)
        if (c < 1 || c > h.nchan)
            throw RecordingError(Kind::bad_request,
                                 format("%s: channel %d outside 1 to %d", path_.c_str(), c, h.nchan));
    const int total = points();
    // Kept apart so that the message for an empty recording does not give its range as 0 to -1.
    if (total == 0 && (offset != 0 || npoints != 0))
        throw RecordingError(Kind::bad_request,
                             format("%s: time points %d to %lld outside the recording, which holds none",
                                    path_.c_str(), offset, static_cast<long long>(offset) + npoints - 1));
    // The sum is taken as long long because offset + npoints could overflow an int. A span of no
    // points may start at the very end.
    if (offset < 0 || npoints < 0 || static_cast<long long>(offset) + npoints > total)
        throw RecordingError(Kind::bad_request,
                             format("%s: time points %d to %lld outside the recording's 0 to %d",
                                    path_.c_str(), offset, static_cast<long long>(offset) + npoints - 1,
                                    total - 1));
    if (channels.empty() || npoints == 0)
        return;
    check_size(channels, offset, npoints);
}

void Recording::read(const std::vector<int> &channels, int offset, int npoints, float *out) const
{
    check(channels, offset, npoints);
    if (channels.empty() || npoints == 0)
        return;
    const header640 &h = *header_;

    float *buffers[SQ_MAX_READ_CHANNELS];
    // The channels are taken in groups of at most SQ_MAX_READ_CHANNELS, the size of the pointer
    // array, which each group fills anew.
    for (std::size_t first = 0; first < channels.size(); first += SQ_MAX_READ_CHANNELS) {
        const int count = static_cast<int>(
            std::min<std::size_t>(SQ_MAX_READ_CHANNELS, channels.size() - first));
        // The product is formed in size_t, as a large request can exceed an int. With npoints
        // 1000, the third channel starts at out + 2000.
        for (int k = 0; k < count; ++k)
            buffers[k] = out + (first + k) * static_cast<std::size_t>(npoints);
        rk_read_error_scope reads;
        const int got = sq_read_data_ref(buffers, h, count, channels.data() + first, offset, npoints, file_);
        if (reads.error() != 0)
            throw RecordingError(Kind::read_failed, path_ + ": " + std::strerror(reads.error()), reads.error());
        // Catches a short read that check_size could not foresee, such as when the file's size was
        // not known.
        if (got != npoints)
            throw RecordingError(Kind::unreadable,
                                 format("%s: %d of the %d time points asked for could be read",
                                        path_.c_str(), got, npoints));
    }
}

} // namespace megtools
