// The C++ half of the Python package megread: a recording's header as a
// dictionary, what the library says of its channels, trigger, segments and
// trials, and its samples as float64 read straight into NumPy's storage,
// with failures raised as Python exceptions; one call per file, or a
// Recording that keeps the file open between reads.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <shared_mutex>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/sq_recording.h"
#include "geometry/sq_lib_general.h"
#include "header/sq_header_fields.h"
#include "support/rk_fair_lock.h"
#include "support/rk_platform.h"
#include "support/rk_replace.h"
#include "support/sq_message.h"

namespace py = pybind11;

namespace {

using Recording = sq_recording;

// The identifier of Python's main thread (threading.main_thread()), the
// one that runs signal handlers and ends the interpreter; set at import.
std::atomic<unsigned long> main_thread{0};

bool on_main_thread() { return PyThread_get_thread_ident() == main_thread.load(std::memory_order_relaxed); }

// Takes the GIL back after work without it. At the interpreter's exit a
// thread other than the one ending it (a daemon thread) that asks for the
// GIL is ended by Python (pthread_exit on POSIX), and that thread's
// unwinding through a destructor (noexcept) would end the whole process
// (std::terminate): such a thread waits for the process to end instead,
// and is never in a destructor when Python ends it.
void take_gil_back(PyThreadState *state)
{
#if PY_VERSION_HEX >= 0x030D0000
    const bool ending = Py_IsFinalizing() != 0 && !on_main_thread();
#else
    const bool ending = _Py_IsFinalizing() != 0 && !on_main_thread();
#endif
    while (ending)
        std::this_thread::sleep_for(std::chrono::hours(1));
    PyEval_RestoreThread(state);
}

// Runs `work` without the GIL and gives what it gives, or raises what it
// raised once the GIL is back.
template <typename Work>
auto without_gil(Work &&work) -> decltype(work())
{
    std::exception_ptr failure;
    PyThreadState *state = PyEval_SaveThread();
    if constexpr (std::is_void_v<decltype(work())>) {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        take_gil_back(state);
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<decltype(work())> result;
        try {
            result.emplace(work());
        } catch (...) {
            failure = std::current_exception();
        }
        take_gil_back(state);
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }
}

// A whole number given for `what`: an int or what stands for one
// (operator.index takes it: numpy's integers, bool), never a float, a
// Fraction or a Decimal, which would be cut to one. Raises TypeError for
// those, OverflowError past 64 bits.
long long whole_number(const py::handle &value, const char *what)
{
    PyObject *index = PyNumber_Index(value.ptr());
    if (index == nullptr) {
        PyErr_Clear();
        throw py::type_error(std::string(what) + " must be a whole number (an int), not " +
                             std::string(py::str(py::type::of(value).attr("__name__"))) + " " +
                             std::string(py::repr(value)));
    }
    const long long number = PyLong_AsLongLong(index);
    Py_DECREF(index);
    if (number == -1 && PyErr_Occurred())
        throw py::error_already_set();
    return number;
}

// Raises OSError(error, text, path), which is the subclass of the errno.
[[noreturn]] void throw_os_error(int error, const char *text, const py::object &path)
{
    PyObject *exception = PyObject_CallFunction(PyExc_OSError, "isO", error, text, path.ptr());
    if (exception != nullptr) {
        PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(exception)), exception);
        Py_DECREF(exception);
    }
    throw py::error_already_set();
}

// Raises the Python exception of a recording's failure: the OSError subclass
// of its errno for a file that cannot be opened (FileNotFoundError,
// PermissionError, IsADirectoryError; OSError with EINVAL for a FIFO, a pipe
// or a device) or read (OSError with EIO, say), MemoryError when memory ran
// out, ValueError for the rest. `path` is the caller's own object, which the
// OSError names as open() does.
[[noreturn]] void throw_python(const sq_result &e, const py::object &path)
{
    if (e.status == SQ_NO_MEMORY)
        throw std::bad_alloc();
    if (e.status == SQ_CANNOT_OPEN || e.status == SQ_READ_FAILED) {
        const char *cause =
            e.status == SQ_CANNOT_OPEN ? sq_cannot_open_text(e.error_number) : std::strerror(e.error_number);
        throw_os_error(e.error_number, cause, path);
    }
    throw py::value_error(e.message);
}

// The library's messages of one call, kept while the call runs (without the
// GIL, on the calling thread) and handed to megread._messages afterwards,
// with the GIL held: notes to MNE's logger, warnings as warnings.
class Messages {
public:
    static void receive(sq_message_kind kind, const char *text, void *context) noexcept
    {
        try {
            static_cast<Messages *>(context)->items_.emplace_back(kind == SQ_WARNING, text);
        } catch (...) {
            // Out of memory: the message is dropped, the call goes on.
        }
    }

    // Emits the messages and forgets them; may raise (a warning turned
    // into an error by the caller's filters).
    void emit()
    {
        if (items_.empty())
            return;
        py::list list;
        for (const auto &[warning, text] : items_)
            list.append(py::make_tuple(warning, py::reinterpret_steal<py::str>(latin1(text))));
        items_.clear();
        py::module_::import("megread._messages").attr("emit")(list);
    }

private:
    static PyObject *latin1(const std::string &text)
    {
        PyObject *s = PyUnicode_DecodeLatin1(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
        if (s == nullptr)
            throw py::error_already_set();
        return s;
    }

    std::vector<std::pair<bool, std::string>> items_;
};

// Builds Python objects from the walk: megmeta's structs become dicts, its
// struct arrays lists of dicts, its columns of numbers 1-D numpy arrays
// (int64 for int and byte fields, float64 for float fields), texts str.
class DictBuilder : public sq_fields::HeaderVisitor {
public:
    py::dict result() const { return result_; }

    void begin_object() override { frames_.push_back(Frame{true, py::dict(), {}, py::list(), {}, {}}); }

    void key(const char *name) override { frames_.back().key = name; }

    void end_object() override
    {
        py::dict d = frames_.back().dict;
        frames_.pop_back();
        if (frames_.empty())
            result_ = d;
        else
            put(d);
    }

    void begin_array(std::size_t) override
    {
        Frame f{false, py::dict(), {}, py::list(), {}, {}};
        frames_.push_back(std::move(f));
    }

    void end_array() override
    {
        Frame f = std::move(frames_.back());
        frames_.pop_back();
        if (!f.integers.empty())
            put(py::array_t<long long>(f.integers.size(), f.integers.data()));
        else if (!f.reals.empty())
            put(py::array_t<double>(f.reals.size(), f.reals.data()));
        else
            put(f.items);
    }

    void text(const char *bytes, std::size_t size) override
    {
        PyObject *s = PyUnicode_DecodeLatin1(bytes, static_cast<Py_ssize_t>(size), nullptr);
        if (s == nullptr)
            throw py::error_already_set();
        put(py::reinterpret_steal<py::str>(s));
    }

    void integer(long long value) override
    {
        Frame &f = frames_.back();
        if (!f.is_object)
            f.integers.push_back(value);
        else
            put(py::int_(value));
    }

    void real(float value) override
    {
        Frame &f = frames_.back();
        if (!f.is_object)
            f.reals.push_back(value);
        else
            put(py::float_(value));
    }

private:
    struct Frame {
        bool is_object;
        py::dict dict;
        std::string key;
        py::list items;
        std::vector<long long> integers;
        std::vector<double> reals;
    };

    void put(const py::object &value)
    {
        Frame &f = frames_.back();
        if (f.is_object)
            f.dict[py::str(f.key)] = value;
        else
            f.items.append(value);
    }

    std::vector<Frame> frames_;
    py::dict result_;
};

using Handle = std::unique_ptr<Recording, void (*)(Recording *)>;

// Raises the failure of a call on an open recording, naming its file.
[[noreturn]] void throw_failure(const Recording &recording, const sq_result &e)
{
    const char *name = sq_recording_path(&recording);
    PyObject *filename = PyUnicode_DecodeFSDefaultAndSize(name, static_cast<Py_ssize_t>(std::strlen(name)));
    if (filename == nullptr)
        throw py::error_already_set();
    throw_python(e, py::reinterpret_steal<py::object>(filename));
}

// Opens the recording at `path` (str, bytes or os.PathLike).
Handle open(const py::object &path)
{
    py::detail::make_caster<std::filesystem::path> converted;
    if (!converted.load(path, true))
        throw py::type_error("path must be str, bytes or os.PathLike, not " +
                             std::string(py::str(py::type::of(path).attr("__name__"))));
    const std::string name = py::detail::cast_op<std::filesystem::path &>(converted).string();
    Messages messages;
    sq_result result;
    Handle recording(nullptr, &sq_recording_free);
    recording.reset(without_gil([&] {
        const sq_message_scope scope(&Messages::receive, &messages);
        return sq_recording_open(name.c_str(), SQ_OPEN_RECORDING, &result);
    }));
    messages.emit();
    if (!recording)
        throw_python(result, path);
    return recording;
}

py::dict header_dict(const Recording &recording, bool all_entries)
{
    DictBuilder builder;
    sq_fields::walk_header(*sq_recording_header(&recording), builder,
                           all_entries ? sq_fields::Entries::all : sq_fields::Entries::in_use);
    return builder.result();
}

// The library's layout of the samples.
py::dict layout_dict(const Recording &recording)
{
    const sq_layout l = sq_recording_layout(&recording);
    py::dict d;
    d["value_width"] = l.value_width;
    d["multiplexed"] = l.multiplexed;
    d["stride"] = l.stride;
    d["points_stored"] = l.points_stored;
    d["points_held"] = l.points_held;
    return d;
}

// The channel table: for each channel (from 0) its kind, coils, SI unit
// ("" for none), the factor to it, and whether the lists by type leave it
// out (a channel marked bad).
py::list channel_list(const Recording &recording)
{
    const int nchan = std::min(sq_recording_header(&recording)->nchan, SQ_MAX_CHANNELS);
    py::list out;
    for (int c = 1; c <= nchan; ++c) {
        sq_channel channel;
        sq_result result;
        if (sq_recording_channel(&recording, c, &channel, &result) != SQ_OK)
            throw_failure(recording, result);
        py::dict d;
        d["kind"] = sq_channel_kind_name(channel.kind);
        d["coils"] = channel.coils;
        d["unit"] = std::string(channel.unit.si);
        d["factor"] = channel.unit.factor;
        d["left_out"] = sq_channel_left_out(sq_recording_header(&recording)->ch[c - 1]);
        out.append(d);
    }
    return out;
}

// Segments or trials as dicts of their time points.
py::list span_list(const Recording &recording, bool trials)
{
    std::vector<sq_span> spans(SQ_MAX_TRIALS);
    const int n = trials ? sq_recording_trials(&recording, spans.data(), SQ_MAX_TRIALS)
                         : sq_recording_segments(&recording, spans.data(), SQ_MAX_TRIALS);
    py::list out;
    for (int i = 0; i < n; ++i) {
        py::dict d;
        d["start"] = spans[i].start;
        d["length"] = spans[i].length;
        d["type"] = spans[i].type;
        if (trials) {
            d["pre"] = spans[i].pre;
            d["quality"] = spans[i].quality;
        }
        out.append(d);
    }
    return out;
}

// A request of channels (from 0; None for all of them) over time points
// start to stop - 1 (stop None for the end of the recording), as the caller
// gave them: whole numbers are taken, anything else refused.
using Channels = py::object;
using Stop = py::object;
using Start = py::object;

struct Request {
    std::vector<int> numbers;  // from 1, as the recording counts them
    long long start;
    long long stop;
    std::size_t width() const { return static_cast<std::size_t>(stop - start); }
};

// Checks a request against an open recording, before anything is
// allocated for it: a span the file does not hold (a header that claims
// more time points than the file has) is refused as a file cut short.
Request check_request(const Recording &recording, const Channels &channels, const Start &first, const Stop &last)
{
    const int nchan = sq_recording_header(&recording)->nchan;
    const long long points = sq_points_stored(*sq_recording_header(&recording));
    const long long start = whole_number(first, "start");
    const long long stop = last.is_none() ? points : whole_number(last, "stop");
    const std::string name = sq_recording_path(&recording);
    sq_result result;
    // Samples without a reader are the cause, before any request is.
    if (sq_recording_check_readable(&recording, &result) != SQ_OK)
        throw py::value_error(result.message);
    std::vector<int> numbers;
    if (channels.is_none()) {
        // A count past the table is refused when the samples are read.
        for (int c = 1; c <= std::min(nchan, SQ_MAX_CHANNELS); ++c)
            numbers.push_back(c);
    } else {
        if (!PySequence_Check(channels.ptr()) || PyUnicode_Check(channels.ptr()) || PyBytes_Check(channels.ptr()))
            throw py::type_error("channels must be a sequence of whole numbers or None, not " +
                                 std::string(py::str(py::type::of(channels).attr("__name__"))));
        const py::sequence list = py::reinterpret_borrow<py::sequence>(channels);
        numbers.reserve(list.size());
        for (const py::handle item : list) {
            const long long c = whole_number(item, "a channel");
            if (c < 0 || c >= nchan)
                throw py::value_error(name + ": channel " + std::to_string(c) + " outside 0 to " +
                                      std::to_string(nchan - 1) + " (the recording has " + std::to_string(nchan) +
                                      " channels)");
            numbers.push_back(static_cast<int>(c) + 1);
        }
    }
    if (start < 0 || stop < start || stop > points)
        throw py::value_error(name + ": start " + std::to_string(start) + " and stop " + std::to_string(stop) +
                              " do not mark a span within the recording's " + std::to_string(points) +
                              " time points (0 <= start <= stop <= " + std::to_string(points) + ")");
    if (sq_recording_check(&recording, numbers.data(), numbers.size(), static_cast<int>(start),
                           static_cast<int>(stop - start), &result) != SQ_OK)
        throw_failure(recording, result);
    return Request{std::move(numbers), start, stop};
}

// Whether a signal handler of Python's (Ctrl-C's KeyboardInterrupt) has
// raised while a read runs without the GIL: looked at between the pieces of
// the read, after the first piece and then at most every 20 ms, and only on
// the main thread, the one Python runs its handlers on.
class Interrupts {
public:
    // With the GIL held.
    Interrupts() : main_(on_main_thread()), last_(std::chrono::steady_clock::now() - std::chrono::milliseconds(20)) {}

    // With the GIL released: true once a handler raised, its exception kept.
    bool raised()
    {
        if (!main_ || error_)
            return error_.has_value();
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(20))
            return false;
        last_ = now;
        const py::gil_scoped_acquire held;
        if (PyErr_CheckSignals() == 0)
            return false;
        error_.emplace();  // fetches the exception the handler raised
        return true;
    }

    // With the GIL held: raises the handler's exception, if one raised.
    void raise_pending()
    {
        if (error_) {
            py::error_already_set error = std::move(*error_);
            error_.reset();
            throw error;
        }
    }

private:
    bool main_;
    std::chrono::steady_clock::time_point last_;
    std::optional<py::error_already_set> error_;
};

// A read is made in pieces of about this many bytes of file data and result
// for each of its threads, so that Ctrl-C stops it within one piece's time
// even on slow storage: 4 MiB on one thread; on several, 16 MiB each, enough
// for each of them to gain.
constexpr std::size_t piece_bytes = std::size_t(4) << 20;
constexpr std::size_t thread_piece_bytes = std::size_t(16) << 20;

// Reads a checked request into `values` as the library's double reader
// does, in pieces, looking at `interrupts` between them; stops at the first
// failure or interrupt. Channel by channel, a piece is rows over the whole
// span, or one row over part of it; time-multiplexed, where a span of time
// points is read for all channels at once, a piece is every row over part of
// the span. Either way the library writes each piece straight into its
// place in `values`, on `threads` threads (0: the library's default).
sq_status read_in_pieces(const Recording &recording, const Request &request, double *values, const double *factors,
                         int threads, Interrupts &interrupts, sq_result *result)
{
    const std::size_t n = request.numbers.size();
    const std::size_t width = request.width();
    const int start = static_cast<int>(request.start);
    const sq_layout layout = sq_recording_layout(&recording);
    const std::size_t value_width = static_cast<std::size_t>(std::max(layout.value_width, 1));
    const int used = sq_read_threads(threads);
    const std::size_t piece = used > 1 ? thread_piece_bytes * static_cast<std::size_t>(used) : piece_bytes;
    const auto read = [&](std::size_t first, std::size_t rows, std::size_t from, std::size_t points) {
        return sq_recording_read_doubles_strided(&recording, request.numbers.data() + first, rows,
                                                 start + static_cast<int>(from), static_cast<int>(points),
                                                 values + first * width + from, width, SQ_CHANNEL_MAJOR,
                                                 factors != nullptr ? factors + first : nullptr, result, used);
    };
    const std::size_t result_width = sizeof(double);
    if (n == 0 || width == 0 || n * width * (value_width + result_width) <= piece)
        return read(0, n, 0, width);
    if (layout.multiplexed != 1) {
        const std::size_t row_bytes = width * (value_width + result_width);
        const std::size_t rows = std::max<std::size_t>(1, piece / row_bytes);
        const std::size_t points = rows > 1 ? width : std::max<std::size_t>(1, piece / (value_width + result_width));
        for (std::size_t first = 0; first < n; first += rows)
            for (std::size_t from = 0; from < width; from += points) {
                const sq_status status = read(first, std::min(rows, n - first), from, std::min(points, width - from));
                if (status != SQ_OK || interrupts.raised())
                    return status;
            }
        return SQ_OK;
    }
    const std::size_t point_bytes =
        static_cast<std::size_t>(std::max(layout.stride, 1LL)) * value_width + n * result_width;
    const std::size_t points = std::max<std::size_t>(1, piece / point_bytes);
    for (std::size_t from = 0; from < width; from += points) {
        const sq_status status = read(0, n, from, std::min(points, width - from));
        if (status != SQ_OK || interrupts.raised())
            return status;
    }
    return SQ_OK;
}

// Reads a checked request into `values`, rows of width() doubles, row k
// times factors[k] when `factors` is given, without the GIL: reads of one
// recording from several threads run at once. A KeyboardInterrupt (or
// whatever a signal handler raises) on the main thread stops the read
// between its pieces and is raised. The read runs on `threads` threads (0:
// the library's default). With a `gate`, the read holds it shared from its
// first piece to its last, so that a close waits for the whole read; it is
// entered with the GIL still held when that needs no wait, so a read begun
// before a close is under way when the close starts.
void read_values(const Recording &recording, const Request &request, double *values, const double *factors, int threads,
                 rk_fair_lock *gate = nullptr)
{
    Messages messages;
    Interrupts interrupts;
    sq_result result;
    const bool entered = gate != nullptr && gate->try_lock_shared();
    const sq_status status = without_gil([&] {
        if (gate != nullptr && !entered)
            gate->lock_shared();
        const std::shared_lock<rk_fair_lock> held =
            gate != nullptr ? std::shared_lock<rk_fair_lock>(*gate, std::adopt_lock) : std::shared_lock<rk_fair_lock>();
        const sq_message_scope scope(&Messages::receive, &messages);
        return read_in_pieces(recording, request, values, factors, threads, interrupts, &result);
    });
    messages.emit();
    interrupts.raise_pending();
    if (status != SQ_OK)
        throw_failure(recording, result);
}

// A new rows x width float64 array whose values the read writes: memory
// of the library's for large results (in huge pages where the system has
// them, so that writing it the first time costs no fault per 4 KiB page),
// released when the array is.
py::array_t<double> new_result(std::size_t rows, std::size_t width)
{
    constexpr std::size_t large = std::size_t(2) << 20;
    const std::size_t bytes = rows * width * sizeof(double);
    if (rows == 0 || width == 0 || bytes / rows / width != sizeof(double) || bytes < large)
        return py::array_t<double>({rows, width});
    void *memory = rk_alloc_large(bytes);
    if (memory == nullptr)
        throw std::bad_alloc();
    struct Block {
        void *memory;
        std::size_t bytes;
    };
    Block *block = new (std::nothrow) Block{memory, bytes};
    if (block == nullptr) {
        rk_free_large(memory, bytes);
        throw std::bad_alloc();
    }
    const auto release = [](void *p) {
        Block *b = static_cast<Block *>(p);
        rk_free_large(b->memory, b->bytes);
        delete b;
    };
    py::capsule owner;
    try {
        owner = py::capsule(block, release);
    } catch (...) {
        release(block);
        throw;
    }
    return py::array_t<double>({rows, width}, static_cast<double *>(memory), owner);
}

// Samples of a request of an open recording as a new array.
py::array_t<double> samples(const Recording &recording, const Channels &channels, const Start &start, const Stop &stop,
                            int threads, rk_fair_lock *gate = nullptr)
{
    const Request request = check_request(recording, channels, start, stop);
    py::array_t<double> out = new_result(request.numbers.size(), request.width());
    read_values(recording, request, out.mutable_data(), nullptr, threads, gate);
    return out;
}

// Samples of a request of an open recording, times `factors`, written
// into `out`: a writable C-contiguous float64 array of their shape.
void samples_into(const Recording &recording, py::array out, const Channels &channels, const Start &start,
                  const Stop &stop, const py::array_t<double, py::array::c_style> &factors, rk_fair_lock *gate)
{
    const Request request = check_request(recording, channels, start, stop);
    const std::size_t rows = request.numbers.size();
    const std::string name = sq_recording_path(&recording);
    if (!py::isinstance<py::array_t<double>>(out) || out.ndim() != 2 || !(out.flags() & py::array::c_style) ||
        !out.writeable())
        throw py::value_error(name + ": read_into needs a writable C-contiguous float64 array of 2 dimensions");
    if (static_cast<std::size_t>(out.shape(0)) != rows || static_cast<std::size_t>(out.shape(1)) != request.width())
        throw py::value_error(name + ": read_into needs an array of shape (" + std::to_string(rows) + ", " +
                              std::to_string(request.width()) + "), not (" + std::to_string(out.shape(0)) + ", " +
                              std::to_string(out.shape(1)) + ")");
    if (factors.ndim() != 1 || static_cast<std::size_t>(factors.shape(0)) != rows)
        throw py::value_error(name + ": read_into needs one factor per channel (" + std::to_string(rows) + ")");
    read_values(recording, request, static_cast<double *>(out.mutable_data()), factors.data(), 0, gate);
}

py::dict read_header(const py::object &path, bool all_entries) { return header_dict(*open(path), all_entries); }

// A number of threads: a whole number of 0 or more (0: the library's default).
int thread_count(long long threads)
{
    if (threads < 0)
        throw py::value_error("threads must be 0 (the default) or more, not " + std::to_string(threads));
    return static_cast<int>(std::min<long long>(threads, 1 << 20));
}

py::array_t<double> read_samples(const py::object &path, const Channels &channels, const Start &start, const Stop &stop,
                                 long long threads)
{
    const int count = thread_count(threads);
    return samples(*open(path), channels, start, stop, count);
}

// A file's identity as Python holds it: (device, file number, size,
// modification time, change time), ints; None when it cannot be told.
py::object identity_tuple(const rk_file_identity &i)
{
    return py::make_tuple(i.device, i.file, i.size, i.modified, i.changed);
}

rk_file_identity identity_from(const py::handle &value)
{
    const char *wanted = "an identity is a tuple of 5 ints, as Recording.identity() gives it";
    if (!PySequence_Check(value.ptr()) || PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr()))
        throw py::type_error(wanted);
    const py::tuple t(py::reinterpret_borrow<py::object>(value));
    if (t.size() != 5)
        throw py::type_error(wanted);
    try {
        return rk_file_identity{t[0].cast<unsigned long long>(), t[1].cast<unsigned long long>(),
                                t[2].cast<long long>(), t[3].cast<long long>(), t[4].cast<long long>()};
    } catch (const py::cast_error &) {
        throw py::type_error(wanted);
    }
}

// The identity of the file at `path` now, as Recording.identity() gives
// that of the file a recording opened.
py::object identity_of(const py::object &path)
{
    PyObject *encoded = nullptr;
    if (PyUnicode_FSConverter(path.ptr(), &encoded) == 0)
        throw py::error_already_set();
    const std::string name = py::reinterpret_steal<py::bytes>(encoded);
    rk_file_identity identity;
    int error = 0;
    const bool known = without_gil([&] {
        const bool found = rk_identity_of_path(name.c_str(), &identity);
        error = errno;
        return found;
    });
    if (!known)
        throw_os_error(error, std::strerror(error), path);
    return identity_tuple(identity);
}

// megread.Recording: one open recording whose header is read once. Reads
// run without the GIL and side by side, each holding the recording's gate
// shared from its first piece to its last; close takes the gate alone,
// with the GIL released, so it waits for the reads under way (and reads
// that begin meanwhile wait for it).
class OpenRecording {
public:
    explicit OpenRecording(const py::object &path, const py::object &identity = py::none())
        : recording_(open(path)), name_(sq_recording_path(recording_.get())), where_(absolute(name_))
    {
        if (identity.is_none())
            return;
        sq_result result;
        if (sq_recording_expect(recording_.get(), identity_from(identity), &result) != SQ_OK)
            throw_failure(*recording_, result);
    }

    py::object identity() const
    {
        rk_file_identity i;
        return sq_recording_identity(recording_.get(), &i) ? identity_tuple(i) : py::none();
    }

    py::dict header(bool all_entries) { return header_dict(recording(), all_entries); }
    py::dict layout() { return layout_dict(recording()); }
    py::list channels() { return channel_list(recording()); }
    py::object trigger()
    {
        const int c = sq_recording_trigger(&recording());
        return c > 0 ? py::object(py::int_(c - 1)) : py::object(py::none());
    }
    py::list segments() { return span_list(recording(), false); }
    py::list trials() { return span_list(recording(), true); }

    py::array_t<double> read(const Channels &channels, const Start &start, const Stop &stop, long long threads)
    {
        return samples(recording(), channels, start, stop, thread_count(threads), &gate_);
    }

    void read_into(py::array out, const Channels &channels, const Start &start, const Stop &stop,
                   const py::array_t<double, py::array::c_style> &factors)
    {
        samples_into(recording(), std::move(out), channels, start, stop, factors, &gate_);
    }

    void close()
    {
        without_gil([this] {
            const std::lock_guard<rk_fair_lock> alone(gate_);
            sq_recording_close(recording_.get());
        });
    }

    bool closed() const { return sq_recording_closed(recording_.get()) != 0; }

    const std::string &name() const { return name_; }

    // What a pickle holds: the absolute path, which names the same file
    // from any working folder and in any process of this machine, and the
    // identity of the file, which the unpickled recording must find there.
    py::tuple state() const
    {
        if (closed())
            throw py::value_error(name_ + ": cannot pickle a closed recording");
        PyObject *path = PyUnicode_DecodeFSDefaultAndSize(where_.data(), static_cast<Py_ssize_t>(where_.size()));
        if (path == nullptr)
            throw py::error_already_set();
        return py::make_tuple(py::reinterpret_steal<py::str>(path), identity());
    }

private:
    static std::string absolute(const std::string &name)
    {
        std::error_code failed;
        const std::filesystem::path path = std::filesystem::absolute(name, failed);
        return failed ? name : path.string();
    }

    const Recording &recording() const
    {
        if (closed())
            throw py::value_error(name_ + ": I/O operation on a closed recording");
        return *recording_;
    }

    Handle recording_;
    std::string name_;
    std::string where_;
    rk_fair_lock gate_;
};

// Writes `data` in place of the file at `path` (str, bytes or os.PathLike)
// whole or not at all, by the library's replacement: a symbolic link stays a
// link, an existing file keeps its mode, and a failed write leaves the old
// file as it was. Raises OSError with the errno of the failure.
void replace_file(const py::object &path, const py::bytes &data)
{
    PyObject *encoded = nullptr;
    if (PyUnicode_FSConverter(path.ptr(), &encoded) == 0)
        throw py::error_already_set();
    const std::string name = py::reinterpret_steal<py::bytes>(encoded);
    const std::string bytes = data;
    bool ok = false;
    int error = 0;
    without_gil([&] {
        errno = 0;
        rk_replacement out(name.c_str());
        ok = out.stream() != nullptr;
        if (ok && std::fwrite(bytes.data(), 1, bytes.size(), out.stream()) != bytes.size())
            ok = false;
        if (!ok)
            error = errno;
        // The first failure is the one raised; after a failed write the
        // commit still closes the new file, which is then removed.
        if (out.stream() != nullptr && !out.commit() && ok) {
            ok = false;
            error = errno;
        }
    });
    if (ok)
        return;
    if (error == 0)
        error = EIO;
    throw_os_error(error, std::strerror(error), path);
}

}  // namespace

PYBIND11_MODULE(_megread, m)
{
    m.doc() = "Headers and samples of MEG recordings of every recognised format.";
    // NumPy's C interface, set up here on the importing thread: set up by
    // the first array, it would be under a C++ guard while NumPy imports,
    // and a second thread holding the GIL at that guard would wait forever.
    py::detail::npy_api::get();
    py::array_t<double>(0);
    main_thread = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
    m.attr("__version__") = MEGREADER_VERSION;
    m.def("read_header", &read_header, py::arg("path"), py::kw_only(), py::arg("all_entries") = false,
          R"(Reads the header of the recording at `path` as a dict.

The dict holds the 81 fields of megmeta's struct, in the same order and with
the same names and nesting: structs are dicts, struct arrays lists of dicts,
columns of numbers 1-D numpy arrays, texts str (one character per byte).
The tables ch, smpl, sgmt and marker hold the entries in use (nchan, nsmpl,
no_segments and num_markers of them); all_entries=True gives every entry,
as megmeta does.

The library's notes (the master-header search) go to MNE's logger (the
logging.Logger "mne", at level DEBUG) and its warnings (a header count past
its table, a text cut) are RuntimeWarnings; nothing goes to standard error.

Raises FileNotFoundError (or another OSError) when the file cannot be
opened, ValueError when it is not a recording of a recognised format.)");
    m.def("read_samples", &read_samples, py::arg("path"), py::arg("channels") = py::none(), py::arg("start") = 0,
          py::arg("stop") = py::none(), py::kw_only(), py::arg("threads") = 0,
          R"(Reads samples of the recording at `path` as a float64 array.

The result has shape (len(channels), stop - start): row k holds channel
channels[k] (counted from 0; repeats allowed) over time points start to
stop - 1, in the physical units megsamples gives (raw acquisition data
scaled by each channel's factor). channels=None reads every channel and
stop=None reads to the end of the recording. Messages as read_header.

Raises FileNotFoundError (or another OSError) when the file cannot be
opened, ValueError when it is not a recording, for a channel outside 0 to
nchan - 1, for a span outside 0 <= start <= stop <= the time points of the
recording, and when the samples cannot be read (a storage type without a
reader, a file cut short, before anything is allocated for the result),
TypeError for channels, start or stop that are not whole numbers (ints, or
numpy's integers; a float is never cut to one). Ctrl-C stops a read on the
main thread within one piece of it (a few MiB of the file and the result
for each thread) and raises KeyboardInterrupt.

threads splits a read of many points across that many threads, each
reading its own span of time points; 0 (the default) takes the whole number
in the environment variable MEGREAD_THREADS, else as many threads as the
process may run on, at most 4. A small read takes one thread whatever is
asked for. The values, exceptions and messages are the same on any number
of threads.)");

    m.def(
        "unit_of",
        [](const py::bytes &text) {
            const std::string bytes = text;
            const sq_unit unit = sq_unit_of(bytes.data(), bytes.size());
            return py::make_tuple(std::string(unit.si), unit.factor);
        },
        py::arg("text"),
        R"(The SI unit ("T", "V", "A", or "" for none) and the factor to it of the
bytes of a unit text, by the library's unit table.)");
    m.def("replace_file", &replace_file, py::arg("path"), py::arg("data"),
          R"(Writes the bytes `data` in place of the file at `path`, whole or not at all.

The bytes go into a new file beside it, which is written to disk and then
renamed over it, as the library saves its tables: a symbolic link at `path`
stays a link (the file it names is replaced), an existing file keeps its
owner, group, mode and access list, and a write that fails leaves the old
file byte for byte. Saves of one file take turns; a link another user put in
a shared sticky folder (/tmp) is refused (PermissionError). Raises OSError
(of the subclass of its errno) when the file cannot be written, EAGAIN when
another save held the file for ten seconds.)");
    m.def("identity_of", &identity_of, py::arg("path"),
          "The identity of the file at `path`, as Recording.identity() gives it; raises OSError.");
    m.def(
        "kind_of_type",
        [](int type) { return std::string(sq_channel_kind_name(sq_kind_of_type(static_cast<unsigned char>(type)))); },
        py::arg("type"), "The kind of channel a header's type byte gives, as Recording.channels names it.");

    py::class_<OpenRecording>(m, "Recording", R"(A recording kept open: its header read once, samples read by span.

Recording(path) opens the file and reads its header, with the library's
messages as read_header gives them, and raises as read_header does. header() and
read() then give what read_header and read_samples would, without opening
the file again; layout(), channels(), trigger(), segments() and trials()
give what the library says of the recording. Reads from several threads run
at the same time. close() (or the end of a with block) waits for the reads
under way, keeping new ones waiting, and closes the file; every call on a
closed recording but close() raises ValueError.

Recording(path, identity) is tied to the identity() of an earlier
recording of the file: it raises ValueError when the file at `path` is
another one (one put in its place, even of the same size and modification
time, as cp -p and rsync -a leave it), and so does each read once the file
changes or another takes its name. A Recording pickles as its absolute
path and identity: unpickled, in this process or another one (a
dask.distributed worker, say), it opens the file again, tied to it; a
closed one cannot be pickled.)")
        .def(py::init<const py::object &, const py::object &>(), py::arg("path"), py::arg("identity") = py::none())
        .def("identity", &OpenRecording::identity,
             R"(What tells the file opened from another: a tuple of ints (device, file
number, size, modification and change times; on Windows volume, file index,
size, last write and change times), or None when the system cannot tell.)")
        .def("header", &OpenRecording::header, py::kw_only(), py::arg("all_entries") = false,
             "The header as a dict, as read_header gives it.")
        .def("layout", &OpenRecording::layout,
             R"(The layout of the samples as a dict: value_width (bytes of a stored value, 0 when
no reader knows the storage), multiplexed (1 when the values of a time point lie
together), stride, points_stored (the time points the header describes) and
points_held (those the file holds for every channel).)")
        .def("channels", &OpenRecording::channels,
             R"(One dict per channel: kind ("meg", "reference", "eeg", "trigger",
"auxiliary", "flag" or "other"), coils, unit (the SI unit "T", "V" or "A",
"" when the unit text names none or the channel carries codes), factor
(from the unit of the text to the SI unit; 1 without one) and left_out (True
for a channel of flag 1, marked bad, which the lists by type leave out).)")
        .def("trigger", &OpenRecording::trigger, "The channel (from 0) that carries the trigger codes, or None.")
        .def("segments", &OpenRecording::segments,
             "The segments with a length: dicts of start (a time point from 0; -1 when its position in the\nfile "
             "begins no time point), length and type.")
        .def("trials", &OpenRecording::trials,
             "The trials in use: dicts of start (a time point from 0), length, pre, type and quality.")
        .def("read", &OpenRecording::read, py::arg("channels") = py::none(), py::arg("start") = 0,
             py::arg("stop") = py::none(), py::kw_only(), py::arg("threads") = 0,
             "Samples as a float64 array, as read_samples gives them (threads as there), with the same\nexceptions.")
        .def("read_into", &OpenRecording::read_into, py::arg("out"), py::arg("channels"), py::arg("start"),
             py::arg("stop"), py::arg("factors"),
             R"(Reads samples as read() does into `out`, row k times factors[k].

`out` is a writable C-contiguous float64 array of shape (len(channels),
stop - start), filled by the library's double reader: the way MNE's Raw
reads.)")
        .def("close", &OpenRecording::close, "Closes the file; closing again does nothing.")
        .def_property_readonly("closed", &OpenRecording::closed, "True once the recording is closed.")
        .def("__enter__",
             [](py::object self) {
                 OpenRecording &r = self.cast<OpenRecording &>();
                 if (r.closed())
                     throw py::value_error(r.name() + ": I/O operation on a closed recording");
                 return self;
             })
        .def("__exit__", [](OpenRecording &r, const py::args &) { r.close(); })
        .def(py::pickle([](const OpenRecording &r) { return r.state(); },
                        [](const py::tuple &state) {
                            if (state.size() != 1 && state.size() != 2)
                                throw py::value_error("a Recording is unpickled from its path and identity");
                            return std::make_unique<OpenRecording>(
                                state[0], state.size() == 2 ? py::object(state[1]) : py::object(py::none()));
                        }))
        .def("__repr__", [](OpenRecording &r) {
            PyObject *name =
                PyUnicode_DecodeFSDefaultAndSize(r.name().data(), static_cast<Py_ssize_t>(r.name().size()));
            if (name == nullptr)
                throw py::error_already_set();
            return "<megread.Recording " + std::string(py::repr(py::reinterpret_steal<py::str>(name))) +
                   (r.closed() ? " (closed)>" : ">");
        });
}
