// The megmeta plug-in: the header of a recording, whatever its format, as a
// nested MATLAB struct.
#include "mex.h"

#include <cstdio>
#include <memory>
#include <new>

#include "entry/entry.h"
#include "entry/header_struct.h"
#include "header/sq_lib_header.h"
#include "support/rk_stream.h"

namespace {

constexpr mwSize name_size = 256;
constexpr const char *name_too_long = "File name longer than 255 characters.";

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
        return sq_name_too_long(input, name_size) ? name_too_long : "File not found.";

    std::unique_ptr<header640> h(new (std::nothrow) header640());
    if (!h)
        return "Not enough memory for the header.";
    if (biomagreader(h.get(), name) != 0)
        return "File not found.";
    *out = header_struct(*h);
    return nullptr;
}

} // namespace

int biomagreader(header640 *header, char *path)
{
    FILE *file = sq_open_recording(path);
    if (file == nullptr)
        return -1;
    // The record is trivially copyable: building the result in place spares
    // a 300 kB temporary on the caller's stack.
    rk_read_error_scope reads;
    new (header) header640(sq_read_header(file, path));
    std::fclose(file);
    return reads.error() == 0 ? 0 : -1;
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
