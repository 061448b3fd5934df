#!/usr/bin/env bash
# check-run-isolated.sh <sandbox base>
# Checks, with the system's own tools, what run-isolated.sh promises a test
# about System V semaphores: one made outside the test is not seen inside it,
# and one the test leaves behind ends with the test; about processes: one the
# test leaves running is killed and named; and about X servers: one
# a test with a network of its own starts puts no socket in the machine's
# folder of X sockets, where it would replace another X server's.
set -euo pipefail
export LC_ALL=C
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
base="$1"

if ! unshare -i true 2>/dev/null; then
    # CTest counts this line as a skip, which scripts/test fails.
    echo "Totals: 0 passed, 0 failed, 1 skipped (IPC objects of its own need root)"
    exit 0
fi

# The keys of the semaphores this process sees, one a line.
semaphore_keys() {
    ipcs -s | awk '$1 ~ /^0x/ { print $1 }'
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Made outside the test, and removed when this check ends.
outside_id="$(ipcmk -S 1 | awk '{ print $NF }')"
trap 'ipcrm -s "$outside_id" 2>/dev/null || true' EXIT
outside_key="$(ipcs -s | awk -v id="$outside_id" '$2 == id { print $1 }')"
[ -n "$outside_key" ] || fail "no semaphore was made outside the test"
if "$here/run-isolated.sh" "$base" ipcs -s | grep -qF "$outside_key"; then
    fail "the test saw the semaphore $outside_key made outside it"
fi

# Made inside the test and never removed, as a killed process leaves one.
# Its id counts only where it was made, so it is told by its key.
left_key="$("$here/run-isolated.sh" "$base" bash -c \
    'id="$(ipcmk -S 1 | awk "{ print \$NF }")"; ipcs -s | awk -v id="$id" "\$2 == id { print \$1 }"')"
[ -n "$left_key" ] || fail "the test made no semaphore"
if semaphore_keys | grep -qxF "$left_key"; then
    ipcrm -S "$left_key"
    fail "the semaphore $left_key the test left behind outlived it"
fi

# A process the test leaves running with its HOME, in a session of its own as
# a service starts its clients: killed, named, and the test fails for it.
if left="$("$here/run-isolated.sh" "$base" bash -c 'setsid sleep 60 </dev/null >/dev/null 2>&1 &' 2>&1)"; then
    fail "a test that left a process running passed"
fi
case "$left" in
*"they were killed:"*" sleep"*) ;;
*) fail "the process the test left running was not named: $left" ;;
esac

# An X server in a test with a network of its own (VOG_PRIVATE_NET), its
# socket told by device and inode while the machine's folder is looked at.
command -v Xvfb >/dev/null || fail "Xvfb is not installed"
handshake="$(mktemp -d)"
trap 'ipcrm -s "$outside_id" 2>/dev/null || true; rm -rf "$handshake"' EXIT
mkfifo "$handshake/socket" "$handshake/looked"
# Held open both ways here, so that neither side blocks in opening one.
exec 3<>"$handshake/socket" 4<>"$handshake/looked"
VOG_PRIVATE_NET=1 "$here/run-isolated.sh" "$base" bash -c '
    mkfifo "$TMPDIR/display"
    Xvfb -displayfd 3 -nolisten tcp 3>"$TMPDIR/display" 2>/dev/null &
    xvfb=$!
    read -r -t 30 display <"$TMPDIR/display" || true
    stat -c "%d:%i" "/tmp/.X11-unix/X$display" >"$1" 2>/dev/null || echo "none" >"$1"
    read -r -t 30 _ <"$2" || true
    kill "$xvfb"
    wait "$xvfb" || true' _ "$handshake/socket" "$handshake/looked" 3>&- 4>&- &
inside=$!
socket=""
read -r -t 60 socket <&3 || true
machines=""
for entry in /tmp/.X11-unix/*; do
    if [ -e "$entry" ]; then
        machines+="$(stat -c "%d:%i" "$entry") "
    fi
done
echo >&4
wait "$inside" || fail "the test with the X server failed"
case "$socket" in
"" | none) fail "the X server in the test made no socket" ;;
esac
case " $machines" in
*" $socket "*) fail "the test's X server put its socket ($socket) in the machine's /tmp/.X11-unix" ;;
esac
echo "PASS: a test sees no semaphore made outside it, and its own end with it; what it leaves running is killed and named; its X server's socket is its own"
