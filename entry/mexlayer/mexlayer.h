// What the tests need besides the MEX operations: calling an entry point,
// reading its console output and error, and looking into the value tree.
#pragma once

#include "mex.h"

#include <string>
#include <vector>

namespace mexlayer {

enum class Kind { Double, Char, Struct };

// The result of one call of an entry point.
struct Call {
    std::vector<mxArray *> outputs;     // owned by the Call
    std::string console;                // everything mexPrintf printed
    bool raised = false;                // mexErrMsgTxt or mexErrMsgIdAndTxt was called
    std::string error;                  // its text
    std::string identifier;             // its identifier; empty for mexErrMsgTxt
    std::vector<std::string> warnings;  // "identifier: text" of each mexWarnMsgIdAndTxt
    Call() = default;
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;
    Call(Call &&other) noexcept;
    ~Call();
};

// Calls mexFunction with nlhs output slots and the given inputs (which stay
// owned by the caller).
Call call(int nlhs, const std::vector<const mxArray *> &inputs);

// The entry point call() calls in place of the mexFunction linked in, as a
// host calls the one of a plug-in it loaded; null for that one. (In the
// stand-in host, MEG_MEX_HOST, nothing is linked in: call() raises "No
// entry point." until one is set.)
using Entry = void (*)(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);
void set_entry(Entry entry);

// Inputs for the calls.
mxArray *matrix(std::size_t m, std::size_t n, const std::vector<double> &column_major);
// An m x n array of a numeric class or logical, holding the given values
// converted to its element type (a nonzero value is true).
mxArray *numeric(mxClassID classid, std::size_t m, std::size_t n, const std::vector<double> &column_major,
                 mxComplexity flag = mxREAL);
// An m x n char array of the given characters, column by column, each byte
// one character of the host's default encoding (Windows-1252).
mxArray *chars(std::size_t m, std::size_t n, const std::string &column_major);
// A char row of the characters of a UTF-8 text (a 0 x 0 char array for "").
mxArray *utf8_chars(const std::string &text);
// A 1 x 1 value of a class that no mx operation creates (a function handle,
// an object), named class_name.
mxArray *object(mxClassID classid, const std::string &class_name);
// MATLAB's string scalar (class "string", one element) holding the UTF-8 `text`;
// a missing string when `missing`, which converts to no text.
mxArray *string_scalar(const std::string &text, bool missing = false);
void destroy(mxArray *array);

Kind kind(const mxArray *array);
std::vector<std::string> field_names(const mxArray *array);
// The value of a field of element index (counted from 0), or null.
const mxArray *field(const mxArray *array, std::size_t index, const std::string &name);
// The characters of a char array, in the host's default encoding ("?" for
// one it cannot represent) or in UTF-8.
std::string text(const mxArray *array);
std::string utf8_text(const mxArray *array);
// The real elements of a numeric or logical array, converted to double.
std::vector<double> values(const mxArray *array);

}  // namespace mexlayer
