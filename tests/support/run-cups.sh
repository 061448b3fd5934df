#!/usr/bin/env bash
# run-cups.sh <program> [args...]
# Runs a test that prints to a real printer queue. When the caller has started
# a scheduler already (scripts/test sources the env file of cups-queue.sh), the
# test uses it; otherwise a private one is started under /tmp and stopped by
# its process id when the test ends.
set -euo pipefail
if [ -z "${CUPS_SERVER:-}" ] || [ -z "${VOG_CUPS_QUEUE:-}" ] || [ -z "${VOG_CUPS_DEFAULT_QUEUE:-}" ] ||
    [ -z "${VOG_CUPS_REJECTING_QUEUE:-}" ] || [ -z "${VOG_CUPS_RAW_QUEUE:-}" ] || [ -z "${VOG_CUPS_KEEPING_QUEUE:-}" ]; then
    here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
    # Outside the test's sandbox: the scheduler's filters run as another user,
    # who cannot enter the sandbox's private folders and would print blank pages.
    dir="$(mktemp -d /tmp/vog-cups.XXXXXX)"
    chmod 755 "$dir"
    trap '"$here/cups-queue.sh" stop "$dir"; rm -rf "$dir"' EXIT
    if "$here/cups-queue.sh" start "$dir" >/dev/null; then
        # shellcheck disable=SC1091
        source "$dir/env"
    else
        echo "run-cups: no CUPS queue could be started; the test reports what it misses" >&2
    fi
fi
# The test's jobs carry a user name of their own, so that the jobs it leaves
# behind, however it ends, are told from other tests' on a shared scheduler
# and cancelled; a stuck one would hold up every later print of its queue.
export CUPS_USER="vogtest-$$"
cancel_own_jobs() {
    if [ -n "${CUPS_SERVER:-}" ]; then
        cancel -u "$CUPS_USER" 2>/dev/null || true
    fi
}
# The test runs in the background, so that a timeout's TERM ends it and still
# lets the traps cancel its jobs and stop the scheduler.
"$@" &
child=$!
trap 'kill "$child" 2>/dev/null || true; cancel_own_jobs; exit 143' TERM INT
status=0
wait "$child" || status=$?
cancel_own_jobs
exit "$status"
