#!/usr/bin/env bash
# run-isolated.sh <sandbox base> <test program> [args...]
# Runs a test with a fresh, empty HOME and TMPDIR of its own. Each run gets its
# own folder beside the base, so two runs of one test never share a store or a
# semaphore; the folder is removed when the test ends.
set -euo pipefail
base="$1"; shift
mkdir -p "$(dirname "$base")"
sandbox="$(mktemp -d "$base.XXXXXX")"
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/tmp"
export HOME="$sandbox/home"
export TMPDIR="$sandbox/tmp"
"$@"
