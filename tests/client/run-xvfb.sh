#!/usr/bin/env bash
# run-xvfb.sh <program> [args...]
# Runs a window test on an X server of its own: Xvfb picks a free display and
# tells it through a pipe, so parallel tests never collide. The server is
# stopped by the process id recorded here. VOG_XVFB_SCREEN sets the screen
# (width x height x depth), 1600x1000x24 unless given.
set -euo pipefail
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: the window test cannot run" >&2; exit 1; }
fifo="$(mktemp -u "${TMPDIR:-/tmp}/xvfb.XXXXXX")"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${VOG_XVFB_SCREEN:-1600x1000x24}" -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$fifo"' EXIT
display=""
read -r -t 30 display <"$fifo" || true
if [ -z "$display" ]; then
    echo "Xvfb did not report a display" >&2
    exit 1
fi
export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
"$@"
