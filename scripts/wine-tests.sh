#!/bin/sh
# Cross-builds the library, the entry points over the project's MEX layer,
# megdump, the MATLAB plug-ins (build-mingw/matlab/ and
# build-mingw/megreader-<version>-win64.zip) and the C++ tests for 64-bit
# Windows with MinGW-w64 into build-mingw/ (or the folder given as the
# first argument; further arguments go to cmake, e.g. -DMEG_BUILD_BENCH=ON),
# and runs the tests under Wine: a prefix of its own in that folder, made
# completely before any test starts, one wineserver kept for the whole
# run, each test bounded in time. Prints how long it took.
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
# Wine's messages about starting a program stay on (a DLL it cannot load,
# memory it cannot map, an unhandled exception); everything else is off.
WINEDEBUG=-all,err+module,err+process,err+virtual,err+seh,err+winediag
# No Mono nor Gecko installer dialogs while the prefix is made.
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
# The prefix is made first, alone, and the server that made it is waited
# for until it has ended (wineboot may return while the prefix's DLLs and
# registry are still being written: a test started then fails at once,
# silently). Then one server for every test (each start of a program
# would otherwise start and stop one), and one program run on it, which
# must start, before the tests run many at once.
# Without address-space randomisation, as cmake/wine-run.sh runs the tests.
fixed_layout() {
    if setarch "$(uname -m)" -R true 2>/dev/null; then setarch "$(uname -m)" -R "$@"; else "$@"; fi
}
mkdir -p "$WINEPREFIX"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    fixed_layout wineboot --init >/dev/null 2>&1
    wineserver -w
fi
for dll in kernel32.dll msvcrt.dll ucrtbase.dll; do
    if [ ! -f "$WINEPREFIX/drive_c/windows/system32/$dll" ]; then
        echo "wine-tests.sh: the prefix $WINEPREFIX is incomplete (no $dll)" >&2
        exit 1
    fi
done
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
if ! fixed_layout wine cmd /c exit 0; then
    echo "wine-tests.sh: Wine cannot start a program in $WINEPREFIX" >&2
    exit 1
fi
ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$(nproc)"
finished=$(date +%s)
echo "Windows build: $((built - started)) s; tests under Wine: $((finished - built)) s"
echo "MATLAB plug-ins for Windows: $build/matlab/, packed in $(ls "$build"/megreader-*-win64.zip)"
