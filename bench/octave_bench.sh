#!/bin/sh
# octave_bench.sh [BUILD]: the plug-ins in octave-cli against their floors.
# Writes a 1 GiB recording (256 channels of 16-bit samples) with the tests'
# writer into a temporary folder under /tmp, builds the bare plug-ins of the
# floors there with mkoctfile, reads the file once into the page cache and
# runs octave/bench_plugins.m on the plug-ins of BUILD (default: build/,
# configured by scripts/build.sh) and the toolbox of the source tree.
# MEG_BENCH_REPS (default 5) sets the repetitions; MEG_BENCH_NTP the time
# points of the recording; MEG_BENCH_MEX another folder of plug-ins to
# measure (those of an older build, say) in place of BUILD/mex. The folder is removed at the end. The library's
# notes on standard error (no master header for the recording) are shown
# only when octave-cli fails.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" -j 6 --target megreader octave_plugins write_bench_recording >/dev/null
work=$(mktemp -d /tmp/megbench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/mex"
printf '[paths]\ndata_root = %s\n' "$work" > "$work/home/browser.ini"
"$build/bench/write_bench_recording" "$work/bench.raw" 256 ${MEG_BENCH_NTP:-}
CXXFLAGS="-std=c++17 -O2 -fPIC" mkoctfile --mex -o "$work/mex/bare_matrix.mex" \
    "$root/bench/octave/bare_matrix.cpp" >/dev/null
CXXFLAGS="-std=c++17 -O2 -fPIC" mkoctfile --mex -I"$root" -o "$work/mex/bare_struct.mex" \
    "$root/bench/octave/bare_struct.cpp" "$root/entry/header_struct.cpp" \
    "$build/libmegreader.a" >/dev/null
cat "$work/bench.raw" > /dev/null
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
HOME="$work/home" MEG_BENCH_FILE="$work/bench.raw" MEG_BENCH_REPS="${MEG_BENCH_REPS:-5}" \
    octave-cli --norc --no-history --quiet --no-window-system \
    --eval "addpath('${MEG_BENCH_MEX:-$build/mex}'); addpath('$root/toolbox'); addpath('$work/mex'); source('$root/bench/octave/bench_plugins.m');" \
    2>"$work/stderr.txt" || { cat "$work/stderr.txt" >&2; exit 1; }
