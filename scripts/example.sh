#!/usr/bin/env bash
# Builds the compiler and runs it on the bundled example source in a fresh
# folder, then shows what it produced.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null

work=build/example
rm -rf "$work"
mkdir -p "$work"
cp examples/KARVEXQN.DAT "$work/"
bin="$(pwd)/build/release"

echo "\$ karvex $work/KARVEXQN.DAT karvexqn.rpn karvexqn.ctx"
"$bin/karvex" "$work/KARVEXQN.DAT" karvexqn.rpn karvexqn.ctx
echo
echo "Files in $work:"
ls -l "$work"
echo
echo "== KARVEXQN.REP (the report)"
cat "$work/KARVEXQN.REP"
if [ -f "$work/KARVEXQN.ERR" ]; then
    echo
    echo "== KARVEXQN.ERR (the run failed)"
    cat "$work/KARVEXQN.ERR"
fi
if [ -f "$work/KARVEXQN.RPN" ]; then
    echo
    echo "== KARVEXQN.RPN (the equation library, first 40 records)"
    head -n 40 "$work/KARVEXQN.RPN"
fi
if [ -x "$bin/karvex-lib" ] && [ -f "$work/KARVEXQN.RPN" ]; then
    echo
    echo "\$ karvex-lib list"
    (cd "$work" && "$bin/karvex-lib" list)
    first="$(cd "$work" && "$bin/karvex-lib" list | awk 'NR==1 {print $1}')"
    if [ -n "$first" ]; then
        echo
        echo "\$ karvex-lib show $first"
        (cd "$work" && "$bin/karvex-lib" show "$first")
    fi
fi
