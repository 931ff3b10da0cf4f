#!/usr/bin/env bash
# Runs a command on an Xvfb display of its own (1366 x 768, or $CORVALEN_SCREEN), so GUI tests can run side by side:
# real pointer and key input through XTest is per display.
set -uo pipefail
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${CORVALEN_SCREEN:-1366x768}x24" -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
server=$!
read -r number <"$fifo"
rm -f "$fifo"
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
