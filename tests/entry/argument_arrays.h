// Arrays of every class and shape for the plug-ins' argument tests, each
// owned by the list that holds it and named for the test's messages.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mexlayer.h"

namespace entry_tests {

class Arrays {
public:
    struct Entry {
        std::string what;
        mxArray *array;
    };

    Arrays() = default;
    Arrays(const Arrays &) = delete;
    Arrays &operator=(const Arrays &) = delete;
    ~Arrays()
    {
        for (Entry &e : entries)
            mexlayer::destroy(e.array);
    }

    mxArray *add(std::string what, mxArray *array)
    {
        entries.push_back({std::move(what), array});
        return array;
    }

    std::vector<Entry> entries;
};

// Values that are no file name, though most hold the characters of `file`:
// only a char row or a string scalar names a file.
inline void add_no_names(Arrays &arrays, const std::string &file)
{
    std::vector<double> bytes(file.begin(), file.end());
    const char *rows[] = {file.c_str(), file.c_str()};
    mwSize dims[] = {1, 1};
    arrays.add("char column", mexlayer::chars(file.size(), 1, file));
    arrays.add("two char rows", mxCreateCharMatrixFromStrings(2, rows));
    arrays.add("zero byte in the name", mexlayer::chars(1, file.size() + 2, file + std::string("\0x", 2)));
    arrays.add("0 x 0 char", mexlayer::chars(0, 0, ""));
    arrays.add("1 x 0 char", mexlayer::chars(1, 0, ""));
    arrays.add("uint8 of its bytes", mexlayer::numeric(mxUINT8_CLASS, 1, bytes.size(), bytes));
    arrays.add("double of its bytes", mexlayer::numeric(mxDOUBLE_CLASS, 1, bytes.size(), bytes));
    arrays.add("logical", mexlayer::numeric(mxLOGICAL_CLASS, 1, 1, {1}));
    arrays.add("cell", mxCreateCellMatrix(1, 1));
    arrays.add("struct", mxCreateStructArray(2, dims, 0, nullptr));
    arrays.add("function handle", mexlayer::object(mxFUNCTION_CLASS, "function_handle"));
    arrays.add("sparse", mxCreateSparse(1, 1, 1, mxREAL));
    arrays.add("missing string", mexlayer::string_scalar(file, true));
    arrays.add("string with a zero byte", mexlayer::string_scalar(file + std::string("\0x", 2)));
    arrays.add("string of another class's name", mexlayer::object(mxUNKNOWN_CLASS, "strings"));
}

}  // namespace entry_tests
