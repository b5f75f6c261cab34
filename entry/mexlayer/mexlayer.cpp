// The stand-in host's own part: the tree of values, its default character
// encoding, the call of an entry point with its console and errors, and
// what the tests need to make inputs and look into results.
#include "mexlayer.h"

#include "mxarray.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <thread>
#include <type_traits>

namespace {

// Keeps the state of the running entry-point call in file-level variables and builds, converts and
// reads the arrays that pass through it. call() clears the console and warnings, sets a jump
// target, runs the entry point and packs what it left behind into a Call. An error is stored in
// g_error first and then leaves by that jump, or by a throw when no call is running. Arrays from
// create and create_sparse get their memory in with_blocks, and conversions between doubles and
// typed elements go through with_element_type. Text is held as UTF-16 and changed to Windows-1252
// or UTF-8 at the edges.
std::string g_console;
std::vector<std::string> g_warnings;

struct Raised {
    std::string message;
    std::string identifier;
};
// The thread the entry point of the call in progress runs on, and whether
// an mx or mex function was called from another.
std::atomic<bool> g_in_call{false};
std::thread::id g_call_thread;
// Atomic because a thread other than the calling one sets it; call() reads it once the entry point
// has ended.
std::atomic<bool> g_wrong_thread{false};

// The error of the call in progress, and where raising it leaves to (null
// outside a call, where an error is thrown as a Raised).
Raised g_error;
std::jmp_buf *g_leave = nullptr;

// g_error must be filled before this runs, as both ways out hand over its contents. The jump runs
// no destructors in the frames it skips, so a caller has to release what it holds first.
[[noreturn]] void leave()
{
    if (g_leave == nullptr)
        throw g_error;
    std::longjmp(*g_leave, 1);
}

// Calls f with a value of the element type of a numeric or logical class;
// returns false for every other class.
template <typename F>
bool with_element_type(mxClassID id, F f)
{
    // The value passed to f matters only for its type, which f takes with decltype; f runs once or
    // not at all.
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
        // NaN has to be caught before the range checks, since each comparison with it is false and
        // it would reach the integer cast.
        if (std::isnan(v))
            return 0;
        if (v <= static_cast<double>(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        // The limits are compared as doubles and with equality included: the largest int64 value
        // becomes 2^63 as a double, which no longer fits the type, so it must be caught here. For
        // uint8, 300 gives 255 and -4 gives 0.
        if (v >= static_cast<double>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        // std::round takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
        return static_cast<T>(std::round(v));
    }
}

// A block for `elements` values of a numeric or logical class; null when
// there is no room.
unsigned char *block(mxClassID id, std::size_t elements, bool initialised)
{
    std::size_t size = mexlayer::host::element_size(id);
    // Dividing the limit by the size tests for overflow without overflowing; otherwise the product
    // could wrap round to a small block that later writes overrun. The size is 0 for a class
    // without element values.
    if (size != 0 && elements > std::numeric_limits<std::size_t>::max() / size)
        return nullptr;
    if (initialised)
        return new (std::nothrow) unsigned char[elements * size]();
    // A host leaves these elements as they come; here each has all bits set
    // (a NaN for the floating classes), so that one a caller left unwritten
    // shows in the tests.
    unsigned char *b = new (std::nothrow) unsigned char[elements * size];
    if (b != nullptr)
        std::memset(b, 0xFF, elements * size);
    return b;
}

// Windows-1252's characters at 0x80 to 0x9F; the five it leaves undefined
// map to the C1 controls of the same value, as Windows converts them.
constexpr char16_t cp1252_high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

namespace mexlayer::host {

// The product of the dimensions, so any zero dimension gives 0. For a sparse array this is m times
// n and not the number of values stored.
std::size_t count(const mxArray *array)
{
    return std::accumulate(array->dims.begin(), array->dims.end(), std::size_t{1}, std::multiplies<std::size_t>());
}

// Brings a shape to the form with at least two dimensions and no trailing ones past the second: 3
// x 1 x 1 becomes 3 x 1, a single dimension 5 becomes 5 x 1, and no dimensions at all become 0 x
// 1.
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

// Relies on the order of mxClassID, where the numeric classes stand together from double to
// uint64.
bool is_numeric(mxClassID id) { return id >= mxDOUBLE_CLASS && id <= mxUINT64_CLASS; }

bool has_elements_block(mxClassID id) { return is_numeric(id) || id == mxLOGICAL_CLASS; }

// The size in bytes of one element, or 0 for a class that has no element values.
std::size_t element_size(mxClassID id)
{
    std::size_t size = 0;
    with_element_type(id, [&](auto v) { size = sizeof v; });
    return size;
}

// An array with blocks of `stored` elements (real, and imaginary when
// `complex`); a shortage raises "Out of memory." as a host's allocator
// does, with nothing of this call left held.
mxArray *with_blocks(mxClassID id, std::vector<mwSize> dims, std::size_t stored, bool elements, bool complex,
                     bool initialised)
{
    check_thread();
    unsigned char *real = elements ? block(id, stored, initialised) : nullptr;
    // The imaginary block is tried only when the real one was obtained, so a failure of either
    // ends in the one clean-up below.
    unsigned char *imag = complex && real != nullptr ? block(id, stored, initialised) : nullptr;
    mxArray_tag *a =
        (!elements || real != nullptr) && (!complex || imag != nullptr) ? new (std::nothrow) mxArray_tag : nullptr;
    if (a == nullptr) {
        delete[] real;
        delete[] imag;
        // raise may leave by a jump that skips the destructor of dims, so its memory is given back
        // by hand, like the two blocks above.
        std::vector<mwSize>().swap(dims);
        raise("", "Out of memory.");
    }
    a->classid = id;
    a->dims = std::move(dims);
    // stored counts the elements the blocks have room for, which is what values() and numeric()
    // use as their bound; it is 0 when the class has no blocks.
    a->stored = elements ? stored : 0;
    a->real.reset(real);
    a->imag.reset(imag);
    a->complex = complex;
    return a;
}

// Reads the real part only. k must be below stored, which is not checked here; a class without
// element values gives 0. A 64-bit integer beyond 2^53 may be rounded.
double element(const mxArray *array, std::size_t k)
{
    double v = 0.0;
    with_element_type(array->classid, [&](auto type) {
        using T = decltype(type);
        T e;
        // The block is raw bytes, so the element is copied out with memcpy and not read through a
        // cast pointer.
        std::memcpy(&e, array->real.get() + k * sizeof(T), sizeof(T));
        v = static_cast<double>(e);
    });
    return v;
}

mxArray *create(mxClassID id, std::vector<mwSize> dims, mxComplexity flag, bool initialised)
{
    const bool elements = has_elements_block(id);
    const std::size_t n = std::accumulate(dims.begin(), dims.end(), std::size_t{1}, std::multiplies<std::size_t>());
    // The complex flag counts for numeric classes only; a logical, char or struct array is made
    // real whatever the flag says. n is worked out beforehand because dims is moved away here.
    return with_blocks(id, std::move(dims), n, elements, elements && flag == mxCOMPLEX && is_numeric(id), initialised);
}

mxArray *create_sparse(mxClassID id, mwSize m, mwSize n, mwSize nzmax, mxComplexity flag)
{
    // Room for at least one value is kept even when nzmax is 0. The number of stored values is
    // therefore independent of m and n.
    mxArray *a = with_blocks(id, {m, n}, std::max<mwSize>(nzmax, 1), true, flag == mxCOMPLEX, true);
    a->sparse = true;
    return a;
}

// Slots lie element by element, with all fields of one element side by side. With three fields,
// the second field of element 2 is at 2 * 3 + 1 = 7. A null argument, an unknown name or an index
// past the last element gives npos.
std::size_t field_slot(const mxArray *array, std::size_t index, const char *name)
{
    if (array == nullptr || name == nullptr)
        return npos;
    auto it = std::find(array->names.begin(), array->names.end(), name);
    if (it == array->names.end() || index >= count(array))
        return npos;
    return index * array->names.size() + static_cast<std::size_t>(it - array->names.begin());
}

std::u16string from_default(const char *text, std::size_t n)
{
    std::u16string chars;
    for (std::size_t k = 0; k < n; ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        // Outside 0x80 to 0x9F a byte and its character have the same value; inside, the table
        // decides, so byte 0x80 becomes 0x20AC.
        chars += byte >= 0x80 && byte < 0xA0 ? cp1252_high[byte - 0x80] : static_cast<char16_t>(byte);
    }
    return chars;
}

std::string to_default(const std::u16string &chars)
{
    std::string text;
    for (char16_t c : chars) {
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            text += static_cast<char>(c);
            continue;
        }
        // The position in the table gives the byte back: 0x2122 is entry 25, hence 0x99. A
        // character beyond 0xFFFF is two units here and so comes out as two question marks.
        const char16_t *high = std::find(std::begin(cp1252_high), std::end(cp1252_high), c);
        text += high != std::end(cp1252_high) ? static_cast<char>(0x80 + (high - cp1252_high)) : '?';
    }
    return text;
}

std::u16string from_utf8(const std::string &text)
{
    std::u16string chars;
    for (std::size_t k = 0; k < text.size();) {
        const auto b = static_cast<unsigned char>(text[k]);
        // The leading bits of the first byte give the length of the sequence; 0 marks a byte that
        // cannot start one, such as a stray continuation byte.
        const std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        bool valid = length != 0 && k + length <= text.size();
        for (std::size_t j = 1; valid && j < length; ++j) {
            const auto next = static_cast<unsigned char>(text[k + j]);
            valid = (next >> 6) == 2;
            // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends
            // as 0x20AC.
            c = (c << 6) | (next & 0x3F);
        }
        // A broken or cut-off sequence costs one replacement character and one byte, so decoding
        // picks up again at the very next byte and the loop always advances.
        if (!valid) {
            chars += u'\uFFFD';
            ++k;
            continue;
        }
        // Characters past 0xFFFF take two units: 0x1F600 less 0x10000 is 0xF600, which splits into
        // 0xD83D and 0xDE00.
        if (c >= 0x10000) {
            chars += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            chars += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            chars += static_cast<char16_t>(c);
        }
        k += length;
    }
    return chars;
}

std::string to_utf8(const std::u16string &chars)
{
    std::string text;
    for (std::size_t k = 0; k < chars.size(); ++k) {
        char32_t c = chars[k];
        // Joins a high unit with the low unit after it, the reverse of the split in from_utf8, and
        // skips the second one.
        if (c >= 0xD800 && c < 0xDC00 && k + 1 < chars.size() && chars[k + 1] >= 0xDC00 && chars[k + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (chars[k + 1] - 0xDC00);
            ++k;
        }
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

void print(const std::string &text)
{
    check_thread();
    g_console += text;
}

void raise(const char *identifier, const char *message)
{
    check_thread();
    // Both texts are copied into g_error before leaving, because the caller's strings may be gone
    // once its frame is skipped. Null counts as empty text.
    g_error.identifier = identifier != nullptr ? identifier : "";
    g_error.message = message != nullptr ? message : "";
    leave();
}

void raise_formatted(const char *identifier, const char *format, va_list args)
{
    check_thread();
    g_error.identifier = identifier != nullptr ? identifier : "";
    // A fixed buffer needs no destructor when the jump leaves this frame; a message longer than
    // 1023 bytes is cut.
    char text[1024];
    std::vsnprintf(text, sizeof text, format != nullptr ? format : "", args);
    g_error.message = text;
    leave();
}

// Only notes the offence and lets the operation go on; call() turns the note into an error at the
// end. Outside a call nothing is checked.
void check_thread()
{
    if (g_in_call && std::this_thread::get_id() != g_call_thread)
        g_wrong_thread = true;
}

void warn(const std::string &identifier, const std::string &message)
{
    g_warnings.push_back(identifier + ": " + message);
}

}  // namespace mexlayer::host

namespace mexlayer {

Call::Call(Call &&other) noexcept
    : outputs(std::move(other.outputs)), console(std::move(other.console)), raised(other.raised),
      error(std::move(other.error)), identifier(std::move(other.identifier)), warnings(std::move(other.warnings))
{
    // The source must end up listing no outputs, since its destructor destroys whatever it still
    // lists and each array has one owner.
    other.outputs.clear();
}

Call::~Call()
{
    for (mxArray *a : outputs)
        destroy(a);
}

namespace {

#ifdef MEG_MEX_HOST
Entry g_entry = nullptr;
#else
Entry g_entry = mexFunction;
#endif

}  // namespace

void set_entry(Entry entry)
{
#ifdef MEG_MEX_HOST
    g_entry = entry;
#else
    // Null puts the linked mexFunction back, so g_entry is never null in this build.
    g_entry = entry != nullptr ? entry : mexFunction;
#endif
}

Call call(int nlhs, const std::vector<const mxArray *> &inputs)
{
    Call result;
    // There is one slot even when nlhs is 0, because a MEX function may set plhs[0] without being
    // asked for an output.
    std::vector<mxArray *> plhs(static_cast<std::size_t>(std::max(nlhs, 1)), nullptr);
    g_console.clear();
    g_warnings.clear();
    std::jmp_buf left;
    // The previous target is kept so that a call made from within an entry point hands control
    // back to the outer one when it ends.
    std::jmp_buf *const outer = g_leave;
    g_leave = &left;
    g_call_thread = std::this_thread::get_id();
    g_wrong_thread = false;
    // Set last, after the thread id, so that a thread that sees the flag also sees the id it
    // compares with.
    g_in_call = true;
    // setjmp returns 0 at first and 1 when leave() jumps back. Whatever the entry point put into
    // plhs before an error is still collected below, and so freed with the Call.
    if (setjmp(left) == 0) {
        if (g_entry == nullptr)
            host::raise("", "No entry point.");
        g_entry(nlhs, plhs.data(), static_cast<int>(inputs.size()), const_cast<const mxArray **>(inputs.data()));
    } else {
        result.raised = true;
        result.error = g_error.message;
        result.identifier = g_error.identifier;
    }
    g_leave = outer;
    g_in_call = outer != nullptr;
    // An error the entry point raised itself takes precedence over the thread message.
    if (g_wrong_thread && !result.raised) {
        result.raised = true;
        result.error = "An mx or mex function was called from a thread other than the one mexFunction runs on.";
    }
    result.console = g_console;
    result.warnings = g_warnings;
    // Null slots are left out, so the position in outputs matches the slot number only when no
    // earlier slot stayed empty.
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
    // A class without element values gives null here and raises nothing.
    if (!host::has_elements_block(classid))
        return nullptr;
    mwSize dims[] = {m, n};
    mxArray *a = host::create(classid, host::dimensions(2, dims), flag);
    // Surplus values are ignored, and with too few the remaining elements keep what create put
    // there. Only the real part is written, even for a complex array.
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

namespace {

mxArray *char_array(std::size_t m, std::size_t n, std::u16string column_major)
{
    mwSize dims[] = {m, n};
    mxArray *a = host::create(mxCHAR_CLASS, host::dimensions(2, dims), mxREAL);
    a->chars = std::move(column_major);
    // Makes the text exactly as long as the shape demands, filling up with blanks or cutting the
    // rest.
    a->chars.resize(host::count(a), u' ');
    return a;
}

}  // namespace

mxArray *chars(std::size_t m, std::size_t n, const std::string &column_major)
{
    const std::string text = column_major.substr(0, m * n);
    return char_array(m, n, host::from_default(text.data(), text.size()));
}

mxArray *utf8_chars(const std::string &text)
{
    std::u16string chars = host::from_utf8(text);
    // The length is taken before chars is moved from. It counts UTF-16 units, so a character
    // beyond 0xFFFF takes two columns.
    const std::size_t n = chars.size();
    return char_array(n == 0 ? 0 : 1, n, std::move(chars));
}

mxArray *object(mxClassID classid, const std::string &class_name)
{
    mwSize dims[] = {1, 1};
    mxArray *a = host::create(classid, host::dimensions(2, dims), mxREAL);
    a->class_name = class_name;
    return a;
}

mxArray *string_scalar(const std::string &text, bool missing)
{
    // The text is kept in chars although the class is not char, so text() and utf8_text(), which
    // ask for mxCHAR_CLASS, give an empty string for this array.
    mxArray *a = object(mxUNKNOWN_CLASS, "string");
    a->chars = host::from_utf8(text);
    a->missing = missing;
    return a;
}

void destroy(mxArray *array) { delete array; }

// array must not be null. Double is also the answer for logical, cell and all other classes
// besides char and struct.
Kind kind(const mxArray *array)
{
    switch (array->classid) {
    case mxCHAR_CLASS: return Kind::Char;
    case mxSTRUCT_CLASS: return Kind::Struct;
    default: return Kind::Double;
    }
}

std::vector<std::string> field_names(const mxArray *array) { return array->names; }

// The array returned still belongs to the struct, so the caller must not destroy it. Null means no
// struct, no such field or element, or a field without a value.
const mxArray *field(const mxArray *array, std::size_t index, const std::string &name)
{
    if (array == nullptr || array->classid != mxSTRUCT_CLASS)
        return nullptr;
    std::size_t slot = host::field_slot(array, index, name.c_str());
    return slot == host::npos ? nullptr : array->slots[slot].get();
}

std::string text(const mxArray *array)
{
    return array != nullptr && array->classid == mxCHAR_CLASS ? host::to_default(array->chars) : std::string();
}

std::string utf8_text(const mxArray *array)
{
    return array != nullptr && array->classid == mxCHAR_CLASS ? host::to_utf8(array->chars) : std::string();
}

std::vector<double> values(const mxArray *array)
{
    std::vector<double> v;
    // A sparse array gives an empty list, since its stored values alone do not tell their places.
    if (array == nullptr || !host::has_elements_block(array->classid) || array->sparse)
        return v;
    for (std::size_t k = 0; k < array->stored; ++k)
        v.push_back(host::element(array, k));
    return v;
}

}  // namespace mexlayer
