// Opening regular files without blocking, and positioned reads.
#include "support/rk_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Opens a path only when it proves to be a regular file, as a descriptor or as a stream built on
// one, and reads at a given offset without moving the descriptor's own position. Failures return
// -1 or null with the cause in errno. A successful open leaves the caller to close the result.
static_assert(sizeof(off_t) == 8, "file positions must be 64-bit");

int rk_open_regular(const char *path)
{
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang before its type could be
    // checked.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info;
    const bool known = fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        // Taken before close, which may overwrite errno.
        const int cause = !known ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = cause;
        return -1;
    }
    // Reads of a regular file never wait for data; the flag only mattered
    // for the open itself.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

FILE *rk_fopen_regular(const char *path)
{
    const int fd = rk_open_regular(path);
    if (fd < 0)
        return nullptr;
    FILE *file = fdopen(fd, "rb");
    // On success the stream owns the descriptor; on failure it must be closed here.
    if (file == nullptr) {
        const int cause = errno;
        close(fd);
        errno = cause;
    }
    return file;
}

long long rk_pread_full(int fd, void *buffer, std::size_t size, long long position)
{
    if (position < 0) {
        errno = EINVAL;
        return -1;
    }
    char *at = static_cast<char *>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // A short read continues where it stopped: 60 of 100 bytes leaves 40 to read at position +
        // 60.
        const ssize_t got = pread(fd, at + done, size - done, static_cast<off_t>(position) + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // End of file: the caller gets a count below size, not an error.
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}
