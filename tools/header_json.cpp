// The header walk written through the JSON writer.
#include "tools/header_json.h"

#include "tools/json_writer.h"

namespace megtools {

namespace {

// Turns a header into JSON text in one pass: sq_fields::walk_header calls the visitor for the
// structure, names and values it meets, and the visitor hands them to a JsonWriter that appends to
// the string header_json returns. The writer keeps a reference to that string, so the string must
// outlive the visitor.
class JsonHeader : public sq_fields::HeaderVisitor {
public:
    explicit JsonHeader(std::string &out) : json_(out) {}

    void begin_object() override { json_.begin_object(); }
    void key(const char *name) override { json_.key(name); }
    void end_object() override { json_.end_object(); }
    // The element count is dropped because the writer chooses an array's layout from its first
    // element.
    void begin_array(std::size_t) override { json_.begin_array(); }
    void end_array() override { json_.end_array(); }
    void text(const char *bytes, std::size_t size) override { json_.string(sq_fields::latin1_to_utf8(bytes, size)); }
    void integer(long long value) override { json_.number(value); }
    void real(float value) override { json_.number(value); }

private:
    JsonWriter json_;
};

}  // namespace

std::string header_json(const header640 &h, sq_fields::Entries entries)
{
    std::string out;
    JsonHeader visitor(out);
    sq_fields::walk_header(h, visitor, entries);
    return out;
}

}  // namespace megtools
