// A small JSON writer for the command-line tools: indented objects, arrays of
// plain values on one line, escaped strings and non-finite numbers as null.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace megtools {

// Appends one JSON text to a string. Objects put each member on a line of
// its own; an array whose first element is a plain value (string, number,
// null) stays on one line, one that starts with an object or array is
// indented like an object. Strings are taken as UTF-8: quotes, backslashes
// and control characters are escaped, and each byte that is not part of a
// well-formed UTF-8 sequence is written as U+FFFD. Infinities and NaN are
// written as null; floats and doubles take the shortest text that reads back
// as the same value of their type.
//
// Calls out of order (a value where a member name is due, a member name
// outside an object, an end without its begin, anything after the text is
// complete) throw std::logic_error.
class JsonWriter {
public:
    explicit JsonWriter(std::string &out, int indent = 2);

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The name of the next member of the open object.
    void key(std::string_view name);

    void string(std::string_view utf8);
    void number(long long value);
    void number(double value);
    void number(float value);
    void null();

    // True once one whole value has been written at the top.
    bool complete() const { return stack_.empty() && done_; }

private:
    enum class Layout { undecided, inline_values, block };
    struct Frame {
        bool object;
        Layout layout;
        int count;
        bool key_pending;  // objects: a name was written, its value is due
    };

    // Everything that goes before a value: the separator, the line break and
    // indentation, and the checks that a value may come here.
    void before_value(bool container);
    // A plain value that write() appends, with what goes before it.
    template <typename Write>
    void scalar(Write write);
    void newline(std::size_t depth);
    void close(bool object);
    void escaped(std::string_view text);

    std::string &out_;
    int indent_;
    std::vector<Frame> stack_;
    bool done_ = false;
};

}  // namespace megtools
