// The project's own MEX interface: MATLAB's 64-bit C Matrix and MEX API
// (sizes as size_t, the functions that take or return sizes exported with
// the suffix _730), declared with MathWorks' documented names and
// prototypes, so that the entry points build and run without a MATLAB or
// Octave host, and a plug-in built over it imports what MATLAB exports.
// mx functions come from libmx, mex functions from libmex.
#pragma once

#include <cstddef>
#include <stddef.h>

// mexFunction exported as a host looks for it, in a plug-in built as MATLAB
// links one (MEG_MEX_PLUGIN).
#if defined(MEG_MEX_PLUGIN) && defined(_WIN32)
#define MEG_MEX_ENTRY __declspec(dllexport)
#elif defined(MEG_MEX_PLUGIN)
#define MEG_MEX_ENTRY __attribute__((visibility("default")))
#else
#define MEG_MEX_ENTRY
#endif

typedef std::size_t mwSize;
typedef std::size_t mwIndex;
typedef std::ptrdiff_t mwSignedIndex;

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
    mxFUNCTION_CLASS,
    mxOPAQUE_CLASS,
    mxOBJECT_CLASS
} mxClassID;

// One character of a char array: a UTF-16 code unit.
typedef char16_t mxChar;
// One element of a logical array.
typedef bool mxLogical;

// The plain names of the functions that take or return sizes, as the
// 64-bit API maps them.
#define mxGetNumberOfDimensions mxGetNumberOfDimensions_730
#define mxGetDimensions mxGetDimensions_730
#define mxSetDimensions mxSetDimensions_730
#define mxSetM mxSetM_730
#define mxSetN mxSetN_730
#define mxCreateDoubleMatrix mxCreateDoubleMatrix_730
#define mxCreateNumericMatrix mxCreateNumericMatrix_730
#define mxCreateNumericArray mxCreateNumericArray_730
#define mxCreateLogicalMatrix mxCreateLogicalMatrix_730
#define mxCreateLogicalArray mxCreateLogicalArray_730
#define mxCreateCharArray mxCreateCharArray_730
#define mxCreateCharMatrixFromStrings mxCreateCharMatrixFromStrings_730
#define mxCreateStringFromNChars mxCreateStringFromNChars_730
#define mxGetString mxGetString_730
#define mxGetNChars mxGetNChars_730
#define mxCreateCellMatrix mxCreateCellMatrix_730
#define mxCreateCellArray mxCreateCellArray_730
#define mxGetCell mxGetCell_730
#define mxSetCell mxSetCell_730
#define mxCreateStructMatrix mxCreateStructMatrix_730
#define mxCreateStructArray mxCreateStructArray_730
#define mxGetField mxGetField_730
#define mxSetField mxSetField_730
#define mxGetFieldByNumber mxGetFieldByNumber_730
#define mxSetFieldByNumber mxSetFieldByNumber_730
#define mxGetProperty mxGetProperty_730
#define mxSetProperty mxSetProperty_730
#define mxCalcSingleSubscript mxCalcSingleSubscript_730
#define mxCreateSparse mxCreateSparse_730
#define mxCreateSparseLogicalMatrix mxCreateSparseLogicalMatrix_730
#define mxGetNzmax mxGetNzmax_730
#define mxSetNzmax mxSetNzmax_730
#define mxGetIr mxGetIr_730
#define mxGetJc mxGetJc_730
#define mxSetIr mxSetIr_730
#define mxSetJc mxSetJc_730

extern "C" {

// libmx: memory. What the host allocates for the plug-in is freed with
// mxFree (and at the end of the call, unless made persistent).
void *mxMalloc(size_t n);
void *mxCalloc(size_t n, size_t size);
void *mxRealloc(void *ptr, size_t size);
void mxFree(void *ptr);

// libmx: what an array is.
size_t mxGetM(const mxArray *pa);
// The product of all dimensions past the first.
size_t mxGetN(const mxArray *pa);
size_t mxGetNumberOfElements(const mxArray *pa);
size_t mxGetElementSize(const mxArray *pa);
mxClassID mxGetClassID(const mxArray *pa);
// "double", "int32", "logical", "char", "cell", "struct", "function_handle"...
const char *mxGetClassName(const mxArray *pa);
// Whether the array's class is the one named ("double", "char", "string"...).
bool mxIsClass(const mxArray *pa, const char *name);
size_t mxGetNumberOfDimensions_730(const mxArray *pa);
const size_t *mxGetDimensions_730(const mxArray *pa);
int mxSetDimensions_730(mxArray *pa, const size_t *pdims, size_t ndims);
void mxSetM_730(mxArray *pa, size_t m);
void mxSetN_730(mxArray *pa, size_t n);

// libmx: the elements. mxGetData gives the real elements of a numeric or
// logical array, column by column, in their own type; mxGetPr the same as
// doubles (only a double array's elements are doubles).
void *mxGetData(const mxArray *pa);
void mxSetData(mxArray *pa, void *newdata);
void *mxGetImagData(const mxArray *pa);
void mxSetImagData(mxArray *pa, void *newdata);
double *mxGetPr(const mxArray *pa);
void mxSetPr(mxArray *pa, double *pr);
double *mxGetPi(const mxArray *pa);
void mxSetPi(mxArray *pa, double *pi);
mxChar *mxGetChars(const mxArray *pa);
mxLogical *mxGetLogicals(const mxArray *pa);
// The first real element as a double.
double mxGetScalar(const mxArray *pa);

// libmx: classes and values.
bool mxIsNumeric(const mxArray *pa);
bool mxIsCell(const mxArray *pa);
bool mxIsLogical(const mxArray *pa);
bool mxIsChar(const mxArray *pa);
bool mxIsStruct(const mxArray *pa);
bool mxIsOpaque(const mxArray *pa);
bool mxIsFunctionHandle(const mxArray *pa);
bool mxIsObject(const mxArray *pa);
bool mxIsComplex(const mxArray *pa);
bool mxIsSparse(const mxArray *pa);
bool mxIsDouble(const mxArray *pa);
bool mxIsSingle(const mxArray *pa);
bool mxIsInt8(const mxArray *pa);
bool mxIsUint8(const mxArray *pa);
bool mxIsInt16(const mxArray *pa);
bool mxIsUint16(const mxArray *pa);
bool mxIsInt32(const mxArray *pa);
bool mxIsUint32(const mxArray *pa);
bool mxIsInt64(const mxArray *pa);
bool mxIsUint64(const mxArray *pa);
bool mxIsEmpty(const mxArray *pa);
bool mxIsScalar(const mxArray *pa);
bool mxIsLogicalScalar(const mxArray *pa);
bool mxIsLogicalScalarTrue(const mxArray *pa);
bool mxIsFinite(double x);
bool mxIsInf(double x);
bool mxIsNaN(double x);
double mxGetEps(void);
double mxGetInf(void);
double mxGetNaN(void);

// libmx: structs and cells. A struct or cell takes ownership of the value
// stored into it.
int mxGetNumberOfFields(const mxArray *pa);
const char *mxGetFieldNameByNumber(const mxArray *pa, int n);
int mxGetFieldNumber(const mxArray *pa, const char *name);
int mxAddField(mxArray *pa, const char *fieldname);
void mxRemoveField(mxArray *pa, int fieldnum);
mxArray *mxCreateStructMatrix_730(size_t m, size_t n, int nfields, const char **fieldnames);
mxArray *mxCreateStructArray_730(size_t ndim, const size_t *dims, int nfields, const char **fieldnames);
mxArray *mxGetField_730(const mxArray *pa, size_t i, const char *fieldname);
void mxSetField_730(mxArray *pa, size_t i, const char *fieldname, mxArray *value);
mxArray *mxGetFieldByNumber_730(const mxArray *pa, size_t i, int fieldnum);
void mxSetFieldByNumber_730(mxArray *pa, size_t i, int fieldnum, mxArray *value);
mxArray *mxGetProperty_730(const mxArray *pa, const size_t i, const char *propname);
void mxSetProperty_730(mxArray *pa, size_t i, const char *propname, const mxArray *value);
mxArray *mxCreateCellMatrix_730(size_t m, size_t n);
mxArray *mxCreateCellArray_730(size_t ndim, const size_t *dims);
mxArray *mxGetCell_730(const mxArray *pa, size_t i);
void mxSetCell_730(mxArray *pa, size_t i, mxArray *value);
size_t mxCalcSingleSubscript_730(const mxArray *pa, size_t nsubs, const size_t *subs);

// libmx: making and destroying arrays. Numeric, logical and cell arrays
// start zero-filled (empty), except the Uninit ones.
mxArray *mxCreateDoubleScalar(double value);
mxArray *mxCreateLogicalScalar(bool value);
mxArray *mxDuplicateArray(const mxArray *in);
void mxDestroyArray(mxArray *pa);
mxArray *mxCreateUninitNumericMatrix(size_t m, size_t n, mxClassID classid, mxComplexity flag);
mxArray *mxCreateUninitNumericArray(size_t ndim, size_t *dims, mxClassID classid, mxComplexity flag);
mxArray *mxCreateDoubleMatrix_730(size_t m, size_t n, mxComplexity flag);
mxArray *mxCreateNumericMatrix_730(size_t m, size_t n, mxClassID classid, mxComplexity flag);
mxArray *mxCreateNumericArray_730(size_t ndim, const size_t *dims, mxClassID classid, mxComplexity flag);
mxArray *mxCreateLogicalMatrix_730(size_t m, size_t n);
mxArray *mxCreateLogicalArray_730(size_t ndim, const size_t *dims);
mxArray *mxCreateSparse_730(size_t m, size_t n, size_t nzmax, mxComplexity flag);
mxArray *mxCreateSparseLogicalMatrix_730(size_t m, size_t n, size_t nzmax);
size_t mxGetNzmax_730(const mxArray *pa);
void mxSetNzmax_730(mxArray *pa, size_t nzmax);
size_t *mxGetIr_730(const mxArray *pa);
size_t *mxGetJc_730(const mxArray *pa);
void mxSetIr_730(mxArray *pa, size_t *newir);
void mxSetJc_730(mxArray *pa, size_t *newjc);

// libmx: text. mxCreateString, mxCreateStringFromNChars, mxGetString and
// mxGetNChars convert from and to the user's default character encoding
// (characters it cannot represent are lost); mxArrayToUTF8String gives
// UTF-8 on every platform, allocated with mxMalloc.
mxArray *mxCreateString(const char *str);
mxArray *mxCreateCharArray_730(size_t ndim, const size_t *dims);
// An m x n char array whose row i is str[i], padded with blanks.
mxArray *mxCreateCharMatrixFromStrings_730(size_t m, const char **str);
mxArray *mxCreateStringFromNChars_730(const char *str, size_t n);
// Copies a char array into buf (buflen bytes), column by column,
// zero-terminated; returns 0 when the whole text fitted, 1 when it was cut
// or the array is no text.
int mxGetString_730(const mxArray *pa, char *buf, size_t buflen);
void mxGetNChars_730(const mxArray *pa, char *buf, size_t nchars);
char *mxArrayToString(const mxArray *pa);
char *mxArrayToUTF8String(const mxArray *pa);

// libmex: the console, errors and warnings.
int mexPrintf(const char *format, ...);
// Raise an error and leave the MEX function without unwinding it: no
// destructor of the plug-in runs. They never return.
[[noreturn]] void mexErrMsgTxt(const char *errormsg);
// The identifier is "component:mnemonic"; the text is a printf-style format
// of the arguments that follow.
[[noreturn]] void mexErrMsgIdAndTxt(const char *errorid, const char *errormsg, ...);
void mexWarnMsgTxt(const char *warningmsg);
void mexWarnMsgIdAndTxt(const char *warningid, const char *warningmsg, ...);

// libmex: calling back into the host. mexCallMATLABWithTrap gives null when
// the function ran, else the error it raised (an MException the caller
// destroys).
int mexCallMATLAB(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *functionName);
mxArray *mexCallMATLABWithTrap(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *functionName);
int mexEvalString(const char *command);
mxArray *mexEvalStringWithTrap(const char *command);
int mexAtExit(void (*exitFcn)(void));
void mexMakeArrayPersistent(mxArray *pm);
void mexMakeMemoryPersistent(void *ptr);
void mexLock(void);
void mexUnlock(void);
bool mexIsLocked(void);
const char *mexFunctionName(void);
mxArray *mexGetVariable(const char *workspace, const char *varname);
const mxArray *mexGetVariablePtr(const char *workspace, const char *varname);
int mexPutVariable(const char *workspace, const char *varname, const mxArray *pm);

// The plug-in's entry point.
MEG_MEX_ENTRY void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);
}
