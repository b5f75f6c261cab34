// Saves under races and crashes: editors saving one file at once, saves
// killed at random moments, names planted by others beside the file,
// access lists, and links planted in shared folders.
#include "buffers/rk_IO.h"
#include "support/rk_ini.h"
#include "support/rk_platform.h"
#include "support/rk_replace.h"

#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using fixtures::read_file;
using fixtures::TempDir;
using fixtures::write_file;

#ifndef _WIN32

// The process id of a process that has ended.
pid_t ended_pid()
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

// Puts a file of `values` in place of `path` by a rename, as a save does.
template <class V>
void write_over(const std::string &path, const std::vector<V> &values)
{
    const std::string next = path + ".next";
    write_file(next, std::string(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(V)));
    ASSERT_EQ(0, rename(next.c_str(), path.c_str()));
}

#endif

// One editor's turn: opens `path`, adds the key "e<editor>k<key>" and saves;
// true when the save reported success.
bool add_key(const std::string &path, int editor, int key)
{
    iniFileStruct *ini = rk_iniOpen(path.c_str(), iniEditInPlace);
    if (ini == nullptr)
        return false;
    const std::string name = "e" + std::to_string(editor) + "k" + std::to_string(key);
    const int32_t one = 1;
    if (rk_iniWriteValue(ini, "keys", name.c_str(), iniInt, &one) != 1) {
        rk_iniClose(ini);
        return false;
    }
    return rk_iniClose(ini) == 1;
}

// An editor adds kKeys keys one after the other, trying each again when its
// save fails (another editor's change came first), at most kTries saves in
// all; gives the number of keys whose save reported success.
constexpr int kKeys = 12;
constexpr int kTries = 400;

int edit_many(const std::string &path, int editor)
{
    int saved = 0;
    for (int tries = 0; tries < kTries && saved < kKeys; ++tries)
        if (add_key(path, editor, saved))
            ++saved;
    return saved;
}

bool has_key(const std::string &text, int editor, int key)
{
    const std::string line = "\ne" + std::to_string(editor) + "k" + std::to_string(key) + "=1";
    return text.find(line) != std::string::npos;
}

// Every editor's saves that reported success kept their keys; gives the
// number of keys lost.
int keys_lost(const std::string &path, const std::vector<int> &saved)
{
    const std::string text = read_file(path);
    int lost = 0;
    for (std::size_t editor = 0; editor < saved.size(); ++editor)
        for (int key = 0; key < saved[editor]; ++key)
            lost += has_key(text, static_cast<int>(editor), key) ? 0 : 1;
    return lost;
}

constexpr int kEditors = 8;

// Eight editors, threads of one process, each adding keys to one file.
TEST(SaveRaces, EditorsOnThreadsNeverLoseASavedKey)
{
    TempDir dir;
    const std::string path = dir.file("browser.ini");
    write_file(path, "[keys]\n");
    std::vector<int> saved(kEditors, 0);
    std::vector<std::thread> editors;
    for (int e = 0; e < kEditors; ++e)
        editors.emplace_back([&, e] { saved[static_cast<std::size_t>(e)] = edit_many(path, e); });
    for (std::thread &t : editors)
        t.join();
    int total = 0;
    for (int s : saved)
        total += s;
    EXPECT_GT(total, 0);
    EXPECT_EQ(0, keys_lost(path, saved)) << total << " saves reported success";
}

// Another save holds the file's lock longer than a save waits: the save
// fails with EAGAIN and changes nothing, and goes through once the lock is
// let go.
TEST(SaveRaces, ASaveThatCannotGetTheLockFailsWithEagain)
{
    TempDir dir;
    const std::string path = dir.file("browser.ini");
    write_file(path, "[keys]\n");
    const std::string lock = dir.file(".browser.ini.rk_lock");
    const int wait_before = rk_save_lock_wait(200);
#ifdef _WIN32
    // Locks of two handles exclude each other within one process too.
    const long long held = rk_lock_take(lock.c_str(), path.c_str(), 0);
    ASSERT_GE(held, 0);
    const auto let_go = [&] { rk_lock_release(held, lock.c_str()); };
#else
    int ready[2];
    int done[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(done));
    const pid_t holder = fork();
    if (holder == 0) {
        const long long held = rk_lock_take(lock.c_str(), path.c_str(), 0);
        char byte = held >= 0 ? 1 : 0;
        if (write(ready[1], &byte, 1) != 1 || read(done[0], &byte, 1) < 0)
            _exit(1);
        rk_lock_release(held, lock.c_str());
        _exit(0);
    }
    ASSERT_GT(holder, 0);
    char byte = 0;
    ASSERT_EQ(1, read(ready[0], &byte, 1));
    ASSERT_EQ(1, byte) << "the holder could not take the lock";
    const auto let_go = [&] {
        ASSERT_EQ(1, write(done[1], &byte, 1));
        int status = 0;
        ASSERT_EQ(holder, waitpid(holder, &status, 0));
        for (int fd : {ready[0], ready[1], done[0], done[1]})
            close(fd);
    };
#endif
    errno = 0;
    EXPECT_FALSE(add_key(path, 0, 0));
    EXPECT_EQ(EAGAIN, errno);
    {
        rk_replacement out(path.c_str());
        EXPECT_EQ(nullptr, out.stream());
        EXPECT_TRUE(out.busy());
    }
    EXPECT_EQ("[keys]\n", read_file(path));
    let_go();
    EXPECT_TRUE(add_key(path, 0, 0));
    EXPECT_EQ("[keys]\ne0k0=1\n", read_file(path));
    rk_save_lock_wait(wait_before);
}

#ifndef _WIN32

// A fork while another thread is inside a save: the child, which has only
// the forking thread, saves files of its own all the same.
TEST(SaveRaces, AChildForkedDuringAnotherThreadsSaveCanSave)
{
    TempDir dir;
    const std::string held_path = dir.file("held.ini");
    const std::string child_path = dir.file("child.ini");
    write_file(held_path, "[keys]\n");
    write_file(child_path, "[keys]\n");
    std::mutex gate;
    std::condition_variable turn;
    bool saving = false;
    bool forked = false;
    std::thread saver([&] {
        rk_replacement out(held_path.c_str());
        std::unique_lock<std::mutex> hold(gate);
        saving = true;
        turn.notify_all();
        turn.wait(hold, [&] { return forked; });
    });
    {
        std::unique_lock<std::mutex> wait(gate);
        turn.wait(wait, [&] { return saving; });
    }
    const int wait_before = rk_save_lock_wait(200);
    const pid_t pid = fork();
    if (pid == 0)
        _exit(add_key(child_path, 0, 0) ? 0 : 1);
    {
        std::lock_guard<std::mutex> done(gate);
        forked = true;
    }
    turn.notify_all();
    saver.join();
    rk_save_lock_wait(wait_before);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's save failed";
    EXPECT_EQ("[keys]\ne0k0=1\n", read_file(child_path));
}

// Eight editors, processes of their own, each adding keys to one file.
TEST(SaveRaces, EditorsInProcessesNeverLoseASavedKey)
{
    TempDir dir;
    const std::string path = dir.file("browser.ini");
    write_file(path, "[keys]\n");
    std::vector<pid_t> children;
    for (int e = 0; e < kEditors; ++e) {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(edit_many(path, e));
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    std::vector<int> saved;
    int total = 0;
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        saved.push_back(WEXITSTATUS(status));
        total += saved.back();
    }
    EXPECT_GT(total, 0);
    EXPECT_EQ(0, keys_lost(path, saved)) << total << " saves reported success";
}

#endif

// Names of `folder` that hold `part`.
std::vector<std::string> names_with(const std::string &folder, const char *part)
{
    std::vector<std::string> names;
    std::vector<std::string> all;
    rk_list_folder(folder.c_str(), all);
    for (const std::string &name : all)
        if (name.find(part) != std::string::npos)
            names.push_back(name);
    return names;
}

// --- Saves killed at random moments ---

// Killing a process at a random moment needs fork and signals.
#ifndef _WIN32

// A version of a file's content: "version=<v>" and twenty keys whose
// values' length and letter change with v, over a page in all.
std::string ini_text(int v)
{
    std::string text = "[keys]\nversion=" + std::to_string(v) + "\n";
    const std::string value(static_cast<std::size_t>(100 + (v * 37) % 120), static_cast<char>('a' + v % 26));
    for (int i = 0; i < 20; ++i)
        text += "p" + std::to_string(i) + "=" + value + "\n";
    return text;
}

// The version `text` is whole, or -1.
int version_of(const std::string &text)
{
    const std::string::size_type at = text.find("version=");
    if (at == std::string::npos)
        return -1;
    const int v = std::atoi(text.c_str() + at + 8);
    return text == ini_text(v) ? v : -1;
}

// Saves version v of the INI file through an edit of the one before.
void save_ini_version(const std::string &path, int v)
{
    iniFileStruct *ini = rk_iniOpen(path.c_str(), iniEditInPlace);
    if (ini == nullptr)
        return;
    const int32_t version = v;
    rk_iniWriteValue(ini, "keys", "version", iniInt, &version);
    const std::string value(static_cast<std::size_t>(100 + (v * 37) % 120), static_cast<char>('a' + v % 26));
    for (int i = 0; i < 20; ++i)
        rk_iniWriteValue(ini, "keys", ("p" + std::to_string(i)).c_str(), iniString, value.c_str());
    rk_iniClose(ini);
}

void replace_version(const std::string &path, int v)
{
    rk_replacement out(path.c_str());
    if (out.stream() == nullptr)
        return;
    const std::string text = ini_text(v);
    std::fwrite(text.data(), 1, text.size(), out.stream());
    out.commit();
}

// Matrix versions: two versions in a row share a shape (the values alone
// are replaced), the next has another shape of another size.
struct Shape {
    int rows;
    int cols;
};
Shape shape_of(int v)
{
    static const Shape shapes[] = {{3, 100}, {5, 70}, {2, 230}, {7, 41}};
    return shapes[(v / 2) % 4];
}

double value_of(int v, std::size_t i) { return v * 1e6 + static_cast<double>(i); }

void save_matrix_version(const std::string &base, int v)
{
    const Shape shape = shape_of(v);
    std::vector<double> values(static_cast<std::size_t>(shape.rows * shape.cols));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = value_of(v, i);
    std::vector<char> name(base.begin(), base.end());
    name.push_back('\0');
    rk_IO::saveBinary(values.data(), shape.rows, shape.cols, name.data(), 1);
}

// The version the pair at `base` loads as, -1 when it does not load, -2
// when it loads as no version (a torn pair read as data).
int matrix_version(const std::string &base)
{
    std::vector<double> values(7 * 230);
    int dims[2] = {};
    std::vector<char> name(base.begin(), base.end());
    name.push_back('\0');
    if (rk_IO::loadBinary(values.data(), name.data(), 1, dims, values.size()) != 0)
        return -1;
    const int v = static_cast<int>(values[0] / 1e6);
    const Shape shape = shape_of(v);
    if (dims[0] != shape.rows || dims[1] != shape.cols)
        return -2;
    for (std::size_t i = 0; i < static_cast<std::size_t>(shape.rows * shape.cols); ++i)
        if (values[i] != value_of(v, i))
            return -2;
    return v;
}

// A child saves versions 1, 2, 3 ... one after the other until it is killed
// after a random delay of up to three saves (as long as they take on this
// machine now); then what is there must be a whole version, at least the
// one before the last begun. Bounded rounds, each a fresh child.
template <class Save, class Version>
void kill_while_saving(Save save, Version version, const std::string &folder, int rounds = 40)
{
    // How long a child takes to start and make five saves, here and now.
    int last = version();
    const auto start = std::chrono::steady_clock::now();
    const pid_t timed = fork();
    ASSERT_GE(timed, 0);
    if (timed == 0) {
        for (int i = 1; i <= 5; ++i)
            save(last + i);
        _exit(0);
    }
    int timed_status = 0;
    ASSERT_EQ(timed, waitpid(timed, &timed_status, 0));
    last = version();
    ASSERT_GT(last, 0) << "the saves do not work at all";
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::mt19937 random(20270103);
    std::uniform_int_distribution<long> delay_us(0, 3 * static_cast<long>(took.count()) / 5);
    const int first = last;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int from = last + 1;
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int v = from;; ++v)
                save(v);
        }
        usleep(static_cast<useconds_t>(delay_us(random)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        const int held = version();
        ASSERT_GE(held, last) << "the file is no whole version";
        last = held;
    }
    std::printf("%d versions saved in %d rounds of kills\n", last - first, rounds);
    // Killed saves leave their new files, to be removed once old; never a
    // second name of the file.
    EXPECT_TRUE(names_with(folder, ".rk_old").empty());
}

TEST(SaveKills, AnIniSaveKilledLeavesTheOldFileOrTheNew)
{
    TempDir dir;
    const std::string path = dir.file("browser.ini");
    write_file(path, ini_text(0));
    kill_while_saving([&](int v) { save_ini_version(path, v); }, [&] { return version_of(read_file(path)); },
                      dir.path());
}

TEST(SaveKills, AReplacementKilledLeavesTheOldFileOrTheNew)
{
    TempDir dir;
    const std::string path = dir.file("coil_def.dat");
    write_file(path, ini_text(0));
    kill_while_saving([&](int v) { replace_version(path, v); }, [&] { return version_of(read_file(path)); },
                      dir.path());
}

// A pair killed between its renames may not load at once (never as a
// matrix it is not); once the next save has begun, it is a whole version.
TEST(SaveKills, APairKilledLoadsAsTheOldPairOrTheNew)
{
    TempDir dir;
    const std::string base = dir.file("m");
    save_matrix_version(base, 0);
    int torn = 0;
    kill_while_saving([&](int v) { save_matrix_version(base, v); },
                      [&] {
                          const int at_once = matrix_version(base);
                          EXPECT_NE(-2, at_once) << "a torn pair was read as data";
                          torn += at_once == -1 ? 1 : 0;
                          {
                              rk_pair_guard next((base + "_dim.bin").c_str(), (base + ".bin").c_str());
                          }
                          return matrix_version(base);
                      },
                      dir.path(), 100);
    std::printf("pairs that did not load until the next save: %d of 100\n", torn);
}

#endif

// --- Leftovers of a pair save killed half-way ---

#ifndef _WIN32

// A crash's state, made by hand: the old pair (2 x 3) under second names
// as a killed save leaves them, and the renames it had made.
struct CrashCase {
    const char *what;
    bool dims_named;    // the old dimensions have their second name
    bool values_named;  // the old values have theirs
    bool dims_renamed;  // the new dimensions (3 x 4) are in place
    bool values_renamed;
    int loads_as;  // after the next save's start: 0 the old pair, 1 the new
};

TEST(SaveKills, TheNextSavePutsAPairTornByACrashBack)
{
    const CrashCase cases[] = {
        {"killed before any rename", true, true, false, false, 0},
        {"killed between the renames", true, true, true, false, 0},
        {"killed after both renames", true, true, true, true, 1},
        {"killed as the names were removed", true, false, true, true, 1},
        {"killed before the second name of the values", true, false, false, false, 0},
        // A save of an older version named only the old values.
        {"an older save's second name of the values", false, true, false, false, 0},
    };
    const double old_values[6] = {1, 2, 3, 4, 5, 6};
    std::vector<double> new_values(12);
    for (std::size_t i = 0; i < new_values.size(); ++i)
        new_values[i] = 100 + static_cast<double>(i);
    for (const CrashCase &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string base = dir.file("m");
        std::vector<char> name(base.begin(), base.end());
        name.push_back('\0');
        ASSERT_TRUE(rk_IO::saveBinary(old_values, 2, 3, name.data(), 1));
        const std::string dead = std::to_string(static_cast<long>(ended_pid()));
        if (c.dims_named) {
            ASSERT_EQ(0, link((base + "_dim.bin").c_str(), dir.file(".m_dim.bin.rk_old-" + dead + "-x1").c_str()));
        }
        if (c.values_named) {
            ASSERT_EQ(0, link((base + ".bin").c_str(), dir.file(".m.bin.rk_old-" + dead + "-x2").c_str()));
        }
        if (c.dims_renamed)
            write_over(base + "_dim.bin", std::vector<int>{3, 4});
        if (c.values_renamed)
            write_over(base + ".bin", new_values);

        {
            rk_pair_guard next((base + "_dim.bin").c_str(), (base + ".bin").c_str());
        }
        std::vector<double> loaded(12);
        int dims[2] = {};
        ASSERT_EQ(0, rk_IO::loadBinary(loaded.data(), name.data(), 1, dims, loaded.size()));
        if (c.loads_as == 0) {
            EXPECT_EQ(2, dims[0]);
            EXPECT_EQ(std::vector<double>(old_values, old_values + 6),
                      std::vector<double>(loaded.begin(), loaded.begin() + 6));
        } else {
            EXPECT_EQ(3, dims[0]);
            EXPECT_EQ(new_values, loaded);
        }
        EXPECT_TRUE(names_with(dir.path(), ".rk_").empty());
        struct stat values;
        ASSERT_EQ(0, stat((base + ".bin").c_str(), &values));
        EXPECT_EQ(1u, values.st_nlink) << "a later save would write in place";
    }
}

#endif

// --- Names and links others put beside the file ---

// Saves `text` in place of `path` through a replacement; true when it is
// in place. `renamed` tells whether a new file took the old one's place.
bool replace_with(const std::string &path, const std::string &text, bool *renamed = nullptr)
{
    rk_replacement out(path.c_str());
    if (out.stream() == nullptr)
        return false;
    if (renamed != nullptr)
        *renamed = !out.in_place();
    std::fwrite(text.data(), 1, text.size(), out.stream());
    return out.commit();
}

// Names of temporaries planted for every count this process's saves used
// to try: a save neither fails nor turns into a write in place, and the
// planted files stay (their maker may be alive).
TEST(SavePlanted, NamesPlantedBesideAFileNeitherBlockNorForceInPlace)
{
    for (bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "an existing file" : "a new file");
        TempDir dir;
        const std::string path = dir.file("browser.ini");
        if (exists)
            write_file(path, "old");
        const std::string pid = std::to_string(rk_process_id());
        for (int n = 0; n < 200; ++n)
            write_file(dir.file(".browser.ini.rk_new-" + pid + "-" + std::to_string(n)), "planted");
        bool renamed = false;
        EXPECT_TRUE(replace_with(path, "new", &renamed));
        EXPECT_TRUE(renamed);
        EXPECT_EQ("new", read_file(path));
        EXPECT_EQ(200u, names_with(dir.path(), ".rk_new-").size());
    }
}

#ifndef _WIN32

// A lock file another user planted in a shared sticky folder, and holds,
// does not hold root's save of root's file up: that lock is not used.
TEST(SavePlanted, ALockFileAnotherUserPlantedDoesNotHoldASaveUp)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    ASSERT_EQ(0, chmod(dir.path().c_str(), 01777));
    const std::string path = dir.file("coil_def.dat");
    write_file(path, "old");
    const std::string lock = dir.file(".coil_def.dat.rk_lock");
    int ready[2];
    int done[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(done));
    const pid_t holder = fork();
    if (holder == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(1);
        const long long held = rk_lock_take(lock.c_str(), nullptr, 0);
        char byte = held >= 0 ? 1 : 0;
        if (write(ready[1], &byte, 1) != 1 || read(done[0], &byte, 1) < 0)
            _exit(1);
        _exit(0);
    }
    ASSERT_GT(holder, 0);
    char byte = 0;
    ASSERT_EQ(1, read(ready[0], &byte, 1));
    const int wait_before = rk_save_lock_wait(200);
    EXPECT_EQ(1, byte) << "uid 65534 could not plant the lock";
    EXPECT_TRUE(replace_with(path, "new"));
    EXPECT_EQ("new", read_file(path));
    rk_save_lock_wait(wait_before);
    ASSERT_EQ(1, write(done[1], &byte, 1));
    int status = 0;
    ASSERT_EQ(holder, waitpid(holder, &status, 0));
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

// A link in a sticky folder others may write is followed only when it is
// the caller's or the folder owner's, as the kernel's protected_symlinks:
// root's save through a link another user planted in /tmp never reaches the
// root-only file it names.
TEST(SavePlanted, LinksInSharedFoldersFollowTheKernelsRule)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a link to another user";
    constexpr uid_t kOther = 65534;
    struct LinkCase {
        const char *what;
        mode_t folder_mode;
        uid_t folder_owner;
        uid_t link_owner;
        bool followed;
    };
    const LinkCase cases[] = {
        {"another user's link in a shared sticky folder", 01777, 0, kOther, false},
        {"the caller's link in a shared sticky folder", 01777, 0, 0, true},
        {"the folder owner's link in a shared sticky folder", 01777, kOther, kOther, true},
        {"another user's link in a shared folder without the sticky bit", 0777, 0, kOther, true},
        {"another user's link in a sticky folder others may not write", 01770, 0, kOther, true},
    };
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string target = dir.file("rootonly/target");
        ASSERT_EQ(0, mkdir(dir.file("rootonly").c_str(), 0700));
        write_file(target, "secret");
        ASSERT_EQ(0, chmod(target.c_str(), 0600));
        const std::string shared = dir.file("shared");
        ASSERT_EQ(0, mkdir(shared.c_str(), 0700));
        ASSERT_EQ(0, chown(shared.c_str(), c.folder_owner, 0));
        ASSERT_EQ(0, chmod(shared.c_str(), c.folder_mode));
        ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
        const std::string link = shared + "/coil_def.dat";
        ASSERT_EQ(0, symlink("../rootonly/target", link.c_str()));
        ASSERT_EQ(0, lchown(link.c_str(), c.link_owner, 0));

        errno = 0;
        EXPECT_EQ(c.followed, replace_with(link, "new"));
        if (!c.followed) {
            EXPECT_EQ(EACCES, errno);
        }
        EXPECT_EQ(c.followed ? "new" : "secret", read_file(target));

        // The INI save and the matrix save take the same road.
        write_file(target, "[paths]\n");
        iniFileStruct *ini = rk_iniOpen(link.c_str(), iniEditInPlace);
        if (c.followed) {
            ASSERT_NE(nullptr, ini);
        }
        if (ini != nullptr) {
            const int32_t one = 1;
            ASSERT_EQ(1, rk_iniWriteValue(ini, "paths", "k", iniInt, &one));
            EXPECT_EQ(c.followed ? 1 : 0, rk_iniClose(ini));
        }
        EXPECT_EQ(c.followed ? "[paths]\nk=1\n" : "[paths]\n", read_file(target));
        write_file(dir.file("rootonly/m.bin"), "old");
        ASSERT_EQ(0, symlink("../rootonly/m.bin", (shared + "/m.bin").c_str()));
        ASSERT_EQ(0, lchown((shared + "/m.bin").c_str(), c.link_owner, 0));
        std::vector<char> name(shared.begin(), shared.end());
        const std::string rest = "/m";
        name.insert(name.end(), rest.begin(), rest.end());
        name.push_back('\0');
        const double values[2] = {1, 2};
        EXPECT_EQ(c.followed, rk_IO::saveBinary(values, 1, 2, name.data(), 0));
        EXPECT_EQ(c.followed, read_file(dir.file("rootonly/m.bin")) != "old");
    }
}

#endif

// --- Access lists and extended attributes ---

#if defined(__linux__)

// The value of the attribute `name` of `path`, or "<none>".
std::string attribute(const std::string &path, const char *name)
{
    char value[4096];
    const ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(n));
}

bool run(const std::string &command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

struct AttributeCase {
    const char *what;
    // Prepares "f/file" (holding "old"); false when this system cannot.
    bool (*prepare)(const std::string &folder, const std::string &file);
    const char *attribute;
    bool as_user;  // saved by uid 65534 (needs root)
    bool renamed;  // a new file took the old one's place
};

// A save keeps the access list and the extended attributes of the file, or
// writes in place: a member of the owning group the list shuts out never
// gains access, and a named group never loses it.
TEST(SaveAttributes, AccessListsAndAttributesAreKeptOrTheFileIsWrittenInPlace)
{
    const AttributeCase cases[] = {
        {"a named group's access list",
         [](const std::string &, const std::string &file) {
             return chmod(file.c_str(), 0660) == 0 && run("setfacl -m g::---,g:nogroup:rw,m::rw '" + file + "'");
         },
         "system.posix_acl_access", false, true},
        {"no access list in a folder that gives new files one",
         [](const std::string &folder, const std::string &file) {
             return chmod(file.c_str(), 0600) == 0 && run("setfacl -d -m g:nogroup:rw '" + folder + "'") &&
                    run("setfacl -b '" + file + "'");
         },
         "system.posix_acl_access", false, true},
        {"a user attribute",
         [](const std::string &, const std::string &file) {
             return setxattr(file.c_str(), "user.origin", "megtest", 7, 0) == 0;
         },
         "user.origin", false, true},
        {"an attribute the caller may not give (file capabilities)",
         [](const std::string &folder, const std::string &file) {
             // Version 2 capabilities: none permitted, none inheritable.
             const unsigned char none[20] = {0, 0, 0, 2};
             return geteuid() == 0 && chown(folder.c_str(), 65534, 65534) == 0 &&
                    chown(file.c_str(), 65534, 65534) == 0 &&
                    setxattr(file.c_str(), "security.capability", none, sizeof none, 0) == 0;
         },
         "security.capability", true, false},
    };
    for (const AttributeCase &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
        const std::string folder = dir.file("f");
        ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
        const std::string file = folder + "/file";
        write_file(file, "old");
        if (!c.prepare(folder, file)) {
            std::printf("skipped, this system or file system cannot: %s\n", c.what);
            continue;
        }
        const std::string before = attribute(file, c.attribute);
        struct stat old_info {};
        ASSERT_EQ(0, stat(file.c_str(), &old_info));
        int outcome = 0;
        if (c.as_user) {
            const pid_t pid = fork();
            if (pid == 0) {
                if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                    _exit(3);
                bool renamed = false;
                _exit(!replace_with(file, "new", &renamed) ? 2 : renamed ? 1 : 0);
            }
            int status = 0;
            ASSERT_EQ(pid, waitpid(pid, &status, 0));
            ASSERT_TRUE(WIFEXITED(status));
            outcome = WEXITSTATUS(status);
        } else {
            bool renamed = false;
            outcome = !replace_with(file, "new", &renamed) ? 2 : renamed ? 1 : 0;
        }
        ASSERT_NE(3, outcome) << "could not become uid 65534";
        EXPECT_EQ(c.renamed ? 1 : 0, outcome);
        EXPECT_EQ("new", read_file(file));
        struct stat new_info {};
        ASSERT_EQ(0, stat(file.c_str(), &new_info));
        EXPECT_EQ(old_info.st_mode, new_info.st_mode);
        EXPECT_EQ(c.renamed, old_info.st_ino != new_info.st_ino);
        // A plain write takes file capabilities away, as the kernel does.
        if (c.renamed) {
            EXPECT_EQ(before, attribute(file, c.attribute));
        }

        // The INI save is the same save.
        write_file(file, "[a]\n");
        if (c.as_user || !c.renamed)
            continue;
        iniFileStruct *ini = rk_iniOpen(file.c_str(), iniEditInPlace);
        ASSERT_NE(nullptr, ini);
        const int32_t one = 1;
        ASSERT_EQ(1, rk_iniWriteValue(ini, "a", "k", iniInt, &one));
        EXPECT_EQ(1, rk_iniClose(ini));
        EXPECT_EQ(before, attribute(file, c.attribute));
    }
}

#endif

}  // namespace
