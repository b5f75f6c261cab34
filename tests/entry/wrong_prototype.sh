#!/bin/sh
# The prototype check bites: a declaration of the table's check compiled
# once with MathWorks' type of mxGetM (it must compile) and once with the
# 32-bit API's int (it must fail, naming the function).
set -u
compiler=$1 table=$2 layer=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat >"$dir/check.cpp" <<'SOURCE'
#include "mex.h"
#include "matlab_api_table.h"
#ifdef WRONG
MEG_CHECK_PROTOTYPE(libmx, mxGetM, int, (const mxArray *pa))
#else
MEG_CHECK_PROTOTYPE(libmx, mxGetM, size_t, (const mxArray *pa))
#endif
SOURCE
flags="-std=c++17 -fsyntax-only -I$layer -I$(dirname "$table")"
if ! "$compiler" $flags "$dir/check.cpp" 2>"$dir/right.log"; then
    echo "the documented prototype of mxGetM does not compile:"; cat "$dir/right.log"; exit 1
fi
if "$compiler" $flags -DWRONG "$dir/check.cpp" 2>"$dir/wrong.log"; then
    echo "a wrong prototype of mxGetM compiled"; exit 1
fi
if ! grep -q "mxGetM is not declared as MathWorks documents it" "$dir/wrong.log"; then
    echo "the wrong prototype failed for another reason:"; cat "$dir/wrong.log"; exit 1
fi
echo "a wrong prototype of mxGetM fails to compile, naming it"
