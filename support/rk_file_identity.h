// What tells a file from another that took its name or its bytes (one
// renamed over it, or written into it with its times set back, as cp -p,
// rsync -a and tar x do): its device and file number, size, and times of
// last modification and of last change, which no user can set back (on
// Windows: its volume, file index, size, last write and change times).
#pragma once

struct rk_file_identity {
    unsigned long long device;
    unsigned long long file;
    long long size;
    long long modified;  // nanoseconds (100 on Windows) since the system's epoch
    long long changed;
};

inline bool rk_same_identity(const rk_file_identity &a, const rk_file_identity &b)
{
    return a.device == b.device && a.file == b.file && a.size == b.size && a.modified == b.modified &&
           a.changed == b.changed;
}
