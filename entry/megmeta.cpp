// The megmeta plug-in: the header of a recording, whatever its format, as a
// nested MATLAB struct.
#include "mex.h"

#include <cstring>
#include <new>

#include "data/sq_recording.h"
#include "entry/entry.h"
#include "entry/header_struct.h"

namespace {

constexpr mwSize name_size = 256;

void print_usage()
{
    mexPrintf("\nmegmeta v2.0\n\n");
    mexPrintf("Reader of biomagnetic data header.\n\n");
    mexPrintf("Usage:\n\n");
    mexPrintf("megmeta( [path +]file name  )\n\n\n");
    mexPrintf("Example:\n\n");
    mexPrintf("a = megmeta('e:/raw/sbjt01/sbjt0101.raw')\n\n\n");
    mexPrintf("Result is a struct with header fields.\n\n\n\n");
}

// Reads the header into `out`; the error text to raise, or null. Everything
// it holds is released before it returns.
const char *read_header_struct(const mxArray *input, mxArray **out)
{
    char name[name_size];
    // A name that does not fit, or anything but a char row, names no file
    // we could open.
    if (!sq_take_name(input, name, name_size))
        return "File not found.";
    sq_result result;
    sq_recording *recording = sq_recording_open(name, SQ_OPEN_ANY, &result);
    if (recording == nullptr)
        return result.status == SQ_NO_MEMORY ? "Not enough memory for the header." : "File not found.";
    const char *error = nullptr;
    try {
        *out = header_struct(*sq_recording_header(recording));
    } catch (const std::bad_alloc &) {
        error = "Not enough memory for the header.";
    }
    sq_recording_free(recording);
    return error;
}

} // namespace

int biomagreader(header640 *header, char *path)
{
    sq_recording *recording = sq_recording_open(path, SQ_OPEN_ANY, nullptr);
    if (recording == nullptr)
        return -1;
    std::memcpy(static_cast<void *>(header), sq_recording_header(recording), sizeof *header);
    sq_recording_free(recording);
    return 0;
}

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    if (nrhs < 1) {
        print_usage();
        mexErrMsgTxt("One input required.");
    }
    if (nlhs > 1) {
        print_usage();
        mexErrMsgTxt("Too many output arguments");
    }
    mxArray *result = nullptr;
    const char *error = read_header_struct(prhs[0], &result);
    if (error != nullptr)
        mexErrMsgTxt(error);
    plhs[0] = result;
}
