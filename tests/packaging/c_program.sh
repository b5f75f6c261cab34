#!/bin/sh
# A C99 caller against the installed package through pkg-config: the dev
# component installed into a scratch prefix, tests/megreader/reader.c
# built with -std=c99 -pedantic -Werror, with pkg-config --libs (then it
# needs libmegreader.so.<major> at run time) and statically with --static
# (then it needs no megreader library at all); both print the same, and
# the values they print are the ones megread.read_samples gives.
# Usage: c_program.sh CMAKE BUILD SCRATCH RECORDING_WRITER SOURCE PYTHON
set -eu
cmake=$1 build=$2 scratch=$3 writer=$4 source=$5 python=$6
rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/prefix
"$cmake" --install "$build" --component dev --prefix "$prefix" >/dev/null
"$writer" "$scratch/data" "$scratch/home"
recording=$scratch/data/sample.raw
PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH
strict="-std=c99 -pedantic -Werror -Wall -Wextra"
program=$source/tests/megreader/reader.c

# shellcheck disable=SC2046,SC2086
cc $strict -o "$scratch/reader-shared" "$program" $(pkg-config --cflags --libs megreader)
readelf -d "$scratch/reader-shared" | grep -q 'NEEDED.*\[libmegreader\.so\.[0-9]*\]' ||
    { echo "pkg-config --libs did not link libmegreader.so.<major>"; exit 1; }
# shellcheck disable=SC2046,SC2086
cc $strict -static -o "$scratch/reader-static" "$program" $(pkg-config --cflags --libs --static megreader)
if readelf -d "$scratch/reader-static" | grep -q 'NEEDED.*libmegreader'; then
    echo "pkg-config --static linked the shared library"
    exit 1
fi

HOME=$scratch/home LD_LIBRARY_PATH=$prefix/lib "$scratch/reader-shared" "$recording" 1000 500 >"$scratch/shared.txt"
HOME=$scratch/home "$scratch/reader-static" "$recording" 1000 500 >"$scratch/static.txt"
cmp "$scratch/shared.txt" "$scratch/static.txt" || { echo "the shared and the static build printed differently"; exit 1; }

HOME=$scratch/home "$python" - "$recording" "$scratch/shared.txt" <<'PYTHON'
import sys

import megread

recording, printed = sys.argv[1:]
rows = [line.split(":")[1].split() for line in open(printed) if line.startswith("values ")]
expected = megread.read_samples(recording, start=1000, stop=1500)
assert len(rows) == expected.shape[0] == 133, len(rows)
for k, row in enumerate(rows):
    values = [float(text) for text in row]
    if values != list(expected[k]):
        sys.exit(f"channel {k + 1}: reader.c printed other values than megread.read_samples")
print(f"c_program: reader.c, shared and static, reads the {expected.size} values of megread.read_samples")
PYTHON
