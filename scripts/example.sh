#!/usr/bin/env bash
# Builds the compiler and the two tools, runs the compiler on the bundled
# example source in a fresh folder, and shows what it made: the report, the
# library, the lint's findings on the source, what the compiler made of
# D1023 (the binding rule on a real equation) and the value of one equation.
# It installs only what the build needs (the tests' packages are
# scripts/test.sh's); a second run rebuilds and fetches nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

now() { date +%s%N; }
began=$(now)
# The time since `from`, in seconds with a tenth.
took() { local ms=$((($(now) - $1) / 1000000)); printf '%d.%d s' $((ms / 1000)) $((ms % 1000 / 100)); }
# One step: its line at once, then its own output, then the time it took.
step() {
    local title=$1 start
    shift
    start=$(now)
    echo "== $title"
    "$@"
    echo "   ($(took "$start"))"
}

build=build/release
configure() {
    # Configured once, without the tests; later runs leave the build as it is.
    if ! grep -qs '^KARVEX_TESTS:BOOL=OFF$' "$build/CMakeCache.txt"; then
        cmake --preset release -DKARVEX_TESTS=OFF >/dev/null
    fi
}
step "Packages the build needs (scripts/install_deps.sh --build)" scripts/install_deps.sh --build
step "Configuring ($build, without the tests)" configure
step "Building karvex, karvex-lib and karvex-lint" cmake --build --preset release

work=build/example
rm -rf "$work"
mkdir -p "$work"
cp examples/KARVEXQN.DAT "$work/"
bin="$(pwd)/$build"
echo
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
[ -f "$work/KARVEXQN.RPN" ] || exit 1
echo
echo "== KARVEXQN.RPN (the equation library, first 12 records)"
head -n 12 "$work/KARVEXQN.RPN"
cd "$work"
echo
echo "\$ karvex-lib list"
"$bin/karvex-lib" list
echo
echo "== What karvex-lint finds in the source"
echo "\$ karvex-lint KARVEXQN.DAT"
"$bin/karvex-lint" KARVEXQN.DAT || true
echo
echo "== What the compiler made of D1023"
echo "\$ karvex-lib show D1023"
"$bin/karvex-lib" show D1023
echo
echo "The source says FLOWRATE/CAPACITY*1.25. The compiler binds a run of operators"
echo "from the right, so D1023 is FLOWRATE / (CAPACITY * 1.25); write"
echo "(FLOWRATE/CAPACITY)*1.25 if that is what you mean. Its value:"
echo
echo "\$ karvex-lib eval D1023 FLOWRATE=500 CAPACITY=4"
"$bin/karvex-lib" eval D1023 FLOWRATE=500 CAPACITY=4
echo
echo "Done in $(took "$began"). The library and the report are in $work;"
echo "the programs are in $build (README.md: \"Reading a library\")."
