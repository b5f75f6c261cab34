#!/bin/sh
# The names the shared library exports are the checked-in list's, no more
# and no fewer: read with nm -D from libmegreader.so (whose soname must be
# libmegreader.so.<major>) or with objdump -p from megreader.dll.
# Usage: exports.sh LIBRARY LIST NM_OR_OBJDUMP
set -eu
library=$1 list=$2 tool=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
case $library in
*.dll)
    # The export table's name pointer table: "[ordinal] name" lines after
    # its heading, up to the next blank line.
    "$tool" -p "$library" |
        sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*\([A-Za-z_][A-Za-z0-9_]*\)[[:space:]]*$/\1/p' |
        LC_ALL=C sort >"$scratch/exported"
    ;;
*)
    # Defined dynamic symbols without their version; the version node
    # itself is an absolute symbol, not a name of the interface.
    "$tool" -D --defined-only "$library" | awk '$2 != "A" { sub(/@.*/, "", $3); print $3 }' |
        LC_ALL=C sort >"$scratch/exported"
    soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\].*/\1/p')
    case $soname in
    libmegreader.so.[0-9]*) ;;
    *) echo "soname '$soname' is not libmegreader.so.<major>"; exit 1 ;;
    esac
    ;;
esac
LC_ALL=C sort "$list" >"$scratch/listed"
[ -s "$scratch/exported" ] || { echo "found no exported names in $library"; exit 1; }
if ! diff "$scratch/listed" "$scratch/exported" >"$scratch/diff"; then
    echo "$library exports other names than $list (< listed only, > exported only):"
    cat "$scratch/diff"
    exit 1
fi
echo "exports: $(wc -l <"$scratch/exported") names, as listed"
