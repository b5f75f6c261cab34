// The stand-in host's libmx: MATLAB's C Matrix API (the 64-bit API, as
// MathWorks documents each function) over the tree of values.
#include "mxarray.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>

using namespace mexlayer::host;

namespace {

// A copy of `text` in memory from mxMalloc, as the host hands out texts.
char *allocated_text(const std::string &text)
{
    // One byte more for the terminator, which c_str supplies to the copy. A null from mxMalloc is
    // passed on to the caller.
    auto *copy = static_cast<char *>(mxMalloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

bool has_class(const mxArray *pa, mxClassID id) { return pa != nullptr && pa->classid == id; }

// All fields of all elements share one flat list of slots, so the names must be in place before it
// is sized. A 2 x 3 struct with 4 fields gets 24 slots, each null until it is set.
mxArray *struct_array(std::vector<mwSize> dims, int nfields, const char **fieldnames)
{
    mxArray *a = create(mxSTRUCT_CLASS, std::move(dims), mxREAL);
    for (int i = 0; i < nfields; ++i)
        a->names.emplace_back(fieldnames[i]);
    a->slots.resize(count(a) * a->names.size());
    return a;
}

// One slot per element; a cell reads as null until mxSetCell_730 fills it.
mxArray *cell_array(std::vector<mwSize> dims)
{
    mxArray *a = create(mxCELL_CLASS, std::move(dims), mxREAL);
    a->slots.resize(count(a));
    return a;
}

mxArray *char_array(std::vector<mwSize> dims, std::u16string chars)
{
    mxArray *a = create(mxCHAR_CLASS, std::move(dims), mxREAL);
    a->chars = std::move(chars);
    // Forces the text to the length the dimensions give, padding with NUL or cutting.
    // mxCreateCharArray_730 relies on this: it passes no text and gets NULs throughout.
    a->chars.resize(count(a), u'\0');
    return a;
}

mxArray *numeric_array(std::vector<mwSize> dims, mxClassID classid, mxComplexity flag, bool initialised)
{
    // The logical creators come through here too, so this test has to let their class pass. Cells,
    // structs and chars keep their contents in slots or chars and have creators of their own.
    if (!has_elements_block(classid))
        raise("", "mxCreateNumericArray: no numeric class.");
    return create(classid, std::move(dims), flag, initialised);
}

}  // namespace

extern "C" {

void *mxMalloc(size_t n)
{
    check_thread();
    // malloc(0) may return null, which a caller would take for a lack of memory, so at least one
    // byte is requested.
    return std::malloc(n != 0 ? n : 1);
}

void *mxCalloc(size_t n, size_t size) { return std::calloc(n != 0 ? n : 1, size != 0 ? size : 1); }

// Size 0 becomes 1, since resizing to 0 bytes may free the block and return null. A null ptr makes
// this a plain allocation.
void *mxRealloc(void *ptr, size_t size) { return std::realloc(ptr, size != 0 ? size : 1); }

void mxFree(void *ptr)
{
    check_thread();
    std::free(ptr);
}

size_t mxGetM(const mxArray *pa) { return pa != nullptr ? pa->dims[0] : 0; }

size_t mxGetN(const mxArray *pa)
{
    if (pa == nullptr)
        return 0;
    // Folds all dimensions after the first into one, so that M times N is the number of elements:
    // 2 x 3 x 4 gives M = 2 and N = 12. The array needs at least one dimension.
    return std::accumulate(pa->dims.begin() + 1, pa->dims.end(), std::size_t{1}, std::multiplies<std::size_t>());
}

size_t mxGetNumberOfElements(const mxArray *pa) { return pa != nullptr ? count(pa) : 0; }

// Chars, cells and structs are answered before element_size is asked. A struct element counts as
// one pointer, however many fields it has.
size_t mxGetElementSize(const mxArray *pa)
{
    if (pa == nullptr)
        return 0;
    if (pa->classid == mxCHAR_CLASS)
        return sizeof(mxChar);
    if (pa->classid == mxCELL_CLASS || pa->classid == mxSTRUCT_CLASS)
        return sizeof(mxArray *);
    return element_size(pa->classid);
}

mxClassID mxGetClassID(const mxArray *pa) { return pa != nullptr ? pa->classid : mxUNKNOWN_CLASS; }

const char *mxGetClassName(const mxArray *pa)
{
    switch (mxGetClassID(pa)) {
    case mxCELL_CLASS: return "cell";
    case mxSTRUCT_CLASS: return "struct";
    case mxLOGICAL_CLASS: return "logical";
    case mxCHAR_CLASS: return "char";
    case mxDOUBLE_CLASS: return "double";
    case mxSINGLE_CLASS: return "single";
    case mxINT8_CLASS: return "int8";
    case mxUINT8_CLASS: return "uint8";
    case mxINT16_CLASS: return "int16";
    case mxUINT16_CLASS: return "uint16";
    case mxINT32_CLASS: return "int32";
    case mxUINT32_CLASS: return "uint32";
    case mxINT64_CLASS: return "int64";
    case mxUINT64_CLASS: return "uint64";
    // This name is stored in the array itself, so the pointer is good only while the array lives,
    // unlike the literals above.
    default: return pa != nullptr && !pa->class_name.empty() ? pa->class_name.c_str() : "unknown";
    }
}

// Compares the exact, case-sensitive name. A null array matches nothing, not even "unknown",
// although mxGetClassName returns that for it.
bool mxIsClass(const mxArray *pa, const char *name)
{
    return pa != nullptr && name != nullptr && std::strcmp(mxGetClassName(pa), name) == 0;
}

size_t mxGetNumberOfDimensions_730(const mxArray *pa) { return pa != nullptr ? pa->dims.size() : 0; }

// Points into the array's own list of dimensions: the caller must not free it or use it after the
// array is destroyed.
const size_t *mxGetDimensions_730(const mxArray *pa) { return pa != nullptr ? pa->dims.data() : nullptr; }

void *mxGetData(const mxArray *pa)
{
    check_thread();
    return pa != nullptr ? pa->real.get() : nullptr;
}

void *mxGetImagData(const mxArray *pa) { return pa != nullptr ? pa->imag.get() : nullptr; }

// A plain cast that does not look at the class, so the caller must already know that the array
// holds doubles.
double *mxGetPr(const mxArray *pa) { return static_cast<double *>(mxGetData(pa)); }

double *mxGetPi(const mxArray *pa) { return static_cast<double *>(mxGetImagData(pa)); }

// Gives direct, writable access to the array's own text. Take the length from
// mxGetNumberOfElements, as the text may itself contain NULs.
mxChar *mxGetChars(const mxArray *pa)
{
    return has_class(pa, mxCHAR_CLASS) ? const_cast<mxChar *>(pa->chars.data()) : nullptr;
}

mxLogical *mxGetLogicals(const mxArray *pa)
{
    return has_class(pa, mxLOGICAL_CLASS) ? reinterpret_cast<mxLogical *>(pa->real.get()) : nullptr;
}

double mxGetScalar(const mxArray *pa)
{
    if (pa == nullptr)
        return 0.0;
    if (pa->real && pa->stored > 0)
        return element(pa, 0);
    // A char array has its text outside the elements block, so it gets its own case: the code of
    // its first character, 65 for 'A'. An empty array falls through to 0.
    if (pa->classid == mxCHAR_CLASS && !pa->chars.empty())
        return pa->chars[0];
    return 0.0;
}

bool mxIsNumeric(const mxArray *pa) { return is_numeric(mxGetClassID(pa)); }
bool mxIsCell(const mxArray *pa) { return has_class(pa, mxCELL_CLASS); }
bool mxIsLogical(const mxArray *pa) { return has_class(pa, mxLOGICAL_CLASS); }
bool mxIsChar(const mxArray *pa) { return has_class(pa, mxCHAR_CLASS); }
bool mxIsStruct(const mxArray *pa) { return has_class(pa, mxSTRUCT_CLASS); }
bool mxIsFunctionHandle(const mxArray *pa) { return has_class(pa, mxFUNCTION_CLASS); }
bool mxIsComplex(const mxArray *pa) { return pa != nullptr && pa->complex; }
bool mxIsSparse(const mxArray *pa) { return pa != nullptr && pa->sparse; }
bool mxIsDouble(const mxArray *pa) { return has_class(pa, mxDOUBLE_CLASS); }
bool mxIsSingle(const mxArray *pa) { return has_class(pa, mxSINGLE_CLASS); }
bool mxIsInt8(const mxArray *pa) { return has_class(pa, mxINT8_CLASS); }
bool mxIsUint8(const mxArray *pa) { return has_class(pa, mxUINT8_CLASS); }
bool mxIsInt16(const mxArray *pa) { return has_class(pa, mxINT16_CLASS); }
bool mxIsUint16(const mxArray *pa) { return has_class(pa, mxUINT16_CLASS); }
bool mxIsInt32(const mxArray *pa) { return has_class(pa, mxINT32_CLASS); }
bool mxIsUint32(const mxArray *pa) { return has_class(pa, mxUINT32_CLASS); }
bool mxIsInt64(const mxArray *pa) { return has_class(pa, mxINT64_CLASS); }
bool mxIsUint64(const mxArray *pa) { return has_class(pa, mxUINT64_CLASS); }
// A null array counts as empty, because its number of elements is given as 0; mxIsScalar says
// false for it.
bool mxIsEmpty(const mxArray *pa) { return mxGetNumberOfElements(pa) == 0; }
bool mxIsScalar(const mxArray *pa) { return pa != nullptr && mxGetNumberOfElements(pa) == 1; }
bool mxIsLogicalScalar(const mxArray *pa) { return mxIsLogical(pa) && mxIsScalar(pa); }
// The scalar test must come first: it ensures that the class is logical and that element 0 exists
// before it is read.
bool mxIsLogicalScalarTrue(const mxArray *pa) { return mxIsLogicalScalar(pa) && mxGetLogicals(pa)[0]; }
bool mxIsFinite(double x) { return std::isfinite(x); }
bool mxIsInf(double x) { return std::isinf(x); }
bool mxIsNaN(double x) { return std::isnan(x); }
double mxGetEps(void) { return std::numeric_limits<double>::epsilon(); }
double mxGetInf(void) { return std::numeric_limits<double>::infinity(); }
double mxGetNaN(void) { return std::numeric_limits<double>::quiet_NaN(); }

int mxGetNumberOfFields(const mxArray *pa)
{
    return has_class(pa, mxSTRUCT_CLASS) ? static_cast<int>(pa->names.size()) : 0;
}

const char *mxGetFieldNameByNumber(const mxArray *pa, int n)
{
    // Field numbers start at 0. The null for a number out of range also serves as the range check
    // of the two ByNumber functions below.
    if (!has_class(pa, mxSTRUCT_CLASS) || n < 0 || static_cast<std::size_t>(n) >= pa->names.size())
        return nullptr;
    return pa->names[static_cast<std::size_t>(n)].c_str();
}

int mxGetFieldNumber(const mxArray *pa, const char *name)
{
    if (!has_class(pa, mxSTRUCT_CLASS) || name == nullptr)
        return -1;
    // An exact search from the front, so if a name occurs twice the first one is found.
    auto it = std::find(pa->names.begin(), pa->names.end(), name);
    return it == pa->names.end() ? -1 : static_cast<int>(it - pa->names.begin());
}

mxArray *mxCreateStructMatrix_730(size_t m, size_t n, int nfields, const char **fieldnames)
{
    const mwSize dims[] = {m, n};
    return struct_array(dimensions(2, dims), nfields, fieldnames);
}

mxArray *mxCreateStructArray_730(size_t ndim, const size_t *dims, int nfields, const char **fieldnames)
{
    return struct_array(dimensions(ndim, dims), nfields, fieldnames);
}

// The value still belongs to the struct and must not be destroyed by the caller. Null can mean no
// struct, no such element or field, or a field that was never set.
mxArray *mxGetField_730(const mxArray *pa, size_t i, const char *fieldname)
{
    if (!has_class(pa, mxSTRUCT_CLASS))
        return nullptr;
    const std::size_t slot = field_slot(pa, i, fieldname);
    return slot == npos ? nullptr : pa->slots[slot].get();
}

// Takes ownership of `value` in every case: it is stored, or deleted when there is no slot for it,
// so the caller must not free it afterwards. A value already in the slot is released, which leaves
// pointers obtained for it earlier dangling.
void mxSetField_730(mxArray *pa, size_t i, const char *fieldname, mxArray *value)
{
    check_thread();
    const std::size_t slot = has_class(pa, mxSTRUCT_CLASS) ? field_slot(pa, i, fieldname) : npos;
    if (slot == npos) {
        delete value;
        return;
    }
    pa->slots[slot].reset(value);
}

// Turns the number into a name and looks that up, leaving the check of the element index to
// mxGetField_730.
mxArray *mxGetFieldByNumber_730(const mxArray *pa, size_t i, int fieldnum)
{
    const char *name = mxGetFieldNameByNumber(pa, fieldnum);
    return name != nullptr ? mxGetField_730(pa, i, name) : nullptr;
}

void mxSetFieldByNumber_730(mxArray *pa, size_t i, int fieldnum, mxArray *value)
{
    const char *name = mxGetFieldNameByNumber(pa, fieldnum);
    if (name == nullptr) {
        // Ownership passes here too, so a bad field number must release the value just as
        // mxSetField_730 does for an unknown name.
        delete value;
        return;
    }
    mxSetField_730(pa, i, name, value);
}

mxArray *mxCreateCellMatrix_730(size_t m, size_t n)
{
    const mwSize dims[] = {m, n};
    return cell_array(dimensions(2, dims));
}

mxArray *mxCreateCellArray_730(size_t ndim, const size_t *dims) { return cell_array(dimensions(ndim, dims)); }

// The index is linear and starts at 0. The cell keeps ownership of what is returned, and null
// means either an index out of range or an unset cell.
mxArray *mxGetCell_730(const mxArray *pa, size_t i)
{
    return has_class(pa, mxCELL_CLASS) && i < pa->slots.size() ? pa->slots[i].get() : nullptr;
}

// Has the ownership rule of mxSetField_730: the value is stored or deleted, and the one it
// replaces is released. One array must not be put into two slots, as each would release it.
void mxSetCell_730(mxArray *pa, size_t i, mxArray *value)
{
    if (!has_class(pa, mxCELL_CLASS) || i >= pa->slots.size()) {
        delete value;
        return;
    }
    pa->slots[i].reset(value);
}

mxArray *mxCreateDoubleScalar(double value)
{
    mxArray *a = mxCreateDoubleMatrix_730(1, 1, mxREAL);
    // Copies the bytes of the double into the block, which has room for exactly one element here.
    std::memcpy(a->real.get(), &value, sizeof value);
    return a;
}

mxArray *mxCreateLogicalScalar(bool value)
{
    mxArray *a = mxCreateLogicalMatrix_730(1, 1);
    mxGetLogicals(a)[0] = value;
    return a;
}

// Releases the array along with the values in its slots, so a field or cell value must not be
// destroyed separately while its parent holds it. Null does nothing.
void mxDestroyArray(mxArray *pa)
{
    check_thread();
    delete pa;
}

// Passes false for `initialised`, so the caller must write each element before the matrix is read.
// biomagreaderdata_matrix does so by filling with zeros whatever the reader did not deliver.
mxArray *mxCreateUninitNumericMatrix(size_t m, size_t n, mxClassID classid, mxComplexity flag)
{
    const mwSize dims[] = {m, n};
    return numeric_array(dimensions(2, dims), classid, flag, false);
}

mxArray *mxCreateUninitNumericArray(size_t ndim, size_t *dims, mxClassID classid, mxComplexity flag)
{
    return numeric_array(dimensions(ndim, dims), classid, flag, false);
}

mxArray *mxCreateDoubleMatrix_730(size_t m, size_t n, mxComplexity flag)
{
    return mxCreateNumericMatrix_730(m, n, mxDOUBLE_CLASS, flag);
}

mxArray *mxCreateNumericMatrix_730(size_t m, size_t n, mxClassID classid, mxComplexity flag)
{
    const mwSize dims[] = {m, n};
    return numeric_array(dimensions(2, dims), classid, flag, true);
}

mxArray *mxCreateNumericArray_730(size_t ndim, const size_t *dims, mxClassID classid, mxComplexity flag)
{
    return numeric_array(dimensions(ndim, dims), classid, flag, true);
}

mxArray *mxCreateLogicalMatrix_730(size_t m, size_t n)
{
    return mxCreateNumericMatrix_730(m, n, mxLOGICAL_CLASS, mxREAL);
}

mxArray *mxCreateLogicalArray_730(size_t ndim, const size_t *dims)
{
    return mxCreateNumericArray_730(ndim, dims, mxLOGICAL_CLASS, mxREAL);
}

mxArray *mxCreateSparse_730(size_t m, size_t n, size_t nzmax, mxComplexity flag)
{
    return create_sparse(mxDOUBLE_CLASS, m, n, nzmax, flag);
}

mxArray *mxCreateSparseLogicalMatrix_730(size_t m, size_t n, size_t nzmax)
{
    return create_sparse(mxLOGICAL_CLASS, m, n, nzmax, mxREAL);
}

// Stops at the first NUL; text containing NULs needs mxCreateStringFromNChars_730 with its length.
// A null str gives an empty array.
mxArray *mxCreateString(const char *str)
{
    const std::size_t n = str != nullptr ? std::strlen(str) : 0;
    return mxCreateStringFromNChars_730(str, n);
}

mxArray *mxCreateCharArray_730(size_t ndim, const size_t *dims)
{
    return char_array(dimensions(ndim, dims), std::u16string());
}

// Converts the rows first, because the width is that of the longest row after conversion, not in
// bytes. Each of the m pointers must be a valid string, since strlen is called on it unchecked.
mxArray *mxCreateCharMatrixFromStrings_730(size_t m, const char **str)
{
    std::vector<std::u16string> rows;
    std::size_t n = 0;
    for (mwSize i = 0; i < m; ++i) {
        rows.push_back(from_default(str[i], std::strlen(str[i])));
        n = std::max(n, rows.back().size());
    }
    // Starting from blanks pads the shorter rows without further work.
    std::u16string chars(m * n, u' ');
    // Elements are stored column by column, so character j of row i goes to j * m + i. For "ab"
    // and "c", m and n are 2: 'a' goes to 0, 'b' to 2, 'c' to 1, and 3 stays blank.
    for (mwSize i = 0; i < m; ++i)
        for (std::size_t j = 0; j < rows[i].size(); ++j)
            chars[j * m + i] = rows[i][j];
    const mwSize dims[] = {m, n};
    return char_array(dimensions(2, dims), std::move(chars));
}

mxArray *mxCreateStringFromNChars_730(const char *str, size_t n)
{
    std::u16string chars = from_default(str != nullptr ? str : "", str != nullptr ? n : 0);
    // The width counts converted characters, which may differ from the n bytes passed in. Empty
    // text becomes 0 x 0, not 1 x 0.
    const mwSize dims[] = {chars.empty() ? 0u : 1u, chars.size()};
    return char_array(dimensions(2, dims), std::move(chars));
}

int mxGetString_730(const mxArray *pa, char *buf, size_t buflen)
{
    if (buf == nullptr || buflen == 0)
        return 1;
    // Emptied before the class is checked, so a caller that ignores the status still finds a
    // terminated string.
    buf[0] = '\0';
    if (!has_class(pa, mxCHAR_CLASS))
        return 1;
    const std::string text = to_default(pa->chars);
    // Leaves room for the terminator. "abcdef" with buflen 4 gives "abc" and status 1; with buflen
    // 7 it fits and the status is 0.
    const std::size_t n = std::min(text.size(), buflen - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return n == text.size() ? 0 : 1;
}

// Cuts like mxGetString_730 but reports nothing: nchars includes the terminator, so "abcdef" with
// 4 gives "abc". An array that is not char gives an empty string.
void mxGetNChars_730(const mxArray *pa, char *buf, size_t nchars)
{
    if (buf == nullptr || nchars == 0)
        return;
    const std::string text = has_class(pa, mxCHAR_CLASS) ? to_default(pa->chars) : std::string();
    const std::size_t n = std::min(text.size(), nchars - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

// Null for anything but a char array. A char matrix comes out in storage order, down the columns,
// so the rows "ab" and "cd" read "acbd". The caller releases the text with mxFree.
char *mxArrayToString(const mxArray *pa)
{
    return has_class(pa, mxCHAR_CLASS) ? allocated_text(to_default(pa->chars)) : nullptr;
}

// Differs from mxArrayToString only in the encoding: UTF-8 instead of the default one.
char *mxArrayToUTF8String(const mxArray *pa)
{
    return has_class(pa, mxCHAR_CLASS) ? allocated_text(to_utf8(pa->chars)) : nullptr;
}

}  // extern "C"
