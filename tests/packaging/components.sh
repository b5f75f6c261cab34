#!/bin/sh
# The install components: each installs only into its own folders, and
# together they install everything a plain cmake --install does (a rule
# without a component would be in neither).
# Usage: components.sh CMAKE BUILD SCRATCH TOOLBOX_FOLDER
set -eu
cmake=$1 build=$2 scratch=$3 toolbox=$4
rm -rf "$scratch"
files() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | sort); }

"$cmake" --install "$build" --prefix "$scratch/all" >/dev/null
files "$scratch/all" >"$scratch/all.txt"
: >"$scratch/union.txt"
for component in toolbox cli python dev; do
    case $component in
    toolbox) allowed="^$toolbox/" ;;
    cli) allowed='^(bin/megdump|share/man/man1/megdump\.1)$' ;;
    python) allowed='^lib/python[^/]*/[^/]*-packages/megread' ;;
    dev) allowed='^(include/megreader/|lib/libmegreader\.(a|so|so\.[0-9.]+)$|lib/cmake/megreader/|lib/pkgconfig/megreader\.pc$)' ;;
    esac
    "$cmake" --install "$build" --component "$component" --prefix "$scratch/$component" >/dev/null
    files "$scratch/$component" >"$scratch/$component.txt"
    [ -s "$scratch/$component.txt" ] || { echo "component $component installs nothing"; exit 1; }
    if grep -Ev "$allowed" "$scratch/$component.txt" >"$scratch/stray.txt"; then
        echo "component $component installs outside its folders:"
        cat "$scratch/stray.txt"
        exit 1
    fi
    cat "$scratch/$component.txt" >>"$scratch/union.txt"
done
sort -o "$scratch/union.txt" "$scratch/union.txt"
if ! diff "$scratch/all.txt" "$scratch/union.txt" >"$scratch/diff.txt"; then
    echo "cmake --install and its four components differ (< in no component):"
    cat "$scratch/diff.txt"
    exit 1
fi
grep -qx "$toolbox/megmeta.mex" "$scratch/toolbox.txt" ||
    { echo "the toolbox folder holds no megmeta.mex"; exit 1; }
echo "components: $(wc -l <"$scratch/all.txt") files, each in one of toolbox, cli, python, dev"
