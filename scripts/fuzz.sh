#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs them side by side, each for a fixed
# time, starting from the seed corpora in fuzz/corpus/<target>/.
#
#   scripts/fuzz.sh --ci              about a minute per target (CI)
#   scripts/fuzz.sh --long SECONDS    longer runs, e.g. --long 1800
#   scripts/fuzz.sh ... --build-dir DIR   use another build directory
#   scripts/fuzz.sh ... --jobs N      N fuzzing processes per target
#
# Any finding (a crash, a sanitizer report, a broken invariant, a hang or a
# leak) fails the script; the input is kept in <build>/fuzz-findings/. New
# inputs found are kept in <build>/fuzz-corpus/<target>/ for the next run.
# A finding is reproduced by running the target on the file alone:
#   <build>/fuzz/fuzz_whole_run <build>/fuzz-findings/fuzz_whole_run-crash-...
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=""
build=""
jobs=1
while [ $# -gt 0 ]; do
    case "$1" in
        --ci) seconds=60 ;;
        --long) seconds="${2:?--long needs a number of seconds}"; shift ;;
        --build-dir) build="${2:?--build-dir needs a directory}"; shift ;;
        --jobs) jobs="${2:?--jobs needs a number}"; shift ;;
        *) echo "usage: $0 --ci | --long SECONDS [--build-dir DIR] [--jobs N]" >&2; exit 2 ;;
    esac
    shift
done
[ -n "$seconds" ] || { echo "usage: $0 --ci | --long SECONDS [--build-dir DIR] [--jobs N]" >&2; exit 2; }

# clang and its fuzzer runtime come from the distribution's packages.
scripts/install_deps.sh clang libclang-rt-14-dev

if [ -z "$build" ]; then
    build=build/fuzz
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz
else
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DKARVEX_FUZZ=ON -DKARVEX_TESTS=OFF >/dev/null
    cmake --build "$build" -j8
fi

# target:seed corpus:longest input (a scan-length byte and 144 positions; a
# saved-identification byte and 80 columns; a source of some 50 cards; two
# bytes that choose the failing operation and such a source; the lint beside
# a whole run starts from the whole run's sources, and keeps its own corpus;
# the runtime a library as large as the example's with "\r\n";
# the language server's sessions of framed messages)
targets=(
    "fuzz_compile_statement:compile_statement:145"
    "fuzz_header_card:header_card:81"
    "fuzz_whole_run:whole_run:4096"
    "fuzz_faulted_run:faulted_run:4098"
    "fuzz_lint:whole_run:4096:lint"
    "fuzz_runtime:runtime:16384"
    "fuzz_lsp:lsp:8192"
)

# Absolute paths: the whole-run target works in a directory of its own.
build=$(cd "$build" && pwd)
seed_root=$(pwd)/fuzz/corpus
findings="$build/fuzz-findings"
mkdir -p "$findings"
# The whole-run target makes and removes files for every input: a file
# system in memory, where there is one, keeps that fast.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
pids=()
for entry in "${targets[@]}"; do
    IFS=: read -r target seeds max_len corpus <<<"$entry"
    work="$build/fuzz-corpus/${corpus:-$seeds}"
    mkdir -p "$work"
    log="$build/$target.log"
    rm -f "$findings/$target-"* "$build/$target-run"/fuzz-*.log
    echo "== $target: ${seconds} s, log in $log"
    # -jobs starts the processes and writes their output to fuzz-<n>.log in
    # the current directory, so each target runs from its own directory.
    mkdir -p "$build/$target-run"
    (cd "$build/$target-run" &&
        exec "$build/fuzz/$target" "$work" "$seed_root/$seeds" \
            -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -print_final_stats=1 \
            -artifact_prefix="$findings/$target-" \
            $( [ "$jobs" -gt 1 ] && echo "-jobs=$jobs -workers=$jobs" )) >"$log" 2>&1 &
    pids+=("$!")
done

status=0
i=0
for entry in "${targets[@]}"; do
    IFS=: read -r target _ _ <<<"$entry"
    if wait "${pids[$i]}" && ! ls "$findings/$target-"* >/dev/null 2>&1; then
        result="no finding"
    else
        result="FINDING (see $build/$target.log and $findings/)"
        status=1
        tail -n 40 "$build/$target.log" "$build/$target-run"/fuzz-*.log 2>/dev/null | grep -v '^#' || true
    fi
    # libFuzzer's closing lines: the number of runs and how long they took.
    runs=$({ cat "$build/$target.log" "$build/$target-run"/fuzz-*.log 2>/dev/null || true; } |
        sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
    echo "$target: $result; $runs executions in ${seconds} s"
    i=$((i + 1))
done
exit $status
