// Opening files without blocking, only when they are regular files, and
// reading them at explicit positions.
#pragma once

#include <cstddef>
#include <cstdio>

// Opens `path` for reading without waiting on it (a FIFO or a device never
// blocks the open) and keeps it only when it is a regular file. Gives the
// descriptor, or -1 with errno set: as open sets it, EISDIR for a folder,
// EINVAL for anything else that is not a regular file. The descriptor does
// not survive exec.
int rk_open_regular(const char *path);

// The same as a stream for binary reading (mode "rb"), or null with errno set.
FILE *rk_fopen_regular(const char *path);

// Reads `size` bytes at `position` of the open file into `buffer`, going on
// after interrupted and partial reads, without moving the file's offset, so
// readers that share a descriptor (across fork(), say) never mix. Gives the
// bytes read, less than `size` only at the end of the file, or -1 on an I/O
// error (errno set).
long long rk_pread_full(int fd, void *buffer, std::size_t size, long long position);
