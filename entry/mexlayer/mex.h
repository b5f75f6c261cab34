// The project's own MEX interface: the few operations the plug-ins use,
// over a tree of values, so that the entry points build and run without a
// MATLAB or Octave host.
#pragma once

#include <cstddef>

typedef std::size_t mwSize;
typedef std::size_t mwIndex;

typedef struct mxArray_tag mxArray;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

extern "C" {

// Copies a character array into buf (buflen bytes), zero-terminated; returns
// 0 when the whole text fitted, 1 when it was cut or the array is no text.
int mxGetString(const mxArray *array, char *buf, mwSize buflen);
mxArray *mxCreateStructArray(mwSize ndim, const mwSize *dims, int nfields,
                             const char **fieldnames);
// Stores value in the named field of element index; the struct owns it.
void mxSetField(mxArray *array, mwIndex index, const char *fieldname, mxArray *value);
mxArray *mxCreateString(const char *text);
mxArray *mxCreateDoubleScalar(double value);
mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);
// Releases an array the entry point made and does not hand back.
void mxDestroyArray(mxArray *array);
double *mxGetPr(const mxArray *array);
std::size_t mxGetM(const mxArray *array);
std::size_t mxGetN(const mxArray *array);
double mxGetScalar(const mxArray *array);
int mexPrintf(const char *format, ...);
// Raises an error with the given text and ends the call; never returns.
[[noreturn]] void mexErrMsgTxt(const char *message);

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);
}
