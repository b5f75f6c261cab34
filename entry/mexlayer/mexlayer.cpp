// The tree of values behind the project's own MEX interface.
#include "mexlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <type_traits>

// Every array keeps its class, its dimensions (at least two; trailing ones
// beyond the second dropped, as the hosts do) and, by class, its elements.
// Numeric and logical elements sit in a block of exactly their size, so that
// a read past them is a read past an allocation. As in the hosts, an array
// without elements still has a block: one of no bytes.
struct mxArray_tag {
    mxClassID classid = mxDOUBLE_CLASS;
    std::string class_name;  // an object's
    std::vector<mwSize> dims{0, 0};
    bool complex = false;
    bool sparse = false;
    std::size_t stored = 0;                           // elements in real (and imag)
    std::unique_ptr<unsigned char[]> real;            // numeric, logical: column by column
    std::unique_ptr<unsigned char[]> imag;            // complex numeric
    std::string chars;                                // char, column by column; a string's text
    bool missing = false;                             // a missing string
    std::vector<std::string> names;                   // struct
    std::vector<std::unique_ptr<mxArray_tag>> slots;  // struct: element-major, names.size() per element;
                                                      // cell: one per element
};

namespace {

std::string g_console;
std::vector<std::string> g_warnings;

struct Raised {
    std::string message;
    std::string identifier;
};

std::size_t count(const mxArray *array)
{
    return std::accumulate(array->dims.begin(), array->dims.end(), std::size_t{1}, std::multiplies<std::size_t>());
}

std::vector<mwSize> dimensions(mwSize ndim, const mwSize *dims)
{
    std::vector<mwSize> d(dims, dims + ndim);
    while (d.size() > 2 && d.back() == 1)
        d.pop_back();
    if (d.empty())
        d.push_back(0);
    while (d.size() < 2)
        d.push_back(1);
    return d;
}

bool is_numeric(mxClassID id) { return id >= mxDOUBLE_CLASS && id <= mxUINT64_CLASS; }

bool has_elements_block(mxClassID id) { return is_numeric(id) || id == mxLOGICAL_CLASS; }

// Calls f with a value of the element type of a numeric or logical class;
// returns false for every other class.
template <typename F>
bool with_element_type(mxClassID id, F f)
{
    switch (id) {
    case mxDOUBLE_CLASS: f(double{}); return true;
    case mxSINGLE_CLASS: f(float{}); return true;
    case mxINT8_CLASS: f(std::int8_t{}); return true;
    case mxUINT8_CLASS: f(std::uint8_t{}); return true;
    case mxINT16_CLASS: f(std::int16_t{}); return true;
    case mxUINT16_CLASS: f(std::uint16_t{}); return true;
    case mxINT32_CLASS: f(std::int32_t{}); return true;
    case mxUINT32_CLASS: f(std::uint32_t{}); return true;
    case mxINT64_CLASS: f(std::int64_t{}); return true;
    case mxUINT64_CLASS: f(std::uint64_t{}); return true;
    case mxLOGICAL_CLASS: f(mxLogical{}); return true;
    default: return false;
    }
}

std::size_t element_size(mxClassID id)
{
    std::size_t size = 0;
    with_element_type(id, [&](auto v) { size = sizeof v; });
    return size;
}

// A double as a value of type T, as the hosts convert: integers rounded to
// the nearest and held within their range (NaN is 0), logicals true when
// nonzero.
template <typename T>
T converted(double v)
{
    if constexpr (std::is_same_v<T, mxLogical>) {
        return v != 0;
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(v);
    } else {
        if (std::isnan(v))
            return 0;
        if (v <= static_cast<double>(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        if (v >= static_cast<double>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return static_cast<T>(std::round(v));
    }
}

double element(const mxArray *array, std::size_t k)
{
    double v = 0.0;
    with_element_type(array->classid, [&](auto type) {
        using T = decltype(type);
        T e;
        std::memcpy(&e, array->real.get() + k * sizeof(T), sizeof(T));
        v = static_cast<double>(e);
    });
    return v;
}

// A zero-filled block for `elements` values of a numeric or logical class;
// a shortage ends the call as a host's allocator does.
std::unique_ptr<unsigned char[]> block(mxClassID id, std::size_t elements)
{
    std::size_t size = element_size(id);
    if (size != 0 && elements > std::numeric_limits<std::size_t>::max() / size)
        mexErrMsgTxt("Out of memory.");
    std::unique_ptr<unsigned char[]> b(new (std::nothrow) unsigned char[elements * size]());
    if (!b)
        mexErrMsgTxt("Out of memory.");
    return b;
}

mxArray *create(mxClassID id, std::vector<mwSize> dims, mxComplexity flag)
{
    auto a = std::make_unique<mxArray_tag>();
    a->classid = id;
    a->dims = std::move(dims);
    if (has_elements_block(id)) {
        a->stored = count(a.get());
        a->real = block(id, a->stored);
        a->complex = flag == mxCOMPLEX && is_numeric(id);
        if (a->complex)
            a->imag = block(id, a->stored);
    }
    return a.release();
}

mxArray *create_sparse(mxClassID id, mwSize m, mwSize n, mwSize nzmax, mxComplexity flag)
{
    auto a = std::make_unique<mxArray_tag>();
    a->classid = id;
    a->dims = {m, n};
    a->sparse = true;
    a->stored = std::max<mwSize>(nzmax, 1);
    a->real = block(id, a->stored);
    a->complex = flag == mxCOMPLEX;
    if (a->complex)
        a->imag = block(id, a->stored);
    return a.release();
}

std::size_t field_slot(const mxArray *array, std::size_t index, const char *name)
{
    auto it = std::find(array->names.begin(), array->names.end(), name);
    if (it == array->names.end() || index >= count(array))
        return static_cast<std::size_t>(-1);
    return index * array->names.size() + static_cast<std::size_t>(it - array->names.begin());
}

}  // namespace

extern "C" {

int mxGetString(const mxArray *array, char *buf, mwSize buflen)
{
    if (buf == nullptr || buflen == 0)
        return 1;
    buf[0] = '\0';
    if (array == nullptr || array->classid != mxCHAR_CLASS)
        return 1;
    std::size_t n = std::min(array->chars.size(), static_cast<std::size_t>(buflen - 1));
    std::memcpy(buf, array->chars.data(), n);
    buf[n] = '\0';
    return n == array->chars.size() ? 0 : 1;
}

mxArray *mxCreateStructArray(mwSize ndim, const mwSize *dims, int nfields, const char **fieldnames)
{
    mxArray *a = create(mxSTRUCT_CLASS, dimensions(ndim, dims), mxREAL);
    for (int i = 0; i < nfields; ++i)
        a->names.emplace_back(fieldnames[i]);
    a->slots.resize(count(a) * a->names.size());
    return a;
}

void mxSetField(mxArray *array, mwIndex index, const char *fieldname, mxArray *value)
{
    std::size_t slot = field_slot(array, index, fieldname);
    if (slot == static_cast<std::size_t>(-1)) {
        delete value;
        return;
    }
    array->slots[slot].reset(value);
}

mxArray *mxCreateString(const char *text)
{
    std::string chars = text != nullptr ? text : "";
    return mexlayer::chars(chars.empty() ? 0 : 1, chars.size(), chars);
}

mxArray *mxCreateCharMatrixFromStrings(mwSize m, const char **str)
{
    std::size_t n = 0;
    for (mwSize i = 0; i < m; ++i)
        n = std::max(n, std::strlen(str[i]));
    std::string chars(m * n, ' ');
    for (mwSize i = 0; i < m; ++i)
        for (std::size_t j = 0; str[i][j] != '\0'; ++j)
            chars[j * m + i] = str[i][j];
    return mexlayer::chars(m, n, chars);
}

mxArray *mxCreateDoubleScalar(double value) { return mexlayer::matrix(1, 1, {value}); }

mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag)
{
    return mxCreateNumericMatrix(m, n, mxDOUBLE_CLASS, flag);
}

mxArray *mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classid, mxComplexity flag)
{
    mwSize dims[] = {m, n};
    return mxCreateNumericArray(2, dims, classid, flag);
}

mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID classid, mxComplexity flag)
{
    if (!has_elements_block(classid))
        mexErrMsgTxt("mxCreateNumericArray: no numeric class.");
    return create(classid, dimensions(ndim, dims), flag);
}

mxArray *mxCreateUninitNumericMatrix(size_t m, size_t n, mxClassID classid, mxComplexity flag)
{
    mxArray *a = mxCreateNumericMatrix(m, n, classid, flag);
    const std::size_t bytes = a->stored * element_size(classid);
    std::memset(a->real.get(), 0xFF, bytes);
    if (a->imag)
        std::memset(a->imag.get(), 0xFF, bytes);
    return a;
}

mxArray *mxCreateLogicalMatrix(mwSize m, mwSize n) { return mxCreateNumericMatrix(m, n, mxLOGICAL_CLASS, mxREAL); }

mxArray *mxCreateCellMatrix(mwSize m, mwSize n)
{
    mwSize dims[] = {m, n};
    mxArray *a = create(mxCELL_CLASS, dimensions(2, dims), mxREAL);
    a->slots.resize(count(a));
    return a;
}

mxArray *mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity flag)
{
    return create_sparse(mxDOUBLE_CLASS, m, n, nzmax, flag);
}

mxArray *mxCreateSparseLogicalMatrix(mwSize m, mwSize n, mwSize nzmax)
{
    return create_sparse(mxLOGICAL_CLASS, m, n, nzmax, mxREAL);
}

void mxDestroyArray(mxArray *array) { delete array; }

mxClassID mxGetClassID(const mxArray *array) { return array != nullptr ? array->classid : mxUNKNOWN_CLASS; }

const char *mxGetClassName(const mxArray *array)
{
    switch (mxGetClassID(array)) {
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
    default: return array != nullptr && !array->class_name.empty() ? array->class_name.c_str() : "unknown";
    }
}

bool mxIsNumeric(const mxArray *array) { return is_numeric(mxGetClassID(array)); }

bool mxIsLogical(const mxArray *array) { return mxGetClassID(array) == mxLOGICAL_CLASS; }

bool mxIsDouble(const mxArray *array) { return mxGetClassID(array) == mxDOUBLE_CLASS; }

bool mxIsChar(const mxArray *array) { return mxGetClassID(array) == mxCHAR_CLASS; }

bool mxIsComplex(const mxArray *array) { return array != nullptr && array->complex; }

bool mxIsSparse(const mxArray *array) { return array != nullptr && array->sparse; }

bool mxIsEmpty(const mxArray *array) { return mxGetNumberOfElements(array) == 0; }

bool mxIsClass(const mxArray *array, const char *name)
{
    return array != nullptr && name != nullptr && std::strcmp(mxGetClassName(array), name) == 0;
}

std::size_t mxGetM(const mxArray *array) { return array != nullptr ? array->dims[0] : 0; }

std::size_t mxGetN(const mxArray *array)
{
    if (array == nullptr)
        return 0;
    return std::accumulate(array->dims.begin() + 1, array->dims.end(), std::size_t{1}, std::multiplies<std::size_t>());
}

mwSize mxGetNumberOfDimensions(const mxArray *array) { return array != nullptr ? array->dims.size() : 0; }

const mwSize *mxGetDimensions(const mxArray *array) { return array != nullptr ? array->dims.data() : nullptr; }

std::size_t mxGetNumberOfElements(const mxArray *array) { return array != nullptr ? count(array) : 0; }

void *mxGetData(const mxArray *array) { return array != nullptr ? array->real.get() : nullptr; }

double *mxGetPr(const mxArray *array) { return reinterpret_cast<double *>(mxGetData(array)); }

double mxGetScalar(const mxArray *array)
{
    if (array == nullptr)
        return 0.0;
    if (array->real && array->stored > 0)
        return element(array, 0);
    if (array->classid == mxCHAR_CLASS && !array->chars.empty())
        return static_cast<unsigned char>(array->chars[0]);
    return 0.0;
}

int mexPrintf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(n));
        g_console += text;
    }
    va_end(again);
    return n;
}

void mexErrMsgTxt(const char *message) { throw Raised{message != nullptr ? message : "", ""}; }

void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char text[1024];
    std::vsnprintf(text, sizeof text, format != nullptr ? format : "", args);
    va_end(args);
    throw Raised{text, identifier != nullptr ? identifier : ""};
}

void mexWarnMsgIdAndTxt(const char *identifier, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char text[1024];
    std::vsnprintf(text, sizeof text, format != nullptr ? format : "", args);
    va_end(args);
    g_warnings.push_back(std::string(identifier != nullptr ? identifier : "") + ": " + text);
}

mxArray *mexCallMATLABWithTrap(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *name)
{
    bool one_string = nrhs == 1 && mxIsClass(prhs[0], "string") && mxGetNumberOfElements(prhs[0]) == 1;
    if (std::strcmp(name, "char") != 0 || nlhs != 1 || !one_string)
        return mexlayer::object(mxUNKNOWN_CLASS, "MException");
    if (prhs[0]->missing)
        return mexlayer::object(mxUNKNOWN_CLASS, "MException");
    plhs[0] = mexlayer::chars(1, prhs[0]->chars.size(), prhs[0]->chars);
    return nullptr;
}

}  // extern "C"

namespace mexlayer {

Call::Call(Call &&other) noexcept
    : outputs(std::move(other.outputs)), console(std::move(other.console)), raised(other.raised),
      error(std::move(other.error)), identifier(std::move(other.identifier)), warnings(std::move(other.warnings))
{
    other.outputs.clear();
}

Call::~Call()
{
    for (mxArray *a : outputs)
        destroy(a);
}

namespace {

#ifdef MEG_MEX_HOST_NAMES
Entry g_entry = nullptr;
#else
Entry g_entry = mexFunction;
#endif

}  // namespace

void set_entry(Entry entry)
{
#ifdef MEG_MEX_HOST_NAMES
    g_entry = entry;
#else
    g_entry = entry != nullptr ? entry : mexFunction;
#endif
}

Call call(int nlhs, const std::vector<const mxArray *> &inputs)
{
    Call result;
    std::vector<mxArray *> plhs(static_cast<std::size_t>(std::max(nlhs, 1)), nullptr);
    g_console.clear();
    g_warnings.clear();
    try {
        if (g_entry == nullptr)
            mexErrMsgTxt("No entry point.");
        g_entry(nlhs, plhs.data(), static_cast<int>(inputs.size()), const_cast<const mxArray **>(inputs.data()));
    } catch (const Raised &e) {
        result.raised = true;
        result.error = e.message;
        result.identifier = e.identifier;
    }
    result.console = g_console;
    result.warnings = g_warnings;
    for (mxArray *a : plhs)
        if (a != nullptr)
            result.outputs.push_back(a);
    return result;
}

mxArray *matrix(std::size_t m, std::size_t n, const std::vector<double> &column_major)
{
    return numeric(mxDOUBLE_CLASS, m, n, column_major);
}

mxArray *numeric(mxClassID classid, std::size_t m, std::size_t n, const std::vector<double> &column_major,
                 mxComplexity flag)
{
    mxArray *a = mxCreateNumericMatrix(m, n, classid, flag);
    std::size_t k_end = std::min(column_major.size(), a->stored);
    with_element_type(classid, [&](auto type) {
        using T = decltype(type);
        for (std::size_t k = 0; k < k_end; ++k) {
            T e = converted<T>(column_major[k]);
            std::memcpy(a->real.get() + k * sizeof(T), &e, sizeof(T));
        }
    });
    return a;
}

mxArray *chars(std::size_t m, std::size_t n, const std::string &column_major)
{
    mwSize dims[] = {m, n};
    mxArray *a = create(mxCHAR_CLASS, dimensions(2, dims), mxREAL);
    a->chars = column_major.substr(0, count(a));
    a->chars.resize(count(a), ' ');
    return a;
}

mxArray *object(mxClassID classid, const std::string &class_name)
{
    mwSize dims[] = {1, 1};
    mxArray *a = create(classid, dimensions(2, dims), mxREAL);
    a->class_name = class_name;
    return a;
}

mxArray *string_scalar(const std::string &text, bool missing)
{
    mxArray *a = object(mxUNKNOWN_CLASS, "string");
    a->chars = text;
    a->missing = missing;
    return a;
}

void destroy(mxArray *array) { delete array; }

Kind kind(const mxArray *array)
{
    switch (array->classid) {
    case mxCHAR_CLASS: return Kind::Char;
    case mxSTRUCT_CLASS: return Kind::Struct;
    default: return Kind::Double;
    }
}

std::vector<std::string> field_names(const mxArray *array) { return array->names; }

const mxArray *field(const mxArray *array, std::size_t index, const std::string &name)
{
    if (array == nullptr || array->classid != mxSTRUCT_CLASS)
        return nullptr;
    std::size_t slot = field_slot(array, index, name.c_str());
    return slot == static_cast<std::size_t>(-1) ? nullptr : array->slots[slot].get();
}

std::string text(const mxArray *array)
{
    return array != nullptr && array->classid == mxCHAR_CLASS ? array->chars : std::string();
}

std::vector<double> values(const mxArray *array)
{
    std::vector<double> v;
    if (array == nullptr || !has_elements_block(array->classid) || array->sparse)
        return v;
    for (std::size_t k = 0; k < array->stored; ++k)
        v.push_back(element(array, k));
    return v;
}

}  // namespace mexlayer
