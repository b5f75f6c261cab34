// Writing a file in place of another whole or not at all: the new content
// goes into a file of its own beside the old one, and is renamed over it
// only once it is complete on disk; where that cannot keep what the old
// file was, the old file is written in place as a plain write would.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

struct rk_save_state;

// The save lock of one file, so that saves of it take turns: an advisory
// lock of ".<name>.rk_lock" beside it (removed by its last holder), across
// processes, and a lock of this process's saves across its threads. Waits
// at most rk_save_lock_wait() milliseconds (ten seconds unless set) for a
// save under way to end.
class rk_save_lock {
public:
    static constexpr int kWaitMs = 10000;

    // `target` is the file saved (links already followed).
    explicit rk_save_lock(const std::string &target);
    ~rk_save_lock();
    rk_save_lock(const rk_save_lock &) = delete;
    rk_save_lock &operator=(const rk_save_lock &) = delete;

    // False (errno EAGAIN, or ENOMEM) when another save held the file the
    // whole time: the save must not go on.
    bool taken() const { return !busy_; }
    // True when the lock holds other processes off too; false where no lock
    // file can be used (a folder the process may not write, a lock file it
    // may not open), where a save goes on as one without a lock.
    bool exclusive() const { return registered_; }

private:
    std::string path_;
    // The process's saves as this lock found them (a child of fork() has
    // its own).
    rk_save_state *state_ = nullptr;
    bool busy_ = false;
    bool registered_ = false;
};

// Sets how long a save waits for another save of its file (0: not at all)
// for the whole process; gives the wait before.
int rk_save_lock_wait(int ms);

// One file written in place of `path`. A full disk, a failed write or a
// crash before commit() leaves whatever was at `path` byte for byte, except
// where the file is written in place (below).
//
// `path` may be a symbolic link: the file it names is written and the link
// stays a link; a link that names nothing (or a loop of links) is refused,
// and so is a link in a sticky folder others may write that belongs neither
// to the caller nor to the folder's owner (EACCES), as the kernel's own
// rule for such folders.
//
// The file's save lock (rk_save_lock) is held from construction to
// destruction: a replacement made while another save of the file takes
// longer than the lock's wait has no stream (errno EAGAIN, busy()).
// What is at `path` and is not a regular file (a folder, a device, a FIFO)
// is never written over, nor a file the process could not open for writing.
//
// A new file gets the permissions the process's umask gives. An existing
// file keeps its owner, group, mode and extended attributes (its access
// list among them): the new file beside it is given them, and where the
// process may not give them (another user's file, an attribute it may not
// set), or
// where no file can be made beside it (a folder the process may not write),
// or where it could not be renamed over the old one (another user's file in
// a sticky folder), or where the file has further hard links, the old file
// is written in place instead: from its start, cut to the new length once
// every byte is written. Such a write that fails half-way leaves a mixture;
// the new content (up to 8 MiB) is written in one go by finish(), so that
// only a crash at that moment can leave one.
//
// New files are named ".<name>.rk_new-<process>-<random>" beside `path`,
// made only when no file has the name, with a new random part for each try,
// so that names others made there can neither stop a save nor turn it into
// a write in place. One left by a process that was killed is removed by a
// later replacement of the same file once it is over an hour old and its
// process is gone (".rk_new-<process>-<random>" when that name would be too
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
    // True when another save held the file's lock too long.
    bool busy() const { return busy_; }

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
    std::optional<rk_save_lock> lock_;
    std::string temporary_;
    std::FILE *stream_ = nullptr;
    std::unique_ptr<char[]> in_place_buffer_;
    bool in_place_ = false;
    bool finished_ = false;
    bool placed_ = false;
    bool busy_ = false;
};

// Puts two files that belong together in place: both are finished first, so
// a failed write changes neither old file. Then `first` is renamed over its
// old file and `second` over its own; when that second rename fails, the
// old `first` is brought back (it was kept under a hard link while the pair
// was renamed; a `first` that had no old file is taken away again), so the
// old pair stays whole as far as the file system lets it. True when both
// are in place. A file written in place has no old content to bring back.
//
// While the pair is renamed, both old files keep a second name
// (".<name>.rk_old-<process>-<random>"), so that a pair torn by a crash
// between the renames is put back by the next rk_pair_guard of it.
bool rk_replace_pair(rk_replacement &first, rk_replacement &second);

// Holds the save locks of a pair of files (first, then second: every save
// of a pair takes them in this order) for the replacements made while it
// lives, and first puts right what a save of the pair that was killed left:
// a pair torn between its renames gets its old `first` back, and the second
// names of the old files are removed.
class rk_pair_guard {
public:
    rk_pair_guard(const char *first, const char *second);
    rk_pair_guard(const rk_pair_guard &) = delete;
    rk_pair_guard &operator=(const rk_pair_guard &) = delete;

    // False (errno EAGAIN) when another save held either file too long.
    bool taken() const { return taken_; }

private:
    std::optional<rk_save_lock> first_;
    std::optional<rk_save_lock> second_;
    bool taken_ = true;
};

// True when `a` and `b` name one place: the same last name in the same
// folder, once a symbolic link at either has been followed. Neither needs
// to exist, but their folders must.
bool rk_same_place(const char *a, const char *b);
