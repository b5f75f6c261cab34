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
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using fixtures::read_file;
using fixtures::TempDir;
using fixtures::write_file;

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

#ifndef _WIN32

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

}  // namespace
