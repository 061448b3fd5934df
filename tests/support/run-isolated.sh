#!/usr/bin/env bash
# run-isolated.sh <sandbox base> <test program> [args...]
# Runs a test with a fresh, empty HOME, TMPDIR and XDG_RUNTIME_DIR (which Qt
# wants; the programs keep nothing there) of its own. Each run gets its
# own folder beside the base, so two runs of one test never share a store or a
# running copy; the folder is removed when the test ends.
#
# Where it can (as root), the test also gets System V IPC objects of its own.
# The semaphore the store shares with QSystemSemaphore programs is found by a
# key made from its key file's inode, so a new key file can come upon a
# semaphore another test left behind: one of a process killed on purpose,
# whose key file went with that test's folder. Owned by another user, the
# store leaves it alone; owned by the same user, it is shared with a stranger.
# A test's own semaphores end with it. Elsewhere, the store's own semaphore
# (its random key kept in the store's folder), which outlives its programs by
# design, is removed when the test ends.
#
# A test ends what it started: a process still running with its HOME once it
# has ended is killed and named, and the test fails for it.
#
# With VOG_PRIVATE_NET=1 (tests that bind the service's fixed port 20200) the
# test runs in a network namespace of its own with only a loopback device, so
# two test runs on one machine, or a print service the user runs, cannot meet
# it. That needs root; elsewhere the test shares the machine's network and the
# tests that bind the port take turns through a CTest resource lock. Such a
# test also gets a folder of X sockets of its own (/tmp/.X11-unix, in a mount
# namespace of its own): an X server finds the display numbers in use by
# their abstract sockets, which are the network namespace's own, so one
# started by the test would take a number an X server outside has, and
# replace that server's socket in the machine's folder (or have its own
# replaced by another test's).
#
# With VOG_PRIVATE_PID=1 (tests that give a dead process's id to a new one on
# purpose) the test runs in a process id namespace of its own, with its own
# /proc, where it can choose the next id through /proc/sys/kernel/ns_last_pid.
# That needs root; elsewhere the test finds it cannot choose and fails.
#
# With VOG_PRIVATE_MOUNTS=1 (tests that mount a small file system to fill it)
# the test runs in a mount namespace of its own, so its mounts vanish with it.
# That needs root; elsewhere the test finds it cannot mount and fails.
set -euo pipefail
base="$1"; shift
if [ -z "${VOG_IN_PRIVATE_IPC:-}" ] && unshare -i true 2>/dev/null; then
    exec unshare -i env VOG_IN_PRIVATE_IPC=1 "$0" "$base" "$@"
fi
if [ "${VOG_PRIVATE_MOUNTS:-0}" = 1 ] && [ -z "${VOG_IN_PRIVATE_MOUNTS:-}" ] && unshare -m true 2>/dev/null; then
    exec unshare -m --propagation private env VOG_IN_PRIVATE_MOUNTS=1 "$0" "$base" "$@"
fi
if [ "${VOG_PRIVATE_PID:-0}" = 1 ] && [ -z "${VOG_IN_PRIVATE_PID:-}" ] && unshare -p -f --mount-proc true 2>/dev/null; then
    exec unshare -p -f --mount-proc env VOG_IN_PRIVATE_PID=1 "$0" "$base" "$@"
fi
if [ "${VOG_PRIVATE_NET:-0}" = 1 ] && [ -z "${VOG_IN_PRIVATE_NET:-}" ] && unshare -n -m true 2>/dev/null; then
    exec unshare -n -m --propagation private env VOG_IN_PRIVATE_NET=1 "$0" "$base" "$@"
fi
if [ -n "${VOG_IN_PRIVATE_NET:-}" ]; then
    ip link set lo up
    x_sockets=/tmp/.X11-unix
    # Made as X servers make it, where none has yet; mounted on only when it
    # is that folder (root's), not a link another user put there.
    mkdir -m 1777 "$x_sockets" 2>/dev/null || true
    if [ -L "$x_sockets" ] || [ ! -d "$x_sockets" ] || [ "$(stat -c %u "$x_sockets")" != 0 ]; then
        echo "run-isolated: $x_sockets is not a folder of root's; the test's X servers cannot have their own" >&2
        exit 1
    fi
    mount -t tmpfs -o mode=1777 vog-x11-sockets "$x_sockets"
fi
mkdir -p "$(dirname "$base")"
sandbox="$(mktemp -d "$base.XXXXXX")"
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/tmp"
mkdir -m 0700 "$sandbox/run"
export HOME="$sandbox/home"
export TMPDIR="$sandbox/tmp"
export XDG_RUNTIME_DIR="$sandbox/run"

# The processes of the test still running once it has ended: every one with
# its HOME (a client it started, one a service started for it in a session of
# their own), by process id. One grep reads every environment: a grep a
# process took seconds on a loaded machine.
left_running() {
    { grep -lxzF "HOME=$sandbox/home" /proc/[0-9]*/environ 2>/dev/null || true; } |
        sed -n 's#^/proc/\([0-9]*\)/environ$#\1#p'
}

status=0
"$@" || status=$?
# The store's own semaphore outlives the programs that use it; the one the
# test made ends with the test (inside an IPC namespace of its own it would
# anyway).
own_key_file="$sandbox/home/.vogprint/vogPrinter.semaphore"
if [ -z "${VOG_IN_PRIVATE_IPC:-}" ] && [ -f "$own_key_file" ]; then
    ipcrm -S "$(head -c 32 "$own_key_file")" 2>/dev/null || true
fi
# The search's own processes run with another HOME.
export HOME="$sandbox"
left=()
for pid in $(left_running); do
    name="$(cat "/proc/$pid/comm" 2>/dev/null || true)"
    if kill -KILL "$pid" 2>/dev/null; then
        left+=("$pid $name")
    fi
done
if [ "${#left[@]}" -gt 0 ]; then
    echo "run-isolated: the test left these processes running; they were killed:" >&2
    printf '  %s\n' "${left[@]}" >&2
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
