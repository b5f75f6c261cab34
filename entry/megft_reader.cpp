// The toolbox's own plug-in: the header and the samples the FieldTrip reader
// functions need, each read once per call, with the library's notes kept
// off the standard error stream and its warnings handed to the host as
// warnings. megmeta and megsamples keep their own console and messages.
#include "mex.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "data/sq_lib_file.h"
#include "entry/entry.h"
#include "entry/header_struct.h"
#include "header/sq_lib_header.h"
#include "support/rk_ini.h"
#include "support/rk_stream.h"
#include "support/sq_message.h"

namespace {

// The size counts the terminating zero, so a name of at most 255 bytes of UTF-8 is taken.
constexpr mwSize name_size = 256;
constexpr const char *usage =
    "megft_reader('header', FILE) or megft_reader('samples', FILE, CHANNELS, OFFSET, NPOINTS, FACTORS)";

// The library's warnings of one call, without their line feeds and blanks
// around them; its notes are dropped.
class Warnings {
public:
    // The library calls this through a plain function pointer, with the Warnings object as
    // context, so no exception may leave it.
    static void receive(sq_message_kind kind, const char *text, void *context) noexcept
    {
        if (kind != SQ_WARNING)
            return;
        try {
            std::string t = text;
            const char *blanks = " \n\r\t";
            // For a text of blanks alone the search gives npos, which erases everything; the next
            // line's npos + 1 then wraps to 0, valid on an empty string.
            t.erase(0, t.find_first_not_of(blanks));
            t.erase(t.find_last_not_of(blanks) + 1);
            static_cast<Warnings *>(context)->texts_.push_back(t);
        } catch (...) {
            // Out of memory: the warning is dropped, the read goes on.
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

// Errors travel back to mexFunction as values, because sq_raise does not return: files and memory
// are released on the way. The fixed array needs no allocation, and a longer text is cut.
struct Failure {
    const char *id = nullptr; // null: none
    char text[400] = "";
};

Failure failure(const char *id, const char *text)
{
    Failure f;
    f.id = id;
    std::snprintf(f.text, sizeof f.text, "%s", text);
    return f;
}

// Opens the recording and reads its header; a failure names the file.
Failure open_header(const char *name, FILE **file, std::unique_ptr<header640> &h)
{
    *file = sq_open_recording(name);
    if (*file == nullptr) {
        Failure f;
        f.id = sq_error_id::file_not_found;
        std::snprintf(f.text, sizeof f.text, "cannot open %s", name);
        return f;
    }
    // Must stand before the header is read, so that error() below covers that read.
    rk_read_error_scope reads;
    h.reset(new (std::nothrow) header640(sq_read_header(*file, name)));
    // The file is closed here on failure, so callers close it only after a success.
    if (!h || reads.error() != 0) {
        std::fclose(*file);
        *file = nullptr;
        if (!h)
            return failure(sq_error_id::out_of_memory, "Not enough memory for the header.");
        Failure f;
        f.id = sq_error_id::read_failed;
        std::snprintf(f.text, sizeof f.text, "cannot read the header of %s", name);
        return f;
    }
    return Failure();
}

Failure read_header(const mxArray *const prhs[], mxArray **out)
{
    char name[name_size];
    if (!sq_take_name(prhs[1], name, name_size))
        return failure(sq_error_id::file_not_found, "the file name must be a char row or a string scalar");
    FILE *file = nullptr;
    std::unique_ptr<header640> h;
    Failure f = open_header(name, &file, h);
    if (f.id != nullptr)
        return f;
    // The struct needs only the record. Closed first, the file is not left open if the host ends
    // the call for lack of memory.
    std::fclose(file);
    *out = header_struct(*h);
    return Failure();
}

// Only such an array has one plain double per element behind mxGetPr; a sparse one stores just its
// nonzeros.
bool real_doubles(const mxArray *array)
{
    return mxIsDouble(array) && !mxIsComplex(array) && !mxIsSparse(array);
}

// Samples of checked channels, scaled by the factors the toolbox's header
// gives them, column-major as MATLAB holds them.
Failure read_samples(const mxArray *const prhs[], mxArray **out)
{
    char name[name_size];
    if (!sq_take_name(prhs[1], name, name_size))
        return failure(sq_error_id::file_not_found, "the file name must be a char row or a string scalar");
    const mxArray *list = prhs[2], *factors = prhs[5];
    std::size_t n = mxGetNumberOfElements(list);
    // mxGetScalar reads a first element, so offset and count may not be empty. Empty factors mean
    // no scaling; otherwise there is one per channel.
    if (!real_doubles(list) || !real_doubles(prhs[3]) || !real_doubles(prhs[4]) || mxIsEmpty(prhs[3]) ||
        mxIsEmpty(prhs[4]) || !real_doubles(factors) || (!mxIsEmpty(factors) && mxGetNumberOfElements(factors) != n))
        return failure(sq_error_id::invalid_argument, usage);
    if (n > static_cast<std::size_t>(SQ_MAX_READ_CHANNELS))
        return failure(sq_error_id::too_many_channels, "at most 640 channels are read in one call");
    const double offset = mxGetScalar(prhs[3]), npoints = mxGetScalar(prhs[4]);
    // Written as a negated range so that NaN is refused too; the upper bound keeps the casts to
    // int below defined.
    if (!(offset >= 0 && offset <= 2147483647.0 && npoints >= 0 && npoints <= 2147483647.0))
        return failure(sq_error_id::invalid_argument, "the span must lie within 0 to 2^31 - 1");

    // Opened only to learn whether there is one, and closed at once; without it the call ends
    // before the recording is touched.
    iniFileStruct *ini = rk_openBrowserIni();
    if (ini == nullptr)
        return failure(sq_error_id::no_configuration,
                       "browser.ini is neither in the home folder nor at c:/corvina/config/browser.ini");
    rk_iniClose(ini);

    FILE *file = nullptr;
    std::unique_ptr<header640> h;
    Failure f = open_header(name, &file, h);
    if (f.id != nullptr) {
        // A recording that cannot be opened counts as a failed read here, while read_header keeps
        // file_not_found; the text stays the same.
        if (std::strcmp(f.id, sq_error_id::file_not_found) == 0)
            f.id = sq_error_id::read_failed;
        return f;
    }
    std::unique_ptr<int[]> channels(new (std::nothrow) int[n == 0 ? 1 : n]);
    if (!channels) {
        std::fclose(file);
        return failure(sq_error_id::out_of_memory, "Not enough memory for the channel list.");
    }
    const double *wanted = mxGetPr(list);
    for (std::size_t k = 0; k < n; ++k) {
        double c = wanted[k];
        // Tested as a double before the cast, so NaN and huge values never reach int. With nchan
        // 160, 1 and 160 pass, while 0, 2.5 and 161 are refused.
        if (!(c >= 1 && c <= h->nchan && c <= SQ_MAX_CHANNELS && c == std::floor(c))) {
            std::fclose(file);
            f.id = sq_error_id::invalid_channel;
            std::snprintf(f.text, sizeof f.text, "channel %.17g of %s is outside 1 to %d", c, name, h->nchan);
            return f;
        }
        channels[k] = static_cast<int>(c);
    }
    // The host creates the matrix filled with zeros; with no channels or no points it is returned
    // empty, in that shape, and nothing is read.
    mxArray *matrix = mxCreateDoubleMatrix(n, static_cast<mwSize>(npoints), mxREAL);
    double *values = mxGetPr(matrix);
    const int points = static_cast<int>(npoints);
    if (n > 0 && points > 0) {
        rk_read_error_scope reads;
        sq_read_data_matrix(values, *h, static_cast<int>(n), channels.get(), static_cast<int>(offset), points,
                            file);
        // A partly filled matrix is destroyed, never handed out.
        if (reads.error() != 0) {
            std::fclose(file);
            mxDestroyArray(matrix);
            f.id = sq_error_id::read_failed;
            std::snprintf(f.text, sizeof f.text, "a read of %s failed", name);
            return f;
        }
    }
    std::fclose(file);
    if (!mxIsEmpty(factors)) {
        const double *factor = mxGetPr(factors);
        bool all_one = std::all_of(factor, factor + n, [](double v) { return v == 1.0; });
        // Element t * n + k is channel k at time point t: with n = 3, t = 2 and k = 1, values[7]
        // is multiplied by factor[1]. When all factors are 1 the loop ends at its first test.
        for (std::size_t t = 0; t < static_cast<std::size_t>(points) && !all_one; ++t)
            for (std::size_t k = 0; k < n; ++k)
                values[t * n + k] *= factor[k];
    }
    *out = matrix;
    return Failure();
}

} // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    // A first argument that is no text leaves this empty and matches neither command. A longer
    // text is cut to 15 characters, more than either word has, so it cannot match by being cut.
    char command[16] = "";
    if (nrhs >= 1 && mxIsChar(prhs[0]))
        mxGetString(prhs[0], command, sizeof command);
    // The exact counts let read_header and read_samples index prhs without checking it again.
    const bool header = std::strcmp(command, "header") == 0 && nrhs == 2;
    const bool samples = std::strcmp(command, "samples") == 0 && nrhs == 6;
    if ((!header && !samples) || nlhs > 1) {
        sq_raise(sq_error_id::invalid_argument, usage);
        return;
    }
    Warnings warnings;
    mxArray *result = nullptr;
    Failure f;
    {
        // The block ends the scope before emit, so the handler is in place only while the library
        // works.
        sq_message_scope scope(&Warnings::receive, &warnings);
        f = header ? read_header(prhs, &result) : read_samples(prhs, &result);
    }
    // Comes before the error is raised, so the warnings of a failed call are shown as well.
    warnings.emit();
    if (f.id != nullptr) {
        sq_raise(f.id, f.text);
        return;
    }
    // Set even when nlhs is 0, since the host then shows it as ans.
    plhs[0] = result;
}
