#!/bin/sh
# A C++ caller against the installed package, both ways: the dev component
# installed into a scratch prefix, the project of downstream/ built with
# find_package(megreader) (over megreader::shared and megreader::megreader)
# and reader.cpp built with pkg-config's flags, each run on a recording;
# every installed header compiled on its own; and a project that takes the
# sources in with add_subdirectory keeps its own build type. reader.cpp is
# the README's example.
# Usage: downstream.sh CMAKE BUILD SCRATCH RECORDING_WRITER SOURCE
set -eu
cmake=$1 build=$2 scratch=$3 writer=$4 source=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/prefix
"$cmake" --install "$build" --component dev --prefix "$prefix" >/dev/null
"$writer" "$scratch/data" "$scratch/home"
recording=$scratch/data/sample.raw
expected="133 channels, 1000 points at 1000 Hz; the first value "

"$cmake" -S "$here/downstream" -B "$scratch/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
"$cmake" --build "$scratch/cmake-build" >/dev/null
for program in reader reader_static; do
    out=$(HOME=$scratch/home "$scratch/cmake-build/$program" "$recording" 2>/dev/null | tail -n 1)
    case $out in "$expected"*) ;; *) echo "find_package build of $program printed: $out"; exit 1 ;; esac
done

flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs megreader)
[ "$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --modversion megreader)" = "$MEG_PROJECT_VERSION" ]
# shellcheck disable=SC2086
c++ -std=c++17 -o "$scratch/reader-pc" "$here/downstream/reader.cpp" $flags
out=$(HOME=$scratch/home LD_LIBRARY_PATH=$prefix/lib "$scratch/reader-pc" "$recording" 2>/dev/null | tail -n 1)
case $out in "$expected"*) ;; *) echo "pkg-config build printed: $out"; exit 1 ;; esac

# Each header stands on its own with the one include root.
count=0
for header in $(cd "$prefix/include" && find megreader -name '*.h' -o -name '*.hpp' | sort); do
    printf '#include <%s>\n' "$header" | c++ -std=c++17 -fsyntax-only -I"$prefix/include" -x c++ - ||
        { echo "$header does not compile on its own"; exit 1; }
    count=$((count + 1))
done
[ "$count" -gt 10 ]
"$cmake" -S "$here/parent" -B "$scratch/parent-build" -DMEGREADER_SOURCE="$source" >"$scratch/parent.log" 2>&1 ||
    { cat "$scratch/parent.log"; exit 1; }
echo "downstream: find_package and pkg-config builds read $recording; $count headers stand alone;" \
    "add_subdirectory leaves the parent's choices"
