#!/usr/bin/env bash
# check-script-words.sh
# Every script in scripts/ does nothing but say how to call it when given a
# word it does not know, as the README promises: for "help" and "--bogus" it
# exits with a status other than 0, writes what --help shows to standard
# error and nothing to standard output, and makes no file: neither in the
# folder it runs in, nor in its HOME or TMPDIR, nor in the source tree.
set -euo pipefail
export LC_ALL=C
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Runs the script with the word in folders of its own, which stay empty.
run_script() {
    local script="$1" word="$2" run="$3"
    mkdir -p "$run/cwd" "$run/home" "$run/tmp"
    local status=0
    (cd "$run/cwd" && HOME="$run/home" TMPDIR="$run/tmp" timeout 60 "$script" "$word" \
        >"$run/out" 2>"$run/err") || status=$?
    echo "$status"
}

touch "$work/stamp"
checked=0
for script in "$root"/scripts/*; do
    [ -f "$script" ] && [ -x "$script" ] || continue
    name="$(basename "$script")"
    usage=""
    if [ "$(run_script "$script" --help "$work/$name-help")" -eq 0 ]; then
        usage="$(cat "$work/$name-help/out")"
    fi
    [ -n "$usage" ] || fail "$name --help shows no usage"
    for word in help --bogus; do
        run="$work/$name-$word"
        status="$(run_script "$script" "$word" "$run")"
        [ "$status" -ne 0 ] || fail "$name $word exits with 0"
        [ "$status" -ne 124 ] || fail "$name $word did not end within 60 s"
        [ ! -s "$run/out" ] || fail "$name $word writes to standard output: $(head -c 300 "$run/out")"
        [[ -n "$usage" && "$(cat "$run/err")" == *"$usage"* ]] ||
            fail "$name $word does not show its usage on standard error: $(head -c 300 "$run/err")"
        made="$(find "$run/cwd" "$run/home" "$run/tmp" -mindepth 1 | head -n 5)"
        [ -z "$made" ] || fail "$name $word made files: $made"
    done
    checked=$((checked + 1))
done
[ "$checked" -gt 0 ] || fail "no script found in $root/scripts"
made="$(find "$root" \( -path "$root/build*" -o -path "$root/.git" \) -prune -o -newer "$work/stamp" -print | head -n 5)"
[ -z "$made" ] || fail "files of the source tree were made or changed: $made"
if [ "$failures" -gt 0 ]; then
    exit 1
fi
echo "PASS: $checked scripts show their usage on an unknown word and do nothing else"
