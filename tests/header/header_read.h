// Reading a header record from bytes through one reader, with what the
// reader wrote to the standard error stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "header/header640.h"
#include "tests/fixtures/temp_dir.h"

namespace header_tests {

struct Read {
    std::unique_ptr<header640> h;
    std::string err;
};

// Writes `bytes` to the file `name` in a folder of its own and reads it with
// `reader`: a reader of the open file, or a call that is also given the
// file's path (the dispatcher).
template <typename Reader>
Read read_bytes(const std::string &bytes, Reader reader, const std::string &name = "rec.dat")
{
    fixtures::TempDir dir;
    const std::string path = dir.file(name);
    fixtures::write_file(path, bytes);
    FILE *f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    testing::internal::CaptureStderr();
    Read r;
    if constexpr (std::is_invocable_v<Reader, FILE *, const char *>)
        r.h = std::make_unique<header640>(reader(f, path.c_str()));
    else
        r.h = std::make_unique<header640>(reader(f));
    r.err = testing::internal::GetCapturedStderr();
    if (f)
        std::fclose(f);
    return r;
}

inline bool all_zero(const header640 &h)
{
    auto zero = std::make_unique<header640>();
    std::memset(zero.get(), 0, sizeof(header640));
    return std::memcmp(&h, zero.get(), sizeof h) == 0;
}

inline bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

}  // namespace header_tests
