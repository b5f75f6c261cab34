// The POSIX side of the platform layer (Linux, macOS and the other Unix
// systems): only calls POSIX names, nothing of one system alone.
#ifndef _WIN32

#include "support/rk_platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>

#include <dirent.h>
#if defined(__GLIBC__)
#include <stdio_ext.h>
#endif
#include <fcntl.h>
#if defined(__linux__)
#include <sched.h>
#endif
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Wraps POSIX calls for files, folders, processes and memory behind plain functions that report
// failure by return value, in many cases with errno telling the cause. Nothing is kept between
// calls, so descriptors, streams and memory handed out are the caller's to close or free. To
// rewrite in place, a stream from rk_open_to_rewrite is written, then cut with rk_cut_at_position.
// To replace a file, its successor needs rk_flush_to_disk before rk_rename_over, which syncs only
// the folder. Memory estimates take the tightest of several limits. Positions pass through casts
// to off_t, which a 32-bit type would truncate.
static_assert(sizeof(off_t) == 8, "file positions must be 64-bit");

namespace {

// Drops O_NONBLOCK again: it only mattered for the open itself.
void block_again(int fd)
{
    // When the flags cannot be read the descriptor stays as it is; clearing one bit of the flags
    // read keeps the others, O_APPEND among them.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// The folder of `path`: "." for a bare name, "/" for a name in the root.
std::string folder_of(const std::string &path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Opens first and checks the type on the descriptor, so the file judged is the very one returned,
// even if the name is changed meanwhile. Gives -1 with errno set on failure.
int rk_open_regular(const char *path)
{
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here before its type could
    // be checked; O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info;
    const bool known = fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        // The cause is picked before close, which may overwrite errno: fstat's own error, EISDIR
        // for a folder, EINVAL for a device, pipe or socket.
        const int cause = !known ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = cause;
        return -1;
    }
    block_again(fd);
    return fd;
}

FILE *rk_fopen_regular(const char *path)
{
    const int fd = rk_open_regular(path);
    if (fd < 0)
        return nullptr;
    // Once fdopen succeeds the stream owns the descriptor and fclose closes both; until then a
    // failure must close it here.
    FILE *file = fdopen(fd, "rb");
    if (file == nullptr) {
        const int cause = errno;
        close(fd);
        errno = cause;
    }
    return file;
}

// Reads at a given position without moving the descriptor's own offset. A count below size means
// the file ended: 100 bytes asked at 950 of a 1000-byte file give 50. An error gives -1 even when
// some bytes have already arrived in the buffer.
long long rk_pread_full(int fd, void *buffer, std::size_t size, long long position)
{
    if (position < 0) {
        errno = EINVAL;
        return -1;
    }
    char *at = static_cast<char *>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd, at + done, size - done, static_cast<off_t>(position) + static_cast<off_t>(done));
        if (got < 0) {
            // A signal came before any byte was read; the same range is asked for again.
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

int rk_close(int fd) { return close(fd); }

bool rk_descriptor_open(int fd) { return fcntl(fd, F_GETFD) >= 0; }

// Either out pointer may be null when the caller does not need that answer; neither is written
// when fstat fails.
bool rk_descriptor_info(int fd, long long *size, bool *regular)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return false;
    if (size != nullptr)
        *size = static_cast<long long>(info.st_size);
    if (regular != nullptr)
        *regular = S_ISREG(info.st_mode);
    return true;
}

int rk_stream_seek(FILE *file, long long position, int whence)
{
    return fseeko(file, static_cast<off_t>(position), whence);
}

long long rk_stream_tell(FILE *file) { return static_cast<long long>(ftello(file)); }

void rk_stream_flush_pending(FILE *file)
{
#if defined(__GLIBC__)
    // A stream with nothing waiting to be written, such as one opened for reading, returns here
    // and keeps its read-ahead.
    if (__fpending(file) == 0)
        return;
#endif
    // Elsewhere fflush is cheap and harmless: on a stream opened for
    // reading it only drops what was read ahead.
    std::fflush(file);
}

// True only when every byte was written, a regular file was synced and close succeeded. A missing
// file is created, with the umask applied to 0666.
bool rk_append_whole(const char *path, const char *data, std::size_t size)
{
    if (path == nullptr)
        return false;
    // O_APPEND makes each write go to the current end of the file; O_NONBLOCK keeps a FIFO without
    // a reader from blocking the open, which fails instead.
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return false;
    block_again(fd);
    struct stat info;
    // Taken before the first write, so info.st_size is the length without the new data. Pipes and
    // terminals may be targets too, but they cannot be synced or cut, so those steps are for
    // regular files.
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    bool written = true;
    for (std::size_t done = 0; written && done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write may take only part of the data, so the loop goes on from done; zero bytes or an
        // error other than EINTR ends it as a failure.
        written = n > 0;
        if (written)
            done += static_cast<std::size_t>(n);
    }
    if (regular)
        written = written && fsync(fd) == 0;
    if (regular && !written) {
        const int cut = ftruncate(fd, info.st_size);
        (void)cut;
    }
    // close stands first so that it runs even after a failed write; the other order would skip it
    // and leak the descriptor.
    written = close(fd) == 0 && written;
    return written;
}

// Appends to names without clearing it, in the order the system gives, with "." and ".." included
// where readdir reports them.
bool rk_list_folder(const char *folder, std::vector<std::string> &names)
{
    DIR *dir = folder != nullptr ? opendir(folder) : nullptr;
    if (dir == nullptr)
        return false;
    try {
        while (const dirent *entry = readdir(dir))
            names.emplace_back(entry->d_name);
    } catch (...) {
        // Growing the vector can throw; the folder handle is closed before the exception goes on.
        closedir(dir);
        throw;
    }
    closedir(dir);
    return true;
}

bool rk_valid_name(const char *path) { return path != nullptr; }

// Follows links, so a link to a regular file is regular and a dangling one is absent. Only ENOENT
// counts as absent; other failures, such as a folder that may not be searched, are unknown.
rk_path_kind rk_kind_of(const char *path)
{
    struct stat info;
    if (path == nullptr) {
        errno = ENOENT;
        return rk_path_kind::absent;
    }
    if (stat(path, &info) != 0)
        return errno == ENOENT ? rk_path_kind::absent : rk_path_kind::unknown;
    if (S_ISREG(info.st_mode))
        return rk_path_kind::regular;
    // stat succeeded and set no error, so errno is filled in here for callers that report why the
    // path is unfit.
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return rk_path_kind::other;
}

bool rk_may_rename_over(const char *path)
{
    struct stat old;
    struct stat folder;
    // With a second hard link, a rename would replace only this name and leave the other on the
    // old contents, so any link count but 1 refuses.
    if (path == nullptr || stat(path, &old) != 0 || old.st_nlink != 1)
        return false;
    if (stat(folder_of(path).c_str(), &folder) != 0)
        return false;
    // In a sticky folder only the file's owner, the folder's owner or root may replace an entry;
    // without the bit, ownership does not matter.
    if ((folder.st_mode & S_ISVTX) == 0)
        return true;
    const uid_t me = geteuid();
    return me == 0 || old.st_uid == me || folder.st_uid == me;
}

// Compares device and inode rather than text, so two spellings of one folder, or a link to it,
// count as the same.
bool rk_same_folder(const char *a, const char *b)
{
    struct stat folder_a;
    struct stat folder_b;
    return a != nullptr && b != nullptr && stat(a, &folder_a) == 0 && stat(b, &folder_b) == 0 &&
           folder_a.st_dev == folder_b.st_dev && folder_a.st_ino == folder_b.st_ino;
}

bool rk_is_link(const char *path)
{
    struct stat info;
    return path != nullptr && lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

bool rk_canonical_path(const char *path, std::string &resolved)
{
    if (path == nullptr)
        return false;
    // With a null buffer realpath allocates the result, which must be freed on both ways out, also
    // when the string copy throws.
    char *real = realpath(path, nullptr);
    if (real == nullptr)
        return false;
    try {
        resolved = real;
    } catch (...) {
        std::free(real);
        throw;
    }
    std::free(real);
    return true;
}

// Makes a file that must not exist yet, with the owner, group and mode of `like` when that is
// given. If any step fails after the open, the new file is removed again and errno keeps the first
// cause.
FILE *rk_create_new(const char *path, const char *like)
{
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    struct stat old;
    if (like != nullptr && stat(like, &old) != 0)
        return nullptr;
    // A file that is to copy `like` starts as 0600, so nobody else can open it before its final
    // owner and mode are set.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, like != nullptr ? 0600 : 0666);
    if (fd < 0)
        return nullptr;
    bool kept = true;
    if (like != nullptr) {
        struct stat made;
        kept = fstat(fd, &made) == 0;
        // Only an id that differs is changed, and -1 leaves the other alone. This comes before
        // fchmod because changing the owner can clear the set-user and set-group bits.
        if (kept && (made.st_uid != old.st_uid || made.st_gid != old.st_gid))
            kept = fchown(fd, made.st_uid != old.st_uid ? old.st_uid : static_cast<uid_t>(-1),
                          made.st_gid != old.st_gid ? old.st_gid : static_cast<gid_t>(-1)) == 0;
        kept = kept && fchmod(fd, old.st_mode & 07777) == 0;
    }
    FILE *file = kept ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        const int cause = errno;
        close(fd);
        unlink(path);
        errno = cause;
    }
    return file;
}

// The old contents stay: fdopen with "wb" does not truncate as fopen would. Writing starts at the
// beginning, and a shorter result keeps the old tail until rk_cut_at_position removes it.
FILE *rk_open_to_rewrite(const char *path)
{
    const int fd = path != nullptr ? open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    if (fd < 0)
        return nullptr;
    block_again(fd);
    FILE *file = fdopen(fd, "wb");
    if (file == nullptr) {
        const int cause = errno;
        close(fd);
        errno = cause;
    }
    return file;
}

bool rk_cut_at_position(FILE *file)
{
    // Buffered bytes must reach the descriptor first, or its offset would fall short of what was
    // written. After 60 bytes over a 100-byte file the offset is 60 and the last 40 go.
    if (file == nullptr || std::fflush(file) != 0)
        return false;
    const int fd = fileno(file);
    const off_t length = lseek(fd, 0, SEEK_CUR);
    return length >= 0 && ftruncate(fd, length) == 0;
}

bool rk_flush_to_disk(FILE *file)
{
    if (file == nullptr)
        return false;
    // ferror also catches a write that failed earlier, which a later successful fflush would not
    // show. The sync is tried in either case, but both must succeed.
    const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
    return fsync(fileno(file)) == 0 && flushed;
}

bool rk_rename_over(const char *from, const char *to)
{
    if (from == nullptr || to == nullptr || rename(from, to) != 0)
        return false;
    // The rename is durable once its folder is; a file system that cannot
    // sync a folder has nothing more to do.
    const int fd = open(folder_of(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Neither a failed open nor a failed sync of the folder changes the result, since the rename
    // has already taken place.
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    return true;
}

bool rk_hard_link(const char *existing, const char *link_name)
{
    return existing != nullptr && link_name != nullptr && link(existing, link_name) == 0;
}

bool rk_remove(const char *path) { return path != nullptr && unlink(path) == 0; }

long rk_process_id() { return static_cast<long>(getpid()); }

// Signal 0 only asks whether the process exists. EPERM means it exists under another user, so only
// ESRCH counts as gone; zero and negative ids would address process groups.
bool rk_process_gone(long pid) { return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

bool rk_environment(const char *name, std::string &value)
{
    const char *text = name != nullptr ? std::getenv(name) : nullptr;
    if (text == nullptr)
        return false;
    try {
        value = text;
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool rk_local_time(std::time_t when, std::tm *local)
{
    return local != nullptr && localtime_r(&when, local) != nullptr;
}

int rk_processor_count()
{
#if defined(__linux__)
    cpu_set_t allowed;
    // Counts the processors this thread may run on, which can be fewer than are online; when the
    // call fails, the online count below is used, and 1 if that fails too.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
#endif
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

namespace {
// The size of a huge page on the systems that give them to a region that
// asks (2 MiB on x86-64 and most ARM systems); smaller results take the
// ordinary heap.
constexpr std::size_t huge_page = std::size_t(2) << 20;
}  // namespace

void *rk_alloc_large(std::size_t bytes)
{
    // Asking malloc for at least one byte keeps null meaning failure alone, even for a size of
    // zero.
    if (bytes < huge_page)
        return std::malloc(bytes > 0 ? bytes : 1);
    void *memory = nullptr;
    if (posix_memalign(&memory, huge_page, bytes) != 0)
        return nullptr;
#if defined(MADV_HUGEPAGE)
    // Only whole huge pages are advised: of 5 MiB, the first 4. This is a hint, so its result is
    // ignored and the memory is usable regardless.
    madvise(memory, bytes - bytes % huge_page, MADV_HUGEPAGE);
#endif
    return memory;
}

// free suits both malloc and posix_memalign, so the size is not needed here.
void rk_free_large(void *memory, std::size_t) { std::free(memory); }

#endif

#ifndef _WIN32

#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/resource.h>

namespace {

long long nanoseconds(const struct timespec &t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

void identity_from(const struct stat &info, rk_file_identity *identity)
{
    identity->device = static_cast<unsigned long long>(info.st_dev);
    identity->file = static_cast<unsigned long long>(info.st_ino);
    identity->size = static_cast<long long>(info.st_size);
#if defined(__APPLE__)
    identity->modified = nanoseconds(info.st_mtimespec);
    identity->changed = nanoseconds(info.st_ctimespec);
#else
    identity->modified = nanoseconds(info.st_mtim);
    identity->changed = nanoseconds(info.st_ctim);
#endif
}

// The number in the first line of the file `path`; false when there is
// none (no such file, or "max").
bool number_in(const std::string &path, double *value)
{
    std::ifstream in(path);
    unsigned long long number = 0;
    if (!(in >> number))
        return false;
    *value = static_cast<double>(number);
    return true;
}

// The value of `key` (a line "key: value kB") of /proc/meminfo, in bytes.
bool meminfo(const std::string &text, const char *key, double *bytes)
{
    // The leading newline ties the key to the start of a line, so the caller puts one before the
    // text for the first line to match. The number starts after newline, key and colon, hence the
    // length plus 2.
    const std::string::size_type at = text.find(std::string("\n") + key + ":");
    if (at == std::string::npos)
        return false;
    std::istringstream line(text.substr(at + std::strlen(key) + 2));
    unsigned long long kib = 0;
    if (!(line >> kib))
        return false;
    *bytes = static_cast<double>(kib) * 1024.0;
    return true;
}

// The room the control group of this process leaves it, walking up from
// its own group to the root of the hierarchy the system shows (a
// container's root is its own group); false when there is no limit.
bool cgroup_room(double *room)
{
    std::ifstream groups("/proc/self/cgroup");
    std::ifstream mounts("/proc/self/mountinfo");
    if (!groups || !mounts)
        return false;
    std::string v1_path, v2_path, line;
    bool v2 = false;
    while (std::getline(groups, line)) {
        // id:controllers:path
        const std::string::size_type first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        // The v2 entry looks like "0::/path", with id 0 and no controllers; v1 entries name
        // theirs, and the one listing memory is kept.
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            v2 = true;
            v2_path = path;
        }
        std::istringstream names(controllers);
        for (std::string name; std::getline(names, name, ',');)
            if (name == "memory")
                v1_path = path;
    }
    // mountinfo: id parent major:minor root mount-point options... - type source super-options
    std::string v1_root, v1_mount, v2_root, v2_mount;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point, field;
        fields >> id >> parent >> numbers >> root >> point;
        // The number of optional fields varies, so they are skipped up to the "-" before the type.
        while (fields >> field && field != "-") {
        }
        std::string type, source, options;
        fields >> type >> source >> options;
        if (type == "cgroup2" && v2_mount.empty()) {
            v2_root = root;
            v2_mount = point;
        } else if (type == "cgroup" && v1_mount.empty() &&
                   ("," + options + ",").find(",memory,") != std::string::npos) {
            v1_root = root;
            v1_mount = point;
        }
    }
    // When both versions are mounted, v1 is used if it holds the memory controller.
    const bool use_v1 = !v1_mount.empty() && !v1_path.empty();
    const std::string mount = use_v1 ? v1_mount : v2_mount;
    const std::string root = use_v1 ? v1_root : v2_root;
    std::string path = use_v1 ? v1_path : v2_path;
    if (mount.empty() || (!use_v1 && !v2))
        return false;
    // The group's path within the mounted part of the hierarchy.
    if (root != "/" && path.compare(0, root.size(), root) == 0)
        path = path.substr(root.size());
    else if (root != "/")
        path.clear();
    const char *limit_file = use_v1 ? "/memory.limit_in_bytes" : "/memory.max";
    const char *usage_file = use_v1 ? "/memory.usage_in_bytes" : "/memory.current";
    bool limited = false;
    for (;;) {
        double limit = 0, usage = 0;
        const std::string folder = mount + path;
        // v1 gives no limit as a number near 2^63.
        if (number_in(folder + limit_file, &limit) && limit < 4.0e18) {
            number_in(folder + usage_file, &usage);
            const double left = limit > usage ? limit - usage : 0;
            // An ancestor's limit binds too, so the smallest room on the way up counts. The flag
            // makes the first one found replace whatever *room held.
            if (!limited || left < *room)
                *room = left;
            limited = true;
        }
        const std::string::size_type slash = path.rfind('/');
        if (path.empty() || slash == std::string::npos)
            break;
        // Drops the last component: "/a/b" becomes "/a", then the empty path, which checks the
        // mount point itself before the loop ends.
        path.erase(slash);
    }
    return limited;
}

// The address space the limit RLIMIT_AS leaves this process; false when it
// has none.
bool address_space_room(double *room)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    // Stays 0 where /proc has no status file, so the whole limit is then reported as room.
    double used = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 7, "VmSize:") == 0) {
            std::istringstream value(line.substr(7));
            unsigned long long kib = 0;
            if (value >> kib)
                used = static_cast<double>(kib) * 1024.0;
        }
    const double cap = static_cast<double>(limit.rlim_cur);
    *room = cap > used ? cap - used : 0;
    return true;
}

}  // namespace

bool rk_identity_of(int fd, rk_file_identity *identity)
{
    struct stat info;
    if (identity == nullptr || fstat(fd, &info) != 0)
        return false;
    identity_from(info, identity);
    return true;
}

bool rk_identity_of_path(const char *path, rk_file_identity *identity)
{
    struct stat info;
    if (path == nullptr || identity == nullptr) {
        errno = EINVAL;
        return false;
    }
    if (stat(path, &info) != 0)
        return false;
    identity_from(info, identity);
    return true;
}

// Linux's /proc and control-group files are read where they exist; other
// systems have none, and getrlimit (and sysconf, where it tells) answer.
double rk_memory_available()
{
    // Negative means nothing is known yet, and is returned as such when no source answers; least
    // keeps the smallest room reported.
    double available = -1;
    const auto least = [&available](double room) {
        if (available < 0 || room < available)
            available = room;
    };
    try {
        std::ifstream in("/proc/meminfo");
        std::stringstream text;
        text << "\n" << in.rdbuf();
        double memory = 0, swap = 0;
        if (meminfo(text.str(), "MemAvailable", &memory)) {
            // A missing SwapFree line leaves swap at 0, so the memory figure still counts.
            meminfo(text.str(), "SwapFree", &swap);
            least(memory + swap);
        } else {
#ifdef _SC_AVPHYS_PAGES
            const long pages = sysconf(_SC_AVPHYS_PAGES), page = sysconf(_SC_PAGESIZE);
            if (pages > 0 && page > 0)
                least(static_cast<double>(pages) * static_cast<double>(page));
#endif
        }
        double room = 0;
        if (address_space_room(&room))
            least(room);
        if (cgroup_room(&room))
            least(room);
    } catch (...) {
        // Memory too short to look: what was found stands.
    }
    return available;
}

#endif
