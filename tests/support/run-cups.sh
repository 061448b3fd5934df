#!/usr/bin/env bash
# run-cups.sh <program> [args...]
# Runs a test that prints to a real printer queue. When the caller has started
# a scheduler already (scripts/test exports CUPS_SERVER and VOG_CUPS_QUEUE), the
# test uses it; otherwise a private one is started under TMPDIR and stopped by
# its process id when the test ends.
set -euo pipefail
if [ -z "${CUPS_SERVER:-}" ] || [ -z "${VOG_CUPS_QUEUE:-}" ]; then
    here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
    dir="${TMPDIR:-/tmp}/cups"
    trap '"$here/cups-queue.sh" stop "$dir"' EXIT
    if "$here/cups-queue.sh" start "$dir" >/dev/null; then
        # shellcheck disable=SC1091
        source "$dir/env"
    else
        echo "run-cups: no CUPS queue could be started; the test reports what it misses" >&2
    fi
fi
"$@"
