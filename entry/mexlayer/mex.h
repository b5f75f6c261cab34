// The project's own MEX interface: the few operations the plug-ins use,
// over a tree of values, so that the entry points build and run without a
// MATLAB or Octave host.
#pragma once

#include <cstddef>

// With MEG_MEX_HOST_NAMES the operations carry the names a plug-in built
// for MATLAB with the 32-bit compatible array dimensions imports from the
// host's libraries (those that take a size or an index end in _700), and
// mexFunction is exported as the host looks for it: the stand-in host
// library and the plug-ins built against it (tests/entry) use them.
#ifdef MEG_MEX_HOST_NAMES
#define mxGetString mxGetString_700
#define mxCreateStructArray mxCreateStructArray_700
#define mxSetField mxSetField_700
#define mxCreateCharMatrixFromStrings mxCreateCharMatrixFromStrings_700
#define mxCreateDoubleMatrix mxCreateDoubleMatrix_700
#define mxCreateNumericMatrix mxCreateNumericMatrix_700
#define mxCreateNumericArray mxCreateNumericArray_700
#define mxCreateLogicalMatrix mxCreateLogicalMatrix_700
#define mxCreateCellMatrix mxCreateCellMatrix_700
#define mxCreateSparse mxCreateSparse_700
#define mxCreateSparseLogicalMatrix mxCreateSparseLogicalMatrix_700
#define mxGetNumberOfDimensions mxGetNumberOfDimensions_700
#define mxGetDimensions mxGetDimensions_700
#if defined(_WIN32)
#define MEG_MEX_ENTRY __declspec(dllexport)
#else
#define MEG_MEX_ENTRY __attribute__((visibility("default")))
#endif
#else
#define MEG_MEX_ENTRY
#endif

typedef std::size_t mwSize;
typedef std::size_t mwIndex;

typedef struct mxArray_tag mxArray;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

// The classes of arrays, as the hosts name them.
typedef enum {
    mxUNKNOWN_CLASS = 0,
    mxCELL_CLASS,
    mxSTRUCT_CLASS,
    mxLOGICAL_CLASS,
    mxCHAR_CLASS,
    mxVOID_CLASS,
    mxDOUBLE_CLASS,
    mxSINGLE_CLASS,
    mxINT8_CLASS,
    mxUINT8_CLASS,
    mxINT16_CLASS,
    mxUINT16_CLASS,
    mxINT32_CLASS,
    mxUINT32_CLASS,
    mxINT64_CLASS,
    mxUINT64_CLASS,
    mxFUNCTION_CLASS
} mxClassID;

// One element of a logical array.
typedef bool mxLogical;

extern "C" {

// Copies a character array into buf (buflen bytes), column by column,
// zero-terminated; returns 0 when the whole text fitted, 1 when it was cut
// or the array is no text.
int mxGetString(const mxArray *array, char *buf, mwSize buflen);
mxArray *mxCreateStructArray(mwSize ndim, const mwSize *dims, int nfields, const char **fieldnames);
// Stores value in the named field of element index; the struct owns it.
void mxSetField(mxArray *array, mwIndex index, const char *fieldname, mxArray *value);
mxArray *mxCreateString(const char *text);
// An m x n char array whose row i is str[i], padded with blanks.
mxArray *mxCreateCharMatrixFromStrings(mwSize m, const char **str);
mxArray *mxCreateDoubleScalar(double value);
mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);
// Zero-filled arrays of a numeric class (or logical) and of any shape.
mxArray *mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classid, mxComplexity flag);
mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID classid, mxComplexity flag);
// An m x n array of a numeric class whose elements the caller writes (the
// host leaves them unset; here each holds all bits set, a NaN for the
// floating classes, so that an element left unwritten shows).
mxArray *mxCreateUninitNumericMatrix(size_t m, size_t n, mxClassID classid, mxComplexity flag);
mxArray *mxCreateLogicalMatrix(mwSize m, mwSize n);
mxArray *mxCreateCellMatrix(mwSize m, mwSize n);
// Sparse m x n arrays with room for nzmax values, all zero.
mxArray *mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity flag);
mxArray *mxCreateSparseLogicalMatrix(mwSize m, mwSize n, mwSize nzmax);
void mxDestroyArray(mxArray *array);

mxClassID mxGetClassID(const mxArray *array);
// "double", "int32", "logical", "char", "cell", "struct", "function_handle"...
const char *mxGetClassName(const mxArray *array);
bool mxIsNumeric(const mxArray *array);
bool mxIsLogical(const mxArray *array);
bool mxIsDouble(const mxArray *array);
bool mxIsChar(const mxArray *array);
bool mxIsComplex(const mxArray *array);
bool mxIsSparse(const mxArray *array);
bool mxIsEmpty(const mxArray *array);
// Whether the array's class is the one named ("double", "char", "string"...).
bool mxIsClass(const mxArray *array, const char *name);

// Rows, columns (all dimensions past the first), dimensions and elements.
std::size_t mxGetM(const mxArray *array);
std::size_t mxGetN(const mxArray *array);
mwSize mxGetNumberOfDimensions(const mxArray *array);
const mwSize *mxGetDimensions(const mxArray *array);
std::size_t mxGetNumberOfElements(const mxArray *array);

// The real elements of a numeric or logical array, column by column, in its
// own element type (double, float, int8_t ..., mxLogical); of a sparse array
// its nonzero values. An array without elements gives a block of no bytes,
// as the hosts do; every other class gives null.
void *mxGetData(const mxArray *array);
// mxGetData as doubles, whatever the class holds (as the hosts do: only a
// double array's elements are doubles).
double *mxGetPr(const mxArray *array);
// The first real element converted to double (the code of the first
// character of a char array); 0 when there is none.
double mxGetScalar(const mxArray *array);

int mexPrintf(const char *format, ...);
// Raises an error with the given text and ends the call; never returns.
[[noreturn]] void mexErrMsgTxt(const char *message);
// The same with an identifier ("component:mnemonic"); the text is a
// printf-style format of the arguments that follow.
[[noreturn]] void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...);

// Issues a warning with an identifier; the text is a printf-style format.
void mexWarnMsgIdAndTxt(const char *identifier, const char *format, ...);

// Calls a function of the host on the given inputs; null when it ran, else
// the error it raised (an MException the caller destroys). The layer knows
// one function: "char" of a string array of one element, its text as a
// char row.
mxArray *mexCallMATLABWithTrap(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *name);

MEG_MEX_ENTRY void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);
}
