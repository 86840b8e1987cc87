#!/usr/bin/env bash
# Runs the Windows console program karvex-lint.exe under Wine beside the
# Linux karvex-lint on the same sources, and checks that both print the same
# (the Windows program's "\r\n" read as "\n") and end with the same status:
# the example, a source with errors, the default source found in the current
# directory, JSON and SARIF output, and a usage error.
#
#   run_lint_wine_tests.sh --exe KARVEX-LINT.EXE --linux KARVEX-LINT --example KARVEXQN.DAT
#
# Prints one PASS or FAIL line per case and ends with "N passed, M failed".
set -uo pipefail

exe="" linux="" example=""
while [ $# -gt 0 ]; do
    case "$1" in
        --exe) exe="$2"; shift 2 ;;
        --linux) linux="$2"; shift 2 ;;
        --example) example="$2"; shift 2 ;;
        *) echo "run_lint_wine_tests.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
for f in "$exe" "$linux" "$example"; do
    [ -f "$f" ] || { echo "run_lint_wine_tests.sh: missing '$f' (need --exe, --linux, --example)" >&2; exit 2; }
done
. "$(dirname "$0")/wine_prefix.sh"
exe="$(abs "$exe")" linux="$(abs "$linux")" example="$(abs "$example")"

new_prefix karvex-lint-wine
passed=0
failed=0
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    [ "$failed" -eq 0 ] && rm -rf "$root"
}
trap cleanup EXIT

echo "== Making the Wine prefix in $WINEPREFIX"
wineboot -i >"$root/wine.log" 2>&1 || { echo "FAIL wine prefix: wineboot -i failed"; echo "0 passed, 1 failed"; exit 1; }

mkdir -p "$root/work"
cd "$root/work"
cp "$example" KARVEXQN.DAT
printf 'D1000D PUMP\tHEAD I-P MIN=123456789\nD1000E PRES-DENSE-HEAD\nD1001D X\nD1001E DENS)\n' >errors.dat

# same NAME ARGS...: both programs in this directory, their output and status compared.
same() {
    local name="$1"
    shift
    local lin_status win_status
    "$linux" "$@" >"$root/lin.out" 2>"$root/lin.err"
    lin_status=$?
    wine "$exe" "$@" >"$root/win.out" 2>"$root/win.err"
    win_status=$?
    tr -d '\r' <"$root/win.out" >"$root/win.out.n"
    tr -d '\r' <"$root/win.err" >"$root/win.err.n"
    if [ "$lin_status" = "$win_status" ] && cmp -s "$root/lin.out" "$root/win.out.n" &&
        cmp -s "$root/lin.err" "$root/win.err.n"; then
        passed=$((passed + 1))
        echo "PASS $name (status $win_status)"
        return
    fi
    failed=$((failed + 1))
    echo "FAIL $name: status linux $lin_status, windows $win_status"
    diff "$root/lin.out" "$root/win.out.n" | head -n 10 | sed 's/^/    /'
    diff "$root/lin.err" "$root/win.err.n" | head -n 5 | sed 's/^/    /'
}

same "the example" KARVEXQN.DAT
same "a source with errors" errors.dat
same "the default source" -Wno-binding
same "JSON" --format json errors.dat
same "SARIF" --format sarif errors.dat
same "a usage error" --format xml
same "names" --list-names
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
