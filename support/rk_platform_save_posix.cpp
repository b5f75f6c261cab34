// The POSIX side of what saves need: advisory locks beside a file, names
// no other process can foresee, links followed by the kernel's rule for
// shared folders, and extended attributes (access lists) copied to a new
// file. Extended attributes are Linux's; elsewhere there are none to copy.
#ifndef _WIN32

#include "support/rk_platform.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

namespace {

// The folder of `path`: "." for a bare name, "/" for a name in the root.
std::string folder_of(const std::string &path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

double monotonic_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void sleep_ms(double ms)
{
    if (ms <= 0)
        return;
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(ms / 1e3);
    wait.tv_nsec = static_cast<long>((ms - static_cast<double>(wait.tv_sec) * 1e3) * 1e6);
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// A sticky folder that others than its owner may write (/tmp, say).
bool shared_sticky(const struct stat &folder)
{
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// An exclusive lock of the whole open file, without waiting: open file
// description locks where the system has them (two threads of one process
// exclude each other, and no other close of the file lets them go).
bool try_lock(int fd)
{
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;
#ifdef F_OFD_SETLK
    if (fcntl(fd, F_OFD_SETLK, &whole) == 0)
        return true;
    if (errno != EINVAL)
        return false;
#endif
    return fcntl(fd, F_SETLK, &whole) == 0;
}

// Opens the lock file `path`, made when missing (like's permissions and
// group when `like` is known); -1 with errno set.
int open_lock_file(const char *path, const struct stat *like)
{
    const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    for (int tries = 0; tries < 100; ++tries) {
        const int fd = open(path, flags);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        const mode_t mode = like != nullptr ? (like->st_mode & 0666) : 0666;
        const int made = open(path, flags | O_CREAT | O_EXCL, mode);
        if (made >= 0) {
            if (like != nullptr) {
                // Best effort: a lock no co-editor can open only costs them
                // the lock, never the save.
                if (fchown(made, static_cast<uid_t>(-1), like->st_gid) != 0) {
                }
                if (fchmod(made, like->st_mode & 0666) != 0) {
                }
            }
            return made;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EAGAIN;
    return -1;
}

}  // namespace

long long rk_lock_take(const char *path, const char *like, int wait_ms)
{
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    struct stat like_info;
    const bool have_like = like != nullptr && stat(like, &like_info) == 0 && S_ISREG(like_info.st_mode);
    struct stat folder;
    const bool in_shared = stat(folder_of(path).c_str(), &folder) == 0 && shared_sticky(folder);
    const double deadline = monotonic_ms() + (wait_ms > 0 ? wait_ms : 0);
    double pause = 1;
    for (;;) {
        const int fd = open_lock_file(path, have_like ? &like_info : nullptr);
        if (fd < 0)
            return -1;
        struct stat info;
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            close(fd);
            errno = EINVAL;
            return -1;
        }
        // In a shared folder, a lock file another user planted would let
        // that user hold every save up: only the caller's, the folder
        // owner's or the file's owner's is used.
        if (in_shared && info.st_uid != geteuid() && info.st_uid != folder.st_uid &&
            !(have_like && info.st_uid == like_info.st_uid)) {
            close(fd);
            errno = EPERM;
            return -1;
        }
        bool locked = false;
        for (;;) {
            locked = try_lock(fd);
            if (locked || (errno != EAGAIN && errno != EACCES && errno != EINTR))
                break;
            const double left = deadline - monotonic_ms();
            if (left <= 0)
                break;
            sleep_ms(pause < left ? pause : left);
            pause = pause < 16 ? pause * 2 : 16;
        }
        if (!locked) {
            const int cause = errno == EACCES || errno == EINTR ? EAGAIN : errno;
            close(fd);
            errno = cause;
            return -1;
        }
        // The last holder removes the file as it lets go: a lock of a file
        // no longer at `path` (or another file there now) is no lock.
        struct stat now;
        if (lstat(path, &now) == 0 && now.st_dev == info.st_dev && now.st_ino == info.st_ino)
            return fd;
        close(fd);
        if (monotonic_ms() > deadline) {
            errno = EAGAIN;
            return -1;
        }
    }
}

void rk_lock_release(long long handle, const char *path)
{
    if (handle < 0 || handle > INT_MAX)
        return;
    const int fd = static_cast<int>(handle);
    struct stat held;
    struct stat now;
    if (path != nullptr && fstat(fd, &held) == 0 && lstat(path, &now) == 0 && held.st_dev == now.st_dev &&
        held.st_ino == now.st_ino)
        unlink(path);
    close(fd);
}

bool rk_random_bytes(void *buffer, std::size_t size)
{
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    char *at = static_cast<char *>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, at + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    close(fd);
    return done == size;
}

bool rk_follow_links(const char *path, std::string &resolved)
{
    if (path == nullptr) {
        errno = ENOENT;
        return false;
    }
    // As many links as Linux follows in one path.
    constexpr int kMostLinks = 40;
    std::string at = path;
    for (int hops = 0;; ++hops) {
        struct stat link;
        const bool seen = lstat(at.c_str(), &link) == 0;
        // What the first name is (or that it is missing) is the caller's to
        // judge; a link must name something.
        if (!seen && hops > 0)
            return false;
        if (!seen || !S_ISLNK(link.st_mode)) {
            resolved = at;
            return true;
        }
        if (hops == kMostLinks) {
            errno = ELOOP;
            return false;
        }
        const std::string folder = folder_of(at);
        struct stat holder;
        if (stat(folder.c_str(), &holder) != 0)
            return false;
        if (shared_sticky(holder) && link.st_uid != geteuid() && link.st_uid != holder.st_uid) {
            errno = EACCES;
            return false;
        }
        std::vector<char> target(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 255) + 1);
        ssize_t n;
        while ((n = readlink(at.c_str(), target.data(), target.size())) >= 0 &&
               static_cast<std::size_t>(n) == target.size())
            target.resize(target.size() * 2);
        if (n < 0)
            return false;
        const std::string next(target.data(), static_cast<std::size_t>(n));
        at = !next.empty() && next[0] == '/' ? next : folder + "/" + next;
    }
}

bool rk_rename_keeping(const char *from, const char *to) { return rk_rename_over(from, to); }

void rk_at_fork_child(void (*child)()) { pthread_atfork(nullptr, nullptr, child); }

double rk_seconds_since_change(const char *path)
{
    struct stat info;
    if (path == nullptr || lstat(path, &info) != 0)
        return -1;
    return std::difftime(std::time(nullptr), info.st_mtime);
}

#if defined(__linux__)

namespace {

// The names of the extended attributes of `path` (fd < 0) or of `fd`;
// false with errno set when they cannot be listed. A file system without
// extended attributes has none.
bool attribute_names(const char *path, int fd, std::vector<std::string> &names)
{
    std::vector<char> list(256);
    for (;;) {
        const ssize_t n =
            fd >= 0 ? flistxattr(fd, list.data(), list.size()) : listxattr(path, list.data(), list.size());
        if (n < 0 && errno == ERANGE) {
            const ssize_t need = fd >= 0 ? flistxattr(fd, nullptr, 0) : listxattr(path, nullptr, 0);
            if (need < 0)
                return false;
            list.resize(static_cast<std::size_t>(need) + 256);
            continue;
        }
        if (n < 0)
            return errno == ENOTSUP;
        for (ssize_t at = 0; at < n;) {
            const std::string name(list.data() + at);
            at += static_cast<ssize_t>(name.size()) + 1;
            if (!name.empty())
                names.push_back(name);
        }
        return true;
    }
}

// The value of the attribute `name` of `path` (fd < 0) or `fd`.
bool attribute_value(const char *path, int fd, const std::string &name, std::string &value)
{
    std::vector<char> bytes(256);
    for (;;) {
        const ssize_t n = fd >= 0 ? fgetxattr(fd, name.c_str(), bytes.data(), bytes.size())
                                  : getxattr(path, name.c_str(), bytes.data(), bytes.size());
        if (n < 0 && errno == ERANGE) {
            const ssize_t need =
                fd >= 0 ? fgetxattr(fd, name.c_str(), nullptr, 0) : getxattr(path, name.c_str(), nullptr, 0);
            if (need < 0)
                return false;
            bytes.resize(static_cast<std::size_t>(need) + 256);
            continue;
        }
        if (n < 0)
            return false;
        value.assign(bytes.data(), static_cast<std::size_t>(n));
        return true;
    }
}

}  // namespace

bool rk_copy_attributes(FILE *made, const char *like)
{
    if (made == nullptr || like == nullptr) {
        errno = EINVAL;
        return false;
    }
    const int fd = fileno(made);
    struct stat old;
    if (stat(like, &old) != 0)
        return false;
    try {
        std::vector<std::string> wanted;
        std::vector<std::string> present;
        if (!attribute_names(like, -1, wanted) || !attribute_names(nullptr, fd, present))
            return false;
        for (const std::string &name : wanted) {
            std::string value;
            std::string now;
            if (!attribute_value(like, -1, name, value))
                return false;
            // One the new file has already (a security label) is left as it is.
            if (attribute_value(nullptr, fd, name, now) && now == value)
                continue;
            if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
                return false;
        }
        for (const std::string &name : present) {
            bool kept = false;
            for (const std::string &w : wanted)
                kept = kept || w == name;
            if (!kept && fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA)
                return false;
        }
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return false;
    }
    return fchmod(fd, old.st_mode & 07777) == 0;
}

#else

bool rk_copy_attributes(FILE *made, const char *like)
{
    if (made == nullptr || like == nullptr) {
        errno = EINVAL;
        return false;
    }
    return true;
}

#endif

#endif
