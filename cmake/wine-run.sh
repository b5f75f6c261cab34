#!/bin/sh
# How CTest runs a program of the Windows cross build (the toolchain's
# emulator): under Wine, and when it fails, with a line that says so and
# the exit status. Wine's own messages about starting the program (a DLL
# not found, a failed mapping) are on the error channels that
# scripts/wine-tests.sh leaves on; with every channel off, a program
# that Wine cannot start ends at once with status 53 and says nothing.
#
# Wine is started without address-space randomisation where the system
# allows it: Wine maps the Windows shared user data at a fixed address, and
# now and then a mapping placed at random already holds that address
# ("failed to map the shared user data: c0000018"), which ends the program
# before it starts.
wine=$1
shift
if setarch "$(uname -m)" -R true 2>/dev/null; then
    setarch "$(uname -m)" -R "$wine" "$@"
else
    "$wine" "$@"
fi
status=$?
if [ "$status" -ne 0 ]; then
    echo "wine-run: $1 exited with status $status (WINEPREFIX=${WINEPREFIX:-}, WINEDEBUG=${WINEDEBUG:-})" >&2
fi
exit "$status"
