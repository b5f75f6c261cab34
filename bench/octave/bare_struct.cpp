// The floor of megmeta: s = bare_struct() builds the struct megmeta returns,
// with the same walk over a header640, from a zero record of 256 channels
// instead of a file.
#include "mex.h"

#include <memory>
#include <new>

#include "entry/header_struct.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *[])
{
    if (nrhs != 0 || nlhs > 1)
        mexErrMsgTxt("usage: s = bare_struct()");
    std::unique_ptr<header640> h(new (std::nothrow) header640());
    if (!h)
        mexErrMsgTxt("Not enough memory for the header.");
    h->nchan = 256;
    plhs[0] = header_struct(*h);
}
