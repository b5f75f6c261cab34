// Positioned reads of open streams and the thread's record of failed reads.
#include "support/rk_stream.h"

#include <cerrno>

#include "support/rk_platform.h"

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
}  // namespace

long long rk_read_at(FILE *file, void *buffer, std::size_t size, long long position)
{
    if (file == nullptr)
        return failed(EBADF);
    const int fd = fileno(file);
    if (fd >= 0) {
        rk_stream_flush_pending(file);
        const long long got = rk_pread_full(fd, buffer, size, position);
        return got < 0 ? failed(errno) : got;
    }
    if (position < 0)
        return failed(EINVAL);
    if (rk_stream_seek(file, position, SEEK_SET) != 0)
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
        rk_stream_flush_pending(file);
        long long size = 0;
        return rk_descriptor_info(fd, &size, nullptr) ? size : -1;
    }
    if (rk_stream_seek(file, 0, SEEK_END) != 0)
        return -1;
    return rk_stream_tell(file);
}

rk_read_error_scope::rk_read_error_scope() : outer_(innermost) { innermost = this; }

rk_read_error_scope::~rk_read_error_scope() { innermost = outer_; }

void rk_read_error_scope::note(int error)
{
    if (error_ == 0)
        error_ = error;
}
