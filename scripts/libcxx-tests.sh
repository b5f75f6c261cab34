#!/bin/sh
# Builds the library, the entry points over the project's MEX layer, megdump
# and the C++ tests with clang 13 and its C++ library libc++ 13 into
# build-libcxx/ (or the folder given as the first argument; further
# arguments go to cmake; MEG_JOBS bounds the jobs), GoogleTest built from
# Debian's sources with the same library, and runs those tests. Like GCC 8's, that library has no
# floating-point to_chars or from_chars: the build shows the code needs
# nothing the compilers of MATLAB users lack. Prints how long it took.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-libcxx}
[ $# -gt 0 ] && shift
jobs=${MEG_JOBS:-$(nproc)}
started=$(date +%s)
CC=clang-13 CXX=clang++-13 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++ \
    -DCMAKE_SHARED_LINKER_FLAGS=-stdlib=libc++ -DCMAKE_MODULE_LINKER_FLAGS=-stdlib=libc++ \
    -DMEG_BUILD_OCTAVE=OFF -DMEG_BUILD_PYTHON=OFF -DMEG_BUILD_BENCH=OFF -DMEG_GTEST_SOURCES=ON -DMEG_WERROR=ON "$@"
cmake --build "$build" -j "$jobs"
built=$(date +%s)
# The packages and the README's examples are built with the system's own
# compiler and library, and are tested by the main build.
scratch_home=$(mktemp -d)
trap 'rm -rf "$scratch_home"' EXIT
HOME=$scratch_home ctest --test-dir "$build" --output-on-failure -j "$jobs" -E '^(packaging|readme)'
finished=$(date +%s)
echo "clang 13 and libc++ 13 build: $((built - started)) s; tests: $((finished - built)) s"
