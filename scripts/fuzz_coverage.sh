#!/bin/sh
# Line coverage of the library's sources reached by the fuzz corpora: builds
# the fuzz targets with clang's coverage instrumentation into build-fuzz-cov/
# (or $MEG_COVERAGE_BUILD), runs each target once over its corpus in
# build-fuzz/corpus/<target>/ (or $MEG_FUZZ_BUILD/corpus; scripts/fuzz.sh
# grows them) without fuzzing, merges the profiles and prints llvm-cov's
# report per source file of the library (tests, fixtures and fuzz/ left
# out). "scripts/fuzz_coverage.sh NAME..." covers only the targets named.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
corpora=${MEG_FUZZ_BUILD:-$root/build-fuzz}/corpus
build=${MEG_COVERAGE_BUILD:-$root/build-fuzz-cov}
jobs=${MEG_FUZZ_JOBS:-4}

flags="-fprofile-instr-generate -fcoverage-mapping"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMEG_FUZZ=ON -DMEG_BUILD_TESTS=OFF -DMEG_BUILD_OCTAVE=OFF -DMEG_BUILD_BENCH=OFF \
    -DMEG_BUILD_PYTHON=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$build" --target fuzz_all -j "$jobs"

profiles=$build/profiles
rm -rf "$profiles"
mkdir -p "$profiles" "$build/home"
if [ $# -gt 0 ]; then
    targets=$*
else
    targets=$(find "$build/fuzz" -maxdepth 1 -type f -perm -u+x -name 'fuzz_*' | sed 's|.*/fuzz_||' | sort)
fi
first=""
objects=""
for name in $targets; do
    corpus=$corpora/$name
    if [ ! -d "$corpus" ] || [ -z "$(ls "$corpus")" ]; then
        echo "fuzz_$name: no corpus in $corpus (run scripts/fuzz.sh first)" >&2
        continue
    fi
    # Each input once; the library's messages are not wanted here.
    LLVM_PROFILE_FILE="$profiles/$name-%p.profraw" HOME=$build/home \
        "$build/fuzz/fuzz_$name" -runs=0 -timeout=10 -rss_limit_mb=4096 -close_fd_mask=3 "$corpus" \
        >"$profiles/$name.log" 2>&1 || echo "fuzz_$name: ended with a failure (log $profiles/$name.log)" >&2
    if [ -z "$first" ]; then
        first=$build/fuzz/fuzz_$name
    else
        objects="$objects -object=$build/fuzz/fuzz_$name"
    fi
done
llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
# shellcheck disable=SC2086
llvm-cov report -instr-profile="$profiles/merged.profdata" "$first" $objects \
    -ignore-filename-regex='(^|/)(tests|fuzz|usr)/' "$root"/header "$root"/data "$root"/support \
    "$root"/geometry "$root"/buffers "$root"/signal
