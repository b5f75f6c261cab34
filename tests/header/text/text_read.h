// Reading a text-header recording from bytes through one reader, with what
// the reader wrote to the standard error stream.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "header/header640.h"
#include "tests/fixtures/temp_dir.h"

namespace text_tests {

struct Read {
    std::unique_ptr<header640> h;
    std::string err;
};

template <typename Reader>
Read read_bytes(const std::string &bytes, Reader reader)
{
    fixtures::TempDir dir;
    std::string path = dir.file("rec.dat");
    fixtures::write_file(path, bytes);
    FILE *f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    testing::internal::CaptureStderr();
    Read r;
    r.h = std::make_unique<header640>(reader(f));
    r.err = testing::internal::GetCapturedStderr();
    std::fclose(f);
    return r;
}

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

inline bool all_zero(const header640 &h)
{
    auto zero = std::make_unique<header640>();
    std::memset(zero.get(), 0, sizeof(header640));
    return std::memcmp(&h, zero.get(), sizeof h) == 0;
}

inline bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

inline void expect_vec(const sq_vector &v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.comp[0], x);
    EXPECT_FLOAT_EQ(v.comp[1], y);
    EXPECT_FLOAT_EQ(v.comp[2], z);
}

} // namespace text_tests
