// The floor of a plug-in returning samples: x = bare_matrix(m, n) makes an
// m x n double matrix and fills it in one pass, reading no file.
#include "mex.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    if (nrhs != 2 || nlhs > 1)
        mexErrMsgTxt("usage: x = bare_matrix(m, n)");
    const mwSize m = static_cast<mwSize>(mxGetScalar(prhs[0]));
    const mwSize n = static_cast<mwSize>(mxGetScalar(prhs[1]));
    mxArray *x = mxCreateDoubleMatrix(m, n, mxREAL);
    double *v = mxGetPr(x);
    const mwSize count = m * n;
    for (mwSize i = 0; i < count; ++i)
        v[i] = static_cast<double>(static_cast<short>(i)) * 0.25;
    plhs[0] = x;
}
