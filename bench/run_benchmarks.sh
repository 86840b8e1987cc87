#!/usr/bin/env bash
# Whole-run and micro benchmarks of karvex, and karvex-lint against a
# compiler run, printed beside their targets.
#
#   bench/run_benchmarks.sh [--no-build] [--runs N] [--scaled-runs N]
#
# BUILD_DIR (default build/bench) is configured as a Release build with the
# benchmarks and built, unless --no-build. The generated sources are kept in
# BUILD_DIR/bench-work and made again only when the generator or SEED
# (default 1) changes. Every run of karvex on sources (a) and (b) is checked
# to have counted no error; the run of source (c) to have gone through every
# card and counted the errors planted in it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build/bench}
seed=${SEED:-1}
do_build=1
runs=21
scaled_runs=15
while [[ $# -gt 0 ]]; do
  case $1 in
    --no-build) do_build=0 ;;
    --runs) runs=$2; shift ;;
    --scaled-runs) scaled_runs=$2; shift ;;
    *) echo "usage: $0 [--no-build] [--runs N] [--scaled-runs N]" >&2; exit 2 ;;
  esac
  shift
done

# What the measurements need besides the build tools.
"$root/scripts/install_deps.sh" strace time python3

if [[ $do_build == 1 ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKARVEX_BENCH=ON -DKARVEX_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target karvex karvex-lint bench_compile copy_bytes trivial_main >/dev/null
  cmake --build "$build" -j"$(nproc)" --target bench_peer >/dev/null
  cmake --build "$build" -j"$(nproc)" --target bench_runtime >/dev/null
fi

work=$build/bench-work
stamp="seed=$seed $(sha256sum "$root/bench/gen_source.py" | cut -d' ' -f1)"
if [[ ! -f $work/stamp || $(cat "$work/stamp") != "$stamp" ]]; then
  echo "Writing the benchmark sources into $work ..."
  rm -rf "$work"
  mkdir -p "$work/largest" "$work/x1" "$work/x2" "$work/x4" "$work/x8"
  python3 "$root/bench/gen_source.py" largest --seed "$seed" -o "$work/largest/KARVEXQN.DAT"
  python3 "$root/bench/gen_source.py" scaled --seed "$seed" --factor 1,2,4,8 \
    -o "$work/x{factor}/KARVEXQN.DAT"
  # Source (c): as engineers write them, with warnings and header card errors.
  mkdir -p "$work/realistic"
  python3 "$root/bench/gen_source.py" realistic --seed "$seed" -o "$work/realistic/KARVEXQN.DAT"
  echo "$stamp" >"$work/stamp"
fi

echo "karvex benchmarks: $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo '?'), $(uname -srm), $(nproc) CPUs"
echo
python3 "$root/bench/whole_run.py" --build "$build" --work "$work" --runs "$runs" --scaled-runs "$scaled_runs"
echo
python3 "$root/bench/lint_run.py" --build "$build" --work "$work" --runs "$runs"
echo
python3 "$root/bench/runtime_run.py" --build "$build"
python3 "$root/bench/lsp_latency.py" --build "$build" --work "$work" --runs "$runs"
