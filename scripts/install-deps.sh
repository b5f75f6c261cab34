#!/bin/sh
# Installs, as root with apt-get, the Debian packages the build and the tests
# need, and only those that are not there yet; then, with npm, the BIDS
# validator the Python tests run, into the project's .cache/.
set -eu
packages="cmake g++ make nodejs pkgconf libgtest-dev libgmock-dev libbenchmark-dev octave octave-dev python3-dev pybind11-dev python3-pybind11 python3-numpy python3-mne python3-dask python3-distributed python3-pytest python3-pip python3-setuptools python3-wheel python3-build python3-venv clang libclang-rt-dev clang-format black locales acl g++-mingw-w64-x86-64-posix wine wine64 clang-13 libc++-13-dev libc++abi-13-dev googletest"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# npm comes with some builds of nodejs; Debian's is a package of its own.
command -v npm >/dev/null 2>&1 || missing="$missing npm"
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing
fi
# The BIDS validator of the Python tests (npm's bids-validator, on Debian's
# node), into the project's own .cache/, not the system's.
validator="$(cd "$(dirname "$0")/.." && pwd)/.cache/bids-validator"
if [ ! -x "$validator/node_modules/.bin/bids-validator" ]; then
    echo "Installing: bids-validator@1.15.0 into $validator"
    mkdir -p "$validator"
    npm install --prefix "$validator" --no-audit --no-fund --loglevel=error bids-validator@1.15.0
fi
