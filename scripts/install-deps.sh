#!/bin/sh
# Installs, as root with apt-get, the Debian packages the build and the tests
# need, and only those that are not there yet.
set -eu
packages="cmake g++ make pkgconf libgtest-dev libgmock-dev libbenchmark-dev octave octave-dev python3-dev pybind11-dev python3-pybind11 python3-numpy python3-mne python3-dask python3-distributed python3-pytest python3-pip python3-setuptools python3-wheel python3-build python3-venv clang libclang-rt-dev clang-format black locales g++-mingw-w64-x86-64-posix wine wine64 clang-13 libc++-13-dev libc++abi-13-dev googletest"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing
fi
