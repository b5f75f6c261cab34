#!/bin/sh
# run_octave.sh OCTAVE_CLI MEX_DIR FIXTURE_MAKER SCRIPT
# Writes the fixtures into a fresh temporary folder, makes it HOME, and runs
# SCRIPT in octave-cli with the plug-ins on the path. Fails when the script
# raises an error. MEG_TOOLBOX names the toolbox folder for the scripts
# (by default the source's toolbox/).
set -eu
octave=$1 mexdir=$2 maker=$3 script=$4
toolbox=${MEG_TOOLBOX:-$(cd "$(dirname "$script")/../.." && pwd)/toolbox}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/data"
"$maker" "$work/data" "$work/home"
HOME="$work/home" MEG_FIXTURES="$work/data" MEG_TOOLBOX="$toolbox" \
    "$octave" --norc --no-history --quiet --no-window-system \
    --eval "addpath('$mexdir'); addpath('$(dirname "$script")'); source('$script');"
