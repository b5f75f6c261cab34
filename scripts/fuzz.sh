#!/bin/sh
# Builds the fuzz targets of fuzz/ with clang into build-fuzz/ (or
# $MEG_FUZZ_BUILD), writes each target's seeds and runs every target for the
# given seconds (default 30), as many at once as there are cores (or
# $MEG_FUZZ_JOBS). Fails when any target finds a crash, a leak, a sanitizer
# report or an input that takes more than a second; the input is kept in
# <build>/findings/. The corpus grows in <build>/corpus/<target>/ from run
# to run. "scripts/fuzz.sh SECONDS NAME..." runs only the targets named
# (dispatcher for fuzz_dispatcher).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MEG_FUZZ_BUILD:-$root/build-fuzz}

# One target: scripts/fuzz.sh --one SECONDS NAME (after the build). The
# fuzzer's messages and the library's own go to the log; a finding leaves
# its input in findings/ and the sanitizer's report on the terminal.
if [ "${1:-}" = "--one" ]; then
    seconds=$2
    name=$3
    corpus=$build/corpus/$name
    hostile=$build/hostile/$name
    log=$build/logs/$name.log
    rm -rf "$hostile"
    mkdir -p "$corpus" "$hostile"
    : >"$log"
    if [ -x "$build/fuzz/seed_$name" ]; then
        "$build/fuzz/seed_$name" "$corpus" "$hostile" >>"$log" 2>&1 ||
            { echo "seed_$name failed (log $log)"; exit 1; }
    fi
    set -- -timeout=1 -rss_limit_mb=2048 -close_fd_mask=3 -artifact_prefix="$build/findings/$name-"
    # The hostile inputs once each, then the fuzzing.
    if [ -n "$(ls "$hostile")" ] &&
        ! HOME=$build/home "$build/fuzz/fuzz_$name" "$@" "$hostile"/* >>"$log" 2>&1; then
        echo "fuzz_$name: FINDING among the hostile inputs (log $log)"
        grep -E "ERROR|runtime error|SUMMARY|Test unit written|^ +#[0-9]+ " "$log" | head -n 40
        exit 1
    fi
    set -- "$@" -max_total_time="$seconds" -max_len=1048576 -print_final_stats=1
    [ -f "$root/fuzz/fuzz_$name.dict" ] && set -- "$@" -dict="$root/fuzz/fuzz_$name.dict"
    if HOME=$build/home "$build/fuzz/fuzz_$name" "$@" "$corpus" >>"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz_$name: ${runs:-?} executions, no finding"
        exit 0
    fi
    echo "fuzz_$name: FINDING (log $log)"
    grep -E "ERROR|runtime error|SUMMARY|Test unit written|^ +#[0-9]+ " "$log" | head -n 40
    exit 1
fi

seconds=${1:-30}
[ $# -gt 0 ] && shift
jobs=${MEG_FUZZ_JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMEG_FUZZ=ON -DMEG_BUILD_TESTS=OFF -DMEG_BUILD_OCTAVE=OFF -DMEG_BUILD_BENCH=OFF \
    -DMEG_BUILD_PYTHON=OFF >/dev/null
cmake --build "$build" --target fuzz_all -j "$(nproc)"

mkdir -p "$build/corpus" "$build/findings" "$build/logs" "$build/home"
if [ $# -gt 0 ]; then
    targets=$*
else
    targets=$(find "$build/fuzz" -maxdepth 1 -type f -perm -u+x -name 'fuzz_*' | sed 's|.*/fuzz_||' | sort)
fi
# Each target in a process of its own; xargs fails when any of them does.
if printf '%s\n' $targets | xargs -P "$jobs" -n 1 "$0" --one "$seconds"; then
    echo "fuzzing: every target ran ${seconds} s without a finding"
else
    echo "fuzzing: a target found a fault (see above)"
    exit 1
fi
