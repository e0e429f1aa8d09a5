#!/usr/bin/env bash
# A display and a warm Wine for one build tree's tests (and for the demo).
#
#   wine-session.sh [WINE_OPTIONS] start STATE_DIR PREFIX [--palette]
#   wine-session.sh stop  STATE_DIR
#   wine-session.sh [WINE_OPTIONS] prefix PREFIX      (only makes sure the prefix exists)
#   wine-session.sh dpi STATE_DIR DPI                  (the running session at another display scale)
#
# WINE_OPTIONS: --wine PROGRAM --wineserver PROGRAM, the Wine to use (default: the host's 64-bit
# Wine). A build tree that runs another Wine (the WoW64 root's, through its wrappers) names it here.
#
# start: creates PREFIX once (wineboot -i, no crash dialog, frames drawn by Wine), starts an Xvfb
# on a free display with openbox on it (and, with --palette, a second 8-bit one), and keeps a
# persistent wineserver for PREFIX. STATE_DIR/session.env then holds DISPLAY and PALETTE_DISPLAY;
# the pid files beside it are what stop uses. stop undoes all of it and may run any number of times.
#
# dpi: sets LogPixels (pixels per inch; 96 is 100 %) in the session's prefix and starts its Wine
# again, since Wine's desktop reads the value only when it starts. Programs running in the session
# end with it. Above 96 Wine runs on a third display of 2048 x 1536 (started when first needed), as
# large as the displays that are scaled that much; at 96 on the main one again. Prints the display
# and writes it to session.env for the commands that come after. Every start of a session is at 96.
#
# A prefix belongs to the Wine that made it (its ready mark names that program): two Wines never
# share a prefix, nor therefore a wineserver.
#
# Every daemon gets every descriptor redirected: whatever inherits ctest's pipes keeps ctest waiting.
set -euo pipefail

readonly HOST_WINE=/usr/lib/wine/wine64
readonly HOST_WINESERVER=/usr/lib/wine/wineserver64
readonly READY_MARK=.prefix-ready
WINE_PROGRAM=$HOST_WINE
WINESERVER=$HOST_WINESERVER
readonly START_TIMEOUT_S=60
readonly DEFAULT_DPI=96

die() { echo "wine-session: $*" >&2; exit 1; }

wine_env() {
    export WINEPREFIX=$1
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export WINESERVER
}

# Signals the process whose pid a file recorded, if it is still the program that was started there.
signal_recorded() {
    local signal=$1 pidfile=$2 program=$3 pid
    [[ -f $pidfile ]] || return 0
    pid=$(<"$pidfile")
    [[ $pid =~ ^[0-9]+$ ]] && alive "$pid" || return 0
    tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "$program" && kill "-$signal" "$pid" 2>/dev/null || true
}

# A zombie counts as gone: whoever adopted it reaps it in its own time.
alive() {
    local state
    state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2>/dev/null) || return 1
    [[ -n $state && $state != Z && $state != X ]]
}

# Stops the recorded programs: TERM to all, a few seconds' grace, then KILL.
stop_recorded() {
    local state=$1 name pidfile pid
    local -a pidfiles=()
    for name in main palette large; do
        pidfiles+=("$state/$name.openbox.pid:openbox" "$state/$name.xvfb.pid:Xvfb")
    done
    for pidfile in "${pidfiles[@]}"; do signal_recorded TERM "${pidfile%:*}" "${pidfile##*:}"; done
    for _ in $(seq 50); do
        local running=0
        for pidfile in "${pidfiles[@]}"; do
            [[ -f ${pidfile%:*} ]] && pid=$(<"${pidfile%:*}") && alive "$pid" && running=1
        done
        ((running)) || break
        sleep 0.1
    done
    for pidfile in "${pidfiles[@]}"; do
        signal_recorded KILL "${pidfile%:*}" "${pidfile##*:}"
        rm -f "${pidfile%:*}"
    done
}

# Polls a condition (a command) until it holds.
wait_for() {
    local what=$1 deadline=$((SECONDS + START_TIMEOUT_S))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || die "$what did not start within ${START_TIMEOUT_S}s"
        sleep 0.05
    done
}

# Starts Xvfb on the first free display number (Xvfb picks it and reports it on -displayfd) and
# openbox on it: without a window manager the first click only activates and keys never arrive.
start_display() {
    local state=$1 name=$2 depth=$3 size=${4:-1024x768}
    local numfile=$state/$name.display-number
    rm -f "$numfile" "$state/$name.openbox-ready"
    Xvfb -displayfd 3 -screen 0 "${size}x$depth" -nolisten tcp -noreset \
        </dev/null >"$state/$name.xvfb.log" 2>&1 3>"$numfile" &
    echo $! >"$state/$name.xvfb.pid"
    wait_for "Xvfb ($name)" test -s "$numfile"
    local display=:$(tr -dc 0-9 <"$numfile")
    # openbox runs the startup command once it manages the screen.
    DISPLAY=$display openbox --sm-disable --startup "touch '$state/$name.openbox-ready'" \
        </dev/null >"$state/$name.openbox.log" 2>&1 &
    echo $! >"$state/$name.openbox.pid"
    wait_for "openbox ($name)" test -e "$state/$name.openbox-ready"
    echo "$display"
}

create_prefix() {
    local prefix=$1 t0=$SECONDS
    echo "wine-session: creating the Wine prefix $prefix"
    rm -rf "$prefix"
    mkdir -p "$prefix"
    "$WINE_PROGRAM" wineboot -i </dev/null >/dev/null 2>&1
    "$WINE_PROGRAM" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        </dev/null >/dev/null 2>&1
    "$WINE_PROGRAM" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f \
        </dev/null >/dev/null 2>&1
    # Let the server write the registry out before the prefix counts as made.
    "$WINESERVER" -w
    echo "$WINE_PROGRAM" >"$prefix/$READY_MARK"
    echo "wine-session: prefix created in $((SECONDS - t0))s"
}

# Makes the prefix unless this Wine made it already; refuses one that another Wine made. A mark
# without a name comes from before marks named their Wine: those were all made by the host's.
ensure_prefix() {
    local prefix=$1 owner
    [[ -f $prefix/$READY_MARK ]] || { create_prefix "$prefix"; return; }
    owner=$(<"$prefix/$READY_MARK")
    [[ $owner == "$WINE_PROGRAM" || ( -z $owner && $WINE_PROGRAM == "$HOST_WINE" ) ]] ||
        die "the prefix $prefix belongs to ${owner:-$HOST_WINE}, not to $WINE_PROGRAM"
}

cmd_stop() {
    local state=$1
    [[ -d $state ]] || return 0
    if [[ -f $state/prefix ]]; then
        local prefix
        prefix=$(<"$state/prefix")
        if [[ -d $prefix ]]; then
            [[ ! -f $state/wineserver ]] || WINESERVER=$(<"$state/wineserver")
            wine_env "$prefix"
            "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
        fi
        rm -f "$state/prefix" "$state/wineserver" "$state/wine" "$state/dpi"
    fi
    stop_recorded "$state"
    rm -f "$state/session.env"
}

cmd_start() {
    local state=$1 prefix=$2 palette=${3:-}
    mkdir -p "$state"
    state=$(cd "$state" && pwd)
    mkdir -p "$(dirname "$prefix")"
    prefix=$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")
    # A session left over from an interrupted run goes first; a start that does not get as far as
    # writing session.env takes down what it had started.
    cmd_stop "$state"
    trap 'exit 143' TERM INT
    trap "[[ -f '$state/session.env' ]] || cmd_stop '$state'" EXIT

    local display palette_display=
    display=$(start_display "$state" main 24)
    if [[ $palette == --palette ]]; then
        palette_display=$(start_display "$state" palette 8)
    fi

    wine_env "$prefix"
    export DISPLAY=$display
    echo "$prefix" >"$state/prefix"
    echo "$WINESERVER" >"$state/wineserver"
    ensure_prefix "$prefix"

    echo "$WINE_PROGRAM" >"$state/wine"
    start_wine "$state" "$DEFAULT_DPI"

    {
        echo "DISPLAY=$display"
        echo "MAIN_DISPLAY=$display"
        echo "PALETTE_DISPLAY=$palette_display"
    } >"$state/session.env"
    echo "wine-session: DISPLAY=$display${palette_display:+ PALETTE_DISPLAY=$palette_display} WINEPREFIX=$prefix"
}

# The persistent server at a density, then Wine's services and desktop on the session's display,
# which is the slow part of a cold start. The density goes into the registry before the desktop
# starts; 96 is the value's absence, as in a new prefix.
start_wine() {
    local state=$1 dpi=$2
    "$WINESERVER" -p </dev/null >/dev/null 2>&1
    if ((dpi == DEFAULT_DPI)); then
        "$WINE_PROGRAM" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f </dev/null >/dev/null 2>&1 || true
    else
        "$WINE_PROGRAM" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
            </dev/null >/dev/null 2>&1 || die "could not set LogPixels to $dpi"
    fi
    "$WINE_PROGRAM" wineboot </dev/null >/dev/null 2>&1
    # Wine's desktop process starts with the first program that needs a desktop window; started
    # from a test, it would inherit that test's output pipe and keep its reader waiting.
    "$WINE_PROGRAM" rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1
    echo "$dpi" >"$state/dpi"
}

cmd_dpi() {
    local state=$1 dpi=$2 current key value
    [[ $dpi =~ ^[1-9][0-9]{1,2}$ ]] && ((dpi >= DEFAULT_DPI && dpi <= 480)) ||
        die "dpi: $dpi is not a density from 96 to 480"
    [[ -f $state/session.env && -f $state/prefix && -f $state/wine && -f $state/wineserver && -f $state/dpi ]] ||
        die "dpi: no session runs in $state"
    current=$(<"$state/dpi")
    local -A env=()
    while IFS='=' read -r key value; do env[$key]=$value; done <"$state/session.env"
    if ((dpi != current)); then
        WINE_PROGRAM=$(<"$state/wine")
        WINESERVER=$(<"$state/wineserver")
        wine_env "$(<"$state/prefix")"
        "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
        "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
        local display=${env[MAIN_DISPLAY]}
        if ((dpi != DEFAULT_DPI)); then
            [[ -n ${env[LARGE_DISPLAY]:-} ]] || env[LARGE_DISPLAY]=$(start_display "$state" large 24 2048x1536)
            display=${env[LARGE_DISPLAY]}
        fi
        export DISPLAY=$display
        start_wine "$state" "$dpi"
        env[DISPLAY]=$display
        write_session_env "$state" env
    fi
    echo "${env[DISPLAY]}"
}

# session.env from an associative array's keys and values, in one step.
write_session_env() {
    local state=$1 key
    local -n values=$2
    for key in "${!values[@]}"; do echo "$key=${values[$key]}"; done >"$state/session.env.new"
    mv -f "$state/session.env.new" "$state/session.env"
}

cmd_prefix() {
    local prefix=$1
    mkdir -p "$prefix"
    prefix=$(cd "$prefix" && pwd)
    wine_env "$prefix"
    ensure_prefix "$prefix"
}

while (($#)); do
    case $1 in
    --wine) (($# >= 2)) || die "--wine needs a program"; WINE_PROGRAM=$2; shift 2 ;;
    --wineserver) (($# >= 2)) || die "--wineserver needs a program"; WINESERVER=$2; shift 2 ;;
    *) break ;;
    esac
done

case ${1:-} in
prefix) (($# == 2)) || die "usage: $0 prefix PREFIX"; cmd_prefix "$2" ;;
start) (($# >= 3)) || die "usage: $0 start STATE_DIR PREFIX [--palette]"; cmd_start "$2" "$3" "${4:-}" ;;
dpi) (($# == 3)) || die "usage: $0 dpi STATE_DIR DPI"; cmd_dpi "$2" "$3" ;;
stop) (($# == 2)) || die "usage: $0 stop STATE_DIR"; cmd_stop "$2" ;;
*) die "usage: $0 [--wine W --wineserver S] start STATE_DIR PREFIX [--palette] | stop STATE_DIR | dpi STATE_DIR DPI | [--wine W --wineserver S] prefix PREFIX" ;;
esac
