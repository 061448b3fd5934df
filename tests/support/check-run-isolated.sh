#!/usr/bin/env bash
# check-run-isolated.sh <sandbox base>
# Checks, with the system's own IPC tools, what run-isolated.sh promises a test
# about System V semaphores: one made outside the test is not seen inside it,
# and one the test leaves behind ends with the test.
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
echo "PASS: a test sees no semaphore made outside it, and its own end with it"
