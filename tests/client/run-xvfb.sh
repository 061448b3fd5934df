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
# Waited for, not only told to end: a server still going down when this
# script returns is counted as left running by the test's runner.
# An ended child stays as a zombie until waited for, so the loop looks at its
# state rather than asking whether its pid exists.
stop_xvfb() {
    kill "$xvfb_pid" 2>/dev/null || true
    local state
    for _ in $(seq 100); do
        state="$(sed 's/.*) //' "/proc/$xvfb_pid/stat" 2>/dev/null | cut -c1 || true)"
        [ -n "$state" ] && [ "$state" != Z ] || break
        sleep 0.1
    done
    kill -KILL "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    rm -f "$fifo"
}
trap stop_xvfb EXIT
display=""
read -r -t 30 display <"$fifo" || true
if [ -z "$display" ]; then
    echo "Xvfb did not report a display" >&2
    exit 1
fi
export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
"$@"
