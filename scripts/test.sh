#!/bin/sh
# Installs what is missing, builds, and runs every test (unit tests, the
# plug-ins through the project's MEX layer and in octave-cli).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)"
