// The JSON writer of the command-line tools.
#include "tools/json_writer.h"

#include "support/rk_numbers.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace megtools {

namespace {

// Appends JSON text to a caller's string while a stack of frames, one for each open object or
// array, records what may come next. Values pass through before_value, which checks the order and
// writes the separator; key does this for a member name and marks its value as due, and close pops
// the frame. Once the stack is empty again done_ is set, and a further value throws. Text is
// escaped on its way in, with malformed UTF-8 replaced.
constexpr char replacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The length of the well-formed UTF-8 sequence that starts text[i], or 0
// when the byte there starts none (a stray continuation byte, an overlong
// form, a surrogate, a code point above U+10FFFF or a cut sequence).
std::size_t utf8_sequence(std::string_view text, std::size_t i)
{
    // Without the cast a byte such as 0xC2 would be negative where char is signed, and the range
    // tests would miss it.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF)
        n = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0)
            lo = 0xA0;  // no overlong forms
        if (b0 == 0xED)
            hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;  // nothing above U+10FFFF
    } else
        return 0;
    // Must come before the reads below, which would otherwise run past the end of a sequence that
    // is cut off.
    if (i + n > text.size())
        return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return n;
}

template <typename T>
void append_number(std::string &out, T value)
{
    if constexpr (std::is_integral_v<T>) {
        out += std::to_string(value);
    } else {
        char buffer[RK_SHORTEST_ROOM];
        const int n = rk_format_shortest(buffer, sizeof buffer, value);
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// A float or double in the shortest text that reads back as the same value
// of its type; infinities and NaN as null.
template <typename T>
void append_real(std::string &out, T value)
{
    if (std::isfinite(value))
        append_number(out, value);
    else
        out += "null";
}

}  // namespace

// A negative indent becomes 0, since newline converts it to an unsigned size where -1 would be a
// huge count.
JsonWriter::JsonWriter(std::string &out, int indent) : out_(out), indent_(indent < 0 ? 0 : indent) {}

void JsonWriter::newline(std::size_t depth)
{
    out_ += '\n';
    out_.append(depth * static_cast<std::size_t>(indent_), ' ');
}

void JsonWriter::before_value(bool container)
{
    if (stack_.empty()) {
        if (done_)
            throw std::logic_error("JSON text is already complete");
        return;
    }
    Frame &top = stack_.back();
    // In an object, key has already written the comma, line break and name, so only the pending
    // mark is left to clear.
    if (top.object) {
        if (!top.key_pending)
            throw std::logic_error("JSON object member without a name");
        top.key_pending = false;
        return;
    }
    // The first element settles the layout for the whole array. The numbers 1 and 2 give [1, 2];
    // if the first element is an object, each element starts a line of its own.
    if (top.count == 0)
        top.layout = container ? Layout::block : Layout::inline_values;
    else
        out_ += ',';
    if (top.layout == Layout::block)
        newline(stack_.size());
    else if (top.count > 0)
        out_ += ' ';
    ++top.count;
}

void JsonWriter::key(std::string_view name)
{
    if (stack_.empty() || !stack_.back().object)
        throw std::logic_error("JSON member name outside an object");
    Frame &top = stack_.back();
    if (top.key_pending)
        throw std::logic_error("JSON member name where a value is due");
    if (top.count > 0)
        out_ += ',';
    newline(stack_.size());
    escaped(name);
    out_ += ": ";
    top.key_pending = true;
    ++top.count;
}

void JsonWriter::begin_object()
{
    // Runs before the push because the separator and the pending name belong to the enclosing
    // frame.
    before_value(true);
    stack_.push_back({true, Layout::block, 0, false});
    out_ += '{';
}

void JsonWriter::begin_array()
{
    before_value(true);
    stack_.push_back({false, Layout::undecided, 0, false});
    out_ += '[';
}

void JsonWriter::close(bool object)
{
    if (stack_.empty() || stack_.back().object != object)
        throw std::logic_error(object ? "JSON object end without its begin" : "JSON array end without its begin");
    // A copy, because pop_back destroys the frame while its count and layout are still needed.
    const Frame top = stack_.back();
    if (top.key_pending)
        throw std::logic_error("JSON object ends where a member value is due");
    // Popped before the line break so that the closing bracket is indented like the line that
    // opened it. An empty container gets no break and stays {} or [].
    stack_.pop_back();
    if (top.count > 0 && top.layout == Layout::block)
        newline(stack_.size());
    out_ += object ? '}' : ']';
    if (stack_.empty())
        done_ = true;
}

void JsonWriter::end_object() { close(true); }
void JsonWriter::end_array() { close(false); }

template <typename Write>
void JsonWriter::scalar(Write write)
{
    before_value(false);
    write();
    if (stack_.empty())
        done_ = true;
}

void JsonWriter::string(std::string_view utf8)
{
    scalar([&] { escaped(utf8); });
}

void JsonWriter::number(long long value)
{
    scalar([&] { append_number(out_, value); });
}

void JsonWriter::number(double value)
{
    scalar([&] { append_real(out_, value); });
}

void JsonWriter::number(float value)
{
    scalar([&] { append_real(out_, value); });
}

void JsonWriter::null()
{
    scalar([&] { out_ += "null"; });
}

void JsonWriter::escaped(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    out_ += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            std::size_t n = utf8_sequence(text, i);
            if (n == 0) {
                out_ += replacement;
                // Moves on by one byte only, so the bytes E2 82 followed by a quote give two
                // replacement characters and the quote is still seen and escaped.
                ++i;
            } else {
                out_.append(text.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
            if (c < 0x20) {
                out_ += "\\u00";
                out_ += hex[c >> 4];
                out_ += hex[c & 0xF];
            } else
                out_ += static_cast<char>(c);
        }
        ++i;
    }
    out_ += '"';
}

}  // namespace megtools
