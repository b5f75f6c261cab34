#!/bin/sh
# How CTest runs a program of the Windows cross build (the toolchain's
# emulator): under Wine, and when it fails, with a line that says so and
# the exit status. Wine's own messages about starting the program (a DLL
# not found, a failed mapping) are on the error channels that
# scripts/wine-tests.sh leaves on; with every channel off, a program
# that Wine cannot start ends at once with status 53 and says nothing.
wine=$1
shift
"$wine" "$@"
status=$?
if [ "$status" -ne 0 ]; then
    echo "wine-run: $1 exited with status $status (WINEPREFIX=${WINEPREFIX:-}, WINEDEBUG=${WINEDEBUG:-})" >&2
fi
exit "$status"
