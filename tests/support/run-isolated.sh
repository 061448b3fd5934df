#!/usr/bin/env bash
# run-isolated.sh <sandbox dir> <test program> [args...]
# Runs a test with a fresh, empty HOME and TMPDIR of its own.
set -euo pipefail
sandbox="$1"; shift
rm -rf "$sandbox"
mkdir -p "$sandbox/home" "$sandbox/tmp"
export HOME="$sandbox/home"
export TMPDIR="$sandbox/tmp"
exec "$@"
