/*
 * Starts a program with its standard streams redirected and turns the way it ended into one int.
 * With POSIX, run_program lists the redirections as spawn file actions, which take effect in the
 * child only, then hands the pid to wait_or_kill, which polls until the child ends or the time is
 * up. On Windows the streams of this process are swapped for the files, the child inherits them,
 * and they are put back after it ends.
 */
#include "tests/tools/run_program.h"

#ifndef _WIN32

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

namespace tools_tests {

int wait_or_kill(pid_t pid, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child is still running, so the clock can be checked
    // between polls.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The killed child still has to be reaped, or it would stay behind as a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // WEXITSTATUS means something only after a normal exit: exit(3) gives 3, while a child ended
    // by SIGSEGV gives -2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

int run_program(const std::string &program, const std::vector<std::string> &args, const std::string &out,
                const std::string &err, int input)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input != -1)
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    if (out.empty())
        posix_spawn_file_actions_addclose(&actions, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char *> argv = {const_cast<char *>(program.c_str())};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    // posix_spawn finds the end of the arguments by this null pointer. The pointers lead into
    // `program` and `args`, which outlive the call.
    argv.push_back(nullptr);
    pid_t pid;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // `pid` is set only when the spawn succeeded, so it is not used otherwise.
    return spawned == 0 ? wait_or_kill(pid) : -3;
}

}  // namespace tools_tests

#else

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace tools_tests {

namespace {

// The UTF-16 form of a UTF-8 text: names and arguments reach the program
// whole, whatever the code page.
std::wstring wide(const std::string &text)
{
    // A length of -1 makes the count include the terminating zero: "ab" gives 3, and the resize
    // below cuts the result back to 2.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], n);
    out.resize(out.size() - 1);
    return out;
}

}  // namespace

// The program's standard streams are this process's while it runs, set to
// the files for the time of the call (a wait without a bound: CTest bounds
// the test's time).
int run_program(const std::string &program, const std::vector<std::string> &args, const std::string &out,
                const std::string &err, int input)
{
    // Text still buffered is written out while descriptors 1 and 2 lead to this process's own
    // outputs.
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved[3] = {_dup(0), _dup(1), _dup(2)};
    const int out_fd = out.empty() ? -1 : _wopen(wide(out).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0644);
    const int err_fd = _wopen(wide(err).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0644);
    if (input != -1)
        _dup2(input, 0);
    if (out_fd < 0)
        _close(1);
    else
        _dup2(out_fd, 1);
    _dup2(err_fd, 2);
    // Each argument quoted, as the program's startup code splits them again.
    std::vector<std::wstring> quoted = {L"\"" + wide(program) + L"\""};
    for (const std::string &a : args)
        quoted.push_back(L"\"" + wide(a) + L"\"");
    std::vector<const wchar_t *> argv;
    for (const std::wstring &q : quoted)
        argv.push_back(q.c_str());
    argv.push_back(nullptr);
    const intptr_t status = _wspawnv(_P_WAIT, wide(program).c_str(), argv.data());
    // Putting back the saved copies also reopens descriptor 1 when it was closed for an empty
    // `out`.
    for (int fd = 0; fd < 3; ++fd) {
        _dup2(saved[fd], fd);
        _close(saved[fd]);
    }
    if (out_fd >= 0)
        _close(out_fd);
    _close(err_fd);
    return status < 0 ? -3 : static_cast<int>(status);
}

}  // namespace tools_tests

#endif
