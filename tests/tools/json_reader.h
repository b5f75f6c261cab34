// A strict JSON reader for the tests: checks that a text is one well-formed
// JSON value and gives its tree, numbers kept as the text they were written in.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tools_tests {

struct Json {
    enum class Kind { null, boolean, number, string, array, object };
    Kind kind = Kind::null;
    bool boolean = false;
    std::string text;                                   // number: as written; string: decoded to UTF-8
    std::vector<Json> elements;                         // array
    std::vector<std::pair<std::string, Json>> members;  // object, in order

    // The member called `name`, or null when there is none.
    const Json *member(const std::string &name) const;
};

// Reads `text`, which must be one JSON value with nothing after it but
// white space. Throws std::runtime_error, saying where, otherwise: also for
// a string that is not well-formed UTF-8 or holds an unescaped control
// character, and for a lone surrogate escape.
Json read_json(const std::string &text);

}  // namespace tools_tests
