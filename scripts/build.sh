#!/bin/sh
# Configures and builds the library, the plug-ins for Octave and the tests
# into build/ (or the folder given as the first argument; further arguments
# go to cmake, e.g. -DMEG_SANITIZE=ON). The MATLAB plug-ins (megmeta.mexa64,
# megsamples.mexa64, megft_recording.mexa64, with their help .m files) land
# in build/matlab/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[ $# -gt 0 ] && shift
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j "$(nproc)"
