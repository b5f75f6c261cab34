// Files written beside the one they replace and renamed into place, or
// written in place where a rename would lose what the old file was.
#include "support/rk_replace.h"

#include "support/rk_platform.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Names tried for a new file before giving up.
constexpr int kNameTries = 100;
// Longest name of a folder entry.
constexpr std::string::size_type kNameMax = 255;
constexpr const char kNewTag[] = "rk_new";

std::atomic<unsigned> name_counter{0};

std::string folder_of(const std::string &path)
{
    const std::string::size_type slash = path.find_last_of(RK_PATH_SEPARATORS);
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string last_name_of(const std::string &path)
{
    const std::string::size_type slash = path.find_last_of(RK_PATH_SEPARATORS);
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
    return folder_of(target) + "/" + name_prefix(target, tag) + std::to_string(rk_process_id()) + "-" +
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
    if (pid == rk_process_id())
        return false;
    return rk_process_gone(pid);
}

// Removes the new files for `target` that processes killed before their
// rename left behind.
void remove_stale_new_files(const std::string &target)
{
    const std::string prefix = name_prefix(target, kNewTag);
    if (prefix == std::string(".") + kNewTag + "-")
        return;
    const std::string folder = folder_of(target);
    std::vector<std::string> entries;
    try {
        if (!rk_list_folder(folder.c_str(), entries))
            return;
    } catch (const std::bad_alloc &) {
        return;
    }
    for (const std::string &entry : entries) {
        if (entry.compare(0, prefix.size(), prefix) != 0 || !made_by_a_dead_process(entry.c_str() + prefix.size()))
            continue;
        const std::string stale = folder + "/" + entry;
        if (!rk_is_link(stale.c_str()) && rk_kind_of(stale.c_str()) == rk_path_kind::regular)
            rk_remove(stale.c_str());
    }
}

// The file `path` stands for: the one a symbolic link names, else `path`.
// False for a link that names nothing or a loop of links.
bool resolve(const char *path, std::string &resolved)
{
    if (!rk_is_link(path)) {
        resolved = path;
        return true;
    }
    return rk_canonical_path(path, resolved);
}

// A new file beside `target`, with the owner, group and mode of the old
// target when `exists`; null when none can be made so (errno set).
FILE *make_new_file(const std::string &target, bool exists, std::string &name)
{
    for (int i = 0; i < kNameTries; ++i) {
        name = unique_name(target, kNewTag);
        FILE *file = rk_create_new(name.c_str(), exists ? target.c_str() : nullptr);
        if (file != nullptr || errno != EEXIST)
            return file;
    }
    errno = EEXIST;
    return nullptr;
}

}  // namespace

rk_replacement::rk_replacement(const char *path)
{
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return;
    }
    if (!resolve(path, target_))
        return;
    const rk_path_kind kind = rk_kind_of(target_.c_str());
    if (kind == rk_path_kind::unknown || kind == rk_path_kind::other)
        return;
    const bool exists = kind == rk_path_kind::regular;
    // Never more than a plain write: a file the process could not open for
    // writing is left alone.
    FILE *old_file = exists ? rk_open_to_rewrite(target_.c_str()) : nullptr;
    if (exists && old_file == nullptr)
        return;
    remove_stale_new_files(target_);

    if (!exists || rk_may_rename_over(target_.c_str()))
        stream_ = make_new_file(target_, exists, temporary_);
    if (stream_ != nullptr) {
        if (old_file != nullptr)
            std::fclose(old_file);
        return;
    }
    temporary_.clear();
    if (old_file == nullptr)
        return;
    stream_ = old_file;
    in_place_ = true;
}

rk_replacement::~rk_replacement()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
    if (!temporary_.empty() && !placed_)
        rk_remove(temporary_.c_str());
}

bool rk_replacement::finish()
{
    if (stream_ == nullptr)
        return finished_;
    bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    if (in_place_)
        written = rk_cut_at_position(stream_) && written;
    written = rk_flush_to_disk(stream_) && written;
    written = std::fclose(stream_) == 0 && written;
    stream_ = nullptr;
    finished_ = written;
    return finished_;
}

bool rk_replacement::put_in_place()
{
    if (!finished_ || placed_)
        return placed_;
    placed_ = in_place_ || rk_rename_over(temporary_.c_str(), target_.c_str());
    return placed_;
}

bool rk_replacement::commit() { return finish() && put_in_place(); }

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
        if (!rk_hard_link(first.target_.c_str(), kept.c_str())) {
            first_was_new = errno == ENOENT;
            kept.clear();
        }
    }
    const bool placed = first.put_in_place() && second.put_in_place();
    if (!placed && first.placed_ && !first.in_place_) {
        if (!kept.empty())
            rk_rename_over(kept.c_str(), first.target_.c_str());
        else if (first_was_new)
            rk_remove(first.target_.c_str());
    } else if (!kept.empty()) {
        rk_remove(kept.c_str());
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
    return rk_same_folder(folder_of(place_a).c_str(), folder_of(place_b).c_str());
}
