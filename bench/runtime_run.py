#!/usr/bin/env python3
"""Runs bench_runtime and prints its figures beside their goals: the
runtime's evaluation against muparser's Eval() and against the same
expressions compiled as C++ functions, and opening plus verifying the
largest library against reading its bytes.

Usage: runtime_run.py --build BUILD_DIR [--repetitions N]
"""

import argparse
import json
import subprocess
import sys


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", required=True)
    ap.add_argument("--repetitions", type=int, default=5)
    args = ap.parse_args(argv)

    # The repetitions in a random order, so that a slow spell of the machine
    # weighs alike on everything compared; the medians are taken.
    out = subprocess.run([f"{args.build}/bench/bench_runtime", "--benchmark_format=json",
                          f"--benchmark_repetitions={args.repetitions}",
                          "--benchmark_enable_random_interleaving=true",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, stdout=subprocess.PIPE).stdout
    runs = json.loads(out)["benchmarks"]
    median = {}
    counters = {}
    for b in runs:
        if b.get("error_occurred"):
            sys.exit(f"bench_runtime: {b['name']}: {b.get('error_message')}")
        if b.get("aggregate_name") == "median":
            median[b["run_name"]] = (b["real_time"], b["time_unit"])
            counters = {k: b[k] for k in ("equations", "refused", "compiled_differ", "muparser_differ") if k in b} or counters

    def ns(name):
        time, unit = median[name]
        return time * {"ns": 1, "us": 1e3, "ms": 1e6}[unit]

    def verdict(ok):
        return "" if ok else ", missed"

    print("runtime evaluation (bench_runtime), every equation of the largest library without a fluid prefix in turn:")
    print(f"  {counters.get('equations', 0):.0f} equations evaluated, {counters.get('refused', 0):.0f} refused by the "
          f"runtime at the chosen values and left out; values differing from the runtime's: compiled functions "
          f"{counters.get('compiled_differ', 0):.0f}, muparser {counters.get('muparser_differ', 0):.0f} "
          f"(beyond 1e-9 relative)")
    print(f"  {'figure':58} {'goal':10} measured")
    for arg, what in (("0", "all equations in turn"), ("256", "the first 256 in turn, in the caches"),
                      ("1", "the first alone, again and again (every branch predicted)")):
        runtime, runtime_cpp = ns(f"BM_runtime_evaluate/{arg}"), ns(f"BM_runtime_evaluate_cpp/{arg}")
        muparser, compiled = ns(f"BM_muparser_evaluate/{arg}"), ns(f"BM_compiled_functions/{arg}")
        print(f"  {what}:")
        print(f"  {'  runtime / muparser Eval()':58} {'below 1':10} "
              f"{runtime:.1f} / {muparser:.1f} ns = {runtime / muparser:.2f}{verdict(runtime < muparser)}")
        print(f"  {'  runtime / compiled C++ functions':58} {'at most 3':10} "
              f"{runtime:.1f} / {compiled:.1f} ns = {runtime / compiled:.2f}{verdict(runtime <= 3 * compiled)}")
        print(f"  {'  the same through the C++ header: runtime / compiled':58} {'':10} "
              f"{runtime_cpp:.1f} / {compiled:.1f} ns = {runtime_cpp / compiled:.2f}")
    opening, reading = ns("BM_open_library"), ns("BM_read_library_bytes")
    print(f"  {'open and verify / read the bytes (library and .CTX)':58} {'at most 2':10} "
          f"{opening / 1e6:.2f} / {reading / 1e6:.2f} ms = {opening / reading:.2f}{verdict(opening <= 2 * reading)}")

if __name__ == "__main__":
    main(sys.argv[1:])
