// Files written beside the one they replace and renamed into place.
#include "support/rk_replace.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Names tried for a new file before giving up.
constexpr int kNameTries = 100;

std::atomic<unsigned> name_counter{0};

std::string folder_of(const std::string &path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name in the folder of `target` that no file of this process has yet;
// short, so that it fits wherever the target's own name does.
std::string unique_name(const std::string &target, const char *tag)
{
    return folder_of(target) + "/." + tag + "-" + std::to_string(static_cast<long>(getpid())) + "-" +
           std::to_string(name_counter.fetch_add(1));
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
std::string resolve(const char *path)
{
    struct stat link;
    if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char *real = realpath(path, nullptr)) {
            std::string resolved(real);
            std::free(real);
            return resolved;
        }
    }
    return path;
}

} // namespace

rk_replacement::rk_replacement(const char *path)
{
    if (path == nullptr || path[0] == '\0')
        return;
    target_ = resolve(path);
    struct stat old;
    const bool exists = stat(target_.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return;
    for (int i = 0; i < kNameTries; ++i) {
        const std::string name = unique_name(target_, "rk_new");
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        if (exists)
            fchmod(fd, old.st_mode & 07777);
        stream_ = fdopen(fd, "wb");
        if (stream_ == nullptr) {
            close(fd);
            unlink(name.c_str());
            return;
        }
        temporary_ = name;
        return;
    }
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
    written = fsync(fileno(stream_)) == 0 && written;
    written = std::fclose(stream_) == 0 && written;
    stream_ = nullptr;
    finished_ = written;
    return finished_;
}

bool rk_replacement::put_in_place()
{
    if (!finished_ || placed_)
        return placed_;
    placed_ = rename(temporary_.c_str(), target_.c_str()) == 0;
    if (placed_)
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
    std::string kept = unique_name(first.target_, "rk_old");
    bool first_was_new = false;
    if (link(first.target_.c_str(), kept.c_str()) != 0) {
        first_was_new = errno == ENOENT;
        kept.clear();
    }
    const bool placed = first.put_in_place() && second.put_in_place();
    if (!placed && first.placed_) {
        if (!kept.empty())
            rename(kept.c_str(), first.target_.c_str());
        else if (first_was_new)
            unlink(first.target_.c_str());
    } else if (!kept.empty()) {
        unlink(kept.c_str());
    }
    return placed;
}
