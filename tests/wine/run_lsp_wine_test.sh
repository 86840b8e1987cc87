#!/usr/bin/env bash
# karvex-lint.exe --lsp under Wine against the Node client of the language
# server's tests (tests/lsp/node_client_test.js): Node runs on Linux and
# starts `wine karvex-lint.exe --lsp` for each of its sessions.
#
#   run_lsp_wine_test.sh --exe KARVEX-LINT.EXE --modules NODE_MODULES
#
# Ends with "N passed, M failed".
set -uo pipefail

exe="" modules=""
while [ $# -gt 0 ]; do
    case "$1" in
        --exe) exe="$2"; shift 2 ;;
        --modules) modules="$2"; shift 2 ;;
        *) echo "run_lsp_wine_test.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
[ -f "$exe" ] || { echo "run_lsp_wine_test.sh: missing '$exe' (need --exe)" >&2; exit 2; }
here="$(cd "$(dirname "$0")/.." && pwd)"
. "$(dirname "$0")/wine_prefix.sh"
exe="$(abs "$exe")"

new_prefix karvex-lsp-wine
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$root"
}
trap cleanup EXIT

echo "== Making the Wine prefix in $WINEPREFIX"
if ! wineboot -i >"$root/wine.log" 2>&1; then
    echo "FAIL wine prefix: wineboot -i failed"
    echo "0 passed, 1 failed"
    exit 1
fi
# One server up for the whole test, so that each session's start is quick.
wineserver -p >/dev/null 2>&1 || true

"$here/lsp/node_test.sh" "$modules" -- wine "$exe" --lsp
status=$?
if [ $status -eq 0 ]; then
    echo "PASS karvex-lint.exe --lsp with the Node client"
    echo "1 passed, 0 failed"
elif [ $status -eq 77 ]; then
    echo "SKIPPED: the Node client is not installed (scripts/install_deps.sh)"
    exit 0
else
    echo "FAIL karvex-lint.exe --lsp with the Node client"
    echo "0 passed, 1 failed"
fi
exit $status
