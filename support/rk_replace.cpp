// Files written beside the one they replace and renamed into place, or
// written in place where a rename would lose what the old file was.
#include "support/rk_replace.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Names tried for a new file before giving up.
constexpr int kNameTries = 100;
// Longest name of a folder entry.
constexpr std::string::size_type kNameMax = 255;
constexpr const char kNewTag[] = "rk_new";

std::atomic<unsigned> name_counter{0};

std::string folder_of(const std::string &path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string last_name_of(const std::string &path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What the names of this process's new files for `target` begin with:
// ".<name>.<tag>-", or ".<tag>-" when the name is too long to hold both.
std::string name_prefix(const std::string &target, const char *tag)
{
    const std::string name = last_name_of(target);
    const std::string prefix = "." + name + "." + tag + "-";
    // Room for two numbers of 20 digits and a dash.
    if (prefix.size() + 41 <= kNameMax)
        return prefix;
    return std::string(".") + tag + "-";
}

// A name in the folder of `target` that no file of this process has yet.
std::string unique_name(const std::string &target, const char *tag)
{
    return folder_of(target) + "/" + name_prefix(target, tag) + std::to_string(static_cast<long>(getpid())) + "-" +
           std::to_string(name_counter.fetch_add(1));
}

// The process that made the new file `name` (prefix cut), when it is gone.
bool made_by_a_dead_process(const char *rest)
{
    char *end = nullptr;
    errno = 0;
    const long pid = std::strtol(rest, &end, 10);
    if (errno != 0 || end == rest || *end != '-' || pid <= 0 || pid > INT_MAX)
        return false;
    const char *count = end + 1;
    if (*count == '\0' || std::strspn(count, "0123456789") != std::strlen(count))
        return false;
    if (static_cast<pid_t>(pid) == getpid())
        return false;
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the new files for `target` that processes killed before their
// rename left behind.
void remove_stale_new_files(const std::string &target)
{
    const std::string prefix = name_prefix(target, kNewTag);
    if (prefix == std::string(".") + kNewTag + "-")
        return;
    const std::string folder = folder_of(target);
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent *entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0 ||
            !made_by_a_dead_process(entry->d_name + prefix.size()))
            continue;
        const std::string stale = folder + "/" + entry->d_name;
        struct stat info;
        if (lstat(stale.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            unlink(stale.c_str());
    }
    closedir(dir);
}

// Makes the renames of a folder durable; a file system that cannot sync a
// folder has nothing more to do.
void sync_folder(const std::string &path)
{
    const int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// The file `path` stands for: the one a symbolic link names, else `path`.
// False for a link that names nothing or a loop of links.
bool resolve(const char *path, std::string &resolved)
{
    struct stat link;
    if (lstat(path, &link) != 0 || !S_ISLNK(link.st_mode)) {
        resolved = path;
        return true;
    }
    char *real = realpath(path, nullptr);
    if (real == nullptr)
        return false;
    resolved = real;
    std::free(real);
    return true;
}

// Whether the process may rename a file over `old` in its folder: a sticky
// folder lets only the owner of the file or of the folder (or a privileged
// process) do it.
bool may_rename_over(const std::string &target, const struct stat &old)
{
    struct stat folder;
    if (stat(folder_of(target).c_str(), &folder) != 0)
        return false;
    if ((folder.st_mode & S_ISVTX) == 0)
        return true;
    const uid_t me = geteuid();
    return me == 0 || old.st_uid == me || folder.st_uid == me;
}

// A new file beside `target`, with the owner, group and mode of `old` when
// there is one; -1 when none can be made so (errno set).
int make_new_file(const std::string &target, const struct stat *old, std::string &name)
{
    for (int i = 0; i < kNameTries; ++i) {
        name = unique_name(target, kNewTag);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                            old != nullptr ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        if (old == nullptr)
            return fd;
        struct stat made;
        bool kept = fstat(fd, &made) == 0;
        if (kept && (made.st_uid != old->st_uid || made.st_gid != old->st_gid))
            kept = fchown(fd, made.st_uid != old->st_uid ? old->st_uid : static_cast<uid_t>(-1),
                          made.st_gid != old->st_gid ? old->st_gid : static_cast<gid_t>(-1)) == 0;
        kept = kept && fchmod(fd, old->st_mode & 07777) == 0;
        if (kept)
            return fd;
        const int cause = errno;
        close(fd);
        unlink(name.c_str());
        errno = cause;
        return -1;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

rk_replacement::rk_replacement(const char *path)
{
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return;
    }
    if (!resolve(path, target_))
        return;
    struct stat old;
    const bool exists = stat(target_.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return;
    if (exists && !S_ISREG(old.st_mode)) {
        errno = EISDIR;
        return;
    }
    // Never more than a plain write: a file the process could not open for
    // writing is left alone.
    const int old_fd = exists ? open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    if (exists && old_fd < 0)
        return;
    remove_stale_new_files(target_);

    int fd = -1;
    if (!exists || (old.st_nlink == 1 && may_rename_over(target_, old)))
        fd = make_new_file(target_, exists ? &old : nullptr, temporary_);
    if (fd >= 0) {
        if (old_fd >= 0)
            close(old_fd);
        stream_ = fdopen(fd, "wb");
        if (stream_ == nullptr) {
            close(fd);
            unlink(temporary_.c_str());
            temporary_.clear();
        }
        return;
    }
    temporary_.clear();
    if (old_fd < 0)
        return;
    stream_ = fdopen(old_fd, "wb");
    if (stream_ == nullptr) {
        close(old_fd);
        return;
    }
    in_place_ = true;
}

rk_replacement::~rk_replacement()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
    if (!temporary_.empty() && !placed_)
        unlink(temporary_.c_str());
}

bool rk_replacement::finish()
{
    if (stream_ == nullptr)
        return finished_;
    bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    const int fd = fileno(stream_);
    if (in_place_) {
        const off_t length = lseek(fd, 0, SEEK_CUR);
        written = length >= 0 && ftruncate(fd, length) == 0 && written;
    }
    written = fsync(fd) == 0 && written;
    written = std::fclose(stream_) == 0 && written;
    stream_ = nullptr;
    finished_ = written;
    return finished_;
}

bool rk_replacement::put_in_place()
{
    if (!finished_ || placed_)
        return placed_;
    placed_ = in_place_ || rename(temporary_.c_str(), target_.c_str()) == 0;
    if (placed_ && !in_place_)
        sync_folder(target_);
    return placed_;
}

bool rk_replacement::commit()
{
    return finish() && put_in_place();
}

bool rk_replace_pair(rk_replacement &first, rk_replacement &second)
{
    const bool first_done = first.finish();
    const bool second_done = second.finish();
    if (!first_done || !second_done)
        return false;
    // The old first file under a second name while the pair is renamed, so
    // that it can be brought back; without one, a first file that is new
    // is taken away again.
    std::string kept;
    bool first_was_new = false;
    if (!first.in_place_) {
        kept = unique_name(first.target_, "rk_old");
        if (link(first.target_.c_str(), kept.c_str()) != 0) {
            first_was_new = errno == ENOENT;
            kept.clear();
        }
    }
    const bool placed = first.put_in_place() && second.put_in_place();
    if (!placed && first.placed_ && !first.in_place_) {
        if (!kept.empty())
            rename(kept.c_str(), first.target_.c_str());
        else if (first_was_new)
            unlink(first.target_.c_str());
    } else if (!kept.empty()) {
        unlink(kept.c_str());
    }
    return placed;
}

bool rk_same_place(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return false;
    std::string place_a;
    std::string place_b;
    if (!resolve(a, place_a) || !resolve(b, place_b))
        return false;
    if (last_name_of(place_a) != last_name_of(place_b))
        return false;
    struct stat folder_a;
    struct stat folder_b;
    return stat(folder_of(place_a).c_str(), &folder_a) == 0 && stat(folder_of(place_b).c_str(), &folder_b) == 0 &&
           folder_a.st_dev == folder_b.st_dev && folder_a.st_ino == folder_b.st_ino;
}
