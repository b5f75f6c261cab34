#!/bin/sh
# Octave's package as a user installs it: pkg install of the tarball into a
# scratch prefix (which builds the plug-ins with mkoctfile), then each
# Octave test script with nothing on the path but what pkg load megreader
# puts there, on the recordings of the fixture writer.
# test_cases.m reads the recordings of the Python tests' writer and the
# table of cases, as tests/octave runs it.
# Usage: octave_package.sh OCTAVE_CLI TARBALL SCRATCH FIXTURE_MAKER TESTS_DIR CASES_MAKER CASES
set -eu
octave=$1 tarball=$2 scratch=$3 octave_maker=$4 tests=$5 cases_maker=$6 cases=$7
rm -rf "$scratch"
mkdir -p "$scratch/install-home"
list=$scratch/octave_packages
prefix=$scratch/packages
run() {
    "$octave" --norc --no-history --quiet --no-window-system \
        --eval "pkg prefix '$prefix' '$prefix'; pkg local_list '$list'; $1"
}
# pkg install runs make with as many jobs as OMP_NUM_THREADS says.
HOME=$scratch/install-home OMP_NUM_THREADS=${OMP_NUM_THREADS:-4} \
    run "pkg install '$tarball';" >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; exit 1; }
folder=$(HOME=$scratch/install-home run "pkg load megreader; printf('%s', fileparts(which('megft_read_header')));")
mex=$(HOME=$scratch/install-home run "pkg load megreader; printf('%s', which('megmeta'));")
case $mex in "$folder"/*/megmeta.mex) ;; *) echo "pkg load gives megmeta as '$mex'"; exit 1 ;; esac
# help megreader lists the package's functions, and pkg describe reads
# the whole DESCRIPTION.
help=$(HOME=$scratch/install-home run "pkg load megreader; help megreader" 2>&1) ||
    { echo "help megreader failed: $help"; exit 1; }
for name in megmeta megsamples megreader_config megreader_quiet megft_read_header megft_read_data megft_read_event; do
    case $help in *"$name "*) ;; *) echo "help megreader does not list $name: $help"; exit 1 ;; esac
done
describe=$(HOME=$scratch/install-home run "pkg describe -verbose megreader" 2>&1) ||
    { echo "pkg describe -verbose megreader failed: $describe"; exit 1; }
case $describe in *"octave >= 6.1"*"megreader_quiet"*) ;; *) echo "pkg describe -verbose megreader gives: $describe"; exit 1 ;; esac

count=0
for script in "$tests"/test_*.m; do
    work=$scratch/work
    rm -rf "$work"
    mkdir -p "$work/home" "$work/data"
    maker=$octave_maker
    [ "$(basename "$script")" = test_cases.m ] && maker=$cases_maker
    "$maker" "$work/data" "$work/home"
    HOME="$work/home" MEG_FIXTURES="$work/data" MEG_TOOLBOX="$folder" MEG_CASES="$cases" \
        run "pkg load megreader; addpath('$tests'); source('$script');" ||
        { echo "$(basename "$script") failed with the installed package"; exit 1; }
    count=$((count + 1))
done
[ "$count" -gt 0 ]
echo "octave package: installed from $(basename "$tarball"), $count test scripts passed with pkg load megreader"
