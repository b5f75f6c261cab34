// Writing a file in place of another whole or not at all: the new content
// goes into a file of its own beside the old one, and is renamed over it
// only once it is complete on disk; where that cannot keep what the old
// file was, the old file is written in place as a plain write would.
#pragma once

#include <cstdio>
#include <string>

// One file written in place of `path`. A full disk, a failed write or a
// crash before commit() leaves whatever was at `path` byte for byte, except
// where the file is written in place (below).
//
// `path` may be a symbolic link: the file it names is written and the link
// stays a link; a link that names nothing (or a loop of links) is refused.
// What is at `path` and is not a regular file (a folder, a device, a FIFO)
// is never written over, nor a file the process could not open for writing.
//
// A new file gets the permissions the process's umask gives. An existing
// file keeps its owner, group and mode: the new file beside it is given
// them, and where the process may not give them (another user's file), or
// where no file can be made beside it (a folder the process may not write),
// or where it could not be renamed over the old one (another user's file in
// a sticky folder), or where the file has further hard links, the old file
// is written in place instead: from its start, cut to the new length once
// every byte is written. Such a write that fails half-way leaves a mixture.
//
// New files are named ".<name>.rk_new-<process>-<count>" beside `path`; one
// left by a process that was killed is removed by the next replacement of
// the same file (or ".rk_new-<process>-<count>" when that name would be too
// long, and then left).
class rk_replacement {
public:
    explicit rk_replacement(const char *path);
    // Removes the new file unless it was put in place.
    ~rk_replacement();
    rk_replacement(const rk_replacement &) = delete;
    rk_replacement &operator=(const rk_replacement &) = delete;

    // Where to write the new content (binary); null when `path` may not be
    // written over or nothing can be written (errno set).
    std::FILE *stream() const { return stream_; }
    // True when the old file is being written in place.
    bool in_place() const { return in_place_; }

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
    bool in_place_ = false;
    bool finished_ = false;
    bool placed_ = false;
};

// Puts two files that belong together in place: both are finished first, so
// a failed write changes neither old file. Then `first` is renamed over its
// old file and `second` over its own; when that second rename fails, the
// old `first` is brought back (it was kept under a hard link while the pair
// was renamed; a `first` that had no old file is taken away again), so the
// old pair stays whole as far as the file system lets it. True when both
// are in place. A file written in place has no old content to bring back.
bool rk_replace_pair(rk_replacement &first, rk_replacement &second);

// True when `a` and `b` name one place: the same last name in the same
// folder, once a symbolic link at either has been followed. Neither needs
// to exist, but their folders must.
bool rk_same_place(const char *a, const char *b);
