#!/usr/bin/env bash
# check-cups-queue.sh
# Checks that a start of the private scheduler of cups-queue.sh that fails
# leaves no scheduler running, and that the scheduler keeps what it writes to
# itself: its list of queues (printcap) lands in its own folder, nothing in
# the system's /run. It runs in a mount namespace of its own whose /run is an
# empty file system holding the folder cups, where a scheduler writes its
# list unless told otherwise.
set -euo pipefail
export LC_ALL=C
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [ "${1:-}" != --inside ]; then
    if ! unshare --mount true 2>/dev/null; then
        # CTest counts this line as a skip, which scripts/test fails.
        echo "Totals: 0 passed, 0 failed, 1 skipped (a mount namespace of its own needs root)"
        exit 0
    fi
    exec unshare --mount --propagation private "$0" --inside
fi
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mount -t tmpfs vogtest /run
mkdir /run/cups
# Outside the test's sandbox, as run-cups.sh makes it.
dir="$(mktemp -d /tmp/vog-cups.XXXXXX)"
failed="$(mktemp -d /tmp/vog-cups.XXXXXX)"
chmod 755 "$dir" "$failed"
trap 'for d in "$dir" "$failed"; do "$here/cups-queue.sh" stop "$d"; rm -rf "$d"; done' EXIT

# A start that fails once its scheduler runs (a default queue no scheduler
# takes) leaves none running.
! "$here/cups-queue.sh" start "$failed" "no/such queue" >/dev/null 2>&1 || fail "a queue named no/such queue was taken"
! pgrep -f "$failed/conf/cupsd.conf" >/dev/null || fail "a start that failed left its scheduler running"
"$here/cups-queue.sh" start "$dir" >/dev/null || fail "cups-queue.sh could not start a scheduler"
pid="$(cat "$dir/cupsd.pid")"
# The scheduler writes its list at the latest when it ends.
"$here/cups-queue.sh" stop "$dir"
for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
! kill -0 "$pid" 2>/dev/null || fail "the scheduler $pid did not end within 30 s"
written="$(find /run -mindepth 1 ! -path /run/cups)"
[ -z "$written" ] || fail "the scheduler wrote into the system's /run: $written"
grep -q '^vogpdf|' "$dir/printcap" 2>/dev/null || fail "the scheduler's own list $dir/printcap names no vogpdf"
echo "PASS: the scheduler's list of queues is $dir/printcap; /run holds nothing of it"
