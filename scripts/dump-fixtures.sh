#!/usr/bin/env bash
# Lays out every report fixture with reportdump and keeps each run's pages, so
# that a change to the engine or the page objects can be shown to leave every
# page byte for byte as it was.
#
#   scripts/dump-fixtures.sh --output OUTDIR
#       dumps every pair into OUTDIR (one file per pair)
#   scripts/dump-fixtures.sh --compare BASELINE --output OUTDIR
#       dumps into OUTDIR, then lists every pair whose pages differ from
#       BASELINE's; the exit status is 1 when any differs
#
# The pairs: every template (.vxr, .bok) under tests/fixtures/ with every JSON
# data set in its own folder; a folder without data sets uses the model's.
# Left out: the fixtures that run until the engine's time limit stops them,
# whose pages depend on how far they got.
#
#   scripts/dump-fixtures.sh --results [--compare BASELINE] --output OUTDIR
#       the same for finished results: every result file under tests/fixtures/
#       and a small generated one from bench_resultpipeline are read, paged for
#       A4 and exported to PDF (tests/tools/resultdump); each PDF is kept as
#       what a reader sees of it: its text with word positions and a digest of
#       each page's pixels. The PDF files themselves differ from run to run
#       (date, font subset names, object order), so they are not compared.
#
#   scripts/dump-fixtures.sh --help
#       shows this text
#
# The tools come from the build in BUILD_DIR (environment; default build/).
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/setup.sh
source "$ROOT/scripts/setup.sh"
# setup.sh stops at the first failure; here a pair that fails is told and the
# rest still run.
set +e
BASELINE=""
RESULTS=0
OUTDIR=""
while [[ $# -gt 0 ]]; do
    case "$1" in
    --results) RESULTS=1; shift ;;
    --compare) [[ $# -ge 2 ]] || show_usage 2; BASELINE="$2"; shift 2 ;;
    --output) [[ $# -ge 2 ]] || show_usage 2; OUTDIR="$2"; shift 2 ;;
    -h | --help) show_usage ;;
    *) show_usage 2 ;;
    esac
done
[[ -n "$OUTDIR" ]] || show_usage 2
REPORTDUMP="$BUILD_DIR/tests/tools/reportdump"
FIXTURES="$ROOT/tests/fixtures"
# A fixture that loops on purpose ends at the engine's own time limit; this is
# only a backstop against a hang.
RUN_LIMIT=120
TIMED_OUT_FIXTURES=(hardening/pattern.vxr hardening/endlessloop.vxr hardening/endlesssql.vxr)

# Compares OUTDIR with BASELINE when one was given; the exit status says whether they differ.
compare_with_baseline() {
    [[ -z "$BASELINE" ]] && exit 0
    if diff -rq "$BASELINE" "$OUTDIR"; then
        echo "dump-fixtures: every page is as in $BASELINE"
        exit 0
    fi
    echo "dump-fixtures: pages differ from $BASELINE" >&2
    exit 1
}

# What a reader sees of a PDF: page count, words with their boxes, page pixels.
describe_pdf() {
    local pdf="$1" out="$2"
    if [[ ! -s "$pdf" ]]; then
        echo "no PDF" >>"$out"
        return
    fi
    pdfinfo "$pdf" | grep -E '^(Pages|Page size):' >>"$out"
    pdftotext -bbox-layout "$pdf" - | grep -v -E '<(meta|title)' >>"$out"
    local raster
    raster="$(mktemp -d)"
    pdftoppm -r 72 -png "$pdf" "$raster/p"
    (cd "$raster" && md5sum p*.png) >>"$out"
    rm -rf "$raster"
}

if [[ "$RESULTS" == 1 ]]; then
    RESULTDUMP="$BUILD_DIR/tests/tools/resultdump"
    BENCH="$BUILD_DIR/bench/bench_resultpipeline"
    for tool in "$RESULTDUMP" "$BENCH"; do
        if [[ ! -x "$tool" ]]; then
            echo "dump-fixtures: no $tool (build first)" >&2
            exit 2
        fi
    done
    mkdir -p "$OUTDIR"
    files=0
    while IFS= read -r result; do
        grep -q '<MetaStruct' "$result" || continue
        rel="${result#"$FIXTURES"/}"
        out="$OUTDIR/${rel//\//_}.txt"
        home="$(mktemp -d)"
        HOME="$home" TMPDIR="$home" QT_QPA_PLATFORM=offscreen \
            timeout "$RUN_LIMIT" "$RESULTDUMP" "$result" "$home/out.pdf" >"$out" 2>/dev/null
        echo "exit $?" >>"$out"
        describe_pdf "$home/out.pdf" "$out"
        rm -rf "$home"
        files=$((files + 1))
    done < <(find "$FIXTURES" -name '*.xml' | sort)
    # The benchmark's generated result: every cell kind, regions, three sheets.
    home="$(mktemp -d)"
    out="$OUTDIR/bench_resultpipeline_600.txt"
    HOME="$home" TMPDIR="$home" QT_QPA_PLATFORM=offscreen \
        timeout "$RUN_LIMIT" "$BENCH" 600 "$home/out.pdf" >/dev/null 2>&1
    echo "exit $?" >"$out"
    describe_pdf "$home/out.pdf" "$out"
    rm -rf "$home"
    echo "dump-fixtures: $((files + 1)) results dumped into $OUTDIR"
    compare_with_baseline
fi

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

compare_with_baseline
