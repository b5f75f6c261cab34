#!/bin/sh
# Configures and builds the library, the plug-ins for Octave and the tests
# into build/ (or the folder given as the first argument).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"
