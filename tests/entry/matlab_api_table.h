// MATLAB's C Matrix and MEX API as MathWorks documents it: for each
// function the library that exports it, its exported name (the 64-bit API,
// sizes as size_t) and its prototype, as the reference pages give them.
// MEG_MATLAB_API(F) calls F(library, name, return type, (parameters)) once
// per function.
#pragma once

#include <cstddef>
#include <type_traits>

// clang-format off
#define MEG_MATLAB_API(F)                                                                                              \
    F(libmx, mxMalloc, void *, (size_t n))                                                                             \
    F(libmx, mxCalloc, void *, (size_t n, size_t size))                                                                \
    F(libmx, mxRealloc, void *, (void *ptr, size_t size))                                                              \
    F(libmx, mxFree, void, (void *ptr))                                                                                \
    F(libmx, mxGetM, size_t, (const mxArray *pa))                                                                      \
    F(libmx, mxGetN, size_t, (const mxArray *pa))                                                                      \
    F(libmx, mxGetNumberOfElements, size_t, (const mxArray *pa))                                                       \
    F(libmx, mxGetElementSize, size_t, (const mxArray *pa))                                                            \
    F(libmx, mxGetClassID, mxClassID, (const mxArray *pa))                                                             \
    F(libmx, mxGetClassName, const char *, (const mxArray *pa))                                                        \
    F(libmx, mxIsClass, bool, (const mxArray *pa, const char *name))                                                   \
    F(libmx, mxGetData, void *, (const mxArray *pa))                                                                   \
    F(libmx, mxSetData, void, (mxArray *pa, void *newdata))                                                           \
    F(libmx, mxGetImagData, void *, (const mxArray *pa))                                                               \
    F(libmx, mxSetImagData, void, (mxArray *pa, void *newdata))                                                       \
    F(libmx, mxGetPr, double *, (const mxArray *pa))                                                                   \
    F(libmx, mxSetPr, void, (mxArray *pa, double *pr))                                                                \
    F(libmx, mxGetPi, double *, (const mxArray *pa))                                                                   \
    F(libmx, mxSetPi, void, (mxArray *pa, double *pi))                                                                \
    F(libmx, mxGetChars, mxChar *, (const mxArray *pa))                                                                \
    F(libmx, mxGetLogicals, mxLogical *, (const mxArray *pa))                                                          \
    F(libmx, mxGetScalar, double, (const mxArray *pa))                                                                 \
    F(libmx, mxIsNumeric, bool, (const mxArray *pa))                                                                   \
    F(libmx, mxIsCell, bool, (const mxArray *pa))                                                                      \
    F(libmx, mxIsLogical, bool, (const mxArray *pa))                                                                   \
    F(libmx, mxIsChar, bool, (const mxArray *pa))                                                                      \
    F(libmx, mxIsStruct, bool, (const mxArray *pa))                                                                    \
    F(libmx, mxIsOpaque, bool, (const mxArray *pa))                                                                    \
    F(libmx, mxIsFunctionHandle, bool, (const mxArray *pa))                                                            \
    F(libmx, mxIsObject, bool, (const mxArray *pa))                                                                    \
    F(libmx, mxIsComplex, bool, (const mxArray *pa))                                                                   \
    F(libmx, mxIsSparse, bool, (const mxArray *pa))                                                                    \
    F(libmx, mxIsDouble, bool, (const mxArray *pa))                                                                    \
    F(libmx, mxIsSingle, bool, (const mxArray *pa))                                                                    \
    F(libmx, mxIsInt8, bool, (const mxArray *pa))                                                                      \
    F(libmx, mxIsUint8, bool, (const mxArray *pa))                                                                     \
    F(libmx, mxIsInt16, bool, (const mxArray *pa))                                                                     \
    F(libmx, mxIsUint16, bool, (const mxArray *pa))                                                                    \
    F(libmx, mxIsInt32, bool, (const mxArray *pa))                                                                     \
    F(libmx, mxIsUint32, bool, (const mxArray *pa))                                                                    \
    F(libmx, mxIsInt64, bool, (const mxArray *pa))                                                                     \
    F(libmx, mxIsUint64, bool, (const mxArray *pa))                                                                    \
    F(libmx, mxIsEmpty, bool, (const mxArray *pa))                                                                     \
    F(libmx, mxIsScalar, bool, (const mxArray *pa))                                                                    \
    F(libmx, mxIsLogicalScalar, bool, (const mxArray *pa))                                                             \
    F(libmx, mxIsLogicalScalarTrue, bool, (const mxArray *pa))                                                         \
    F(libmx, mxIsFinite, bool, (double x))                                                                             \
    F(libmx, mxIsInf, bool, (double x))                                                                                \
    F(libmx, mxIsNaN, bool, (double x))                                                                                \
    F(libmx, mxGetEps, double, (void))                                                                                 \
    F(libmx, mxGetInf, double, (void))                                                                                 \
    F(libmx, mxGetNaN, double, (void))                                                                                 \
    F(libmx, mxGetNumberOfFields, int, (const mxArray *pa))                                                            \
    F(libmx, mxGetFieldNameByNumber, const char *, (const mxArray *pa, int n))                                         \
    F(libmx, mxGetFieldNumber, int, (const mxArray *pa, const char *name))                                             \
    F(libmx, mxAddField, int, (mxArray *pa, const char *fieldname))                                                   \
    F(libmx, mxRemoveField, void, (mxArray *pa, int fieldnum))                                                        \
    F(libmx, mxCreateDoubleScalar, mxArray *, (double value))                                                          \
    F(libmx, mxCreateLogicalScalar, mxArray *, (bool value))                                                           \
    F(libmx, mxCreateString, mxArray *, (const char *str))                                                             \
    F(libmx, mxDuplicateArray, mxArray *, (const mxArray *in))                                                         \
    F(libmx, mxDestroyArray, void, (mxArray *pa))                                                                     \
    F(libmx, mxArrayToString, char *, (const mxArray *pa))                                                             \
    F(libmx, mxArrayToUTF8String, char *, (const mxArray *pa))                                                         \
    F(libmx, mxCreateUninitNumericMatrix, mxArray *, (size_t m, size_t n, mxClassID classid, mxComplexity flag))       \
    F(libmx, mxCreateUninitNumericArray, mxArray *,                                                                    \
      (size_t ndim, size_t * dims, mxClassID classid, mxComplexity flag))                                              \
    F(libmx, mxGetNumberOfDimensions_730, size_t, (const mxArray *pa))                                                 \
    F(libmx, mxGetDimensions_730, const size_t *, (const mxArray *pa))                                                 \
    F(libmx, mxSetDimensions_730, int, (mxArray *pa, const size_t *pdims, size_t ndims))                              \
    F(libmx, mxSetM_730, void, (mxArray *pa, size_t m))                                                               \
    F(libmx, mxSetN_730, void, (mxArray *pa, size_t n))                                                               \
    F(libmx, mxCreateDoubleMatrix_730, mxArray *, (size_t m, size_t n, mxComplexity flag))                             \
    F(libmx, mxCreateNumericMatrix_730, mxArray *, (size_t m, size_t n, mxClassID classid, mxComplexity flag))         \
    F(libmx, mxCreateNumericArray_730, mxArray *,                                                                      \
      (size_t ndim, const size_t *dims, mxClassID classid, mxComplexity flag))                                         \
    F(libmx, mxCreateLogicalMatrix_730, mxArray *, (size_t m, size_t n))                                               \
    F(libmx, mxCreateLogicalArray_730, mxArray *, (size_t ndim, const size_t *dims))                                   \
    F(libmx, mxCreateCharArray_730, mxArray *, (size_t ndim, const size_t *dims))                                      \
    F(libmx, mxCreateCharMatrixFromStrings_730, mxArray *, (size_t m, const char **str))                               \
    F(libmx, mxCreateStringFromNChars_730, mxArray *, (const char *str, size_t n))                                     \
    F(libmx, mxGetString_730, int, (const mxArray *pa, char *buf, size_t buflen))                                      \
    F(libmx, mxGetNChars_730, void, (const mxArray *pa, char *buf, size_t nchars))                                     \
    F(libmx, mxCreateCellMatrix_730, mxArray *, (size_t m, size_t n))                                                  \
    F(libmx, mxCreateCellArray_730, mxArray *, (size_t ndim, const size_t *dims))                                      \
    F(libmx, mxGetCell_730, mxArray *, (const mxArray *pa, size_t i))                                                  \
    F(libmx, mxSetCell_730, void, (mxArray *pa, size_t i, mxArray *value))                                           \
    F(libmx, mxCreateStructMatrix_730, mxArray *, (size_t m, size_t n, int nfields, const char **fieldnames))          \
    F(libmx, mxCreateStructArray_730, mxArray *,                                                                       \
      (size_t ndim, const size_t *dims, int nfields, const char **fieldnames))                                         \
    F(libmx, mxGetField_730, mxArray *, (const mxArray *pa, size_t i, const char *fieldname))                          \
    F(libmx, mxSetField_730, void, (mxArray *pa, size_t i, const char *fieldname, mxArray *value))                    \
    F(libmx, mxGetFieldByNumber_730, mxArray *, (const mxArray *pa, size_t i, int fieldnum))                           \
    F(libmx, mxSetFieldByNumber_730, void, (mxArray *pa, size_t i, int fieldnum, mxArray *value))                     \
    F(libmx, mxGetProperty_730, mxArray *, (const mxArray *pa, const size_t i, const char *propname))                  \
    F(libmx, mxSetProperty_730, void, (mxArray *pa, size_t i, const char *propname, const mxArray *value))            \
    F(libmx, mxCalcSingleSubscript_730, size_t, (const mxArray *pa, size_t nsubs, const size_t *subs))                 \
    F(libmx, mxCreateSparse_730, mxArray *, (size_t m, size_t n, size_t nzmax, mxComplexity flag))                     \
    F(libmx, mxCreateSparseLogicalMatrix_730, mxArray *, (size_t m, size_t n, size_t nzmax))                           \
    F(libmx, mxGetNzmax_730, size_t, (const mxArray *pa))                                                              \
    F(libmx, mxSetNzmax_730, void, (mxArray *pa, size_t nzmax))                                                       \
    F(libmx, mxGetIr_730, size_t *, (const mxArray *pa))                                                               \
    F(libmx, mxGetJc_730, size_t *, (const mxArray *pa))                                                               \
    F(libmx, mxSetIr_730, void, (mxArray *pa, size_t * newir))                                                        \
    F(libmx, mxSetJc_730, void, (mxArray *pa, size_t * newjc))                                                        \
    F(libmex, mexPrintf, int, (const char *format, ...))                                                               \
    F(libmex, mexErrMsgTxt, void, (const char *errormsg))                                                              \
    F(libmex, mexErrMsgIdAndTxt, void, (const char *errorid, const char *errormsg, ...))                               \
    F(libmex, mexWarnMsgTxt, void, (const char *warningmsg))                                                           \
    F(libmex, mexWarnMsgIdAndTxt, void, (const char *warningid, const char *warningmsg, ...))                          \
    F(libmex, mexCallMATLAB, int, (int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *functionName))    \
    F(libmex, mexCallMATLABWithTrap, mxArray *,                                                                        \
      (int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *functionName))                                \
    F(libmex, mexEvalString, int, (const char *command))                                                               \
    F(libmex, mexEvalStringWithTrap, mxArray *, (const char *command))                                                 \
    F(libmex, mexAtExit, int, (void (*exitFcn)(void)))                                                                 \
    F(libmex, mexMakeArrayPersistent, void, (mxArray *pm))                                                            \
    F(libmex, mexMakeMemoryPersistent, void, (void *ptr))                                                              \
    F(libmex, mexLock, void, (void))                                                                                   \
    F(libmex, mexUnlock, void, (void))                                                                                 \
    F(libmex, mexIsLocked, bool, (void))                                                                               \
    F(libmex, mexFunctionName, const char *, (void))                                                                   \
    F(libmex, mexGetVariable, mxArray *, (const char *workspace, const char *varname))                                 \
    F(libmex, mexGetVariablePtr, const mxArray *, (const char *workspace, const char *varname))                        \
    F(libmex, mexPutVariable, int, (const char *workspace, const char *varname, const mxArray *pm))
// clang-format on

// Whether `name` is declared with the documented type: a wrong type is a
// compile error that names the function.
#define MEG_CHECK_PROTOTYPE(library, name, result, parameters)                                                         \
    static_assert(std::is_same<decltype(&name), result(*) parameters>::value,                                          \
                  #name " is not declared as MathWorks documents it");
