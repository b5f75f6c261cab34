// megdump: the header of a recording, or what the library says of it, as
// JSON, or samples of its channels as CSV, on standard output.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>
#endif

#include "data/sq_recording.h"
#include "header/header640.h"
#include "header/sq_header_fields.h"
#include "support/rk_platform.h"
#include "support/rk_replace.h"
#include "support/sq_message.h"
#include "tools/dump_arguments.h"
#include "tools/header_json.h"
#include "tools/progress.h"
#include "tools/recording_json.h"
#include "tools/sample_csv.h"
#include "tools/sample_npy.h"

namespace {

using megtools::DumpRequest;

// Runs the command-line program: main parses the arguments into a DumpRequest, answers help and
// version itself and passes the rest to run, which opens the recording and prints JSON or calls
// dump_samples. Samples are read in blocks of floats and leave as CSV rows or as values placed at
// computed positions of a binary file. Two kinds of failure are kept apart: a false result means
// that the output could not be written, which run reports from errno, while a non-zero status
// means that the message has already been printed.
constexpr const char *usage = "Usage: megdump [--all] [--verbose] FILE\n"
                              "       megdump [--verbose] --samples [--time] [--format FORMAT] [-o OUTPUT]\n"
                              "               CHANNELS OFFSET NPOINTS FILE\n"
                              "       megdump [--verbose] --recording FILE\n"
                              "       megdump --help | --version\n"
                              "\n"
                              "Prints the header of a MEG recording as JSON: the fields of the struct\n"
                              "megmeta returns, with the same names and nesting. Only the table entries in\n"
                              "use are listed: nchan channels (ch), nsmpl trials (smpl), no_segments\n"
                              "segments (sgmt) and num_markers markers (marker). --all lists every entry,\n"
                              "as megmeta returns them.\n"
                              "\n"
                              "With --recording, prints instead what the reader makes of the recording,\n"
                              "as JSON: the layout of its samples (value_width, multiplexed, stride,\n"
                              "points_stored, points_held), each channel's label, kind (meg, reference,\n"
                              "eeg, trigger, auxiliary, flag, other), coils, SI unit (T, V, A, or \"\" for\n"
                              "none) and the factor to it, the trigger channel (from 1, 0 for none), and\n"
                              "the segments and trials with their starts in time points from 0 (a segment\n"
                              "start of -1: its place in the file begins no time point).\n"
                              "\n"
                              "With --samples, prints NPOINTS time points from OFFSET on (counted from 0)\n"
                              "of the channels CHANNELS as CSV, scaled to physical units as megsamples\n"
                              "scales them: a row of channel labels, then one row per time point with one\n"
                              "column per channel. CHANNELS is a comma-separated list of channel numbers,\n"
                              "counted from 1 as megsamples counts them, and ranges: 1,2,5-8 is channels\n"
                              "1, 2, 5, 6, 7 and 8; all is every channel. A channel may be named more than\n"
                              "once. NPOINTS all reads to the last time point the file holds. Each column\n"
                              "is named by its label (an empty one by the channel number); a name that\n"
                              "comes again gets _<channel number> appended. Control characters of a\n"
                              "label are escaped as in the JSON (\\n, \\t, \\u001b for ESC; DEL and\n"
                              "U+0080 to U+009F too), a backslash is kept. --time adds a first column,\n"
                              "the time in seconds from the start of the recording, and the units to the\n"
                              "names: \"time [s]\", \"MAG_001 [fT]\".\n"
                              "\n"
                              "--format csv|npy|f64|f32 says how samples are written: CSV (the default),\n"
                              "a NumPy .npy file of float64, channels x points as megread.read_samples\n"
                              "returns them (numpy.load reads it, numpy.load(OUTPUT, mmap_mode='r') maps\n"
                              "it), or bare little-endian float64 or float32 values in that order, channel\n"
                              "after channel. --output OUTPUT (-o) writes them into a file, beside it and\n"
                              "renamed over it once complete; the binary formats need it. While a read\n"
                              "runs past a second (MEGDUMP_PROGRESS_AFTER seconds), its progress (percent,\n"
                              "MB/s read, time left) shows on standard error when that is a terminal the\n"
                              "samples do not go to.\n"
                              "\n"
                              "FILE must be a regular file (the recording is read at positions): a pipe\n"
                              "or standard input (-) cannot be read.\n"
                              "\n"
                              "Numbers read back exactly: header floats as the same float, samples as the\n"
                              "same double that megsamples returns. Values that are not finite are null\n"
                              "in JSON and NaN, Inf or -Inf in CSV.\n"
                              "\n"
                              "The reader's own notes (no configuration file, no master header, ...) are\n"
                              "left out; --verbose (-v) shows them on standard error.\n"
                              "\n"
                              "Exit status: 0 on success; 1 when FILE cannot be read or is not a\n"
                              "recognised recording, or the output cannot be written (standard output\n"
                              "closed, a full disk, an OUTPUT that cannot be made); 2 on bad arguments,\n"
                              "channels or time points outside the recording among them.\n";

// Values read and printed at a time: keeps memory flat for long spans.
constexpr std::size_t chunk_values = std::size_t(1) << 20;

// A message as one line: control characters (from a file name, say) as '?'.
std::string one_line(std::string text)
{
    // The cast keeps bytes from 0x80 up out of the test where char is signed, so UTF-8 file names
    // stay readable.
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return text;
}

void fail(const std::string &message) { std::fprintf(stderr, "megdump: %s\n", one_line(message).c_str()); }

// Standard output is buffered, so success here may only mean that the text reached the buffer; run
// flushes at the end to learn of the rest.
bool put(const std::string &text) { return std::fwrite(text.data(), 1, text.size(), stdout) == text.size(); }

// Prints the message of a failure of the recording; gives the exit status:
// 2 for a request outside the recording, else 1.
int failed(const sq_result &result)
{
    fail(result.message);
    return result.status == SQ_BAD_REQUEST ? 2 : 1;
}

// The columns' names: each channel's label (an empty one its number), a
// name that came before with "_<channel number>" appended, as MNE's reader
// names the channels; with `units`, the unit text after it in brackets.
std::vector<std::string> column_names(const header640 &h, const std::vector<int> &channels, bool units)
{
    // The names given so far, looked up in constant time, and for each
    // label and channel the last name its chain of suffixes reached: every
    // name before that one is taken, so the next repeat starts there.
    std::vector<std::string> names;
    // Channel 1 named three times with label A gives A, A_1 and A_1_1: the second finds A taken
    // and adds the suffix once, the third starts from the remembered A_1 and adds it again.
    // Starting there spares each repeat from walking the whole chain from the label.
    std::unordered_set<std::string> taken;
    std::unordered_map<std::string, std::string> reached;
    names.reserve(channels.size());
    taken.reserve(2 * channels.size());
    for (int c : channels) {
        // Channel numbers count from 1 and the table from 0. The numbers index the header
        // directly, so dump_samples has them checked before it calls this.
        const auto &label = h.ch[c - 1].label;
        std::string name = sq_fields::latin1_to_utf8(label, sq_text::length(label));
        if (name.empty())
            name = std::to_string(c);
        const std::string suffix = "_" + std::to_string(c);
        if (taken.count(name) != 0) {
            std::string &last = reached[name + '\0' + suffix];
            if (!last.empty())
                name = last;
            // Still a loop, because the name with its suffix may itself be the label of an earlier
            // channel.
            while (taken.count(name) != 0)
                name += suffix;
            last = name;
        }
        // Inserted before the move below, which leaves the name without a dependable value.
        taken.insert(name);
        names.push_back(std::move(name));
    }
    // Units are added once the names are settled, so the suffix stands before them: A_1 [fT], not
    // A [fT]_1.
    if (units)
        for (std::size_t k = 0; k < channels.size(); ++k) {
            const auto &unit = h.ch[channels[k] - 1].unit;
            if (sq_text::length(unit) > 0)
                names[k] += " [" + sq_fields::latin1_to_utf8(unit, sq_text::length(unit)) + "]";
        }
    return names;
}

bool dump_header(const sq_recording *recording, sq_fields::Entries entries)
{
    // header_json ends without a line break, so it is added here.
    return put(megtools::header_json(*sq_recording_header(recording), entries) + "\n");
}

// Where the samples go: standard output, or the file of --output, written
// beside it and renamed over it once complete (a failed dump leaves what
// was there).
class SampleOutput {
public:
    explicit SampleOutput(const std::string &file)
    {
        // An empty name means standard output: no replacement is made, and the other methods tell
        // the two cases apart by that.
        if (!file.empty())
            replacement_.emplace(file.c_str());
    }
    // Can be null when the replacement has no open stream, so dump_samples tests it before the
    // first write.
    std::FILE *stream() const { return replacement_ ? replacement_->stream() : stdout; }
    bool to_file() const { return replacement_.has_value(); }
    bool put(const std::string &text) const
    {
        return std::fwrite(text.data(), 1, text.size(), stream()) == text.size();
    }
    // The file complete, at `size` bytes when it is binary (a file written
    // in place is cut there), and renamed into place.
    bool commit(long long size)
    {
        // Nothing has to be renamed for standard output; run flushes it later.
        if (!replacement_)
            return true;
        // CSV passes -1 because its length is not known beforehand, and skips the seek.
        if (size >= 0 && rk_stream_seek(replacement_->stream(), size, SEEK_SET) != 0)
            return false;
        return replacement_->commit();
    }

private:
    std::optional<rk_replacement> replacement_;
};

// Writes the CSV rows of one block of `n` points from `done` on.
bool put_csv(const SampleOutput &out, const std::vector<float> &values, std::size_t channels, int n, int first,
             double rate, bool time, std::string &text)
{
    std::vector<double> times;
    if (time) {
        times.resize(static_cast<std::size_t>(n));
        // Each time is worked out from its index rather than by adding a step, so rounding errors
        // do not build up over a long read. With first 1000 and rate 500, t = 5 gives 1005 / 500 =
        // 2.01 seconds. Adding in double also keeps a large first from overflowing int.
        for (int t = 0; t < n; ++t)
            times[static_cast<std::size_t>(t)] = (static_cast<double>(first) + t) / rate;
    }
    // The buffer belongs to the caller and is refilled for each block, so that its memory can be
    // reused.
    text.clear();
    megtools::append_csv_rows(text, values.data(), channels, static_cast<std::size_t>(n),
                              time ? times.data() : nullptr);
    return out.put(text);
}

// Writes one block of `n` points from `done` on into the binary file of
// `points` points per channel, channel after channel, from byte `start`.
bool put_binary(const SampleOutput &out, DumpRequest::Format format, const std::vector<float> &values,
                std::size_t channels, int n, int done, int points, long long start, std::vector<double> &wide)
{
    const std::size_t m = static_cast<std::size_t>(n);
    const int width = format == DumpRequest::Format::f32 ? 4 : 8;
    for (std::size_t k = 0; k < channels; ++k) {
        // The file holds all points of one channel before the next, while a block holds a few
        // points of every channel, so each row goes to its own place. With points 1000, start 128
        // and width 8, channel index 2 at done 250 lands at 128 + (2 * 1000 + 250) * 8 = 18128.
        // Widening k first keeps the product from overflowing int in large files.
        const long long at = start + (static_cast<long long>(k) * points + done) * width;
        // Rows in the block are n values apart, not points: the block holds only what was read
        // this time, and the last one may be shorter.
        const float *row = values.data() + k * m;
        if (format == DumpRequest::Format::f32) {
            if (!megtools::write_little_endian_at(out.stream(), at, row, m))
                return false;
            continue;
        }
        // Both other binary formats store float64. Widening a float to double is exact, so no
        // value changes here.
        wide.assign(row, row + m);
        if (!megtools::write_little_endian_at(out.stream(), at, wide.data(), m))
            return false;
    }
    return true;
}

// Prints or writes the samples; false when the output cannot be written,
// `status` set when the recording cannot give them.
bool dump_samples(const sq_recording *recording, const DumpRequest &request, int &status)
{
    const header640 &h = *sq_recording_header(recording);
    std::vector<int> channels = request.channels;
    if (request.all_channels) {
        // Tested before the list is built, because nchan comes from the file and the channel
        // numbers made from it index the header's table.
        if (h.nchan < 1 || h.nchan > SQ_MAX_CHANNELS) {
            fail("CHANNELS all: the recording describes no channels it could read (nchan " + std::to_string(h.nchan) +
                 ")");
            status = 1;
            // True although nothing was written: the message is out and status is set, and false
            // would make run print a second message about the output.
            return true;
        }
        for (int c = 1; c <= h.nchan; ++c)
            channels.push_back(c);
    }
    int npoints = request.npoints;
    if (request.all_points) {
        const int held = sq_recording_layout(recording).points_held;
        // An offset equal to the points held is allowed and reads nothing: held 500 and offset 500
        // give 0 points. Offset 501 would give -1, so it is refused.
        if (request.offset > held) {
            fail("OFFSET " + std::to_string(request.offset) + " is past the " + std::to_string(held) +
                 " time points the file holds");
            status = 2;
            return true;
        }
        npoints = held - request.offset;
    }
    sq_result result;
    // Comes before the output is opened, so a request that is refused leaves an existing output
    // file alone, and before column_names, which indexes the header by these channel numbers.
    if (sq_recording_check(recording, channels.data(), channels.size(), request.offset, npoints, &result) != SQ_OK) {
        status = failed(result);
        return true;
    }
    const double rate = h.smpfq;
    // The rate is the divisor of the time column. NaN fails the comparison with 0, and isfinite
    // rejects infinity; without --time the rate is not used and any value passes.
    if (request.time && !(rate > 0 && std::isfinite(rate))) {
        fail("--time: the recording's sampling rate (smpfq) is " + std::to_string(rate) + ", not a positive number");
        status = 2;
        return true;
    }

    // The recording would be replaced by what is read from it.
    std::string input_path, output_path;
    // Both paths are resolved first, so that two spellings of one file compare equal. If either
    // cannot be resolved, the comparison is skipped.
    if (!request.output.empty() && rk_canonical_path(request.file.c_str(), input_path) &&
        rk_canonical_path(request.output.c_str(), output_path) && input_path == output_path) {
        fail("--output " + request.output + " is the recording itself");
        status = 2;
        return true;
    }
    SampleOutput out(request.output);
    // errno is read right after the failed open, before another call can change it.
    if (out.stream() == nullptr) {
        fail("cannot write " + request.output + ": " + std::strerror(errno));
        status = 1;
        return true;
    }
    const bool csv = request.format == DumpRequest::Format::csv;
    // start is the byte where the samples begin in a binary file, and size its full length; CSV
    // leaves size at -1 so that commit does not seek.
    long long start = 0, size = -1;
    if (csv) {
        std::vector<std::string> labels = column_names(h, channels, request.time);
        // The time label goes in front because the rows carry their time first. It is inserted
        // after column_names, which knows only channels.
        if (request.time)
            labels.insert(labels.begin(), "time [s]");
        if (!out.put(megtools::csv_header_row(labels)))
            return false;
    } else {
        const int width = request.format == DumpRequest::Format::f32 ? 4 : 8;
        if (request.format == DumpRequest::Format::npy) {
            const std::string header = megtools::npy_header(static_cast<long long>(channels.size()), npoints);
            if (!out.put(header))
                return false;
            // The samples follow the npy header directly, so every position put_binary computes is
            // shifted by its length. The bare formats have no header and start at 0.
            start = static_cast<long long>(header.size());
        }
        // The cast makes the whole product long long. Three channels of 1000 points at width 8
        // take 24000 bytes after start.
        size = start + static_cast<long long>(channels.size()) * npoints * width;
    }

    const long long value_width = sq_recording_layout(recording).value_width;
    // Progress counts bytes as the recording stores them, not as they are written, so the total
    // and each advance below must use the same value_width. At width 2, 10 channels of 1000 points
    // count as 20000 bytes whatever the output format.
    megtools::Progress progress(static_cast<long long>(channels.size()) * npoints * value_width,
                                megtools::progress_wanted(out.to_file()), megtools::progress_after());
    // Time points per block, so that channels times points stays near chunk_values: 300 channels
    // give 1048576 / 300 = 3495 points. The inner max avoids dividing by zero for an empty list;
    // the outer one keeps at least one point, without which the loop would never advance.
    const std::size_t step = std::max<std::size_t>(1, chunk_values / std::max<std::size_t>(1, channels.size()));
    std::vector<float> values;
    std::vector<double> wide;
    std::string text;
    // With no points or no channels nothing is read, and the output is just the header row or npy
    // header, if the format has one.
    for (int done = 0; done < npoints && !channels.empty();) {
        // The last block takes what is left. The minimum is at most chunk_values, so it fits an
        // int.
        const int n = static_cast<int>(std::min<std::size_t>(step, static_cast<std::size_t>(npoints - done)));
        values.resize(channels.size() * static_cast<std::size_t>(n));
        if (sq_recording_read_floats(recording, channels.data(), channels.size(), request.offset + done, n,
                                     values.data(), &result) != SQ_OK) {
            // Ends the progress line first, so that the error message starts on a line of its own.
            // Returning without commit means a file being replaced is not renamed into place; CSV
            // rows already sent to standard output stay there.
            progress.finish();
            status = failed(result);
            return true;
        }
        // The two writers count from different origins: CSV times run from the start of the
        // recording, so they take offset + done, while binary positions run from the first point
        // written and take done alone.
        const bool written =
            csv ? put_csv(out, values, channels.size(), n, request.offset + done, rate, request.time, text)
                : put_binary(out, request.format, values, channels.size(), n, done, npoints, start, wide);
        if (!written) {
            progress.finish();
            return false;
        }
        done += n;
        progress.advance(static_cast<long long>(channels.size()) * n * value_width);
    }
    progress.finish();
    // A failed commit is reported here, where the file name is known, and still returns true so
    // that run does not report it again.
    if (!out.commit(size)) {
        fail("cannot write " + request.output + ": " + std::strerror(errno));
        status = 1;
    }
    return true;
}

// Brings the two outcomes together: an output that could not be written gives 1 whatever status
// says, otherwise the status set by dump_samples stands. The JSON modes leave status at 0.
int run(const DumpRequest &request)
{
    bool written;
    int error = 0;
    int status = 0;
    {
        // The reader's notes are dropped unless asked for: no descriptor is
        // moved, so a closed standard output stays closed.
        std::optional<sq_message_scope> quiet;
        // Set up before the recording is opened, so that notes made while opening are dropped too.
        // Being declared before the recording, the scope also ends after the recording is freed.
        if (!request.verbose)
            quiet.emplace(nullptr, nullptr);
        sq_result result;
        const std::unique_ptr<sq_recording, void (*)(sq_recording *)> recording(
            sq_recording_open(request.file.c_str(), SQ_OPEN_RECORDING, &result), &sq_recording_free);
        // The result carries the reason when no recording comes back; unique_ptr does not call its
        // deleter on a null pointer.
        if (!recording)
            return failed(result);
        if (request.mode == DumpRequest::Mode::samples)
            written = dump_samples(recording.get(), request, status);
        else if (request.mode == DumpRequest::Mode::recording)
            written = put(megtools::recording_json(recording.get()) + "\n");
        else
            written = dump_header(recording.get(), request.entries);
        // The flush stands first so that it runs even when a write has already failed. With the
        // operands swapped, a false written would skip it.
        written = std::fflush(stdout) == 0 && written;
        // Saved inside the block, because freeing the recording and ending the message scope may
        // change errno before it is printed.
        error = errno;
    }
    if (!written) {
        fail(std::string("cannot write the output: ") + std::strerror(error));
        return 1;
    }
    return status;
}

}  // namespace

#ifdef _WIN32
namespace {

// The arguments as UTF-8, from the UTF-16 command line: main's argv is in
// the ANSI code page, which loses every character outside it.
std::vector<std::string> utf8_arguments()
{
    std::vector<std::string> args;
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr)
        return args;
    // Starts at 1 to leave out the program name, as the other platforms' branch in main does.
    for (int i = 1; i < argc; ++i) {
        // With a length of -1 the count includes the closing zero: abc gives 4, and the resize
        // below cuts the string to 3. A failed conversion gives 0, for which a one-character
        // string is made so that the same resize leaves it empty.
        const int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(n > 0 ? static_cast<std::size_t>(n) : 1, '\0');
        if (n > 0)
            WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, &arg[0], n, nullptr, nullptr);
        arg.resize(arg.size() - 1);
        args.push_back(arg);
    }
    // CommandLineToArgvW returns one block that its caller must release with LocalFree.
    LocalFree(argv);
    return args;
}

}  // namespace
#endif

int main(int argc, char **argv)
{
#ifdef _WIN32
    (void)argc;
    (void)argv;
    const std::vector<std::string> args = utf8_arguments();
#else
    // argc can be 0, and skipping a program name that is not there would start the range past its
    // end.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
    DumpRequest request;
    std::string problem;
    // Bad arguments end here with 2, before a file is opened or anything goes to standard output.
    if (!megtools::parse_dump_arguments(args, request, problem)) {
        fail(problem + " (megdump --help explains the arguments)");
        return 2;
    }
    // A closed standard output would be taken by the first file opened.
    if (!rk_descriptor_open(1)) {
        fail(std::string("cannot write the output: ") + std::strerror(errno));
        return 1;
    }
    if (request.mode == DumpRequest::Mode::help) {
        std::fputs(usage, stdout);
        // The text may still sit in the buffer, so only the flush shows whether it got out; the
        // version text below is handled alike.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (request.mode == DumpRequest::Mode::version) {
        // The pieces are joined as adjacent literals, so MEGREADER_VERSION must be defined as a
        // quoted string.
        std::fputs("megdump " MEGREADER_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    try {
        return run(request);
    } catch (const std::bad_alloc &) {
        fail("not enough memory");
        return 1;
    } catch (const std::exception &e) {
        fail(e.what());
        return 1;
    }
}
