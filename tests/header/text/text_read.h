// Helpers of the text-header tests: editing a header text and comparing
// vectors; the recordings are read through tests/header/header_read.h.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "header/header640.h"
#include "tests/header/header_read.h"

namespace text_tests {

// Replaces the first occurrence of `from` in `text`; fails the test when
// there is none.
inline std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

inline void expect_vec(const sq_vector &v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.comp[0], x);
    EXPECT_FLOAT_EQ(v.comp[1], y);
    EXPECT_FLOAT_EQ(v.comp[2], z);
}

}  // namespace text_tests
