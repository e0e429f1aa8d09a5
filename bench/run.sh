#!/usr/bin/env bash
# Runs every benchmark of one or more Windows build trees under that tree's Wine and prints the figures.
#
#   bench/run.sh [--rounds N] [--repaints N] [--compare EXE] [--dpi 192] BUILD_TREE...
#       e.g. bench/run.sh build/win64 build/win32
#
# For each tree (built first: cmake --build --preset win64): starts a Wine session of its own
# (scripts/wine-session.sh, on the tree's prefix and Wine: the 32-bit tree's runs in the WoW64 root),
# copies Setup.exe and the minimal program into a folder of their own, and runs
#   - bench_start: start to first complete frame and peak working set, Setup.exe against the minimal
#     program, N rounds (default 15); with --compare, another build of Setup.exe (an older one, say)
#     is started in the same rounds, so that the two are measured under the same conditions;
#   - bench_repaint: N full repaints of the launcher against raw StretchDIBits (default 1000);
#   - size.py: the executable's bytes beyond its resources, with the link map's origins;
#   - with --dpi 192: bench_start again with the session's Wine at 192 pixels per inch (200 %), where
#     both programs show the 2x set at twice the size.
# The session is always stopped at the end. Refuses a tree whose test session is running (ctest).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
rounds=15
repaints=1000
compare=
dpi=

die() { echo "bench: $*" >&2; exit 1; }

while (($#)); do
    case $1 in
    --rounds) (($# >= 2)) || die "--rounds needs a number"; rounds=$2; shift 2 ;;
    --repaints) (($# >= 2)) || die "--repaints needs a number"; repaints=$2; shift 2 ;;
    --compare) (($# >= 2)) && [[ -f $2 ]] || die "--compare needs an executable"; compare=$(realpath "$2"); shift 2 ;;
    --dpi) (($# >= 2)) && [[ $2 == 192 ]] || die "--dpi takes 192 (the density of the 2x set)"; dpi=$2; shift 2 ;;
    -*) die "unknown option $1" ;;
    *) break ;;
    esac
done
(($#)) || die "usage: $0 [--rounds N] [--repaints N] [--compare EXE] [--dpi 192] BUILD_TREE..."

# Z:\ names the Linux root in every Wine prefix.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

bench_tree() {
    local tree
    tree=$(cd "$1" && pwd)
    [[ -f $tree/bench/bench.env && -f $tree/bench/programs.env ]] ||
        die "$tree is not a configured Windows tree (cmake --preset win64, then build it)"
    local WINE_PROGRAM WINE_SERVER WINE_ENV WINE_TEST_SESSION WINE_TEST_PREFIX WOW64_ROOT_SCRIPT ARCH
    local SETUP_EXE SETUP_MAP BENCH_MINIMAL BENCH_START BENCH_REPAINT BENCH_EXCEPTION_FLOOR
    # shellcheck disable=SC1091
    source "$tree/bench/bench.env"
    # shellcheck disable=SC1091
    source "$tree/bench/programs.env"
    local file
    for file in "$SETUP_EXE" "$BENCH_MINIMAL" "$BENCH_START" "$BENCH_REPAINT" "$BENCH_EXCEPTION_FLOOR"; do
        [[ -f $file ]] || die "$file is missing: build the tree first"
    done
    [[ ! -f $WINE_TEST_SESSION/session.env ]] ||
        die "$tree: its test session is running (or was interrupted: scripts/wine-session.sh stop $WINE_TEST_SESSION)"

    echo "== $tree ($ARCH)"
    if [[ -n $WOW64_ROOT_SCRIPT ]]; then
        "$WOW64_ROOT_SCRIPT" make
    fi
    local work=$tree/bench-work
    rm -rf "$work"
    mkdir -p "$work/setup" "$work/minimal"
    cp "$SETUP_EXE" "$work/setup/Setup.exe"
    cp "$BENCH_MINIMAL" "$work/minimal/Minimal.exe"
    local -a programs=("$(windows_path "$work/minimal/Minimal.exe")" "$(windows_path "$work/setup/Setup.exe")")
    if [[ -n $compare ]]; then
        mkdir -p "$work/compare"
        cp "$compare" "$work/compare/Setup.exe"
        programs+=("$(windows_path "$work/compare/Setup.exe")")
    fi

    "$source_dir/scripts/wine-session.sh" --wine "$WINE_PROGRAM" --wineserver "$WINE_SERVER" \
        start "$WINE_TEST_SESSION" "$WINE_TEST_PREFIX" >/dev/null
    # shellcheck disable=SC2064
    trap "'$source_dir/scripts/wine-session.sh' stop '$WINE_TEST_SESSION'" EXIT

    echo "-- start to first frame, peak working set: $rounds rounds"
    (cd "$work" && "$WINE_ENV" "$WINE_PROGRAM" "$BENCH_START" "$rounds" "${programs[@]}")
    echo "-- repaint"
    "$WINE_ENV" "$WINE_PROGRAM" "$BENCH_REPAINT" "$repaints"
    echo "-- size"
    /usr/bin/python3 "$here/size.py" "$SETUP_EXE" --map "$SETUP_MAP"
    echo "floor: a program that only throws and catches one exception, linked the same way:"
    /usr/bin/python3 "$here/size.py" "$BENCH_EXCEPTION_FLOOR"
    if [[ -n $compare ]]; then
        /usr/bin/python3 "$here/size.py" "$compare"
    fi
    if [[ -n $dpi ]]; then
        "$source_dir/scripts/wine-session.sh" dpi "$WINE_TEST_SESSION" "$dpi" >/dev/null
        echo "-- start to first frame, peak working set at $dpi pixels per inch: $rounds rounds"
        (cd "$work" && "$WINE_ENV" "$WINE_PROGRAM" "$BENCH_START" "$rounds" "${programs[@]}")
    fi

    "$source_dir/scripts/wine-session.sh" stop "$WINE_TEST_SESSION"
    trap - EXIT
}

echo "bench/run.sh --rounds $rounds --repaints $repaints${compare:+ --compare $compare}${dpi:+ --dpi $dpi} $*"
echo "($(date -u +%Y-%m-%d), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg))"
for tree in "$@"; do
    bench_tree "$tree"
done
