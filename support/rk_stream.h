// Reading an open stream at explicit positions, and noting the first read
// of the calling thread that failed.
#pragma once

#include <cstddef>
#include <cstdio>

// Reads `size` bytes at byte `position` of `file` into `buffer`: at an
// explicit position on the stream's descriptor (rk_pread_full), leaving its
// offset alone, so that readers sharing one descriptor (across fork(), say)
// never mix; a stream without a descriptor (one in memory) is positioned
// and read. What the caller wrote through the stream and has not flushed is
// flushed first, so both kinds of stream give what was written. Gives the bytes read, less than `size` only at the end
// of the file, or -1 on a failure (errno set), which the calling thread's innermost rk_read_error_scope notes.
long long rk_read_at(FILE *file, void *buffer, std::size_t size, long long position);

// The bytes in the open file, what the caller has not flushed included, or
// -1 (errno set) when they cannot be told.
long long rk_stream_size(FILE *file);

// While it lives, notes the first failed read of rk_read_at on the calling
// thread, so that a caller of a reader that reports no errors (a header
// reader, say) can tell a file it could not read from one it read. While
// a scope inside it lives, failures go to the inner scope only.
class rk_read_error_scope {
public:
    rk_read_error_scope();
    ~rk_read_error_scope();
    rk_read_error_scope(const rk_read_error_scope &) = delete;
    rk_read_error_scope &operator=(const rk_read_error_scope &) = delete;

    // The errno of the first failed read since the scope began; 0 for none.
    int error() const { return error_; }
    void note(int error);

private:
    rk_read_error_scope *outer_;
    int error_ = 0;
};
