// The megmeta plug-in: the header of a recording, whatever its format, as a
// nested MATLAB struct.
#include "mex.h"

#include <cstring>
#include <new>

#include "data/sq_recording.h"
#include "entry/entry.h"
#include "entry/header_struct.h"
#include "support/sq_message.h"

namespace {

constexpr mwSize name_size = 256;

void print_usage()
{
    if (sq_quiet())
        return;
    mexPrintf("\nmegmeta v2.0\n\n");
    mexPrintf("Reader of biomagnetic data header.\n\n");
    mexPrintf("Usage:\n\n");
    mexPrintf("megmeta( [path +]file name  )\n\n\n");
    mexPrintf("Example:\n\n");
    mexPrintf("a = megmeta('e:/raw/sbjt01/sbjt0101.raw')\n\n\n");
    mexPrintf("Result is a struct with header fields.\n\n\n\n");
}

// An error to raise: its identifier and text.
struct Failure {
    const char *id;
    const char *text;
};

constexpr Failure file_not_found = {sq_error_id::file_not_found, "File not found."};
constexpr Failure out_of_memory = {sq_error_id::out_of_memory, "Not enough memory for the header."};
constexpr Failure name_too_long = {sq_error_id::invalid_argument, "File name longer than 255 characters."};

// Reads the header into `out`; the error to raise, or one whose text is
// null. Everything it holds is released before it returns.
Failure read_header_struct(const mxArray *input, mxArray **out)
{
    char name[name_size];
    // A name that does not fit, or anything but a char row or a string
    // scalar, names no file we could open.
    if (!sq_take_name(input, name, name_size))
        return sq_name_too_long(input, name_size) ? name_too_long : file_not_found;
    sq_result result;
    sq_recording *recording = sq_recording_open(name, SQ_OPEN_ANY, &result);
    if (recording == nullptr)
        return result.status == SQ_NO_MEMORY ? out_of_memory : file_not_found;
    Failure failure = {nullptr, nullptr};
    try {
        *out = header_struct(*sq_recording_header(recording));
    } catch (const std::bad_alloc &) {
        failure = out_of_memory;
    }
    sq_recording_free(recording);
    return failure;
}

}  // namespace

int biomagreader(header640 *header, char *path)
{
    if (header == nullptr)
        return -1;
    sq_recording *recording = sq_recording_open(path, SQ_OPEN_ANY, nullptr);
    if (recording == nullptr)
        return -1;
    std::memcpy(static_cast<void *>(header), sq_recording_header(recording), sizeof *header);
    sq_recording_free(recording);
    return 0;
}

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    sq_follow_quiet();
    if (nrhs < 1) {
        print_usage();
        sq_raise(sq_error_id::not_enough_inputs, "One input required.");
        return;
    }
    if (nlhs > 1) {
        print_usage();
        sq_raise(sq_error_id::too_many_outputs, "Too many output arguments");
        return;
    }
    mxArray *result = nullptr;
    Failure failure = read_header_struct(prhs[0], &result);
    if (failure.text != nullptr) {
        sq_raise(failure.id, failure.text);
        return;
    }
    plhs[0] = result;
}
