// megsamples' memory guard under the limits of the process: a result that
// does not fit into the address space left by RLIMIT_AS is refused with
// megreader:OutOfMemory before anything is allocated for it, and one that
// fits is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mexlayer.h"
#include "tests/entry/argument_arrays.h"
#include "tests/entry/site_recording.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/home_guard.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MEG_SHADOW_MEMORY 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MEG_SHADOW_MEMORY 1
#endif

namespace {

#if !defined(_WIN32) && !defined(MEG_SHADOW_MEMORY) && defined(__linux__)

// The address space the process maps now, in bytes.
double mapped_now()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 7, "VmSize:") == 0)
            return std::stod(line.substr(7)) * 1024.0;
    return 0;
}

TEST(MegsamplesMemory, AResultPastTheAddressSpaceLimitIsRefusedBeforeItIsMade)
{
    support_tests::HomeGuard home;
    fixtures::TempDir dir;
    home.set(dir.path());
    entry_tests::write_site_recording(dir, 4, 1200);
    entry_tests::Arrays arrays;
    const mxArray *list = arrays.add("list", mexlayer::matrix(1, 2, {1, 2}));
    const mxArray *offset = arrays.add("offset", mxCreateDoubleScalar(0));
    const mxArray *few = arrays.add("few", mxCreateDoubleScalar(1000));
    // 2 x 40e6 doubles: 640 MB, twice that with the host's copy, in an
    // address space that has 256 MiB left.
    const mxArray *many = arrays.add("many", mxCreateDoubleScalar(40e6));
    const mxArray *name = arrays.add("name", mxCreateString(dir.file("rec.raw").c_str()));

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        alarm(30);
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(mapped_now() + 256.0 * 1024 * 1024);
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(10);
        mexlayer::Call refused = mexlayer::call(1, {list, offset, many, name});
        if (!refused.raised || refused.identifier != "megreader:OutOfMemory" ||
            refused.error != "ERROR: Not enough memory for the samples asked for." || !refused.outputs.empty())
            _exit(11);
        mexlayer::Call read = mexlayer::call(1, {list, offset, few, name});
        if (read.raised || read.outputs.size() != 1 || mxGetN(read.outputs[0]) != 1000)
            _exit(12);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit set; 11: not refused as out of memory; 12: not read";
}

#endif

}  // namespace
