# Shared settings for the project's scripts. Sourced, not run.
PRT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export PRT_ROOT
export PRT_CACHE=${PRT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vossel-prt}
# The root holding the Wine that runs the 32-bit build (made by scripts/bootstrap, shared by every
# checkout like the built dependencies).
export PRT_WOW64_ROOT=${PRT_WOW64_ROOT:-$PRT_CACHE/wow64-sid}
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# Two Wines, one per build:
#   win64  Debian 12's Wine, for the 64-bit build;
#   win32  sid's Wine in WoW64 mode inside PRT_WOW64_ROOT, for the 32-bit build that ships. It
#          runs 64-bit programs too (the dump program in x64\ beside the tool).
# PRT_WINE_KIND says which one a script's Windows commands go to (win64 unless set; ctest sets it
# for the 32-bit build's tests, and scripts/wine-run sets it by the program it is given).
# Debian 12's Wine "runs" a 32-bit program by printing nothing and exiting 0, so a 32-bit program
# given to it is refused instead (prt_wine_command).
export PRT_WINE_KIND=${PRT_WINE_KIND:-win64}

# prt_wine_prefix KIND: the checkout's Wine prefix for that build. Each checkout has its own under
# its build folder: two checkouts (worktrees, a CI clone) can then run their tests at once without
# sharing the client's folders, the session's named objects or a wineserver.
prt_wine_prefix() {
    case $1 in
        win64) printf '%s' "${PRT_WINEPREFIX:-$PRT_ROOT/build/wineprefix}" ;;
        win32) printf '%s' "${PRT_WINEPREFIX32:-$PRT_ROOT/build/wineprefix32}" ;;
        *) echo "unknown Wine kind \"$1\" (win64 or win32)" >&2; return 1 ;;
    esac
}
WINEPREFIX=$(prt_wine_prefix "$PRT_WINE_KIND")
export WINEPREFIX

# prt_pe_kind FILE: "win32" for a PE32 program (i386), "win64" for PE32+ (AMD64), nothing (status
# 1) for anything else, a program name without a path among them.
prt_pe_kind() {
    [ -f "$1" ] || return 1
    local offset machine
    # The PE header's offset is at 0x3C; the machine type follows its "PE\0\0" signature.
    offset=$(od -An -t u4 -j 60 -N 4 "$1" 2>/dev/null | tr -d ' ') || return 1
    [ "$(head -c 2 "$1")" = MZ ] && [ -n "$offset" ] || return 1
    machine=$(od -An -t x2 -j $((offset + 4)) -N 2 "$1" 2>/dev/null | tr -d ' ')
    case $machine in
        014c) echo win32 ;;
        8664) echo win64 ;;
        *) return 1 ;;
    esac
}

# prt_wine_prepare KIND PROGRAM [FIRST_ARG]: sets the array prt_wine_cmd to the command line that
# runs one of Wine's own commands (wine, wineserver, wineboot, winepath) of that kind's Wine in that
# kind's prefix; the arguments follow it. Fails (with a message) where that would be wrong.
prt_wine_prepare() {
    local kind=$1 program=$2 first=${3:-} prefix
    prefix=$(prt_wine_prefix "$kind") || return 1
    if [ "$kind" = win64 ]; then
        if [ "$program" = wine ] && [ "$(prt_pe_kind "$first")" = win32 ]; then
            echo "refused: $first is a 32-bit program, which Debian 12's Wine does not run (it would" \
                 "only seem to: nothing printed, exit status 0); it runs in the WoW64 root" >&2
            return 126
        fi
        prt_wine_cmd=(env WINEPREFIX="$prefix" "$program")
        return 0
    fi
    if [ ! -f "$PRT_WOW64_ROOT/.prt-ready" ]; then
        echo "no WoW64 root at $PRT_WOW64_ROOT for the 32-bit build's Wine: run scripts/bootstrap" >&2
        return 125
    fi
    prt_wine_cmd=(env WINEPREFIX="$prefix" unshare --mount --propagation private --
                  "$PRT_ROOT/scripts/lib/wow64-enter" "$program")
}

# prt_wine_command KIND PROGRAM ARGS...: runs it as prt_wine_prepare says.
prt_wine_command() {
    local prt_wine_cmd
    prt_wine_prepare "$1" "$2" "${3:-}" || return
    "${prt_wine_cmd[@]}" "${@:3}"
}

# Scripts that source this file reach the Wine of PRT_WINE_KIND by its usual command names.
wine() { prt_wine_command "$PRT_WINE_KIND" wine "$@"; }
winepath() { prt_wine_command "$PRT_WINE_KIND" winepath "$@"; }
wineserver() { prt_wine_command "$PRT_WINE_KIND" wineserver "$@"; }
wineboot() { prt_wine_command "$PRT_WINE_KIND" wineboot "$@"; }

# prt_use_wine KIND: the script's Windows commands go to that kind's Wine and prefix from here on.
prt_use_wine() {
    prt_wine_prefix "$1" >/dev/null || return 1
    PRT_WINE_KIND=$1
    WINEPREFIX=$(prt_wine_prefix "$1")
}

# Wine's WoW64 mode runs 32-bit code inside a 64-bit process through the kernel's 32-bit code
# segment. Some virtual machines give user programs none: there every 32-bit instruction faults and
# the Wine process dies by a signal before the program prints a word.
# prt_win32_lane: prints "runs", "no-32-bit-code SIGNAL" or "failed STATUS OUTPUT" for a first run
# of the built 32-bit tool ("/?") under the WoW64 Wine.
prt_win32_lane() {
    local output status=0
    output=$(prt_wine_command win32 wine "$PRT_ROOT/build/win32/bin/VosselPRT.exe" "/?" </dev/null 2>/dev/null) \
        || status=$?
    if [ "$status" -ge 128 ] && [ -z "$output" ]; then
        echo "no-32-bit-code $((status - 128))"
    elif [ "$status" -ne 0 ] || [[ "$output" != Usage:* ]]; then
        echo "failed $status $output"
    else
        echo runs
    fi
}
