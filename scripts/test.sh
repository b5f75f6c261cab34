#!/bin/sh
# Installs what is missing, builds, and runs every test (unit tests, the
# plug-ins through the project's MEX layer and in octave-cli, the packages as
# users install them: the Python sdist, the C++ package from a project of its
# own, Octave's pkg install, and every example of the README), then the same
# suite built with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (any report fails its test), then the tests that run threads
# built with ThreadSanitizer into build-tsan/, then every fuzz target for 30
# seconds (scripts/fuzz.sh), then the library, the entry points, megdump and
# the C++ tests built with clang 13 and libc++ 13, a library that lacks what
# GCC 8's lacks (scripts/libcxx-tests.sh), then the Windows build of the
# library, the entry points, megdump and the C++ tests, run under Wine
# (scripts/wine-tests.sh).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"
"$root/scripts/build.sh" "$root/build" -DMEG_WERROR=ON
# The tests set HOME to folders of their own; a test that forgets must not
# see or change the real home folder.
scratch_home=$(mktemp -d)
trap 'rm -rf "$scratch_home"' EXIT
HOME=$scratch_home ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)"

"$root/scripts/build.sh" "$root/build-asan" -DMEG_SANITIZE=ON -DMEG_BUILD_BENCH=OFF -DMEG_WERROR=ON
HOME=$scratch_home ctest --test-dir "$root/build-asan" --output-on-failure -j "$(nproc)"

# The library and the tests that run threads alone, with ThreadSanitizer.
threaded="data_recording data_read_threads support_message"
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMEG_TSAN=ON -DMEG_WERROR=ON \
    -DMEG_BUILD_OCTAVE=OFF -DMEG_BUILD_PYTHON=OFF -DMEG_BUILD_BENCH=OFF
# shellcheck disable=SC2086
cmake --build "$root/build-tsan" -j "$(nproc)" --target $threaded
HOME=$scratch_home TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$root/build-tsan" --output-on-failure \
    -j "$(nproc)" -R "^($(echo $threaded | tr ' ' '|'))\."

"$root/scripts/fuzz.sh" 30

"$root/scripts/libcxx-tests.sh"

"$root/scripts/wine-tests.sh"
