// INI saves against what a plain write of the file could and could not do:
// files the caller may not read or write, shared and read-only folders,
// owners, groups and modes, hard and symbolic links, temporaries of killed
// saves and two editors of one file. The caller is an unprivileged user (a
// forked child that dropped root) wherever the tests run as root.
#include "support/rk_ini.h"
#include "support/rk_platform.h"

#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using fixtures::read_file;
using fixtures::TempDir;
using fixtures::write_file;

const std::string kBefore = "[paths]\nkeep=1\nsecret=s\n";
const std::string kAfter = "[paths]\nk=5\nkeep=1\nsecret=s\n";
// The values two editors set.
const int32_t a_value = 1;
const int32_t b_value = 2;

#ifdef _WIN32

TEST(IniSaveRights, EachCaseKeepsWhatAPlainWriteWouldKeep)
{
    GTEST_SKIP() << "owners, groups, modes and sticky folders are POSIX's";
}

#else

bool is_root() { return geteuid() == 0; }

// The unprivileged caller: "nobody" when the tests run as root, else the
// tests' own user.
uid_t user_id() { return is_root() ? 65534 : geteuid(); }

gid_t user_group() { return is_root() ? 65534 : getegid(); }

// A group neither of them is in.
constexpr gid_t kOtherGroup = 4242;

enum Outcome { kOpenRefused = 10, kWriteRefused, kSaveRefused, kSaved, kCannotDropRoot };

const char *outcome_name(int outcome)
{
    switch (outcome) {
    case kOpenRefused: return "open refused";
    case kWriteRefused: return "value refused";
    case kSaveRefused: return "save refused";
    case kSaved: return "saved";
    case kCannotDropRoot: return "could not drop root";
    }
    return "child ended otherwise";
}

int edit_and_save(const std::string &path)
{
    iniFileStruct *ini = rk_iniOpen(path.c_str(), iniEditInPlace);
    if (ini == nullptr)
        return kOpenRefused;
    const int32_t five = 5;
    if (rk_iniWriteValue(ini, "paths", "k", iniInt, &five) != 1) {
        rk_iniClose(ini);
        return kWriteRefused;
    }
    return rk_iniClose(ini) == 1 ? kSaved : kSaveRefused;
}

// Edits and saves `path` in a child process, as the unprivileged user or as
// the tests' own user; gives the child's Outcome.
int edit_in_child(const std::string &path, bool as_user)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (as_user && is_root() && (setgroups(0, nullptr) != 0 || setgid(user_group()) != 0 || setuid(user_id()) != 0))
            _exit(kCannotDropRoot);
        _exit(edit_and_save(path));
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Whether root can give a file to the unprivileged user and become that
// user in a child (a user namespace may map neither); empty when it can,
// else why not.
std::string why_no_user(const std::string &folder)
{
    if (!is_root())
        return "";
    const std::string probe = folder + "/probe";
    write_file(probe, "");
    const bool given = chown(probe.c_str(), user_id(), user_group()) == 0;
    unlink(probe.c_str());
    if (!given)
        return "root cannot give a file to uid " + std::to_string(user_id());
    const pid_t pid = fork();
    if (pid == 0)
        _exit(setgroups(0, nullptr) == 0 && setgid(user_group()) == 0 && setuid(user_id()) == 0 ? 0 : 1);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "a child cannot drop root to uid " + std::to_string(user_id());
    return "";
}

void make_file(const std::string &path, const std::string &bytes, uid_t owner, gid_t group, mode_t mode)
{
    write_file(path, bytes);
    ASSERT_EQ(0, chown(path.c_str(), owner, group)) << path;
    ASSERT_EQ(0, chmod(path.c_str(), mode)) << path;
}

void make_folder(const std::string &path, uid_t owner, mode_t mode)
{
    ASSERT_EQ(0, mkdir(path.c_str(), 0700)) << path;
    ASSERT_EQ(0, chown(path.c_str(), owner, static_cast<gid_t>(-1))) << path;
    ASSERT_EQ(0, chmod(path.c_str(), mode)) << path;
}

// The process id of a process that has ended, the same at every call.
pid_t ended_process()
{
    static const pid_t ended = [] {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(0);
        int status = 0;
        waitpid(pid, &status, 0);
        return pid;
    }();
    return ended;
}

std::string stale_name(pid_t pid, const char *random = "0")
{
    return ".browser.ini.rk_new-" + std::to_string(static_cast<long>(pid)) + "-" + random;
}

// Dates the file two hours back.
void make_old(const std::string &path)
{
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 7200;
    times[1] = times[0];
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0)) << path;
}

// Names in `folder` that a save left behind.
std::vector<std::string> temporaries_in(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir))
            if (std::strstr(entry->d_name, ".rk_") != nullptr)
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

enum Held { kOld, kNew, kNothing };

struct SaveCase {
    const char *what;
    // Makes the folder "f" and what is at "f/browser.ini" in `root`.
    void (*prepare)(const std::string &root);
    // The setup gives files to another user: only root can make it.
    bool needs_root;
    bool as_user;
    Outcome outcome;
    Held held;
    // A second name in "f" that must hold what "f/browser.ini" holds.
    const char *also;
    // Temporaries that must be there after the save.
    std::vector<std::string> (*left)();
};

std::vector<std::string> nothing_left() { return {}; }

const SaveCase kCases[] = {
    {"another user's 0600 file, unreadable to the caller",
     [](const std::string &root) {
         make_folder(root + "/f", 0, 0755);
         make_file(root + "/f/browser.ini", kBefore, 0, 0, 0600);
     },
     true, true, kOpenRefused, kOld, nullptr, nothing_left},
    {"another user's 0600 file in a folder the caller may write",
     [](const std::string &root) {
         make_folder(root + "/f", 0, 0777);
         make_file(root + "/f/browser.ini", kBefore, 0, 0, 0600);
     },
     true, true, kOpenRefused, kOld, nullptr, nothing_left},
    {"the caller's own 0444 file in its own folder",
     [](const std::string &root) {
         make_folder(root + "/f", user_id(), 0755);
         make_file(root + "/f/browser.ini", kBefore, user_id(), user_group(), 0444);
     },
     false, true, kSaveRefused, kOld, nullptr, nothing_left},
    {"a 0444 file saved by root, who could write it in place",
     [](const std::string &root) {
         make_folder(root + "/f", user_id(), 0755);
         make_file(root + "/f/browser.ini", kBefore, user_id(), user_group(), 0444);
     },
     true, false, kSaved, kNew, nullptr, nothing_left},
    {"another user's 0666 file in a shared sticky folder",
     [](const std::string &root) {
         make_folder(root + "/f", 0, 01777);
         make_file(root + "/f/browser.ini", kBefore, 0, 0, 0666);
     },
     true, true, kSaved, kNew, nullptr, nothing_left},
    {"another user's 0666 file in a folder the caller may write",
     [](const std::string &root) {
         make_folder(root + "/f", 0, 0777);
         make_file(root + "/f/browser.ini", kBefore, 0, kOtherGroup, 0666);
     },
     true, true, kSaved, kNew, nullptr, nothing_left},
    {"the caller's writable file in a read-only folder",
     [](const std::string &root) {
         make_folder(root + "/f", user_id(), 0755);
         make_file(root + "/f/browser.ini", kBefore, user_id(), user_group(), 0644);
         ASSERT_EQ(0, chmod((root + "/f").c_str(), 0555));
     },
     false, true, kSaved, kNew, nullptr, nothing_left},
    {"root saving a user's 0640 file of another group",
     [](const std::string &root) {
         make_folder(root + "/f", user_id(), 0755);
         make_file(root + "/f/browser.ini", kBefore, user_id(), kOtherGroup, 0640);
     },
     true, false, kSaved, kNew, nullptr, nothing_left},
    {"a file with a second hard link",
     [](const std::string &root) {
         make_folder(root + "/f", user_id(), 0755);
         make_file(root + "/f/browser.ini", kBefore, user_id(), user_group(), 0644);
         ASSERT_EQ(0, link((root + "/f/browser.ini").c_str(), (root + "/f/other.ini").c_str()));
     },
     false, true, kSaved, kNew, "other.ini", nothing_left},
    {"a symbolic link to a file",
     [](const std::string &root) {
         make_folder(root + "/f", user_id(), 0755);
         make_file(root + "/f/real.ini", kBefore, user_id(), user_group(), 0644);
         ASSERT_EQ(0, symlink("real.ini", (root + "/f/browser.ini").c_str()));
     },
     false, true, kSaved, kNew, "real.ini", nothing_left},
    {"a symbolic link that names nothing",
     [](const std::string &root) {
         make_folder(root + "/f", user_id(), 0777);
         ASSERT_EQ(0, symlink("missing.ini", (root + "/f/browser.ini").c_str()));
     },
     false, true, kSaveRefused, kNothing, nullptr, nothing_left},
    {"a loop of symbolic links",
     [](const std::string &root) {
         make_folder(root + "/f", user_id(), 0777);
         ASSERT_EQ(0, symlink("loop.ini", (root + "/f/browser.ini").c_str()));
         ASSERT_EQ(0, symlink("browser.ini", (root + "/f/loop.ini").c_str()));
     },
     false, true, kOpenRefused, kNothing, nullptr, nothing_left},
    {"temporaries of killed saves, old and recent, and of a running one",
     [](const std::string &root) {
         make_folder(root + "/f", user_id(), 0777);
         make_file(root + "/f/browser.ini", kBefore, user_id(), user_group(), 0644);
         make_file(root + "/f/" + stale_name(ended_process()), "old", user_id(), user_group(), 0600);
         make_old(root + "/f/" + stale_name(ended_process()));
         make_file(root + "/f/" + stale_name(ended_process(), "recent"), "recent", user_id(), user_group(), 0600);
         make_file(root + "/f/" + stale_name(getpid()), "running", user_id(), user_group(), 0600);
         make_old(root + "/f/" + stale_name(getpid()));
     },
     false, true, kSaved, kNew, nullptr,
     [] {
         return std::vector<std::string>{stale_name(ended_process(), "recent"), stale_name(getpid())};
     }},
};

struct Seen {
    bool exists = false;
    bool is_link = false;
    struct stat info {};
};

Seen look_at(const std::string &path)
{
    Seen seen;
    struct stat link;
    seen.is_link = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    seen.exists = stat(path.c_str(), &seen.info) == 0;
    return seen;
}

TEST(IniSaveRights, EachCaseKeepsWhatAPlainWriteWouldKeep)
{
    {
        TempDir probe;
        const std::string why = why_no_user(probe.path());
        if (!why.empty())
            GTEST_SKIP() << why;
    }
    for (const SaveCase &c : kCases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && !is_root()) {
            std::printf("skipped, needs root to give files to another user: %s\n", c.what);
            continue;
        }
        TempDir dir;
        ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
        c.prepare(dir.path());
        const std::string folder = dir.file("f");
        const std::string path = folder + "/browser.ini";
        const Seen before = look_at(path);

        const int outcome = edit_in_child(path, c.as_user);
        EXPECT_EQ(c.outcome, outcome) << outcome_name(outcome);

        const Seen after = look_at(path);
        const std::string held = read_file(path);
        EXPECT_EQ(c.held == kOld ? kBefore : c.held == kNew ? kAfter : "", held);
        EXPECT_EQ(before.is_link, after.is_link);
        EXPECT_EQ(before.exists, after.exists);
        if (before.exists && after.exists) {
            EXPECT_EQ(before.info.st_uid, after.info.st_uid);
            EXPECT_EQ(before.info.st_gid, after.info.st_gid);
            EXPECT_EQ(before.info.st_mode, after.info.st_mode);
            EXPECT_EQ(before.info.st_nlink, after.info.st_nlink);
        }
        if (c.also != nullptr) {
            EXPECT_EQ(held, read_file(folder + "/" + c.also));
        }
        std::vector<std::string> left = c.left();
        std::vector<std::string> found = temporaries_in(folder);
        std::sort(left.begin(), left.end());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(left, found);
        chmod(folder.c_str(), 0755);
    }
}

#endif

// A opens, B opens, saves and closes, A saves: A's save fails and B's
// change stays; a file created since A opened it on a missing file, or
// removed since, is a change too.
TEST(IniSaveRights, AnEditNeverOverwritesAChangeItDidNotSee)
{
    TempDir dir;
    const std::string path = dir.file("browser.ini");

    struct Case {
        const char *what;
        bool exists_at_open;
        // What B does between A's open and A's save.
        void (*meanwhile)(const std::string &path);
        const char *held;
    };
    const Case cases[] = {
        {"B edits and saves", true,
         [](const std::string &p) {
             iniFileStruct *b = rk_iniOpen(p.c_str(), iniEditInPlace);
             ASSERT_NE(nullptr, b);
             ASSERT_EQ(1, rk_iniWriteValue(b, "paths", "b", iniInt, &b_value));
             ASSERT_EQ(1, rk_iniClose(b));
         },
         "[paths]\nb=2\nkeep=1\nsecret=s\n"},
        {"B writes the file in place, same size", true,
         [](const std::string &p) { write_file(p, "[paths]\nkeep=2\nsecret=s\n"); }, "[paths]\nkeep=2\nsecret=s\n"},
        {"B creates the file A found missing", false, [](const std::string &p) { write_file(p, "[b]\n"); }, "[b]\n"},
        {"B removes the file", true, [](const std::string &p) { ASSERT_TRUE(std::filesystem::remove(p)); }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        if (c.exists_at_open)
            write_file(path, kBefore);
        iniFileStruct *a = rk_iniOpen(path.c_str(), iniEditInPlace);
        ASSERT_NE(nullptr, a);
        ASSERT_EQ(1, rk_iniWriteValue(a, "paths", "a", iniInt, &a_value));
        c.meanwhile(path);
        errno = 0;
        EXPECT_EQ(0, rk_iniClose(a));
        EXPECT_EQ(ESTALE, errno);
        EXPECT_EQ(c.held, read_file(path));
    }

    // Unchanged since the open, the save goes through.
    write_file(path, kBefore);
    iniFileStruct *a = rk_iniOpen(path.c_str(), iniEditInPlace);
    ASSERT_NE(nullptr, a);
    ASSERT_EQ(1, rk_iniWriteValue(a, "paths", "a", iniInt, &a_value));
    EXPECT_EQ(1, rk_iniClose(a));
    EXPECT_EQ("[paths]\na=1\nkeep=1\nsecret=s\n", read_file(path));
}

// Callers may use every slot of the table an edit record gives them: all
// RK_INI_MAX_LINES are there and zero, whatever the file's size.
TEST(IniSaveRights, EditRecordHoldsEverySlotZeroed)
{
    TempDir dir;
    const std::string path = dir.file("three.ini");
    write_file(path, "[a]\nb=1\nc=2\n");
    iniFileStruct *ini = rk_iniOpen(path.c_str(), iniEditInPlace);
    ASSERT_NE(nullptr, ini);
    ASSERT_EQ(3, ini->nLines);
    bool all_zero = true;
    for (int slot = ini->nLines; slot < RK_INI_MAX_LINES; ++slot)
        for (char byte : ini->lines[slot])
            all_zero = all_zero && byte == '\0';
    EXPECT_TRUE(all_zero);
    std::strcpy(ini->lines[100], "x=1\n");
    std::memset(ini->lines[RK_INI_MAX_LINES - 1], 'z', RK_INI_LINE_SIZE - 1);
    EXPECT_EQ(1, rk_iniClose(ini));
    EXPECT_EQ("[a]\nb=1\nc=2\n", read_file(path));
}

}  // namespace
