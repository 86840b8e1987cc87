#!/usr/bin/env bash
# Builds everything and runs every test: the unit and end-to-end tests, the
# same suite again under AddressSanitizer and UndefinedBehaviorSanitizer, the
# Windows program under Wine, and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh

echo "== Build and test (ci preset)"
cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci

echo "== The same tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset debug-asan >/dev/null
cmake --build --preset debug-asan
ctest --preset debug-asan

if [ -x scripts/windows_tests.sh ]; then
    echo "== The Windows program under Wine"
    scripts/windows_tests.sh --linux-binary build/ci/karvex
fi

if [ -x scripts/fuzz.sh ]; then
    echo "== Fuzz targets, short run"
    scripts/fuzz.sh --ci
fi
echo "== All tests passed"
