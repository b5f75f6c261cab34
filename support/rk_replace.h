// Writing a file in place of another whole or not at all: the new content
// goes into a file of its own beside the old one, and is renamed over it
// only once it is complete on disk.
#pragma once

#include <cstdio>
#include <string>

// One file written in place of `path`. A full disk, a failed write or a
// crash before commit() leaves whatever was at `path` byte for byte.
//
// The new file is made in the folder of `path` (of the file a symbolic link
// names, so that the link stays a link), with the old file's permissions or,
// for a new file, those the process's umask gives. A `path` that exists and
// is not a regular file (a folder, a device, a FIFO) is never written over.
class rk_replacement {
public:
    explicit rk_replacement(const char *path);
    // Removes the new file unless it was put in place.
    ~rk_replacement();
    rk_replacement(const rk_replacement &) = delete;
    rk_replacement &operator=(const rk_replacement &) = delete;

    // Where to write the new content (binary); null when the new file could
    // not be made or `path` may not be written over.
    std::FILE *stream() const { return stream_; }

    // Flushes the new file, has it written to disk and closes it; true when
    // every write, the flush, the sync and the close succeeded.
    bool finish();
    // Renames the finished file over `path`; true when it is in place.
    bool put_in_place();
    // finish(), then put_in_place().
    bool commit();

private:
    friend bool rk_replace_pair(rk_replacement &first, rk_replacement &second);

    std::string target_;
    std::string temporary_;
    std::FILE *stream_ = nullptr;
    bool finished_ = false;
    bool placed_ = false;
};

// Puts two files that belong together in place: both are finished first, so
// a failed write changes neither old file. Then `first` is renamed over its
// old file and `second` over its own; when that second rename fails, the
// old `first` is brought back (it was kept under a hard link while the pair
// was renamed; a `first` that had no old file is taken away again), so the
// old pair stays whole as far as the file system lets it. True when both
// are in place.
bool rk_replace_pair(rk_replacement &first, rk_replacement &second);
