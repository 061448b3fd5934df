#!/usr/bin/env bash
# Installs the missing Debian packages of scripts/packages.txt and builds the
# whole project in build/. Safe to run again. The other scripts take its
# functions from it; scripts/run and scripts/test do this and more.
#
#   scripts/setup.sh          (as root)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

# show_usage [STATUS]: prints the comment at the head of the running script,
# which says how to call it, and exits with STATUS: 0 (the default) on
# standard output, for --help; anything else on standard error, for a word
# the script does not know.
show_usage() {
    local status="${1:-0}"
    # The comment lines after the first, up to the first line that is none.
    local text
    text="$(sed -n '2,${/^#/!q;s/^# \{0,1\}//p}' "$0")"
    if [ "$status" -eq 0 ]; then
        echo "$text"
    else
        echo "$text" >&2
    fi
    exit "$status"
}

install_missing_packages() {
    local wanted
    mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$ROOT/scripts/packages.txt")
    install_packages "${wanted[@]}"
    generate_test_locales
}

# install_packages PACKAGE...: installs those of the given Debian packages that
# are missing; apt-get update runs only when one is.
install_packages() {
    local pkg missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing missing packages: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update
        apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

# The script tests run numbers under a locale whose decimal mark is a comma.
generate_test_locales() {
    local locale_name="de_DE.UTF-8"
    if locale -a 2>/dev/null | grep -qix "de_DE\.utf-\?8"; then
        return 0
    fi
    echo "Generating the locale $locale_name"
    if grep -q "^# *$locale_name UTF-8" /etc/locale.gen; then
        sed -i "s/^# *$locale_name UTF-8/$locale_name UTF-8/" /etc/locale.gen
    elif ! grep -q "^$locale_name UTF-8" /etc/locale.gen; then
        echo "$locale_name UTF-8" >> /etc/locale.gen
    fi
    locale-gen
}

# Further CMake options may be given, e.g. -DVOG_SANITIZE=ON.
configure_project() {
    # A compiler cache, where one is installed, makes a rebuild in a fresh clone
    # quick.
    local launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" "$@"
}

build_project() {
    configure_project "$@"
    cmake --build "$BUILD_DIR" --parallel "$(nproc)"
}

# Run by itself rather than sourced: install and build.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    case "${1:-}" in
    "") ;;
    -h | --help) show_usage ;;
    *) show_usage 2 ;;
    esac
    install_missing_packages
    build_project
fi
