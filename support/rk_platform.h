// The operating system as the library reaches it: files, folders, the
// environment and the clock, with a POSIX side (rk_platform_posix.cpp) and a
// Windows side (rk_platform_windows.cpp) of the same functions. Paths are
// UTF-8 texts; on Windows they may use either slash kind, drive letters and
// UNC names, and are opened with the wide-character calls.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "support/rk_file_identity.h"

// Windows has no ESTALE; the INI library gives it for a file that changed
// since it was read.
#ifndef ESTALE
#define ESTALE 200
#endif

// The characters that end a folder's name in a path of this system: "/",
// and on Windows the backslash too.
#ifdef _WIN32
constexpr const char RK_PATH_SEPARATORS[] = "/\\";
#else
constexpr const char RK_PATH_SEPARATORS[] = "/";
#endif

// A path cut into its folder part, [0, folder_end), and its name,
// [name_begin, size). The rule of each system:
// - POSIX: at the last "/", or at the last backslash when there is no "/"
//   (a backslash is otherwise a character of a name); a separator that
//   begins the path stays in the folder ("/" stays "/").
// - Windows: at the last "/" or backslash; the root stays in the folder: a
//   drive ("c:" or "c:\"), a UNC prefix ("\\server\share\", either
//   slash kind), a "\\?\" prefix with what it names, a leading separator.
// A path with neither gives {0, 0}: no folder, the whole path the name.
struct rk_path_split {
    std::size_t folder_end;
    std::size_t name_begin;
};
rk_path_split rk_split_path(std::string_view path);
// The two rules, for tests on every system; rk_split_path is one of them.
rk_path_split rk_split_path_posix(std::string_view path);
rk_path_split rk_split_path_windows(std::string_view path);

// Whether `path` can name a file at all: on Windows names are UTF-8 only,
// and a text that is not valid UTF-8 is refused (EINVAL, "invalid file
// name") by every function here, never taken in another code page. On
// POSIX any text but null is a name.
bool rk_valid_name(const char *path);

// Opens `path` for reading without waiting on it (a FIFO, a named pipe or a
// device never blocks the open) and keeps it only when it is a regular file.
// Gives the descriptor, or -1 with errno set: as the open sets it, EISDIR for
// a folder, EINVAL for anything else that is not a regular file. The
// descriptor is not inherited by programs the process starts.
int rk_open_regular(const char *path);

// The same as a stream for binary reading (mode "rb"), or null with errno set.
FILE *rk_fopen_regular(const char *path);

// Reads `size` bytes at `position` of the open file into `buffer`, going on
// after interrupted and partial reads. Gives the bytes read, less than
// `size` only at the end of the file, or -1 on an I/O error (errno set).
// The position goes with each read (pread; on Windows an OVERLAPPED
// offset) and the descriptor's offset stays where it was, so readers that
// share a descriptor (across fork(), say) never mix. (On Windows the offset
// is put back after the read: two threads reading one descriptor at once
// get the right bytes, but a stream on it may not.)
long long rk_pread_full(int fd, void *buffer, std::size_t size, long long position);

// Closes a descriptor of rk_open_regular; 0, or -1 with errno set.
int rk_close(int fd);

// Whether `fd` names an open descriptor (a closed standard output does not);
// false with errno set when not.
bool rk_descriptor_open(int fd);

// The size in bytes of what `fd` names and whether it is a regular file;
// false (errno set) when neither can be told.
bool rk_descriptor_info(int fd, long long *size, bool *regular);

// fseek and ftell with 64-bit positions on every system.
int rk_stream_seek(FILE *file, long long position, int whence);
long long rk_stream_tell(FILE *file);

// Writes out what the caller wrote through `file` and has not flushed yet,
// so that a read of its descriptor sees it; a stream with nothing pending
// is left as it is.
void rk_stream_flush_pending(FILE *file);

// Appends the `size` bytes to the file `path` (made when missing) whole or
// not at all: opened without waiting (a FIFO nobody reads is refused), and
// for a regular file written to disk before it counts; a failed write cuts a
// regular file back to the bytes it had. True when every byte was written.
bool rk_append_whole(const char *path, const char *data, std::size_t size);

// Adds to `names` the name of every entry of `folder` (the "." and ".."
// entries too where the system lists them); false when the folder cannot be
// listed. Throws std::bad_alloc when memory is short.
bool rk_list_folder(const char *folder, std::vector<std::string> &names);

// What a path names, as a file written in its place sees it: nothing
// (errno ENOENT), a regular file, something else (errno EISDIR for a
// folder, EINVAL for anything else: a FIFO, a device, a Windows device name
// such as NUL, aux.ini or COM1), or unknown when it cannot be looked at
// (errno set).
enum class rk_path_kind { absent, regular, other, unknown };
rk_path_kind rk_kind_of(const char *path);

// Whether a new file may be renamed over the regular file `path` without
// losing what it is: it has no other name (hard link), and its folder lets
// this process rename over it (a sticky folder only its owner's, the
// folder owner's or a privileged process's).
bool rk_may_rename_over(const char *path);

// Whether the folders `a` and `b` are one folder, by its identity on disk.
bool rk_same_folder(const char *a, const char *b);

// True when `path` itself is a symbolic link (a reparse point on Windows).
bool rk_is_link(const char *path);

// The absolute path of the file `path` names, links followed, into
// `resolved`; false when it cannot be found.
bool rk_canonical_path(const char *path, std::string &resolved);

// Makes the new file `path`, failing with EEXIST when a file of that name is
// there (a link of that name is not followed); gives it as a stream for
// binary writing, or null with errno set (and no file made). With `like`
// (a regular file) it takes like's owner, group and permissions on POSIX,
// and fails when it cannot; without, those the umask gives. On Windows it
// has what its folder gives.
FILE *rk_create_new(const char *path, const char *like);

// Opens the existing file `path` for writing over it from its first byte
// without cutting it (nor waiting on the open); null with errno set.
FILE *rk_open_to_rewrite(const char *path);

// Cuts the file of `file` (flushed) at the stream's position; true when done.
bool rk_cut_at_position(FILE *file);

// Flushes the stream and has its file written to disk (it stays open);
// true when both succeeded.
bool rk_flush_to_disk(FILE *file);

// Renames `from` over `to` (replacing the file there at once) and has the
// rename written to disk; true when it is in place.
bool rk_rename_over(const char *from, const char *to);

// A second name `link` for the file `existing`; false with errno ENOENT when
// there is no such file, other errors when the link cannot be made.
bool rk_hard_link(const char *existing, const char *link);

// Removes the file `path`; true when it is gone.
bool rk_remove(const char *path);

// The process's identifier, for names no other process makes.
long rk_process_id();

// True when no process of identifier `pid` runs any more (a process that
// cannot be asked about counts as running).
bool rk_process_gone(long pid);

// What saves need beyond the above (rk_platform_save_posix.cpp and
// rk_platform_save_windows.cpp).

// Takes an exclusive advisory lock of the whole file `path`, waiting at most
// `wait_ms` milliseconds for another holder to let go (fcntl; LockFileEx on
// Windows). The file is made when missing, with the permissions and group
// of `like` when given (a regular file), so that whoever may write `like`
// may take its lock; a link of that name is never followed, and nothing
// that is not a regular file is used. Gives a handle for rk_lock_release,
// or -1 with errno set: EAGAIN when another held the lock all that time,
// EPERM for a lock file in a sticky folder others may write that belongs
// neither to the caller, nor to the folder's owner, nor to like's owner
// (one planted to hold saves up), other errors when the lock file cannot
// be made or opened for writing.
long long rk_lock_take(const char *path, const char *like, int wait_ms);

// Lets the lock of rk_lock_take go and removes its file `path` (when it is
// still the file locked and the process may remove it).
void rk_lock_release(long long handle, const char *path);

// Fills `buffer` with `size` bytes that no other process can foresee;
// false when the system gives none.
bool rk_random_bytes(void *buffer, std::size_t size);

// Follows `path` while it is a symbolic link, into `resolved`: a path whose
// last name is no link (folders on the way are the system's to follow, by
// its own rules). As the kernel's protected_symlinks rule, a link in a
// sticky folder that others may write is followed only when it belongs to
// the caller or to the folder's owner: another is refused with EACCES. A
// link that names nothing gives ENOENT, a loop ELOOP. A path that is no
// link is given back as it is.
bool rk_follow_links(const char *path, std::string &resolved);

// Seconds since the file `path` was last changed; negative when it cannot
// be told.
double rk_seconds_since_change(const char *path);

// Gives the new file `made` (of rk_create_new, made like `like`) the
// extended attributes of `like`, its access list among them, and takes away
// those `like` has not (an access list the folder passed on); the
// permissions are set again after. True when `made` now has exactly the
// attributes of `like`; false (errno set) when they cannot be read or given.
// Systems without extended attributes have none to copy.
bool rk_copy_attributes(FILE *made, const char *like);

// Has `child` called in the child of every later fork() (nothing where
// processes are not forked), so that state a thread of the parent held, and
// that thread is not in the child, can be made anew there.
void rk_at_fork_child(void (*child)());

// Renames `from` over `to` as rk_rename_over does; on Windows, where the new
// file has what its folder gives, an existing `to` passes its access list
// and attributes on to it (ReplaceFileW). True when it is in place.
bool rk_rename_keeping(const char *from, const char *to);

// The value of the environment variable `name` as UTF-8 into `value`; false,
// `value` left as it was, when it is not set (or memory is short).
bool rk_environment(const char *name, std::string &value);

// The local time of `when`; false when it cannot be told.
bool rk_local_time(std::time_t when, std::tm *local);

// The identity (support/rk_file_identity.h) of the open file `fd`, or of the file `path` names (links
// followed); false with errno set when it cannot be told.
bool rk_identity_of(int fd, rk_file_identity *identity);
bool rk_identity_of_path(const char *path, rk_file_identity *identity);

// The bytes of memory this process can still obtain: the least of the
// memory the system has available (with its free swap or page file), the
// address space its limit leaves the process, and the room the limit of its
// control group leaves (cgroup v2 memory.max, or v1 memory.limit_in_bytes,
// less what is in use, at each level up). Negative when none can be told.
double rk_memory_available();

// The processors this process may run on (its affinity where the system
// tells it, else those online); at least 1.
int rk_processor_count();

// Memory for a large result: `bytes` (not zeroed), aligned for huge pages and
// asking the system for them where it has them, so that its first touch
// costs no fault per 4 KiB page; null when there is no memory. Released with
// rk_free_large and the same size.
void *rk_alloc_large(std::size_t bytes);
void rk_free_large(void *memory, std::size_t bytes);
