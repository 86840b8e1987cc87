#!/usr/bin/env bash
# Builds the Windows program (the windows preset, cross-built with mingw-w64)
# with its Wine test programs, builds the Linux program from the same tree, and
# runs the Windows program under Wine against the shell's rules and against the
# Linux program; then karvex-lint.exe against the Linux karvex-lint, and
# karvex-lint.exe --lsp against the language server's Node client; then a C
# consumer of the runtime built for Windows (on the DLL and on the static
# library) reading a library karvex.exe wrote, against the same consumer
# built for Linux. Each part
# ends with "N passed, M failed"; exits non-zero on any failure.
# Prints SKIPPED, and exits 0, when mingw-w64 or Wine is missing and cannot be
# installed.
#
#   scripts/windows_tests.sh [--linux-binary PATH] [--keep]
#
# --linux-binary: the Linux program to compare with (default: built here in
# build/wine-linux); --keep: keep the test directories and the Wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."

linux=""
keep=()
while [ $# -gt 0 ]; do
    case "$1" in
        --linux-binary) linux="$2"; shift 2 ;;
        --keep) keep=(--keep); shift ;;
        *) echo "windows_tests.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done

if ! scripts/install_windows_tools.sh; then
    echo "SKIPPED: the Windows program's tests under Wine: mingw-w64 or Wine is missing and could not be installed."
    exit 0
fi

build=build/windows-tests
echo "== Building the Windows program and its Wine test programs in $build"
cmake --preset windows -B "$build" -DKARVEX_TESTS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j8

if [ -z "$linux" ]; then
    echo "== Building the Linux programs to compare with in build/wine-linux"
    cmake -S . -B build/wine-linux -DCMAKE_BUILD_TYPE=Release -DKARVEX_TESTS=OFF >/dev/null
    cmake --build build/wine-linux -j8 --target karvex karvex-lint
    linux=build/wine-linux/karvex
fi
# karvex-lint beside the compiler it is compared with.
linux_lint="$(dirname "$linux")/karvex-lint"

status=0
tests/wine/run_wine_tests.sh --exe "$build/karvex.exe" --driver "$build/tests/wine/driver.exe" \
    --rules "$build/tests/wine/platform_rules.exe" --linux "$linux" --decks tests/decks "${keep[@]}" || status=1
echo "== karvex-lint.exe under Wine"
tests/wine/run_lint_wine_tests.sh --exe "$build/karvex-lint.exe" --linux "$linux_lint" \
    --example examples/KARVEXQN.DAT || status=1
echo "== karvex-lint.exe --lsp under Wine, with the Node client"
tests/wine/run_lsp_wine_test.sh --exe "$build/karvex-lint.exe" --modules build/lsp-client/node_modules || status=1
echo "== The runtime under Wine: a C consumer on a library karvex.exe wrote"
cmake -S . -B build/wine-linux -DCMAKE_BUILD_TYPE=Release -DKARVEX_TESTS=OFF >/dev/null
cmake --build build/wine-linux -j8 --target karvex_runtime_static karvex
mkdir -p build/wine-linux/tests
cc -std=c99 -Wall -Wextra -Werror -Iinclude tests/wine/runtime_consumer.c \
    build/wine-linux/runtime/libkarvex_runtime.a -lstdc++ -lm -o build/wine-linux/tests/runtime_consumer
tests/wine/run_runtime_wine_tests.sh --exe "$build/karvex.exe" --driver "$build/tests/wine/driver.exe" --consumer "$build/runtime/runtime_consumer.exe" \
    --consumer-static "$build/tests/wine/runtime_consumer_static.exe" --linux build/wine-linux/karvex \
    --linux-consumer build/wine-linux/tests/runtime_consumer --example examples/KARVEXQN.DAT || status=1
exit $status
