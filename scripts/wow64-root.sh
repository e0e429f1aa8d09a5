#!/usr/bin/env bash
# A Debian unstable root with Wine in its WoW64 mode, where 32-bit Windows programs run inside a
# 64-bit Unix process: this kernel cannot run 32-bit code, and the host's Wine needs it for PE32.
#
#   wow64-root.sh make                 makes the root unless it is already made
#   wow64-root.sh run [--bind DIR]... [--] COMMAND [ARG]...
#                                      runs COMMAND in the root, with each DIR at its own path; in
#                                      the current folder when that is inside a DIR, else in /
#   wow64-root.sh path                 prints the root's folder
#   wow64-root.sh mirror               prints the Debian mirror make would use
#   wow64-root.sh mounts               prints whatever is mounted below the root's home (nothing)
#   wow64-root.sh remove               deletes the root (refused while anything runs in it)
#
# The root lives in $WOW64_HOME (default /var/cache/marlo-setup-wow64), never in a repository or a
# build tree, so no "rm -rf build" or "git clean" reaches it. Every command that needs /dev, /sys or
# /proc in the root runs in a mount namespace of its own: the bind mounts exist only there and go
# with the last process of that namespace, so the host never sees anything mounted below the root,
# whatever way a command ends. Wine's files (the server's socket folder in /tmp) are the root's own
# on disk, so commands in different namespaces still meet the same wineserver for one prefix.
#
# Needs root (CI runs as root); as another user it goes through sudo and the command itself runs
# as that user again.
set -euo pipefail

readonly DEFAULT_HOME=/var/cache/marlo-setup-wow64
readonly SUITE=sid
readonly PACKAGES=(wine wine64 fonts-wine)
# Present only where the x86_64 Wine itself carries the 32-bit Windows side (WoW64 mode).
readonly WOW64_MARKER=usr/lib/x86_64-linux-gnu/wine/i386-windows/ntdll.dll
readonly ROOT_PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
readonly READY=.wow64-ready

die() { echo "wow64-root: $*" >&2; exit 1; }

self=$(readlink -f "${BASH_SOURCE[0]}")
repo=$(cd "$(dirname "$self")/.." && pwd)
home=${WOW64_HOME:-$DEFAULT_HOME}
[[ $home == /* ]] || die "WOW64_HOME must be an absolute path: $home"
home=$(realpath -m "$home")
root=$home/root
partial=$home/root.partial

# Refuses a home where a recursive delete could do harm: the file system's root, a system folder,
# the repository or anything in it.
check_home() {
    case $home in
    / | /bin | /boot | /dev | /etc | /home | /lib* | /proc | /root | /run | /sbin | /sys | /tmp | /usr | /var | /var/cache)
        die "refusing $home as the root's home" ;;
    esac
    [[ $home/ != "$repo"/* && $repo/ != "$home"/* ]] || die "the root must live outside the repository ($home)"
}

# Mount points at or below a folder, as /proc/mounts shows them (octal escapes as written there).
mounts_below() {
    local dir=$1
    awk -v dir="$dir" '$2 == dir || index($2, dir "/") == 1 { print $2 }' /proc/mounts
}

# Deletes a folder of this home: only with nothing mounted below it in this namespace, no process
# whose root or working folder is inside it, and never across into another file system.
remove_tree() {
    local dir=$1 mounted pid link
    [[ -e $dir ]] || return 0
    [[ $dir == "$home"/* ]] || die "refusing to delete $dir: not in $home"
    mounted=$(mounts_below "$dir")
    [[ -z $mounted ]] || die "refusing to delete $dir: mounted below it: ${mounted//$'\n'/ }"
    for pid in /proc/[0-9]*; do
        for link in root cwd; do
            link=$(readlink "$pid/$link" 2>/dev/null) || continue
            if [[ $link == "$dir" || $link == "$dir"/* ]]; then
                die "refusing to delete $dir: process ${pid#/proc/} runs in it"
            fi
        done
    done
    rm -rf --one-file-system -- "$dir"
}

# The Debian mirror apt already uses (deb822 or one-line sources in $WOW64_APT_ETC, default
# /etc/apt), or $WOW64_MIRROR.
mirror() {
    if [[ -n ${WOW64_MIRROR:-} ]]; then
        echo "$WOW64_MIRROR"
        return
    fi
    local etc=${WOW64_APT_ETC:-/etc/apt} file uri
    for file in "$etc"/sources.list.d/*.sources "$etc"/sources.list "$etc"/sources.list.d/*.list; do
        [[ -f $file ]] || continue
        uri=$(sed -n -e 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' \
            -e 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]*\).*/\2/p' "$file" |
            grep '/debian/\?$' | head -n 1) || true
        if [[ -n $uri ]]; then
            echo "${uri%/}"
            return
        fi
    done
}

need_root() {
    ((EUID == 0)) && return 0
    command -v sudo >/dev/null || die "needs root, or a user who may use sudo"
    exec sudo --preserve-env WOW64_RUN_AS="$(id -u):$(id -g)" "$self" "$@"
}

# Runs a command in a chroot of DIR, in a mount namespace of its own (see the top of this file).
in_namespace() {
    exec unshare --mount --propagation private -- "$self" __enter "$@"
}

cmd_enter() {
    local dir=$1 cwd=$2 binds=$3 bind
    shift 3
    mount --rbind /dev "$dir/dev"
    mount --rbind /sys "$dir/sys"
    mount -t proc proc "$dir/proc"
    if [[ -d /tmp/.X11-unix ]]; then
        mkdir -p "$dir/tmp/.X11-unix"
        mount --bind /tmp/.X11-unix "$dir/tmp/.X11-unix"
    fi
    local -a list=()
    [[ -z $binds ]] || IFS=: read -r -a list <<<"$binds"
    for bind in "${list[@]}"; do
        mkdir -p "$dir$bind"
        mount --bind "$bind" "$dir$bind"
    done
    local -a user=()
    if [[ -n ${WOW64_RUN_AS:-} ]]; then
        user=(setpriv --reuid="${WOW64_RUN_AS%:*}" --regid="${WOW64_RUN_AS#*:}" --clear-groups)
    fi
    unset WOW64_RUN_AS
    exec chroot "$dir" "${user[@]}" /usr/bin/env -C "$cwd" PATH="$ROOT_PATH" "$@"
}

cmd_make() {
    check_home
    [[ -f $root/$READY ]] && { echo "wow64-root: ready in $root ($(<"$root/$READY"))"; return 0; }
    need_root make
    mkdir -p "$home"
    exec 9>"$home/lock"
    flock 9
    # Someone else may have made it while this one waited.
    [[ -f $root/$READY ]] && { echo "wow64-root: ready in $root ($(<"$root/$READY"))"; return 0; }
    command -v debootstrap >/dev/null || die "debootstrap is not installed (scripts/install-deps.sh installs it)"
    local url t0=$SECONDS
    url=$(mirror)
    [[ -n $url ]] || die "no Debian mirror in apt's sources; set WOW64_MIRROR"
    /usr/bin/python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=30).read(64)' \
        "$url/dists/$SUITE/Release" >/dev/null 2>&1 ||
        die "the mirror $url has no reachable $SUITE: the 32-bit tests cannot run without it"
    remove_tree "$partial"
    remove_tree "$root"
    echo "wow64-root: making a Debian $SUITE root with Wine in $root from $url"
    # debootstrap and apt mount /proc and friends in the new root: in a namespace of their own,
    # those mounts end with them even when they fail half-way.
    unshare --mount --propagation private -- \
        debootstrap --variant=minbase "$SUITE" "$partial" "$url" >"$home/debootstrap.log" 2>&1 ||
        die "debootstrap failed; its log: $home/debootstrap.log"
    echo "wow64-root: debootstrap done in $((SECONDS - t0))s"
    # The mirror may be a frozen snapshot whose $SUITE Release file has expired.
    echo 'Acquire::Check-Valid-Until "false";' >"$partial/etc/apt/apt.conf.d/90no-valid-until"
    local t1=$SECONDS
    WOW64_RUN_AS='' "$self" __install "$partial" >"$home/install.log" 2>&1 ||
        die "installing ${PACKAGES[*]} in the root failed; its log: $home/install.log"
    [[ -f $partial/$WOW64_MARKER ]] ||
        die "the root's Wine has no WoW64 side ($WOW64_MARKER): it cannot run 32-bit programs"
    # shellcheck disable=SC2016 # dpkg-query's own field syntax
    chroot "$partial" /usr/bin/dpkg-query -W -f='wine ${Version}' wine >"$partial/$READY"
    mv "$partial" "$root"
    echo "wow64-root: Wine installed in $((SECONDS - t1))s; $(<"$root/$READY"), $(du -sh --one-file-system "$root" | cut -f1)"
}

cmd_install() {
    local dir=$1
    unshare --mount --propagation private -- "$self" __enter "$dir" / "" \
        sh -c 'apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@" && apt-get clean' \
        sh "${PACKAGES[@]}"
}

cmd_run() {
    local -a binds=()
    while (($#)); do
        case $1 in
        --bind) (($# >= 2)) || die "--bind needs a folder"; binds+=("$(realpath -e "$2")"); shift 2 ;;
        --) shift; break ;;
        *) break ;;
        esac
    done
    (($#)) || die "run: no command"
    [[ -f $root/$READY ]] || die "the root is not made yet ($root): run '$self make'"
    local cwd=$PWD bind inside=/
    for bind in "${binds[@]}"; do
        [[ $bind != *:* ]] || die "a folder to bind may not hold ':' ($bind)"
        [[ $cwd == "$bind" || $cwd == "$bind"/* ]] && inside=$cwd
    done
    local IFS=:
    in_namespace "$root" "$inside" "${binds[*]}" "$@"
}

cmd_remove() {
    check_home
    need_root remove
    mkdir -p "$home"
    exec 9>"$home/lock"
    flock 9
    remove_tree "$partial"
    remove_tree "$root"
    rm -f "$home/debootstrap.log" "$home/install.log"
    echo "wow64-root: removed $root"
}

case ${1:-} in
make) cmd_make ;;
run) shift; ((EUID == 0)) || need_root run "$@"; cmd_run "$@" ;;
path) echo "$root" ;;
mounts) mounts_below "$home" ;;
mirror) mirror ;;
remove) cmd_remove ;;
__enter) shift; cmd_enter "$@" ;;
__install) shift; cmd_install "$@" ;;
*) die "usage: $0 make | run [--bind DIR]... [--] COMMAND... | path | mirror | mounts | remove" ;;
esac
