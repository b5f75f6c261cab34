// Running a built program the way a shell would, for the tests of megdump:
// its standard streams set up, its exit status taken, never waited on for
// ever.
#pragma once

#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/types.h>
#endif

namespace tools_tests {

#ifndef _WIN32
// Waits for `pid` at most `seconds`, then kills it: -1 when it did not end
// by itself, -2 when a signal ended it, else its exit status.
int wait_or_kill(pid_t pid, int seconds = 10);
#endif

// Runs `program` with `args`: standard input from descriptor `input` of this
// process unless it is -1, standard output to the file `out` (closed when
// `out` is empty), standard error to the file `err`. Gives its exit status
// as wait_or_kill does; -3 when it could not be started.
int run_program(const std::string &program, const std::vector<std::string> &args, const std::string &out,
                const std::string &err, int input = -1);

}  // namespace tools_tests
