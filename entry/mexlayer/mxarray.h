// The tree of values behind the stand-in host: what an mxArray holds, and
// the host's own services that libmx and libmex share (the console, errors,
// the user's default character encoding). Private to entry/mexlayer.
#pragma once

#include "mex.h"

#include <cstdarg>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Every array keeps its class, its dimensions (at least two; trailing ones
// beyond the second dropped, as the hosts do) and, by class, its elements.
// Numeric and logical elements sit in a block of exactly their size, so that
// a read past them is a read past an allocation. As in the hosts, an array
// without elements still has a block: one of no bytes. Characters are
// UTF-16 code units, as MATLAB keeps them.
struct mxArray_tag {
    mxClassID classid = mxDOUBLE_CLASS;
    std::string class_name;  // an object's
    std::vector<mwSize> dims{0, 0};
    bool complex = false;
    bool sparse = false;
    std::size_t stored = 0;                           // elements in real (and imag)
    std::unique_ptr<unsigned char[]> real;            // numeric, logical: column by column
    std::unique_ptr<unsigned char[]> imag;            // complex numeric
    std::u16string chars;                             // char, column by column; a string's text
    bool missing = false;                             // a missing string
    std::vector<std::string> names;                   // struct
    std::vector<std::unique_ptr<mxArray_tag>> slots;  // struct: element-major, names.size() per element;
                                                      // cell: one per element
};

namespace mexlayer::host {

std::size_t count(const mxArray *array);
std::vector<mwSize> dimensions(mwSize ndim, const mwSize *dims);
bool is_numeric(mxClassID id);
bool has_elements_block(mxClassID id);
std::size_t element_size(mxClassID id);
// Element k of a numeric or logical array as a double.
double element(const mxArray *array, std::size_t k);
// A new array of the class and dimensions, its elements zero (or with all
// bits set when `initialised` is false, as a host's unset elements may
// be); a shortage raises "Out of memory." as a host's allocator does.
mxArray *create(mxClassID id, std::vector<mwSize> dims, mxComplexity flag, bool initialised = true);
mxArray *create_sparse(mxClassID id, mwSize m, mwSize n, mwSize nzmax, mxComplexity flag);
// The slot of field `name` of element `index`; npos when there is none.
constexpr std::size_t npos = static_cast<std::size_t>(-1);
std::size_t field_slot(const mxArray *array, std::size_t index, const char *name);

// The user's default character encoding of this host: Windows-1252, as on
// most European Windows installations. A character it cannot represent
// becomes "?".
std::u16string from_default(const char *text, std::size_t n);
std::string to_default(const std::u16string &chars);
// UTF-8 and UTF-16; a byte sequence that is not UTF-8 becomes U+FFFD.
std::u16string from_utf8(const std::string &text);
std::string to_utf8(const std::u16string &chars);

// The console and the raising of errors and warnings of the call in
// progress (libmex's side). An error leaves the entry point as MATLAB's
// does, without unwinding it: no destructor of the plug-in runs (and none
// of the raising function's, so they take plain texts).
void print(const std::string &text);
[[noreturn]] void raise(const char *identifier, const char *message);
[[noreturn]] void raise_formatted(const char *identifier, const char *format, va_list args);
void warn(const std::string &identifier, const std::string &message);
// Notes a call of an mx or mex function from a thread other than the one
// the entry point runs on, which MATLAB does not allow: the call then
// fails with a message that says so.
void check_thread();

}  // namespace mexlayer::host
