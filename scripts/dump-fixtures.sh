#!/usr/bin/env bash
# Lays out every report fixture with reportdump and keeps each run's pages, so
# that a change to the engine or the page objects can be shown to leave every
# page byte for byte as it was.
#
#   scripts/dump-fixtures.sh OUTDIR [BUILD_DIR]
#       dumps every pair into OUTDIR (one file per pair)
#   scripts/dump-fixtures.sh --compare BASELINE OUTDIR [BUILD_DIR]
#       dumps into OUTDIR, then lists every pair whose pages differ from
#       BASELINE's; the exit status is 1 when any differs
#
# The pairs: every template (.vxr, .bok) under tests/fixtures/ with every JSON
# data set in its own folder; a folder without data sets uses the model's.
# Left out: the fixtures that run until the engine's time limit stops them,
# whose pages depend on how far they got.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BASELINE=""
if [[ "${1:-}" == "--compare" ]]; then
    BASELINE="${2:?baseline folder}"
    shift 2
fi
OUTDIR="${1:?output folder}"
BUILD_DIR="${2:-$ROOT/build}"
REPORTDUMP="$BUILD_DIR/tests/tools/reportdump"
FIXTURES="$ROOT/tests/fixtures"
# A fixture that loops on purpose ends at the engine's own time limit; this is
# only a backstop against a hang.
RUN_LIMIT=120
TIMED_OUT_FIXTURES=(hardening/pattern.vxr hardening/endlessloop.vxr hardening/endlesssql.vxr)

if [[ ! -x "$REPORTDUMP" ]]; then
    echo "dump-fixtures: no reportdump at $REPORTDUMP (build first)" >&2
    exit 2
fi
mkdir -p "$OUTDIR"

# Each run gets its own HOME and TMPDIR, as the tests do: the engine writes
# its day log and caches there.
dump_pair() {
    local template="$1" data="$2" out="$3"
    local home
    home="$(mktemp -d)"
    HOME="$home" TMPDIR="$home" QT_QPA_PLATFORM=offscreen \
        timeout "$RUN_LIMIT" "$REPORTDUMP" --events "$template" "$data" >"$out" 2>/dev/null
    echo "exit $?" >>"$out"
    rm -rf "$home"
}

pairs=0
while IFS= read -r template; do
    rel="${template#"$FIXTURES"/}"
    if [[ " ${TIMED_OUT_FIXTURES[*]} " == *" $rel "* ]]; then
        continue
    fi
    folder="$(dirname "$template")"
    mapfile -t datasets < <(find "$folder" -maxdepth 1 -name '*.json' | sort)
    if [[ ${#datasets[@]} -eq 0 ]]; then
        mapfile -t datasets < <(find "$FIXTURES/model/data" -maxdepth 1 -name '*.json' | sort)
    fi
    for data in "${datasets[@]}"; do
        name="${rel//\//_}__$(basename "$data" .json).txt"
        dump_pair "$template" "$data" "$OUTDIR/$name"
        pairs=$((pairs + 1))
    done
done < <(find "$FIXTURES" -name '*.vxr' -o -name '*.bok' | sort)
echo "dump-fixtures: $pairs pairs dumped into $OUTDIR"

if [[ -n "$BASELINE" ]]; then
    if diff -rq "$BASELINE" "$OUTDIR"; then
        echo "dump-fixtures: every page is as in $BASELINE"
    else
        echo "dump-fixtures: pages differ from $BASELINE" >&2
        exit 1
    fi
fi
