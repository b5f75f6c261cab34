// The one walk over the fields of a header640 that megmeta's struct,
// megdump's JSON and the Python module's header dictionary are all built
// from: the field names, order and nesting of the struct megmeta returns.
#pragma once

#include <cstddef>
#include <string>

#include "header640.h"

namespace sq_fields {

// Receives the walk. A struct of megmeta (sub_info, r_center, one channel,
// ...) is an object; an n x 1 struct array or an n x 1 column of numbers is
// an array; 1 x 1 numbers are integers (int and byte fields) or reals
// (float fields); texts are the bytes of a field up to its first zero byte
// (at most its width), one character per byte (Latin-1).
class HeaderVisitor {
public:
    virtual ~HeaderVisitor() = default;
    virtual void begin_object() = 0;
    virtual void key(const char *name) = 0;
    virtual void end_object() = 0;
    virtual void begin_array(std::size_t size) = 0;
    virtual void end_array() = 0;
    virtual void text(const char *bytes, std::size_t size) = 0;
    virtual void integer(long long value) = 0;
    virtual void real(float value) = 0;
};

// Which entries of the tables are walked: `all` gives every entry, as
// megmeta does (640 channels, 4096 trials, 5 segments, 64 markers);
// `in_use` only the first nchan channels, nsmpl trials, no_segments segments
// and num_markers markers, each count taken within 0 and its table's size.
enum class Entries { in_use, all };

// Walks the 81 fields of `h` in the record's order as one object.
void walk_header(const header640 &h, HeaderVisitor &visitor, Entries entries);

// The number of entries of a table of `capacity` that `count` marks as in
// use: count limited to 0 and capacity.
std::size_t entries_in_use(int count, std::size_t capacity);

// The text of a Latin-1 field as UTF-8.
std::string latin1_to_utf8(const char *bytes, std::size_t size);

}  // namespace sq_fields
