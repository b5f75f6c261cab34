// The megsamples plug-in: samples of chosen channels of a recording, scaled
// to physical units, as a (channels) x (points) double matrix.
#include "mex.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "data/sq_lib_file.h"
#include "data/sq_recording.h"
#include "entry/entry.h"
#include "header/sq_lib_header.h"
#include "support/rk_ini.h"
#include "support/rk_platform.h"
#include "support/rk_stream.h"
#include "support/sq_message.h"

namespace {

constexpr mwSize name_size = 256;
constexpr const char *no_memory = "ERROR: Not enough memory for the samples asked for.";
constexpr const char *read_failed = "Error in reading data.";
constexpr const char *too_many_channels = "ERROR: %zu channels requested, at most 640 are read in one call.";
constexpr const char *channel_outside = "ERROR: Channel %d outside 1 to nchan (%d).";
constexpr const char *name_too_long = "ERROR: File name longer than 255 characters.";

void print_usage()
{
    if (sq_quiet())
        return;
    mexPrintf("\nmegsamples v2.1.W64RN\n");
    mexPrintf("Reader of biomagnetic data.\n");
    mexPrintf("Usage: ");
    mexPrintf("megsamples( channel list , offset , number of points , [path +]file name  )\n");
    mexPrintf("Example:\n");
    mexPrintf("a = megsamples([1 2 3],0,1000,'e:/raw/sbjt01/sbjt0101.raw')\n");
    mexPrintf("Result is a matrix with dimension of (number of channel)x(number of points).\n\n");
}

// A double cut towards zero; a value past the int range gives the end it
// lies beyond, NaN gives 0.
int cut_to_int(double v)
{
    if (std::isnan(v))
        return 0;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(v);
}

// Element k of a real, full numeric or logical array, by value.
double value_at(const mxArray *array, std::size_t k)
{
    const void *data = mxGetData(array);
    switch (mxGetClassID(array)) {
    case mxDOUBLE_CLASS: return static_cast<const double *>(data)[k];
    case mxSINGLE_CLASS: return static_cast<const float *>(data)[k];
    case mxINT8_CLASS: return static_cast<const std::int8_t *>(data)[k];
    case mxUINT8_CLASS: return static_cast<const std::uint8_t *>(data)[k];
    case mxINT16_CLASS: return static_cast<const std::int16_t *>(data)[k];
    case mxUINT16_CLASS: return static_cast<const std::uint16_t *>(data)[k];
    case mxINT32_CLASS: return static_cast<const std::int32_t *>(data)[k];
    case mxUINT32_CLASS: return static_cast<const std::uint32_t *>(data)[k];
    case mxINT64_CLASS: return static_cast<double>(static_cast<const std::int64_t *>(data)[k]);
    case mxUINT64_CLASS: return static_cast<double>(static_cast<const std::uint64_t *>(data)[k]);
    case mxLOGICAL_CLASS: return static_cast<const mxLogical *>(data)[k] ? 1.0 : 0.0;
    default: return 0.0;
    }
}

// Writes the error for an argument that cannot be taken as numbers into
// `message` and returns true; false when it is a real, full numeric or
// logical array (with an element when a `scalar` is wanted).
bool refused(const mxArray *array, const char *what, bool scalar, char *message, std::size_t size)
{
    const char *kind = "";
    if (mxIsSparse(array)) {
        kind = "sparse ";
    } else if (mxIsComplex(array)) {
        kind = "complex ";
    } else if (mxIsNumeric(array) || mxIsLogical(array)) {
        if (!scalar || !mxIsEmpty(array))
            return false;
        std::snprintf(message, size, "ERROR: The %s must be a number, not empty.", what);
        return true;
    }
    const char *found = mxGetClassName(array);
    std::snprintf(message, size, "ERROR: The %s must be real numeric or logical, not %s%s.", what, kind,
                  found != nullptr ? found : "unknown");
    return true;
}

bool arguments_refused(const mxArray *const prhs[], char *message, std::size_t size)
{
    return refused(prhs[0], "channel list", false, message, size) || refused(prhs[1], "offset", true, message, size) ||
           refused(prhs[2], "number of points", true, message, size);
}

// Whether the host can hold an n x npoints double matrix at all: Octave
// copies the matrix it is handed, so twice its size must fit into the
// memory this process can still obtain (what the system has available and
// what the process's limits leave it). Within that the allocators decide.
bool result_fits(std::size_t n, int npoints)
{
    const double memory = rk_memory_available();
    if (memory < 0)
        return true;
    double bytes = 2.0 * sizeof(double) * static_cast<double>(n) * static_cast<double>(npoints);
    return bytes <= memory;
}

// The home folder the configuration is looked for in: HOME, else HOMEDRIVE
// followed by HOMEPATH, else empty; without one trailing "/".
std::string home_folder()
{
    std::string home(rk_browserIniHome(iniHomeOrDrive, nullptr, 0), '\0');
    rk_browserIniHome(iniHomeOrDrive, &home[0], home.size() + 1);
    return home;
}

bool configuration_present() { return iniFilePtr(rk_openBrowserIni(iniHomeOrDrive)) != nullptr; }

// What a call ends with: a matrix, an error to raise, or neither (no
// configuration file: the call returns nothing).
struct Outcome {
    mxArray *matrix = nullptr;
    const char *id = nullptr;  // of the error, when there is one
    char error[128] = "";

    template <typename... Values>
    void fail(const char *identifier, const char *format, Values... values)
    {
        id = identifier;
        std::snprintf(error, sizeof error, format, values...);
    }
};

Outcome read_samples(const mxArray *const prhs[])
{
    Outcome outcome;
    char name[name_size];
    bool name_fits = sq_take_name(prhs[3], name, name_size);

    // The list holds every element of the array, of whatever shape; the
    // offset and the number of points are the first elements of theirs.
    // A logical list selects the channels where it is true, as a logical
    // index does.
    const mxArray *chlist = prhs[0];
    const bool mask = mxIsLogical(chlist);
    std::size_t length = mxGetNumberOfElements(chlist);
    if (mask)
        length = std::count_if(static_cast<const mxLogical *>(mxGetData(chlist)),
                               static_cast<const mxLogical *>(mxGetData(chlist)) + length,
                               [](mxLogical v) { return v != 0; });
    int offset = cut_to_int(value_at(prhs[1], 0));
    int npoints = cut_to_int(value_at(prhs[2], 0));
    // No points asked for: an n x 0 result, without letting the reader take
    // the recording's own length into buffers sized by the request.
    if (npoints < 0)
        npoints = 0;
    if (length > static_cast<std::size_t>(SQ_MAX_READ_CHANNELS)) {
        outcome.fail(sq_error_id::too_many_channels, too_many_channels, length);
        return outcome;
    }
    if (!result_fits(length, npoints)) {
        outcome.fail(sq_error_id::out_of_memory, "%s", no_memory);
        return outcome;
    }
    int n = static_cast<int>(length);

    std::unique_ptr<int[]> list(new (std::nothrow) int[n == 0 ? 1 : n]);
    if (!list) {
        outcome.fail(sq_error_id::out_of_memory, "%s", no_memory);
        return outcome;
    }
    if (mask) {
        const mxLogical *selected = static_cast<const mxLogical *>(mxGetData(chlist));
        for (std::size_t k = 0, j = 0; j < length; ++k)
            if (selected[k] != 0)
                list[j++] = cut_to_int(static_cast<double>(k) + 1);
    } else {
        for (int j = 0; j < n; ++j)
            list[j] = cut_to_int(value_at(chlist, j));
    }

    std::string home = home_folder();
    const bool quiet = sq_quiet();
    if (!quiet) {
        mexPrintf("INIDIR-INIT\n\n");
        mexPrintf("%s", home.c_str());
        mexPrintf("\nINIDIR-END\n");
    }
    if (!configuration_present()) {
        if (!quiet)
            mexPrintf("ERROR: configuration file not found.");
        return outcome;
    }

    if (!name_fits) {
        if (sq_name_too_long(prhs[3], name_size))
            outcome.fail(sq_error_id::invalid_argument, "%s", name_too_long);
        else
            outcome.fail(sq_error_id::read_failed, "%s", read_failed);
        return outcome;
    }
    // The samples go straight into the result, which the host leaves
    // unwritten (zeroing it would cost as much as the read): the read writes
    // every element, 0 where the reader delivers nothing.
    mxArray *matrix = mxCreateUninitNumericMatrix(static_cast<std::size_t>(n), static_cast<std::size_t>(npoints),
                                                  mxDOUBLE_CLASS, mxREAL);
    int nchan = 0;
    int read = 0;
    // An empty list: nothing to read, but the file must exist.
    if (n == 0) {
        FILE *file = sq_open_recording(name);
        read = file != nullptr ? 0 : -1;
        if (file != nullptr)
            std::fclose(file);
    } else {
        read = biomagreaderdata_matrix(mxGetPr(matrix), n, list.get(), offset, npoints, name, &nchan);
    }
    if (read != 0) {
        mxDestroyArray(matrix);
        if (read == -1) {
            outcome.fail(sq_error_id::read_failed, "%s", read_failed);
        } else {
            const int *first = std::find_if(list.get(), list.get() + n, [&](int c) { return c < 1 || c > nchan; });
            outcome.fail(sq_error_id::invalid_channel, channel_outside, *first, nchan);
        }
        return outcome;
    }
    outcome.matrix = matrix;
    return outcome;
}

// Writes `count` zeros from `values` on, a large block on the library's
// threads of a read (they call nothing of the host's).
void zero_fill(double *values, std::size_t count)
{
    constexpr std::size_t per_thread = std::size_t(1) << 20;  // doubles: 8 MiB
    const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(sq_read_threads(0), count / per_thread));
    std::vector<std::thread> threads;
    std::size_t first = 0;
    for (std::size_t i = 1; i <= parts; ++i) {
        const std::size_t end = count * i / parts;
        bool started = false;
        if (i < parts) {
            try {
                threads.emplace_back([=] { std::fill(values + first, values + end, 0.0); });
                started = true;
            } catch (...) {
                // No thread to be had: this one writes the part.
            }
        }
        if (!started)
            std::fill(values + first, values + end, 0.0);
        first = end;
    }
    for (std::thread &t : threads)
        t.join();
}

// The recording at `path` for the plug-in's reads, or null when it is no
// file that can be opened, its header cannot be read or held.
sq_recording *open_recording(char *path)
{
    sq_result result;
    sq_recording *recording = sq_recording_open(path, SQ_OPEN_ANY, &result);
    if (recording == nullptr && result.status == SQ_NO_MEMORY && !sq_quiet())
        std::fputs("\n ERROR! Not enough memory for data transfer\n", stderr);
    return recording;
}

}  // namespace

int biomagreaderdata(float **buffers, int n, int *list, int offset, int npoints, char *path)
{
    sq_recording *recording = open_recording(path);
    if (recording == nullptr)
        return -1;
    const sq_status status = sq_recording_read_rows_as_stored(recording, buffers, n, list, offset, npoints, nullptr);
    sq_recording_free(recording);
    return status == SQ_OK ? 0 : -1;
}

int biomagreaderdata_matrix(double *matrix, int n, int *list, int offset, int npoints, char *path, int *nchan)
{
    sq_recording *recording = open_recording(path);
    if (recording == nullptr)
        return -1;
    const header640 &h = *sq_recording_header(recording);
    *nchan = h.nchan;
    // A header that describes no channels the reader could read (an
    // unrecognised file) gives zeros and the reader's message.
    bool described = h.nchan >= 1 && h.nchan <= SQ_MAX_CHANNELS;
    sq_status status = SQ_OK;
    int delivered = 0;
    if (described && std::any_of(list, list + n, [&](int c) { return c < 1 || c > h.nchan; }))
        status = SQ_BAD_REQUEST;
    else if (npoints > 0)
        status = sq_recording_read_as_stored(recording, list, n, offset, npoints, matrix, nullptr, 0, &delivered);
    sq_recording_free(recording);
    if (status == SQ_OK && npoints > delivered)
        zero_fill(matrix + static_cast<std::size_t>(delivered) * n, static_cast<std::size_t>(npoints - delivered) * n);
    return status == SQ_OK ? 0 : status == SQ_BAD_REQUEST ? -2 : -1;
}

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    sq_follow_quiet();
    if (nrhs < 4 || nlhs > 1) {
        print_usage();
        if (nlhs > 1)
            sq_raise(sq_error_id::too_many_outputs, "ERROR: Too many output arguments");
        else
            sq_raise(sq_error_id::not_enough_inputs, "ERROR: Four input required.");
        return;
    }
    char refusal[256];
    if (arguments_refused(prhs, refusal, sizeof refusal)) {
        sq_raise(sq_error_id::invalid_argument, refusal);
        return;
    }
    Outcome outcome = read_samples(prhs);
    if (outcome.id != nullptr) {
        sq_raise(outcome.id, outcome.error);
        return;
    }
    if (outcome.matrix != nullptr)
        plhs[0] = outcome.matrix;
}
