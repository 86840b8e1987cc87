#!/usr/bin/env bash
# The runtime on Windows: karvex.exe compiles the example under Wine (a
# library with "\r\n" line ends), and the C consumer built for Windows, once
# against the DLL and once against the static library, reads and evaluates
# it under Wine; both must print what the same consumer built for Linux
# prints for the library the Linux karvex writes (the Windows output's
# "\r\n" read as "\n"): every equation with its fields and a value, and single
# evaluations by name, among them errors.
#
#   run_runtime_wine_tests.sh --exe KARVEX.EXE --driver DRIVER.EXE --consumer RUNTIME_CONSUMER.EXE
#       --consumer-static RUNTIME_CONSUMER_STATIC.EXE --linux KARVEX
#       --linux-consumer RUNTIME_CONSUMER --example KARVEXQN.DAT
#
# karvex.exe is started by the Wine test driver (which answers any message
# box, so that a box fails the case instead of waiting for a click). The DLL
# is expected beside RUNTIME_CONSUMER.EXE. Prints one PASS or FAIL
# line per case and ends with "N passed, M failed".
set -uo pipefail

exe="" driver="" consumer="" consumer_static="" linux="" linux_consumer="" example=""
while [ $# -gt 0 ]; do
    case "$1" in
        --exe) exe="$2"; shift 2 ;;
        --driver) driver="$2"; shift 2 ;;
        --consumer) consumer="$2"; shift 2 ;;
        --consumer-static) consumer_static="$2"; shift 2 ;;
        --linux) linux="$2"; shift 2 ;;
        --linux-consumer) linux_consumer="$2"; shift 2 ;;
        --example) example="$2"; shift 2 ;;
        *) echo "run_runtime_wine_tests.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
for f in "$exe" "$driver" "$consumer" "$consumer_static" "$linux" "$linux_consumer" "$example"; do
    [ -f "$f" ] || { echo "run_runtime_wine_tests.sh: missing '$f'" >&2; exit 2; }
done
. "$(dirname "$0")/wine_prefix.sh"
exe="$(abs "$exe")" driver="$(abs "$driver")" consumer="$(abs "$consumer")" consumer_static="$(abs "$consumer_static")"
linux="$(abs "$linux")" linux_consumer="$(abs "$linux_consumer")" example="$(abs "$example")"
[ -f "$(dirname "$consumer")/libkarvex_runtime.dll" ] ||
    { echo "run_runtime_wine_tests.sh: no libkarvex_runtime.dll beside $consumer" >&2; exit 2; }

new_prefix karvex-runtime-wine
passed=0
failed=0
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    [ "$failed" -eq 0 ] && rm -rf "$root"
}
trap cleanup EXIT
pass() { passed=$((passed + 1)); echo "PASS $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1: $2"; }

echo "== Making the Wine prefix in $WINEPREFIX"
if ! wineboot -i >"$root/wine.log" 2>&1; then
    fail "wine prefix" "wineboot -i failed"
    echo "$passed passed, $failed failed"
    exit 1
fi
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >>"$root/wine.log" 2>&1
wineserver -k >>"$root/wine.log" 2>&1 || true
wineserver -w >>"$root/wine.log" 2>&1 || true

# The library of each build, compiled from the example in a folder of its own.
mkdir -p "$root/win" "$root/lin"
cp "$example" "$root/win/KARVEXQN.DAT"
cp "$example" "$root/lin/KARVEXQN.DAT"
winpath() { local p="$1"; printf 'Z:%s' "${p//\//\\}"; }
printf 'runtime\t%s\t%s\n' "$(winpath "$root/win")" '".\KARVEXQN.DAT" karvexqn.rpn karvexqn.ctx' >"$root/cases.txt"
wine "$driver" "$(winpath "$exe")" "$(winpath "$root/cases.txt")" "$(winpath "$root/transcript.txt")" >>"$root/wine.log" 2>&1
if ! grep -qx 'exit|0' "$root/transcript.txt" 2>/dev/null || grep -q '^box|' "$root/transcript.txt"; then
    fail "karvex.exe on the example" "no clean run: $(tr '\n' ' ' <"$root/transcript.txt" 2>/dev/null)"
fi
(cd "$root/lin" && "$linux" ./KARVEXQN.DAT karvexqn.rpn karvexqn.ctx >/dev/null 2>&1)
if [ ! -f "$root/win/KARVEXQN.RPN" ] || [ ! -f "$root/lin/KARVEXQN.RPN" ]; then
    fail "libraries" "karvex.exe or karvex wrote no library"
    echo "$passed passed, $failed failed"
    exit 1
fi
# Records of 82 characters and "\r\n" in the Windows library; the same
# records with "\n" in the Linux one.
if [ "$(head -c 84 "$root/win/KARVEXQN.RPN" | tail -c 2 | od -An -c | tr -d ' ')" = '\r\n' ] &&
    cmp -s <(tr -d '\r' <"$root/win/KARVEXQN.RPN") "$root/lin/KARVEXQN.RPN"; then
    pass "the Windows library: the Linux library's records with \\r\\n"
else
    fail "the Windows library" "not the Linux library's records with \\r\\n"
fi

# same NAME ARGS...: the consumers on the Windows library under Wine and the
# Linux consumer on the Linux library print the same and end alike.
same() {
    local name="$1"
    shift
    local lin_status win_status
    (cd "$root/lin" && "$linux_consumer" KARVEXQN.RPN "$@" >"$root/lin.out" 2>&1)
    lin_status=$?
    for program in "$consumer" "$consumer_static"; do
        (cd "$root/win" && wine "$program" KARVEXQN.RPN "$@" >"$root/win.out" 2>&1)
        win_status=$?
        if [ "$lin_status" = "$win_status" ] && cmp -s "$root/lin.out" <(tr -d '\r' <"$root/win.out"); then
            pass "$name ($(basename "$program"))"
        else
            fail "$name ($(basename "$program"))" "status $win_status against $lin_status; output:"
            diff <(tr -d '\r' <"$root/win.out") "$root/lin.out" | head -20
        fi
    done
}

same "every equation, its fields and a value"
same "D1000 by name" D1000 PRES=100 SPGR=0.8
same "D1011, lower-case names" D1011 duty=1e6 capref=50 dtmp=60 dtmp2=20
same "above MAX" D1000 PRES=10000 SPGR=1
same "division by zero" D1012 DUTY=1e6 DTMP2=0
same "a fluid prefix without a fluid function" L1002 RAT=1 LENGTH=2 FLOWRATE=3 DIA=4
same "a missing value" D1000 PRES=1
same "a not-used number" D1019

# The Linux consumer's own output holds what it should: the value of D1000,
# and a line for each of the example's 37 equations, D1000 first.
listing="$(cd "$root/lin" && "$linux_consumer" KARVEXQN.RPN)"
if grep -qx 'D1000 = 288.75' <(cd "$root/lin" && "$linux_consumer" KARVEXQN.RPN D1000 PRES=100 SPGR=0.8) &&
    [ "$(printf '%s\n' "$listing" | grep -c '^[DL][0-9]\{4\} ')" = 37 ] &&
    printf '%s\n' "$listing" | grep -qx 'D1000 PUMP HEAD FROM PRESSURE I-P MIN=1 MAX=5000 PRES SPGR = 2.3100000000000001'; then
    pass "the Linux consumer: D1000 = 288.75, 37 equations"
else
    fail "the Linux consumer" "it printed another value or listing"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
