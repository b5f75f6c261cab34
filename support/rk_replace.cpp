// Files written beside the one they replace and renamed into place, or
// written in place where a rename would lose what the old file was.
#include "support/rk_replace.h"

#include "support/rk_platform.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <random>
#include <utility>
#include <vector>

namespace {

// Names tried for a new file before giving up.
constexpr int kNameTries = 100;
// Longest name of a folder entry.
constexpr std::string::size_type kNameMax = 255;
constexpr const char kNewTag[] = "rk_new";
constexpr const char kOldTag[] = "rk_old";
// Random characters in a new name: 36^12, about 2^62 names.
constexpr int kRandomChars = 12;
// A temporary of a process that is gone is removed only once it is this
// old: a process of another host or another process namespace that still
// writes it may look gone from here.
constexpr double kStaleSeconds = 3600;
// New content of a file written in place held back up to this size.
constexpr std::size_t kInPlaceBuffer = std::size_t{8} << 20;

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

// What the names of new files for `target` begin with: ".<name>.<tag>-",
// or ".<tag>-" when the name is too long to hold both.
std::string name_prefix(const std::string &target, const char *tag)
{
    const std::string name = last_name_of(target);
    const std::string prefix = "." + name + "." + tag + "-";
    // Room for a process number of 20 digits, a dash and the random part.
    if (prefix.size() + 21 + kRandomChars <= kNameMax)
        return prefix;
    return std::string(".") + tag + "-";
}

// kRandomChars letters and digits no other process can foresee (from the
// system's source; should it give none, from the clock and a counter, which
// still make a name unique within the process).
std::string random_part()
{
    static std::atomic<unsigned> counter{0};
    unsigned char bytes[kRandomChars];
    if (!rk_random_bytes(bytes, sizeof bytes)) {
        std::seed_seq seed{static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()),
                           static_cast<unsigned>(rk_process_id()), counter.fetch_add(1)};
        std::mt19937 mix(seed);
        for (unsigned char &b : bytes)
            b = static_cast<unsigned char>(mix());
    }
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string part;
    for (unsigned char b : bytes)
        part += kDigits[b % 36];
    return part;
}

// A new name in the folder of `target`.
std::string unique_name(const std::string &target, const char *tag)
{
    return folder_of(target) + "/" + name_prefix(target, tag) + std::to_string(rk_process_id()) + "-" + random_part();
}

// The process number of a name made by unique_name (prefix cut); 0 when
// the rest is not "<process>-<letters and digits>".
long maker_of(const char *rest)
{
    char *end = nullptr;
    errno = 0;
    const long pid = std::strtol(rest, &end, 10);
    if (errno != 0 || end == rest || *end != '-' || pid <= 0 || pid > INT_MAX)
        return 0;
    const char *tail = end + 1;
    if (*tail == '\0' || std::strspn(tail, "0123456789abcdefghijklmnopqrstuvwxyz") != std::strlen(tail))
        return 0;
    return pid;
}

// Removes the new files and second names for `target` that saves killed
// before their end left behind: old enough, and of a process that is gone.
void remove_stale_files(const std::string &target)
{
    const std::string folder = folder_of(target);
    std::vector<std::string> entries;
    try {
        if (!rk_list_folder(folder.c_str(), entries))
            return;
    } catch (const std::bad_alloc &) {
        return;
    }
    for (const char *tag : {kNewTag, kOldTag}) {
        const std::string prefix = name_prefix(target, tag);
        if (prefix == std::string(".") + tag + "-")
            continue;
        for (const std::string &entry : entries) {
            if (entry.compare(0, prefix.size(), prefix) != 0)
                continue;
            const long pid = maker_of(entry.c_str() + prefix.size());
            if (pid == 0 || pid == rk_process_id())
                continue;
            const std::string stale = folder + "/" + entry;
            if (rk_is_link(stale.c_str()) || rk_kind_of(stale.c_str()) != rk_path_kind::regular)
                continue;
            if (rk_seconds_since_change(stale.c_str()) > kStaleSeconds && rk_process_gone(pid))
                rk_remove(stale.c_str());
        }
    }
}

// A new file beside `target`, with the owner, group, mode and extended
// attributes of the old target when `exists`; null when none can be made so
// (errno set).
FILE *make_new_file(const std::string &target, bool exists, std::string &name)
{
    for (int i = 0; i < kNameTries; ++i) {
        name = unique_name(target, kNewTag);
        FILE *file = rk_create_new(name.c_str(), exists ? target.c_str() : nullptr);
        if (file == nullptr && errno == EEXIST)
            continue;
        if (file != nullptr && exists && !rk_copy_attributes(file, target.c_str())) {
            const int cause = errno;
            std::fclose(file);
            rk_remove(name.c_str());
            errno = cause;
            return nullptr;
        }
        return file;
    }
    errno = EEXIST;
    return nullptr;
}

// The name of the lock file of `target`.
std::string lock_name(const std::string &target)
{
    const std::string name = last_name_of(target);
    if (name.size() + 10 <= kNameMax)
        return folder_of(target) + "/." + name + ".rk_lock";
    // Too long to hold both: a digest of the name (64-bit FNV-1a).
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return folder_of(target) + "/.rk_lock-" + digits;
}

}  // namespace

// The saves of this process take turns (a thread holds the mutex across the
// saves of a pair), and the lock files it holds, each with the number of
// locks of this process that hold it: a lock file is opened once per
// process, so that no close of a second descriptor lets the first one's
// lock go.
//
// A child of fork() has only the thread that forked: a save another thread
// was making then never ends there, so the child starts with a state of its
// own and holds no lock file (the parent's stay held by the parent; the old
// state is left as it is, for a save the forking thread itself was making).
struct rk_save_state {
    std::recursive_timed_mutex mutex;
    std::map<std::string, std::pair<long long, int>> held;
};

namespace {

std::atomic<rk_save_state *> &current_state();

void renew_after_fork()
{
    // Left as it is if memory is short: the child's saves then wait for the
    // old mutex and give EAGAIN.
    if (auto *fresh = new (std::nothrow) rk_save_state)
        current_state().store(fresh);
}

std::atomic<rk_save_state *> &current_state()
{
    static rk_save_state first;
    static std::atomic<rk_save_state *> current{[] {
        rk_at_fork_child(renew_after_fork);
        return &first;
    }()};
    return current;
}

// Whether `a` and `b` are one file now (rk_same_folder compares any two
// paths by identity).
bool same_file(const std::string &a, const std::string &b) { return rk_same_folder(a.c_str(), b.c_str()); }

std::atomic<int> lock_wait_ms{rk_save_lock::kWaitMs};

}  // namespace

int rk_save_lock_wait(int ms) { return lock_wait_ms.exchange(ms > 0 ? ms : 0); }

rk_save_lock::rk_save_lock(const std::string &target)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lock_wait_ms.load());
    rk_save_state *state = current_state().load();
    if (!state->mutex.try_lock_until(deadline)) {
        busy_ = true;
        errno = EAGAIN;
        return;
    }
    state_ = state;
    try {
        path_ = lock_name(target);
        auto &held = state->held;
        const auto found = held.find(path_);
        if (found != held.end()) {
            ++found->second.second;
            registered_ = true;
            return;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const bool exists = rk_kind_of(target.c_str()) == rk_path_kind::regular;
        const long long handle = rk_lock_take(path_.c_str(), exists ? target.c_str() : nullptr,
                                              static_cast<int>(left.count() > 0 ? left.count() : 0));
        if (handle < 0) {
            // Where no lock file can be used, the save goes on without.
            busy_ = errno == EAGAIN;
            if (busy_)
                errno = EAGAIN;
            return;
        }
        try {
            held.emplace(path_, std::make_pair(handle, 1));
        } catch (...) {
            rk_lock_release(handle, path_.c_str());
            throw;
        }
        registered_ = true;
    } catch (const std::bad_alloc &) {
        busy_ = true;
        errno = ENOMEM;
    }
}

rk_save_lock::~rk_save_lock()
{
    if (state_ == nullptr)
        return;
    if (registered_) {
        auto &held = state_->held;
        const auto found = held.find(path_);
        if (found != held.end() && --found->second.second == 0) {
            rk_lock_release(found->second.first, path_.c_str());
            held.erase(found);
        }
    }
    state_->mutex.unlock();
}

rk_replacement::rk_replacement(const char *path)
{
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return;
    }
    if (!rk_follow_links(path, target_))
        return;
    // Held until the new file is in place (or given up): the check of a
    // changed file by the caller, the write and the rename are one turn.
    lock_.emplace(target_);
    if (!lock_->taken()) {
        busy_ = errno == EAGAIN;
        return;
    }
    const rk_path_kind kind = rk_kind_of(target_.c_str());
    if (kind == rk_path_kind::unknown || kind == rk_path_kind::other)
        return;
    const bool exists = kind == rk_path_kind::regular;
    // Never more than a plain write: a file the process could not open for
    // writing is left alone.
    FILE *old_file = exists ? rk_open_to_rewrite(target_.c_str()) : nullptr;
    if (exists && old_file == nullptr)
        return;
    remove_stale_files(target_);

    int cause = 0;
    if (!exists || rk_may_rename_over(target_.c_str())) {
        stream_ = make_new_file(target_, exists, temporary_);
        cause = stream_ != nullptr ? 0 : errno;
    }
    if (stream_ != nullptr) {
        if (old_file != nullptr)
            std::fclose(old_file);
        return;
    }
    temporary_.clear();
    // Every name taken, even random ones, is no reason to write in place.
    if (old_file == nullptr || cause == EEXIST) {
        if (old_file != nullptr)
            std::fclose(old_file);
        errno = cause;
        return;
    }
    stream_ = old_file;
    in_place_ = true;
    // The new content is held back until finish() and written in one go:
    // a crash while the caller writes leaves the old file whole, and only
    // the moment of that write and the cut after it can tear the file.
    try {
        in_place_buffer_.reset(new char[kInPlaceBuffer]);
        std::setvbuf(stream_, in_place_buffer_.get(), _IOFBF, kInPlaceBuffer);
    } catch (const std::bad_alloc &) {
        in_place_buffer_.reset();
    }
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
    placed_ = in_place_ || rk_rename_keeping(temporary_.c_str(), target_.c_str());
    return placed_;
}

bool rk_replacement::commit() { return finish() && put_in_place(); }

namespace {

// A second name of the old file `target` for the time its pair is renamed;
// empty when there is none (`absent` tells whether there was no old file).
std::string keep_old(const std::string &target, bool &absent)
{
    absent = false;
    for (int i = 0; i < kNameTries; ++i) {
        const std::string kept = unique_name(target, kOldTag);
        if (rk_hard_link(target.c_str(), kept.c_str()))
            return kept;
        if (errno != EEXIST) {
            absent = errno == ENOENT;
            break;
        }
    }
    return std::string();
}

}  // namespace

bool rk_replace_pair(rk_replacement &first, rk_replacement &second)
{
    const bool first_done = first.finish();
    const bool second_done = second.finish();
    if (!first_done || !second_done)
        return false;
    // The old files under second names while the pair is renamed, so that
    // the old first can be brought back, here or after a crash by the next
    // save of the pair (that knows its state by which of the two are still
    // the files in place); without an old first, a new one is taken away
    // again. Second names that another save may take for a crash's are made
    // only under locks that hold every other save off.
    const bool locked = first.lock_ && first.lock_->exclusive() && second.lock_ && second.lock_->exclusive();
    std::string kept;
    std::string kept_second;
    bool first_was_new = false;
    if (!first.in_place_) {
        kept = keep_old(first.target_, first_was_new);
        bool second_was_new = false;
        if (locked && !second.in_place_ && !kept.empty())
            kept_second = keep_old(second.target_, second_was_new);
    }
    const bool placed = first.put_in_place() && second.put_in_place();
    if (!placed && first.placed_ && !first.in_place_) {
        if (!kept.empty() && rk_rename_over(kept.c_str(), first.target_.c_str()))
            kept.clear();
        else if (kept.empty() && first_was_new)
            rk_remove(first.target_.c_str());
    }
    // The second's name goes first: a first's alone tells a later save that
    // nothing is left to put back.
    if (!kept_second.empty())
        rk_remove(kept_second.c_str());
    if (!kept.empty())
        rk_remove(kept.c_str());
    return placed;
}

namespace {

// The second names of a pair's old files found in its folder, and the state
// they tell (saves of a pair make them first's then second's, and remove
// them second's then first's):
// - none but first's, first still the file in place: nothing was renamed;
// - first's and second's, first renamed and second not: torn, first's old
//   file is put back;
// - otherwise both were renamed, or none: only the names go. (A second's
//   name alone is of no save of this kind: an older one named only the old
//   values.)
void put_pair_right(const std::string &first, const std::string &second)
{
    const std::string folder = folder_of(first);
    std::vector<std::string> entries;
    try {
        if (!rk_list_folder(folder.c_str(), entries))
            return;
        if (folder_of(second) != folder && !rk_list_folder(folder_of(second).c_str(), entries))
            return;
    } catch (const std::bad_alloc &) {
        return;
    }
    const std::string first_prefix = name_prefix(first, kOldTag);
    const std::string second_prefix = name_prefix(second, kOldTag);
    std::vector<std::string> firsts;
    std::vector<std::string> seconds;
    for (const std::string &entry : entries) {
        if (entry.compare(0, first_prefix.size(), first_prefix) == 0 && maker_of(entry.c_str() + first_prefix.size()))
            firsts.push_back(folder + "/" + entry);
        else if (entry.compare(0, second_prefix.size(), second_prefix) == 0 &&
                 maker_of(entry.c_str() + second_prefix.size()))
            seconds.push_back(folder_of(second) + "/" + entry);
    }
    if (firsts.empty() && seconds.empty())
        return;
    bool second_unchanged = false;
    for (const std::string &kept : seconds)
        second_unchanged = second_unchanged || same_file(kept, second);
    if (second_unchanged && firsts.size() == 1 && !same_file(firsts[0], first) &&
        rk_rename_over(firsts[0].c_str(), first.c_str()))
        firsts.clear();
    for (const std::string &kept : seconds)
        rk_remove(kept.c_str());
    for (const std::string &kept : firsts)
        rk_remove(kept.c_str());
}

}  // namespace

rk_pair_guard::rk_pair_guard(const char *first, const char *second)
{
    std::string a;
    std::string b;
    // What cannot be followed is the replacements' to refuse.
    if (first == nullptr || second == nullptr || !rk_follow_links(first, a) || !rk_follow_links(second, b))
        return;
    try {
        first_.emplace(a);
        second_.emplace(b);
    } catch (const std::bad_alloc &) {
        taken_ = false;
        errno = ENOMEM;
        return;
    }
    taken_ = first_->taken() && second_->taken();
    if (!taken_) {
        errno = EAGAIN;
        return;
    }
    if (first_->exclusive() && second_->exclusive())
        put_pair_right(a, b);
}

bool rk_same_place(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return false;
    std::string place_a;
    std::string place_b;
    if (!rk_follow_links(a, place_a) || !rk_follow_links(b, place_b))
        return false;
    if (last_name_of(place_a) != last_name_of(place_b))
        return false;
    return rk_same_folder(folder_of(place_a).c_str(), folder_of(place_b).c_str());
}
