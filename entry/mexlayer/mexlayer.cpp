// The tree of values behind the project's own MEX interface.
#include "mexlayer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

struct mxArray_tag {
    mexlayer::Kind kind = mexlayer::Kind::Double;
    std::size_t m = 0;
    std::size_t n = 0;
    std::vector<double> numbers;                    // Double, column by column
    std::string chars;                              // Char
    std::vector<std::string> names;                 // Struct
    std::vector<std::unique_ptr<mxArray_tag>> slots; // Struct: element-major, names.size() per element
};

namespace {

std::string g_console;

struct Raised {
    std::string message;
};

std::size_t field_slot(const mxArray *array, std::size_t index, const char *name)
{
    auto it = std::find(array->names.begin(), array->names.end(), name);
    if (it == array->names.end() || index >= array->m * array->n)
        return static_cast<std::size_t>(-1);
    return index * array->names.size() + static_cast<std::size_t>(it - array->names.begin());
}

} // namespace

extern "C" {

int mxGetString(const mxArray *array, char *buf, mwSize buflen)
{
    if (buf == nullptr || buflen == 0)
        return 1;
    buf[0] = '\0';
    if (array == nullptr || array->kind != mexlayer::Kind::Char)
        return 1;
    std::size_t n = std::min(array->chars.size(), static_cast<std::size_t>(buflen - 1));
    std::memcpy(buf, array->chars.data(), n);
    buf[n] = '\0';
    return n == array->chars.size() ? 0 : 1;
}

mxArray *mxCreateStructArray(mwSize ndim, const mwSize *dims, int nfields, const char **fieldnames)
{
    auto *a = new mxArray_tag;
    a->kind = mexlayer::Kind::Struct;
    a->m = ndim > 0 ? dims[0] : 0;
    a->n = ndim > 1 ? dims[1] : 1;
    for (int i = 0; i < nfields; ++i)
        a->names.emplace_back(fieldnames[i]);
    a->slots.resize(a->m * a->n * a->names.size());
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
    auto *a = new mxArray_tag;
    a->kind = mexlayer::Kind::Char;
    a->chars = text != nullptr ? text : "";
    a->m = a->chars.empty() ? 0 : 1;
    a->n = a->chars.size();
    return a;
}

mxArray *mxCreateDoubleScalar(double value)
{
    auto *a = new mxArray_tag;
    a->m = a->n = 1;
    a->numbers.assign(1, value);
    return a;
}

mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity)
{
    auto *a = new mxArray_tag;
    a->m = m;
    a->n = n;
    a->numbers.assign(m * n, 0.0);
    return a;
}

void mxDestroyArray(mxArray *array)
{
    delete array;
}

double *mxGetPr(const mxArray *array)
{
    if (array == nullptr || array->kind != mexlayer::Kind::Double || array->numbers.empty())
        return nullptr;
    return const_cast<double *>(array->numbers.data());
}

std::size_t mxGetM(const mxArray *array)
{
    return array != nullptr ? array->m : 0;
}

std::size_t mxGetN(const mxArray *array)
{
    return array != nullptr ? array->n : 0;
}

double mxGetScalar(const mxArray *array)
{
    if (array == nullptr)
        return 0.0;
    if (array->kind == mexlayer::Kind::Double)
        return array->numbers.empty() ? 0.0 : array->numbers[0];
    if (array->kind == mexlayer::Kind::Char)
        return array->chars.empty() ? 0.0 : static_cast<unsigned char>(array->chars[0]);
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

void mexErrMsgTxt(const char *message)
{
    throw Raised{message != nullptr ? message : ""};
}

} // extern "C"

namespace mexlayer {

Call::Call(Call &&other) noexcept
    : outputs(std::move(other.outputs)), console(std::move(other.console)),
      raised(other.raised), error(std::move(other.error))
{
    other.outputs.clear();
}

Call::~Call()
{
    for (mxArray *a : outputs)
        destroy(a);
}

Call call(int nlhs, const std::vector<const mxArray *> &inputs)
{
    Call result;
    std::vector<mxArray *> plhs(static_cast<std::size_t>(std::max(nlhs, 1)), nullptr);
    g_console.clear();
    try {
        mexFunction(nlhs, plhs.data(), static_cast<int>(inputs.size()),
                    const_cast<const mxArray **>(inputs.data()));
    } catch (const Raised &e) {
        result.raised = true;
        result.error = e.message;
    }
    result.console = g_console;
    for (mxArray *a : plhs)
        if (a != nullptr)
            result.outputs.push_back(a);
    return result;
}

mxArray *matrix(std::size_t m, std::size_t n, const std::vector<double> &column_major)
{
    mxArray *a = mxCreateDoubleMatrix(m, n, mxREAL);
    std::copy_n(column_major.begin(), std::min(column_major.size(), m * n), a->numbers.begin());
    return a;
}

void destroy(mxArray *array)
{
    delete array;
}

Kind kind(const mxArray *array)
{
    return array->kind;
}

std::vector<std::string> field_names(const mxArray *array)
{
    return array->names;
}

const mxArray *field(const mxArray *array, std::size_t index, const std::string &name)
{
    if (array == nullptr || array->kind != Kind::Struct)
        return nullptr;
    std::size_t slot = field_slot(array, index, name.c_str());
    return slot == static_cast<std::size_t>(-1) ? nullptr : array->slots[slot].get();
}

std::string text(const mxArray *array)
{
    return array != nullptr && array->kind == Kind::Char ? array->chars : std::string();
}

std::vector<double> values(const mxArray *array)
{
    return array != nullptr ? array->numbers : std::vector<double>();
}

} // namespace mexlayer
