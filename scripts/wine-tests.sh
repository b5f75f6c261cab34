#!/bin/sh
# Cross-builds the library, the entry points over the project's MEX layer,
# megdump and the C++ tests for 64-bit Windows with MinGW-w64 into
# build-mingw/ (or the folder given as the first argument; further
# arguments go to cmake, e.g. -DMEG_BUILD_BENCH=ON), and runs the tests
# under Wine: a prefix of its own in that folder, one wineserver kept
# for the whole run, each test bounded in time. Prints how long it took.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-mingw}
[ $# -gt 0 ] && shift
started=$(date +%s)
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMEG_BUILD_OCTAVE=OFF -DMEG_BUILD_PYTHON=OFF -DMEG_BUILD_BENCH=OFF "$@"
cmake --build "$build" -j "$(nproc)"
built=$(date +%s)

WINEPREFIX=$build/wine-prefix
WINEDEBUG=-all
# No Mono nor Gecko installer dialogs while the prefix is made.
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
# One server for every test (each start of a program would otherwise start
# and stop one), then the prefix made once (about 12 s the first time).
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot --init >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$(nproc)"
finished=$(date +%s)
echo "Windows build: $((built - started)) s; tests under Wine: $((finished - built)) s"
