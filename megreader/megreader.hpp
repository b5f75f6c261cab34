// megreader.hpp: C++17 comfort over the C interface of megreader.h, in this
// header alone: a recording that closes itself, failures as exceptions,
// samples into vectors or the caller's buffers. Channels count from 1, time
// points from 0, as in the C interface.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "megreader.h"

namespace megreader {

using Header = megreader_header640;
using Layout = megreader_sample_layout;
using Span = megreader_span;

// A failed call: its status (megreader_status), the errno of a file that
// cannot be opened or read, and the library's message, which names the file
// and the cause.
class Error : public std::runtime_error {
public:
    Error(int status, int error_number, const std::string &message)
        : std::runtime_error(message), status_(status), error_number_(error_number)
    {
    }
    explicit Error(const megreader_result &result)
        : Error(result.status, result.error_number, std::string(result.message))
    {
    }

    int status() const noexcept { return status_; }
    int error_number() const noexcept { return error_number_; }

private:
    int status_;
    int error_number_;
};

enum class Kind {
    meg = MEGREADER_KIND_MEG,
    reference = MEGREADER_KIND_REFERENCE,
    eeg = MEGREADER_KIND_EEG,
    trigger = MEGREADER_KIND_TRIGGER,
    auxiliary = MEGREADER_KIND_AUXILIARY,
    flag = MEGREADER_KIND_FLAG,
    other = MEGREADER_KIND_OTHER,
};

// "meg", "reference", "eeg", "trigger", "auxiliary", "flag", "other".
inline std::string kind_name(Kind kind) { return megreader_kind_name(static_cast<int>(kind)); }

// One channel: its kind, coils, the SI unit of its values ("T", "V", "A" or
// "") and the factor that turns a value as read into that unit.
struct Channel {
    Kind kind;
    int coils;
    std::string unit;
    double factor;
};

// Where value t of channel k goes: channel-major (out[k * npoints + t]) or
// column-major (out[t * n + k], MATLAB's order).
enum class Order { channel_major = MEGREADER_CHANNEL_MAJOR, column_major = MEGREADER_COLUMN_MAJOR };

// Whether a file of no recognised format is refused or kept with its
// all-zero header.
enum class Open { recording = MEGREADER_OPEN_RECORDING, any = MEGREADER_OPEN_ANY };

// Silences every message of the library in the whole process while set;
// gives the previous setting.
inline bool set_quiet(bool quiet) { return megreader_set_quiet(quiet ? 1 : 0) != 0; }
inline bool quiet() { return megreader_quiet() != 0; }

inline std::string version() { return megreader_version(); }

// An open recording, closed and freed when it goes. It moves but does not
// copy; a moved-from recording refuses every call with an Error.
class Recording {
public:
    explicit Recording(const std::string &path, Open mode = Open::recording)
    {
        megreader_result result;
        handle_ = megreader_open(path.c_str(), static_cast<int>(mode), &result);
        if (handle_ == nullptr)
            throw Error(result);
    }
    ~Recording() { megreader_free(handle_); }

    Recording(Recording &&other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Recording &operator=(Recording &&other) noexcept
    {
        if (this != &other) {
            megreader_free(handle_);
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;

    // Closes the file after any read under way; the header stays, reads
    // afterwards fail (MEGREADER_CLOSED).
    void close() noexcept { megreader_close(handle_); }
    bool closed() const noexcept { return megreader_closed(handle_) != 0; }

    const Header &header() const { return *megreader_header(valid()); }
    std::string path() const { return megreader_path(valid()); }
    int channel_count() const { return header().nchan; }

    Layout layout() const
    {
        Layout layout{};
        megreader_result result;
        if (megreader_layout(valid(), &layout, &result) != MEGREADER_OK)
            throw Error(result);
        return layout;
    }

    Channel channel(int channel) const
    {
        megreader_channel_info info{};
        megreader_result result;
        if (megreader_channel(valid(), channel, &info, &result) != MEGREADER_OK)
            throw Error(result);
        return Channel{static_cast<Kind>(info.kind), info.coils, std::string(info.unit), info.factor};
    }

    // The channel that carries the trigger codes, or 0 when there is none.
    int trigger() const { return megreader_trigger(valid()); }

    std::vector<Span> segments() const { return spans(&megreader_segments); }
    std::vector<Span> trials() const { return spans(&megreader_trials); }

    // Throws the Error a read of this request would give, without reading.
    void check(const std::vector<int> &channels, int offset, int npoints) const
    {
        megreader_result result;
        if (megreader_check(valid(), channels.data(), channels.size(), offset, npoints, &result) != MEGREADER_OK)
            throw Error(result);
    }

    // Time points offset to offset + npoints - 1 of `channels` as doubles in
    // `order`, channel k times factors[k] when factors are given (one per
    // channel). `threads`: 0 is the library's choice.
    std::vector<double> read(const std::vector<int> &channels, int offset, int npoints,
                             Order order = Order::channel_major, const std::vector<double> &factors = {},
                             int threads = 0) const
    {
        std::vector<double> values(channels.size() * count(npoints));
        read(channels, offset, npoints, values.data(), values.size(), order, factors, threads);
        return values;
    }

    // The same into the caller's buffer of `capacity` doubles, which must
    // hold channels.size() * npoints of them.
    void read(const std::vector<int> &channels, int offset, int npoints, double *out, std::size_t capacity,
              Order order = Order::channel_major, const std::vector<double> &factors = {}, int threads = 0) const
    {
        fits(channels.size(), npoints, capacity);
        if (!factors.empty() && factors.size() != channels.size())
            throw Error(MEGREADER_BAD_ARGUMENT, 0,
                        path() + ": " + std::to_string(factors.size()) + " factors for " +
                            std::to_string(channels.size()) + " channels");
        megreader_result result;
        if (megreader_read_doubles(valid(), channels.data(), channels.size(), offset, npoints, out,
                                   static_cast<int>(order), factors.empty() ? nullptr : factors.data(), &result,
                                   threads) != MEGREADER_OK)
            throw Error(result);
    }

    // The same as floats, channel-major, without factors.
    std::vector<float> read_floats(const std::vector<int> &channels, int offset, int npoints, int threads = 0) const
    {
        std::vector<float> values(channels.size() * count(npoints));
        read_floats(channels, offset, npoints, values.data(), values.size(), threads);
        return values;
    }
    void read_floats(const std::vector<int> &channels, int offset, int npoints, float *out, std::size_t capacity,
                     int threads = 0) const
    {
        fits(channels.size(), npoints, capacity);
        megreader_result result;
        if (megreader_read_floats(valid(), channels.data(), channels.size(), offset, npoints, out, &result, threads) !=
            MEGREADER_OK)
            throw Error(result);
    }

    // The C handle, for calls of megreader.h; it stays this recording's.
    megreader_recording *handle() const noexcept { return handle_; }

private:
    megreader_recording *valid() const
    {
        if (handle_ == nullptr)
            throw Error(MEGREADER_BAD_ARGUMENT, 0, "a moved-from megreader::Recording");
        return handle_;
    }

    // npoints as a count of values; a negative one is the library's to
    // refuse, with nothing to hold.
    static std::size_t count(int npoints) { return npoints > 0 ? static_cast<std::size_t>(npoints) : 0; }

    void fits(std::size_t channels, int npoints, std::size_t capacity) const
    {
        const std::size_t points = count(npoints);
        if (points != 0 && channels > capacity / points)
            throw Error(MEGREADER_BAD_ARGUMENT, 0,
                        path() + ": a buffer of " + std::to_string(capacity) + " values for " +
                            std::to_string(channels) + " channels of " + std::to_string(points) + " time points");
    }

    std::vector<Span> spans(int (*list)(const megreader_recording *, megreader_span *, int)) const
    {
        const int total = list(valid(), nullptr, 0);
        if (total < 0)
            throw Error(MEGREADER_NO_MEMORY, 0, path() + ": not enough memory");
        std::vector<Span> out(static_cast<std::size_t>(total));
        list(handle_, out.data(), total);
        return out;
    }

    megreader_recording *handle_ = nullptr;
};

}  // namespace megreader
