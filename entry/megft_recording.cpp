// The toolbox's plug-in megft_recording: what the library says of a
// recording (channel kinds, coils, SI units and factors, the trigger
// channel, the time points stored and held, segments and trials, the
// storage codes whose samples it reads), so that
// the toolbox only converts those answers into FieldTrip's words; with it
// the header struct of megmeta, and the samples of a span scaled by the
// toolbox's factors. Each call opens the recording once and prints nothing:
// the library's notes are dropped, its warnings become host warnings.
#include "mex.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "data/sq_lib_file.h"
#include "data/sq_recording.h"
#include "entry/entry.h"
#include "entry/header_struct.h"
#include "support/rk_ini.h"
#include "support/sq_message.h"

namespace {

constexpr mwSize name_size = 256;
// Bytes of the result read and scaled at a time.
constexpr std::size_t scale_block_bytes = 256 * 1024;
constexpr const char *usage = "Usage: [description, header] = megft_recording(file name) or "
                              "samples = megft_recording(file name, channels, offset, npoints, factors)";

// The library's warnings of one call, without the line feeds and blanks
// around them; its notes are dropped.
class Warnings {
public:
    static void receive(sq_message_kind kind, const char *text, void *context) noexcept
    {
        if (kind != SQ_WARNING)
            return;
        try {
            std::string t = text;
            const char *blanks = " \n\r\t";
            t.erase(0, t.find_first_not_of(blanks));
            t.erase(t.find_last_not_of(blanks) + 1);
            static_cast<Warnings *>(context)->texts_.push_back(t);
        } catch (...) {
            // Out of memory: the warning is dropped, the call goes on.
        }
    }

    // Hands them to the host; a warning the caller has made an error ends
    // the call there, so this comes after everything else is released.
    void emit() const
    {
        for (const std::string &t : texts_)
            mexWarnMsgIdAndTxt("megreader:LibraryWarning", "%s", t.c_str());
    }

private:
    std::vector<std::string> texts_;
};

// An error to raise: its identifier (null for none) and text.
struct Failure {
    const char *id = nullptr;
    char text[600] = "";
};

Failure failure(const char *id, const char *text)
{
    Failure f;
    f.id = id;
    std::snprintf(f.text, sizeof f.text, "%s", text);
    return f;
}

// The library's result as an error of the plug-in.
Failure failure(const sq_result &result)
{
    const char *id = sq_error_id::read_failed;
    switch (result.status) {
    case SQ_CANNOT_OPEN: id = sq_error_id::file_not_found; break;
    case SQ_NOT_RECORDING: id = sq_error_id::unknown_format; break;
    case SQ_BAD_REQUEST: id = sq_error_id::invalid_channel; break;
    case SQ_UNREADABLE: id = sq_error_id::unreadable; break;
    case SQ_NO_MEMORY: id = sq_error_id::out_of_memory; break;
    default: break;
    }
    return failure(id, result.message);
}

mxArray *column(const std::vector<double> &values)
{
    mxArray *a = mxCreateDoubleMatrix(values.size(), 1, mxREAL);
    double *out = mxGetPr(a);
    for (std::size_t i = 0; i < values.size(); ++i)
        out[i] = values[i];
    return a;
}

template <std::size_t N>
mxArray *table(const char *(&names)[N])
{
    mwSize dims[2] = {1, 1};
    return mxCreateStructArray(2, dims, static_cast<int>(N), names);
}

// Segments or trials: a struct of columns, one row per span.
mxArray *spans(const sq_recording *r, bool trials)
{
    std::vector<sq_span> found(SQ_MAX_TRIALS);
    const int n = trials ? sq_recording_trials(r, found.data(), SQ_MAX_TRIALS)
                         : sq_recording_segments(r, found.data(), SQ_MAX_TRIALS);
    std::vector<double> start, length, pre, type, quality;
    for (int i = 0; i < n; ++i) {
        start.push_back(found[i].start);
        length.push_back(found[i].length);
        pre.push_back(found[i].pre);
        type.push_back(found[i].type);
        quality.push_back(found[i].quality);
    }
    static const char *names[] = {"start", "length", "pre", "type", "quality"};
    mxArray *s = table(names);
    mxSetField(s, 0, "start", column(start));
    mxSetField(s, 0, "length", column(length));
    mxSetField(s, 0, "pre", column(pre));
    mxSetField(s, 0, "type", column(type));
    mxSetField(s, 0, "quality", column(quality));
    return s;
}

mxArray *describe(const sq_recording *r)
{
    const int nchan = std::min(std::max(sq_recording_header(r)->nchan, 0), SQ_MAX_CHANNELS);
    std::vector<const char *> kinds, units;
    std::vector<double> coils, factors;
    std::vector<sq_channel> channels(nchan);
    for (int c = 1; c <= nchan; ++c) {
        sq_channel &channel = channels[c - 1];
        sq_recording_channel(r, c, &channel, nullptr);
        kinds.push_back(sq_channel_kind_name(channel.kind));
        units.push_back(channel.unit.si);
        coils.push_back(channel.coils);
        factors.push_back(channel.unit.factor);
    }
    const sq_layout layout = sq_recording_layout(r);
    int readable[16];
    const int codes = std::min(sq_readable_storage_codes(readable, 16), 16);
    static const char *names[] = {"kind",          "coils",       "unit",     "factor", "trigger",
                                  "points_stored", "points_held", "segments", "trials", "storage_codes"};
    mxArray *s = table(names);
    mxSetField(s, 0, "kind", mxCreateCharMatrixFromStrings(kinds.size(), kinds.data()));
    mxSetField(s, 0, "coils", column(coils));
    mxSetField(s, 0, "unit", mxCreateCharMatrixFromStrings(units.size(), units.data()));
    mxSetField(s, 0, "factor", column(factors));
    mxSetField(s, 0, "trigger", mxCreateDoubleScalar(sq_recording_trigger(r)));
    mxSetField(s, 0, "points_stored", mxCreateDoubleScalar(layout.points_stored));
    mxSetField(s, 0, "points_held", mxCreateDoubleScalar(layout.points_held));
    mxSetField(s, 0, "segments", spans(r, false));
    mxSetField(s, 0, "trials", spans(r, true));
    mxSetField(s, 0, "storage_codes", column(std::vector<double>(readable, readable + codes)));
    return s;
}

using Recording = std::unique_ptr<sq_recording, void (*)(sq_recording *)>;

Recording open(const mxArray *input, Failure &f)
{
    char name[name_size];
    if (!sq_take_name(input, name, name_size)) {
        f = failure(sq_error_id::file_not_found, "megft_recording needs the name of a file");
        return Recording(nullptr, sq_recording_free);
    }
    sq_result result;
    Recording recording(sq_recording_open(name, SQ_OPEN_RECORDING, &result), sq_recording_free);
    if (!recording)
        f = failure(result);
    return recording;
}

// The description into out[0] and, when asked for, the header struct into
// out[1].
Failure read_description(const mxArray *input, int nlhs, mxArray **out)
{
    Failure f;
    Recording recording = open(input, f);
    if (!recording)
        return f;
    try {
        out[0] = describe(recording.get());
        if (nlhs > 1)
            out[1] = header_struct(*sq_recording_header(recording.get()));
    } catch (const std::bad_alloc &) {
        return failure(sq_error_id::out_of_memory, "megft_recording: not enough memory");
    }
    return f;
}

// Multiplies row k of the column-major n x points matrix by factor[k]; a
// row of factor 1 is left as it is.
void scale_rows(double *__restrict values, std::size_t n, std::size_t points, const double *__restrict factor)
{
    if (std::all_of(factor, factor + n, [](double v) { return v == 1.0; }))
        return;
    for (std::size_t t = 0; t < points; ++t, values += n)
        for (std::size_t k = 0; k < n; ++k)
            values[k] *= factor[k];
}

bool real_doubles(const mxArray *array) { return mxIsDouble(array) && !mxIsComplex(array) && !mxIsSparse(array); }

// The samples of the channels prhs[1] (from 1) over npoints time points from
// offset, row k times factors[k] (none when the factors are empty), into
// `out` in MATLAB's order. No browser.ini is needed: only the master-header
// search uses the site's folders, and their defaults without one.
Failure read_samples(const mxArray *const prhs[], mxArray **out)
{
    const mxArray *list = prhs[1], *factors = prhs[4];
    const std::size_t n = mxGetNumberOfElements(list);
    if (!real_doubles(list) || !real_doubles(prhs[2]) || !real_doubles(prhs[3]) ||
        mxGetNumberOfElements(prhs[2]) != 1 || mxGetNumberOfElements(prhs[3]) != 1 || !real_doubles(factors) ||
        (!mxIsEmpty(factors) && mxGetNumberOfElements(factors) != n))
        return failure(sq_error_id::invalid_argument, usage);
    const double offset = mxGetScalar(prhs[2]), npoints = mxGetScalar(prhs[3]);
    if (!(offset >= 0 && offset <= 2147483647.0 && npoints >= 0 && npoints <= 2147483647.0 &&
          offset == std::floor(offset) && npoints == std::floor(npoints)))
        return failure(sq_error_id::invalid_argument,
                       "megft_recording: the span must be whole numbers within 0 to 2^31 - 1");
    if (n > static_cast<std::size_t>(SQ_MAX_READ_CHANNELS))
        return failure(sq_error_id::too_many_channels, "megft_recording: at most 640 channels are read in one call");
    std::vector<int> channels(n);
    const double *wanted = mxGetPr(list);
    for (std::size_t k = 0; k < n; ++k) {
        if (!(wanted[k] >= 1 && wanted[k] <= SQ_MAX_CHANNELS && wanted[k] == std::floor(wanted[k])))
            return failure(sq_error_id::invalid_channel, "megft_recording: a channel outside 1 to 640");
        channels[k] = static_cast<int>(wanted[k]);
    }

    Failure f;
    Recording recording = open(prhs[0], f);
    if (!recording)
        return f;
    const int first = static_cast<int>(offset), points = static_cast<int>(npoints);
    sq_result result;
    if (sq_recording_check(recording.get(), channels.data(), n, first, points, &result) != SQ_OK)
        return failure(result);
    // The checked request read as megsamples reads it, straight into the
    // result, then each value times its row's factor: the doubles of
    // sq_recording_read_doubles, at the speed of the plug-in's own read.
    mxArray *matrix = mxCreateDoubleMatrix(n, static_cast<mwSize>(points), mxREAL);
    double *values = mxGetPr(matrix);
    // In blocks of time points that stay in the cache between the read and
    // the scaling.
    const int block = n == 0 ? points : std::max(1, static_cast<int>(scale_block_bytes / (n * sizeof(double))));
    for (int done = 0; n > 0 && done < points; done += block) {
        const int m = std::min(block, points - done);
        double *part = values + static_cast<std::size_t>(done) * n;
        if (sq_recording_read_as_stored(recording.get(), channels.data(), static_cast<int>(n), first + done, m, part,
                                        &result) != SQ_OK) {
            mxDestroyArray(matrix);
            return failure(result);
        }
        if (!mxIsEmpty(factors))
            scale_rows(part, n, static_cast<std::size_t>(m), mxGetPr(factors));
    }
    *out = matrix;
    return f;
}

// The user's browser.ini: the file every plug-in looks for first, in the
// home folder; where the host has no HOME (Windows), the place all of them
// look in next.
std::string user_configuration()
{
    char home[2];
    char path[RK_INI_TEXT_MAX + 1];
    if (rk_browserIniHome(iniHomeOnly, home, sizeof home) == 0 ||
        rk_browserIniHomePath(path, sizeof path, iniHomeOnly) != 0)
        return "c:/corvina/config/browser.ini";
    return path;
}

// megft_recording([], KEY, VALUE, ...): writes each VALUE (a text) under
// its KEY into the section "paths" of the user's browser.ini, in an edit
// that keeps every other line and is saved beside the file and renamed over
// it, or not at all when one of them is refused; out[0] is the file's path.
// megft_recording([]) writes nothing.
// megreader_config checks the keys and makes the folder first.
Failure configure(int nrhs, const mxArray *const prhs[], mxArray **out)
{
    const std::string path = user_configuration();
    if (nrhs > 1) {
        iniFilePtr ini(rk_iniOpen(path.c_str(), iniEditInPlace));
        if (!ini)
            return failure(sq_error_id::config_not_saved, (path + ": " + std::strerror(errno)).c_str());
        for (int k = 1; k + 1 < nrhs; k += 2) {
            char key[RK_INI_TEXT_MAX + 1], text[RK_INI_TEXT_MAX + 1];
            if (!sq_take_name(prhs[k], key, sizeof key) || !sq_take_name(prhs[k + 1], text, sizeof text) ||
                std::strpbrk(text, "#\r\n") != nullptr ||
                rk_iniWriteValue(ini.get(), RK_INI_PATHS, key, iniString, text) != 1) {
                rk_iniDiscard(ini.release());  // the values written before it are not saved
                return failure(sq_error_id::invalid_argument,
                               (std::string("the value of ") + key +
                                " must be a text of at most 240 characters without \"#\" or a line break")
                                   .c_str());
            }
        }
        errno = 0;
        if (rk_iniClose(ini.release()) != 1)
            return failure(sq_error_id::config_not_saved,
                           (path + " not saved: " + std::strerror(errno != 0 ? errno : EIO)).c_str());
    }
    out[0] = mxCreateString(path.c_str());
    return Failure();
}

}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    sq_follow_quiet();
    if (nrhs % 2 == 1 && nlhs <= 1 && mxIsDouble(prhs[0]) && mxIsEmpty(prhs[0])) {
        mxArray *out = nullptr;
        const Failure f = configure(nrhs, prhs, &out);
        if (f.id != nullptr) {
            sq_raise(f.id, f.text);
            return;
        }
        plhs[0] = out;
        return;
    }
    const bool description = nrhs == 1 && nlhs <= 2;
    const bool samples = nrhs == 5 && nlhs <= 1;
    if (!description && !samples) {
        sq_raise(sq_error_id::invalid_argument, usage);
        return;
    }
    Warnings warnings;
    mxArray *out[2] = {nullptr, nullptr};
    Failure f;
    {
        const sq_message_scope scope(&Warnings::receive, &warnings);
        f = description ? read_description(prhs[0], nlhs, out) : read_samples(prhs, out);
    }
    warnings.emit();
    if (f.id != nullptr) {
        for (mxArray *a : out)
            if (a != nullptr)
                mxDestroyArray(a);
        sq_raise(f.id, f.text);
        return;
    }
    plhs[0] = out[0];
    if (nlhs > 1)
        plhs[1] = out[1];
}
