// The stand-in host's libmex: MATLAB's C MEX API (console, errors,
// warnings, calls back into the host), as MathWorks documents each function.
#include "mexlayer.h"
#include "mxarray.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace mexlayer::host;

namespace {

// Runs vsnprintf twice, first to measure and then to write into a string of that size, so long
// text is not cut. A null format gives empty text, and so does a negative count from a failed
// conversion.
std::string formatted(const char *format, va_list args)
{
    // The measuring pass uses up args, so the writing pass needs its own copy, taken beforehand.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format != nullptr ? format : "", args);
    std::string text;
    if (n > 0) {
        // One char more than the text, because vsnprintf also writes a terminator; the resize
        // below drops it again. "abc" takes 4, then 3.
        text.assign(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return text;
}

mxArray *exception() { return mexlayer::object(mxOBJECT_CLASS, "MException"); }

}  // namespace

extern "C" {

int mexPrintf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    print(text);
    return static_cast<int>(text.size());
}

void mexErrMsgTxt(const char *errormsg) { raise("", errormsg != nullptr ? errormsg : ""); }

void mexErrMsgIdAndTxt(const char *errorid, const char *errormsg, ...)
{
    va_list args;
    va_start(args, errormsg);
    raise_formatted(errorid, errormsg, args);
}

void mexWarnMsgTxt(const char *warningmsg) { warn("", warningmsg != nullptr ? warningmsg : ""); }

void mexWarnMsgIdAndTxt(const char *warningid, const char *warningmsg, ...)
{
    check_thread();
    va_list args;
    va_start(args, warningmsg);
    const std::string text = formatted(warningmsg, args);
    va_end(args);
    warn(warningid != nullptr ? warningid : "", text);
}

// The host knows one function: "char" of a string array of one element,
// its text as a char row. Everything else raises an MException.
mxArray *mexCallMATLABWithTrap(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *functionName)
{
    // The count is tested first, so prhs[0] is read only when there is exactly one input. The test
    // of `missing` below relies on this too.
    const bool one_string = nrhs == 1 && mxIsClass(prhs[0], "string") && mxGetNumberOfElements(prhs[0]) == 1;
    if (functionName == nullptr || std::strcmp(functionName, "char") != 0 || nlhs != 1 || !one_string ||
        prhs[0]->missing)
        return exception();
    const std::u16string &chars = prhs[0]->chars;
    // An empty string becomes 0 x 0, "abc" becomes 1 x 3.
    const mwSize dims[] = {chars.empty() ? 0u : 1u, chars.size()};
    plhs[0] = create(mxCHAR_CLASS, dimensions(2, dims), mxREAL);
    plhs[0]->chars = chars;
    return nullptr;
}

int mexCallMATLAB(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *functionName)
{
    // Null means the call succeeded. Otherwise the trapped exception belongs to this function and
    // is destroyed before raising, since nothing later would release it.
    if (mxArray *error = mexCallMATLABWithTrap(nlhs, plhs, nrhs, prhs, functionName)) {
        mxDestroyArray(error);
        raise("MATLAB:UndefinedFunction", "Undefined function.");
    }
    return 0;
}

}  // extern "C"
