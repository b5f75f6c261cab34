// Builds the nested struct of a header640 with the MEX operations only, from
// the library's walk over its fields.
#include "entry/header_struct.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "header/sq_header_fields.h"

namespace {

// The walk as MATLAB values, bottom up: an object becomes a 1 x 1 struct, or
// element i of the n x 1 struct array its array is, made when its first
// element ends (with that element's field names); numbers of an array fill
// an n x 1 double column; every number is a double, every text a char row.
class StructBuilder : public sq_fields::HeaderVisitor {
public:
    mxArray *result() const { return result_; }

    void begin_object() override { frames_.push_back(Frame{}); }

    void key(const char *name) override { frames_.back().key = name; }

    void end_object() override
    {
        Frame done = std::move(frames_.back());
        frames_.pop_back();
        std::vector<const char *> names;
        names.reserve(done.fields.size());
        for (const auto &field : done.fields)
            names.push_back(field.first);
        if (!frames_.empty() && frames_.back().is_array) {
            Frame &array = frames_.back();
            if (array.value == nullptr) {
                mwSize dims[2] = {static_cast<mwSize>(array.size), 1};
                array.value = mxCreateStructArray(2, dims, static_cast<int>(names.size()), names.data());
            }
            for (const auto &field : done.fields)
                mxSetField(array.value, array.index, field.first, field.second);
            ++array.index;
            return;
        }
        mwSize dims[2] = {1, 1};
        mxArray *s = mxCreateStructArray(2, dims, static_cast<int>(names.size()), names.data());
        for (const auto &field : done.fields)
            mxSetField(s, 0, field.first, field.second);
        put(s);
    }

    void begin_array(std::size_t size) override
    {
        Frame f;
        f.is_array = true;
        f.size = size;
        frames_.push_back(std::move(f));
    }

    void end_array() override
    {
        Frame done = std::move(frames_.back());
        frames_.pop_back();
        put(done.value != nullptr ? done.value : mxCreateDoubleMatrix(0, 1, mxREAL));
    }

    void text(const char *bytes, std::size_t size) override { put(mxCreateString(std::string(bytes, size).c_str())); }

    void integer(long long value) override { number(static_cast<double>(value)); }

    void real(float value) override { number(static_cast<double>(value)); }

private:
    struct Frame {
        bool is_array = false;
        const char *key = nullptr;
        std::vector<std::pair<const char *, mxArray *>> fields;  // of an object
        std::size_t size = 0;                                    // of an array
        std::size_t index = 0;
        mxArray *value = nullptr;
    };

    void number(double value)
    {
        Frame &f = frames_.back();
        if (!f.is_array) {
            put(mxCreateDoubleScalar(value));
            return;
        }
        if (f.value == nullptr)
            f.value = mxCreateDoubleMatrix(static_cast<mwSize>(f.size), 1, mxREAL);
        mxGetPr(f.value)[f.index++] = value;
    }

    void put(mxArray *value)
    {
        if (frames_.empty()) {
            result_ = value;
            return;
        }
        Frame &f = frames_.back();
        f.fields.emplace_back(f.key, value);
    }

    std::vector<Frame> frames_;
    mxArray *result_ = nullptr;
};

}  // namespace

mxArray *header_struct(const header640 &h)
{
    StructBuilder builder;
    sq_fields::walk_header(h, builder, sq_fields::Entries::all);
    return builder.result();
}
