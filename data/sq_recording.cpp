// A recording opened once: its header read through the dispatcher, every
// request checked before the sample reader sees it, reads side by side under
// a shared lock that only closing takes alone, and that keeps new reads out
// while a close waits.
#include "data/sq_recording.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/sq_lib_file.h"
#include "data/sq_read_common.h"
#include "header/sq_lib_header.h"
#include "support/rk_fair_lock.h"
#include "support/rk_platform.h"
#include "support/rk_stream.h"
#include "support/sq_message.h"

struct sq_recording {
    std::string path;
    std::FILE *file = nullptr;
    header640 header;
    long long size = -1;  // bytes of the file when it was opened; -1 when unknown
    bool identified = false;
    rk_file_identity identity{};  // of the file opened, when identified
    bool expects = false;         // reads check that the file is still `identity`
    mutable rk_fair_lock lock;
};

using sq_read_detail::block_stride;
using sq_read_detail::storage_of;

namespace {

sq_status fail(sq_result *result, sq_status status, int error_number, const char *pattern, ...)
    __attribute__((format(printf, 4, 5)));

sq_status fail(sq_result *result, sq_status status, int error_number, const char *pattern, ...)
{
    if (result != nullptr) {
        result->status = status;
        result->error_number = error_number;
        va_list args;
        va_start(args, pattern);
        std::vsnprintf(result->message, sizeof result->message, pattern, args);
        va_end(args);
    }
    return status;
}

sq_status ok(sq_result *result)
{
    if (result != nullptr) {
        result->status = SQ_OK;
        result->error_number = 0;
        result->message[0] = '\0';
    }
    return SQ_OK;
}

sq_status refuse_closed(const sq_recording *r, sq_result *result)
{
    return fail(result, SQ_CLOSED, 0, "%s: I/O operation on a closed recording", r->path.c_str());
}

sq_status another_file(const sq_recording *r, sq_result *result)
{
    return fail(result, SQ_CHANGED, 0,
                "%s: not the file the recording was: another file took its name, or its bytes changed",
                r->path.c_str());
}

// Whether the open file is still the one expected, when one is.
sq_status same_file(const sq_recording *r, sq_result *result)
{
    if (!r->expects)
        return SQ_OK;
    rk_file_identity now;
    if (!rk_identity_of(fileno(r->file), &now)) {
        const int error = errno;
        return fail(result, SQ_READ_FAILED, error, "%s: %s", r->path.c_str(), std::strerror(error));
    }
    return rk_same_identity(now, r->identity) ? SQ_OK : another_file(r, result);
}

// The checks of every read: the recording is open and its file the one
// expected.
sq_status open_and_same(const sq_recording *r, sq_result *result)
{
    if (r->file == nullptr)
        return refuse_closed(r, result);
    return same_file(r, result);
}

sq_status readable(const sq_recording *r, sq_result *result)
{
    const header640 &h = r->header;
    const char *path = r->path.c_str();
    if (h.data_type == 7)
        return fail(result, SQ_UNREADABLE, 0, "%s: samples stored as RTE-A floats (data_type 7) cannot be read", path);
    if (h.data_type == 8)
        return fail(result, SQ_UNREADABLE, 0, "%s: samples stored as ASCII text (data_type 8) cannot be read", path);
    if (storage_of(h.data_type).width == 0)
        return fail(result, SQ_UNREADABLE, 0, "%s: unknown storage code data_type %d", path, h.data_type);
    if (h.multiplexed_data != 0 && h.multiplexed_data != 1)
        return fail(result, SQ_UNREADABLE, 0, "%s: multiplexed_data %d names no sample layout (0 or 1)", path,
                    h.multiplexed_data);
    if (h.nchan < 1 || h.nchan > SQ_MAX_CHANNELS)
        return fail(result, SQ_UNREADABLE, 0, "%s: " SQ_BAD_NCHAN_TEXT, path, h.nchan);
    return ok(result);
}

// Whether the file holds the span of the request.
sq_status held(const sq_recording *r, const int *channels, std::size_t n, int offset, int npoints, sq_result *result)
{
    if (r->size < 0)
        return ok(result);
    const header640 &h = r->header;
    const long long width = storage_of(h.data_type).width;
    const long long last = static_cast<long long>(offset) + npoints;  // one past the span
    if (h.multiplexed_data == 1) {
        if (h.start_data + last * h.nchan * width > r->size) {
            const long long points = r->size > h.start_data ? (r->size - h.start_data) / (h.nchan * width) : 0;
            return fail(result, SQ_UNREADABLE, 0, "%s: file cut short: it holds %lld of its %d time points",
                        r->path.c_str(), points, h.ntpdata);
        }
        return ok(result);
    }
    const int highest = *std::max_element(channels, channels + n);
    if (h.start_data + ((highest - 1) * block_stride(h) + last) * width > r->size)
        return fail(result, SQ_UNREADABLE, 0, "%s: file cut short: the block of channel %d ends past its %lld bytes",
                    r->path.c_str(), highest, r->size);
    return ok(result);
}

sq_status check(const sq_recording *r, const int *channels, std::size_t n, int offset, int npoints, sq_result *result)
{
    if (readable(r, result) != SQ_OK)
        return result != nullptr ? result->status : SQ_UNREADABLE;
    const header640 &h = r->header;
    const char *path = r->path.c_str();
    for (std::size_t k = 0; k < n; ++k)
        if (channels[k] < 1 || channels[k] > h.nchan)
            return fail(result, SQ_BAD_REQUEST, 0, "%s: channel %d outside 1 to %d", path, channels[k], h.nchan);
    const int total = sq_points_stored(h);
    const long long end = static_cast<long long>(offset) + npoints - 1;
    if (total == 0 && (offset != 0 || npoints != 0))
        return fail(result, SQ_BAD_REQUEST, 0, "%s: time points %d to %lld outside the recording, which holds none",
                    path, offset, end);
    if (offset < 0 || npoints < 0 || static_cast<long long>(offset) + npoints > total)
        return fail(result, SQ_BAD_REQUEST, 0, "%s: time points %d to %lld outside the recording's 0 to %d", path,
                    offset, end, total - 1);
    if (n == 0 || npoints == 0)
        return ok(result);
    return held(r, channels, n, offset, npoints, result);
}

// What a read of a checked request that delivered `got` of its `npoints`
// time points ended with; a part of a request (below) counts `before` points
// before its own, of the request's `total`.
sq_status read_outcome(const sq_recording *r, const rk_read_error_scope &reads, int got, int npoints, sq_result *result,
                       int before, int total)
{
    if (reads.error() != 0)
        return fail(result, SQ_READ_FAILED, reads.error(), "%s: %s", r->path.c_str(), std::strerror(reads.error()));
    if (got != npoints)
        return fail(result, SQ_UNREADABLE, 0, "%s: %d of the %d time points asked for could be read", r->path.c_str(),
                    before + got, total);
    return SQ_OK;
}

// Reads a checked request of at most SQ_MAX_READ_CHANNELS channels into the
// rows of `buffers`, with the lock held by the caller.
sq_status read_rows(const sq_recording *r, float **buffers, const int *channels, int n, int offset, int npoints,
                    sq_result *result, int before, int total)
{
    rk_read_error_scope reads;
    const int got = sq_read_data_ref(buffers, r->header, n, channels, offset, npoints, r->file);
    return read_outcome(r, reads, got, npoints, result, before, total);
}

sq_status no_memory(const sq_recording *r, sq_result *result)
{
    return fail(result, SQ_NO_MEMORY, ENOMEM, "%s: not enough memory", r != nullptr ? r->path.c_str() : "");
}

// Threads of a read. Less work than this per thread (bytes of the file and
// of the result) is done sooner than more threads start; more threads than
// `most_threads` gain nothing from the memory they share.
constexpr long long bytes_per_thread = 4LL << 20;
constexpr int most_threads = 64;
constexpr int default_most = 4;

// The threads a read of `bytes` over `npoints` time points is split across,
// for a request of `threads`.
int threads_for(int threads, long long bytes, int npoints)
{
    const long long gain = std::max(1LL, bytes / bytes_per_thread);
    return static_cast<int>(std::max(
        1LL, std::min({static_cast<long long>(sq_read_threads(threads)), gain, static_cast<long long>(npoints)})));
}

// Bytes of file data and of the result of a read: time-multiplexed, every
// channel's values of the span are read.
long long read_bytes(const sq_recording *r, std::size_t n, int npoints, int result_width)
{
    const header640 &h = r->header;
    const long long width = std::max(1, storage_of(h.data_type).width);
    const long long read = h.multiplexed_data == 1 ? std::max(h.nchan, 1) : static_cast<long long>(n);
    return static_cast<long long>(npoints) * (read * width + static_cast<long long>(n) * result_width);
}

// One part of a read split across threads: its time points (from the
// request's offset), what it ended with, the time points it delivered and
// the messages it sent, which the calling thread passes on.
struct Part {
    int first = 0;
    int count = 0;
    sq_status status = SQ_OK;
    int delivered = 0;
    sq_result result{};
    std::vector<std::pair<sq_message_kind, std::string>> messages;

    static void keep(sq_message_kind kind, const char *text, void *context) noexcept
    {
        try {
            static_cast<Part *>(context)->messages.emplace_back(kind, text);
        } catch (...) {
            // Out of memory: the message is dropped, the read goes on.
        }
    }
};

// Makes the pages of rows `first` to `end` - 1 of a channel-major result
// (`count` values of `size` bytes from `out` on, rows `pitch` values apart)
// present for writing without changing what they hold: each page's first
// byte of the span is read and written back. Threads that split a read by
// time share the pages of every row; each faulting in its own rows first
// spreads that work over the threads instead of queueing them on it.
void fault_in_rows(unsigned char *out, std::size_t pitch, std::size_t size, std::size_t count, std::size_t first,
                   std::size_t end)
{
    constexpr std::size_t page = 4096;
    const std::size_t bytes = count * size;
    for (std::size_t k = first; k < end && bytes > 0; ++k) {
        volatile unsigned char *row = out + k * pitch * size;
        for (std::size_t at = 0; at < bytes; at += page)
            row[at] = row[at];
        row[bytes - 1] = row[bytes - 1];
    }
}

// No preparation before a read.
struct Unprepared {
    void operator()(int, int) const {}
};

// Runs `body(first, count, result, delivered)` over time points 0 to
// npoints - 1 of a request in `parts` consecutive parts, each on a thread of
// its own (the first on the calling thread, under the hold of the lock the
// caller took), after `prepare(part, parts)` of every part has run. What
// the caller sees is what one thread reading the parts in order would give:
// the messages of the parts up to the first that fails, that part's
// failure, and in `delivered` the time points before its end.
template <typename Body, typename Prepare = Unprepared>
sq_status run_parts(int parts, int npoints, sq_result *result, int *delivered, const Body &body,
                    const Prepare &prepare = Prepare())
{
    int got = npoints;
    if (delivered == nullptr)
        delivered = &got;
    std::vector<Part> part;
    std::vector<std::thread> threads;
    try {
        if (parts > 1) {
            part.resize(static_cast<std::size_t>(parts));
            threads.reserve(static_cast<std::size_t>(parts - 1));
        }
    } catch (...) {
        parts = 1;
    }
    if (parts <= 1) {
        *delivered = npoints;
        return body(0, npoints, result, delivered);
    }
    for (int i = 0; i < parts; ++i) {
        part[i].first = static_cast<int>(static_cast<long long>(npoints) * i / parts);
        part[i].count = static_cast<int>(static_cast<long long>(npoints) * (i + 1) / parts) - part[i].first;
        part[i].delivered = part[i].count;
    }
    // Every part on a thread of its own prepares (by its index), then waits
    // until the others have prepared too, then reads. A part no thread could
    // be had for is read afterwards on this thread, unprepared: the others
    // may be writing where its preparation would touch.
    std::atomic<int> prepared{0};
    std::atomic<int> waiting_for{parts};
    const auto run = [&](Part &p, bool prepares) {
        const sq_message_scope scope(&Part::keep, &p);
        if (prepares) {
            prepare(static_cast<int>(&p - part.data()), parts);
            prepared.fetch_add(1);
            while (prepared.load() < waiting_for.load())
                std::this_thread::yield();
        }
        p.status = body(p.first, p.count, &p.result, &p.delivered);
    };
    std::vector<char> inline_parts(static_cast<std::size_t>(parts), 0);
    int started = 1;
    for (int i = 1; i < parts; ++i) {
        try {
            threads.emplace_back(run, std::ref(part[i]), true);
            ++started;
        } catch (...) {
            inline_parts[i] = 1;  // no thread to be had: this thread reads it
        }
    }
    waiting_for.store(started);
    run(part[0], true);
    for (int i = 1; i < parts; ++i)
        if (inline_parts[i])
            run(part[i], false);
    for (std::thread &t : threads)
        t.join();
    *delivered = npoints;
    for (const Part &p : part) {
        for (const auto &[kind, text] : p.messages)
            sq_message(kind, "%s", text.c_str());
        if (p.status != SQ_OK || p.delivered != p.count) {
            *delivered = p.first + p.delivered;
            if (result != nullptr)
                *result = p.result;
            if (p.status != SQ_OK)
                return p.status;
            break;
        }
    }
    return SQ_OK;
}

}  // namespace

int sq_read_threads(int threads)
{
    if (threads > 0)
        return std::min(threads, most_threads);
    std::string text;
    if (rk_environment("MEGREAD_THREADS", text)) {
        char *end = nullptr;
        errno = 0;
        const long value = std::strtol(text.c_str(), &end, 10);
        if (errno == 0 && end != text.c_str() && *end == '\0' && value >= 1)
            return static_cast<int>(std::min<long>(value, most_threads));
    }
    return std::max(1, std::min(default_most, rk_processor_count()));
}

// rk_fopen_regular gives EINVAL for anything that is not a regular file or
// a folder.
const char *sq_cannot_open_text(int error) { return error == EINVAL ? "not a regular file" : std::strerror(error); }

int sq_points_stored(const header640 &h)
{
    const int points = h.multiplexed_data == 1 ? h.ntpdata : h.multiplexed_data == 0 ? h.ntpch : 0;
    return points > 0 ? points : 0;
}

int sq_readable_storage_codes(int *out, int capacity)
{
    // The codes a header can name: 0 to 8.
    constexpr int codes_named = 9;
    int count = 0;
    for (int code = 0; code < codes_named; ++code)
        if (storage_of(code).width != 0) {
            if (count < capacity)
                out[count] = code;
            ++count;
        }
    return count;
}

sq_recording *sq_recording_open(const char *path, sq_open_mode mode, sq_result *result)
{
    if (path == nullptr) {
        fail(result, SQ_CANNOT_OPEN, EINVAL, "%s", "no file name given");
        return nullptr;
    }
    std::unique_ptr<sq_recording> r(new (std::nothrow) sq_recording);
    if (!r) {
        no_memory(nullptr, result);
        return nullptr;
    }
    try {
        r->path = path;
    } catch (...) {
        no_memory(nullptr, result);
        return nullptr;
    }
    r->file = rk_fopen_regular(path);
    if (r->file == nullptr) {
        const int error = errno;
        fail(result, SQ_CANNOT_OPEN, error, "%s: %s", path,
             rk_valid_name(path) ? sq_cannot_open_text(error) : "invalid file name");
        return nullptr;
    }
    rk_read_error_scope reads;
    // Built in place: the record is 300 kB, too large for a stack copy.
    new (&r->header) header640(sq_read_header(r->file, r->path.c_str()));
    if (reads.error() != 0) {
        fail(result, SQ_READ_FAILED, reads.error(), "%s: %s", path, std::strerror(reads.error()));
        sq_recording_free(r.release());
        return nullptr;
    }
    if (mode == SQ_OPEN_RECORDING && sq_text::length(r->header.stname) == 0) {
        fail(result, SQ_NOT_RECORDING, 0, "%s: not a recognised recording", path);
        sq_recording_free(r.release());
        return nullptr;
    }
    r->size = rk_stream_size(r->file);
    r->identified = rk_identity_of(fileno(r->file), &r->identity);
    ok(result);
    return r.release();
}

void sq_recording_close(sq_recording *r)
{
    if (r == nullptr)
        return;
    std::unique_lock<rk_fair_lock> alone(r->lock);
    if (r->file != nullptr)
        std::fclose(r->file);
    r->file = nullptr;
}

void sq_recording_free(sq_recording *r)
{
    sq_recording_close(r);
    delete r;
}

int sq_recording_closed(const sq_recording *r)
{
    std::shared_lock<rk_fair_lock> shared(r->lock);
    return r->file == nullptr ? 1 : 0;
}

bool sq_recording_identity(const sq_recording *r, rk_file_identity *identity)
{
    if (!r->identified)
        return false;
    *identity = r->identity;
    return true;
}

sq_status sq_recording_expect(sq_recording *r, const rk_file_identity &identity, sq_result *result)
{
    std::unique_lock<rk_fair_lock> alone(r->lock);
    if (r->file == nullptr)
        return refuse_closed(r, result);
    if (!r->identified || !rk_same_identity(r->identity, identity))
        return another_file(r, result);
    r->expects = true;
    return ok(result);
}

const header640 *sq_recording_header(const sq_recording *r) { return &r->header; }

const char *sq_recording_path(const sq_recording *r) { return r->path.c_str(); }

sq_layout sq_recording_layout(const sq_recording *r)
{
    const header640 &h = r->header;
    sq_layout layout{};
    layout.multiplexed = h.multiplexed_data == 1 ? 1 : 0;
    layout.points_stored = sq_points_stored(h);
    if (readable(r, nullptr) != SQ_OK)
        return layout;
    layout.value_width = storage_of(h.data_type).width;
    layout.stride = layout.multiplexed ? h.nchan : block_stride(h);
    long long points = layout.points_stored;
    if (r->size >= 0) {
        const long long values = r->size > h.start_data ? (r->size - h.start_data) / layout.value_width : 0;
        const long long in_file = layout.multiplexed ? values / h.nchan : values - (h.nchan - 1) * layout.stride;
        points = std::max(0LL, std::min(points, in_file));
    }
    layout.points_held = static_cast<int>(points);
    return layout;
}

sq_status sq_recording_channel(const sq_recording *r, int channel, sq_channel *out, sq_result *result)
{
    const int nchan = std::min(r->header.nchan, SQ_MAX_CHANNELS);
    if (channel < 1 || channel > nchan)
        return fail(result, SQ_BAD_REQUEST, 0, "%s: channel %d outside 1 to %d", r->path.c_str(), channel, nchan);
    *out = sq_channel_of(r->header, channel);
    return ok(result);
}

int sq_recording_trigger(const sq_recording *r) { return sq_trigger_channel(r->header); }

int sq_recording_segments(const sq_recording *r, sq_span *out, int capacity)
{
    const header640 &h = r->header;
    const int used = std::max(0, std::min(h.no_segments, SQ_MAX_SEGMENTS));
    const sq_layout layout = sq_recording_layout(r);
    const long long point_bytes =
        layout.multiplexed ? static_cast<long long>(layout.value_width) * h.nchan : layout.value_width;
    int count = 0;
    for (int i = 0; i < used; ++i) {
        const sgmt_rec &s = h.sgmt[i];
        if (s.ntptot < 1)
            continue;
        const long long offset = static_cast<long long>(s.start) - h.start_data;
        int start = -1;
        if (point_bytes > 0 && offset >= 0 && offset % point_bytes == 0 &&
            (layout.multiplexed || offset / point_bytes < layout.stride))
            start = static_cast<int>(offset / point_bytes);
        if (count < capacity)
            out[count] = sq_span{start, s.ntptot, 0, s.type, 0};
        ++count;
    }
    return count;
}

int sq_recording_trials(const sq_recording *r, sq_span *out, int capacity)
{
    const header640 &h = r->header;
    const int used = std::max(0, std::min(h.nsmpl, SQ_MAX_TRIALS));
    for (int i = 0; i < used && i < capacity; ++i) {
        const smpl_rec &s = h.smpl[i];
        out[i] = sq_span{s.start, s.ntptot, s.ntppre, s.type, s.quality};
    }
    return used;
}

sq_status sq_recording_check_readable(const sq_recording *r, sq_result *result) { return readable(r, result); }

sq_status sq_recording_check(const sq_recording *r, const int *channels, std::size_t n, int offset, int npoints,
                             sq_result *result)
{
    return check(r, channels, n, offset, npoints, result);
}

sq_status sq_recording_read_floats(const sq_recording *r, const int *channels, std::size_t n, int offset, int npoints,
                                   float *out, sq_result *result, int threads)
{
    std::shared_lock<rk_fair_lock> shared(r->lock);
    if (const sq_status status = open_and_same(r, result); status != SQ_OK)
        return status;
    if (check(r, channels, n, offset, npoints, result) != SQ_OK)
        return result != nullptr ? result->status : SQ_BAD_REQUEST;
    if (n == 0 || npoints == 0)
        return ok(result);
    const int parts = threads_for(threads, read_bytes(r, n, npoints, sizeof(float)), npoints);
    const sq_status status = run_parts(
        parts, npoints, result, nullptr,
        [&](int from, int m, sq_result *outcome, int *) {
            float *buffers[SQ_MAX_READ_CHANNELS];
            for (std::size_t first = 0; first < n; first += SQ_MAX_READ_CHANNELS) {
                const int count = static_cast<int>(std::min<std::size_t>(SQ_MAX_READ_CHANNELS, n - first));
                for (int k = 0; k < count; ++k)
                    buffers[k] = out + (first + k) * static_cast<std::size_t>(npoints) + from;
                const sq_status status =
                    read_rows(r, buffers, channels + first, count, offset + from, m, outcome, from, npoints);
                if (status != SQ_OK)
                    return status;
            }
            return SQ_OK;
        },
        [&](int i, int all) {
            fault_in_rows(reinterpret_cast<unsigned char *>(out), static_cast<std::size_t>(npoints), sizeof(float),
                          static_cast<std::size_t>(npoints), n * i / all, n * (i + 1) / all);
        });
    return status != SQ_OK ? status : ok(result);
}

sq_status sq_recording_read_doubles(const sq_recording *r, const int *channels, std::size_t n, int offset, int npoints,
                                    double *out, sq_order order, const double *factors, sq_result *result, int threads)
{
    const std::size_t pitch = order == SQ_CHANNEL_MAJOR ? static_cast<std::size_t>(std::max(npoints, 0)) : n;
    return sq_recording_read_doubles_strided(r, channels, n, offset, npoints, out, pitch, order, factors, result,
                                             threads);
}

sq_status sq_recording_read_doubles_strided(const sq_recording *r, const int *channels, std::size_t n, int offset,
                                            int npoints, double *out, std::size_t pitch, sq_order order,
                                            const double *factors, sq_result *result, int threads)
{
    std::shared_lock<rk_fair_lock> shared(r->lock);
    if (const sq_status status = open_and_same(r, result); status != SQ_OK)
        return status;
    if (check(r, channels, n, offset, npoints, result) != SQ_OK)
        return result != nullptr ? result->status : SQ_BAD_REQUEST;
    if (n == 0 || npoints == 0)
        return ok(result);
    const int parts = threads_for(threads, read_bytes(r, n, npoints, sizeof(double)), npoints);
    const auto read = [&](int from, int m, sq_result *outcome, int *) {
        double *rows[SQ_MAX_READ_CHANNELS];
        for (std::size_t first = 0; first < n; first += SQ_MAX_READ_CHANNELS) {
            const int count = static_cast<int>(std::min<std::size_t>(SQ_MAX_READ_CHANNELS, n - first));
            const double *scale = factors != nullptr ? factors + first : nullptr;
            rk_read_error_scope reads;
            int got;
            if (order == SQ_CHANNEL_MAJOR) {
                for (int k = 0; k < count; ++k)
                    rows[k] = out + (first + k) * pitch + from;
                got = sq_read_detail::read_double_rows(rows, scale, r->header, count, channels + first, offset + from,
                                                       m, r->file);
            } else {
                got = sq_read_detail::read_double_columns(out + static_cast<std::size_t>(from) * pitch + first,
                                                          static_cast<long long>(pitch), scale, r->header, count,
                                                          channels + first, offset + from, m, r->file);
            }
            const sq_status status = read_outcome(r, reads, got, m, outcome, from, npoints);
            if (status != SQ_OK)
                return status;
        }
        return SQ_OK;
    };
    const sq_status status =
        order == SQ_CHANNEL_MAJOR
            ? run_parts(parts, npoints, result, nullptr, read,
                        [&](int i, int all) {
                            fault_in_rows(reinterpret_cast<unsigned char *>(out), pitch, sizeof(double),
                                          static_cast<std::size_t>(npoints), n * i / all, n * (i + 1) / all);
                        })
            : run_parts(parts, npoints, result, nullptr, read);
    return status != SQ_OK ? status : ok(result);
}

sq_status sq_recording_read_as_stored(const sq_recording *r, const int *channels, int n, int offset, int npoints,
                                      double *matrix, sq_result *result, int threads, int *delivered)
{
    std::shared_lock<rk_fair_lock> shared(r->lock);
    if (const sq_status status = open_and_same(r, result); status != SQ_OK)
        return status;
    // A request within the recording and the file is split across threads;
    // any other the sample reader's own rules serve, on this thread.
    const bool within = n > 0 && n <= SQ_MAX_READ_CHANNELS && npoints > 0 &&
                        check(r, channels, static_cast<std::size_t>(n), offset, npoints, nullptr) == SQ_OK;
    const int parts = within ? threads_for(threads, read_bytes(r, n, npoints, sizeof(double)), npoints) : 1;
    int got = 0;
    const sq_status status =
        run_parts(parts, npoints, result, &got, [&](int from, int m, sq_result *outcome, int *part_got) {
            rk_read_error_scope reads;
            if (within)
                *part_got = sq_read_detail::read_double_columns(matrix + static_cast<std::size_t>(from) * n, n, nullptr,
                                                                r->header, n, channels, offset + from, m, r->file);
            else
                *part_got = sq_read_data_matrix(matrix, r->header, n, channels, offset, npoints, r->file);
            if (reads.error() != 0)
                return fail(outcome, SQ_READ_FAILED, reads.error(), "%s: %s", r->path.c_str(),
                            std::strerror(reads.error()));
            return SQ_OK;
        });
    if (delivered != nullptr)
        *delivered = std::max(0, std::min(got, npoints));
    return status != SQ_OK ? status : ok(result);
}

sq_status sq_recording_read_rows_as_stored(const sq_recording *r, float **buffers, int n, const int *channels,
                                           int offset, int npoints, sq_result *result)
{
    std::shared_lock<rk_fair_lock> shared(r->lock);
    if (const sq_status status = open_and_same(r, result); status != SQ_OK)
        return status;
    rk_read_error_scope reads;
    sq_read_data_ref(buffers, r->header, n, channels, offset, npoints, r->file);
    if (reads.error() != 0)
        return fail(result, SQ_READ_FAILED, reads.error(), "%s: %s", r->path.c_str(), std::strerror(reads.error()));
    return ok(result);
}
