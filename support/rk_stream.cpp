// Positioned reads of open streams and the thread's record of failed reads.
#include "support/rk_stream.h"

#include <cerrno>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "support/rk_file.h"

namespace {

thread_local rk_read_error_scope *innermost = nullptr;

long long failed(int error)
{
    if (innermost != nullptr)
        innermost->note(error);
    errno = error;
    return -1;
}

// Bytes the caller wrote through the stream and has not flushed go to its
// descriptor first, so that what is read there is what was written.
void flush_pending(FILE *file)
{
    if (__fpending(file) > 0)
        std::fflush(file);
}

} // namespace

long long rk_read_at(FILE *file, void *buffer, std::size_t size, long long position)
{
    if (file == nullptr)
        return failed(EBADF);
    const int fd = fileno(file);
    if (fd >= 0) {
        flush_pending(file);
        const long long got = rk_pread_full(fd, buffer, size, position);
        return got < 0 ? failed(errno) : got;
    }
    if (position < 0)
        return failed(EINVAL);
    if (fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0)
        return failed(errno);
    const std::size_t got = std::fread(buffer, 1, size, file);
    if (got < size && std::ferror(file)) {
        std::clearerr(file);
        return failed(EIO);
    }
    return static_cast<long long>(got);
}

long long rk_stream_size(FILE *file)
{
    if (file == nullptr) {
        errno = EBADF;
        return -1;
    }
    const int fd = fileno(file);
    if (fd >= 0) {
        flush_pending(file);
        struct stat info;
        if (fstat(fd, &info) != 0)
            return -1;
        return static_cast<long long>(info.st_size);
    }
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    return static_cast<long long>(ftello(file));
}

rk_read_error_scope::rk_read_error_scope() : outer_(innermost) { innermost = this; }

rk_read_error_scope::~rk_read_error_scope() { innermost = outer_; }

void rk_read_error_scope::note(int error)
{
    if (error_ == 0)
        error_ = error;
}
