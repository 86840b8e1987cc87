#!/usr/bin/env python3
"""karvex-lint against a compiler run on the same source: median wall time of
each on source (a) (every number of both classes with an expression and a
continuation card), on the 8x scaled source (b) and on source (c) (as
engineers write, with header card errors), their ratio (target:
about the time of a compiler run, at most 1.5x), and the lint's peak resident
memory beside the compiler's. The lint runs with every warning on, and again
without the binding warning (the generated statements are long runs of
operators, nearly every one of which draws it), its text output going to
/dev/null; the compiler writes its files as in a real job.

Then the lint's peak resident memory on the sources past what a card holds
(a line of 200 million characters, 200 million characters without a line
end, 5 million comment cards: whole_run.py's, written when missing) beside
its peak on an ordinary source, the 1x source (b) (target: each within
1 MiB of it).

  lint_run.py --build DIR --work DIR [--runs N]
"""

import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import whole_run  # noqa: E402

TARGET_RATIO = 1.5
PEAK_RUNS = 3
# The lint's exit status on a source with errors is 1.
LINT_STATUSES = (0, 1)


def measure(build, workdir, runs, clean):
    """Median wall times of the compiler, the lint and the lint without the
    binding warning, alternating, each after a sync; then the peak resident
    memory of the compiler and the lint. A source that is not `clean` (source
    (c), with its header card errors) gives the lint's exit status 1."""
    lint = [os.path.join(build, "karvex-lint"), os.path.join(workdir, "KARVEXQN.DAT")]
    quiet = lint + ["-Wno-binding"]
    compiler = whole_run.karvex_cmd(build, workdir)
    statuses = (0,) if clean else LINT_STATUSES
    whole_run.run(lint, workdir, statuses)  # warm-up
    walls = whole_run.interleaved([compiler, lint, quiet], workdir, runs,
                                  measure=lambda cmd, cwd: whole_run.synced_run(cmd, cwd, statuses),
                                  statuses=statuses)
    if clean:
        whole_run.check_clean(workdir)
    return ([statistics.median(w) for w in walls], whole_run.peak_rss(compiler, workdir),
            whole_run.peak_rss(lint, workdir, statuses))


def lint_peak(build, source, runs):
    """Median peak resident memory of the lint on the source, in KiB."""
    cwd = os.path.dirname(source)
    lint = [os.path.join(build, "karvex-lint"), source]
    return statistics.median(whole_run.peak_rss(lint, cwd, LINT_STATUSES) for _ in range(runs))


def peak_memory(build, work, runs):
    """The lint's peak on each source past what a card holds, beside its peak
    on an ordinary source; whether each is within the target."""
    ordinary = lint_peak(build, os.path.join(work, "x1", "KARVEXQN.DAT"), runs)
    print(f"  peak resident memory of karvex-lint on sources past what a card holds (median of {runs} runs "
          f"each; an ordinary source, 1x (b): {ordinary:.0f} KiB):")
    ok = True
    for what, name, pieces in whole_run.PEAK_SOURCES:
        source = os.path.join(work, "peak-" + name, "KARVEXQN.DAT")
        whole_run.write_peak_source(source, pieces)
        peak = lint_peak(build, source, runs)
        above = peak - ordinary
        met = above <= whole_run.TARGET_PEAK_ABOVE_KIB
        ok = ok and met
        print(f"    {what:<34} {whole_run.mib(os.path.getsize(source)):>10}  peak RSS {peak:6.0f} KiB  "
              f"{above:+6.0f} KiB   target <= +{whole_run.TARGET_PEAK_ABOVE_KIB} KiB  {whole_run.verdict(met)}")
    return ok


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--runs", type=int, default=11)
    args = ap.parse_args(argv)
    args.build, args.work = os.path.abspath(args.build), os.path.abspath(args.work)
    print("karvex-lint against karvex on the same source")
    for name, sub, clean in (("source (a)", "largest", True), ("source (b), 8x", "x8", True),
                             ("source (c)", "realistic", False)):
        workdir = os.path.join(args.work, sub)
        cards = whole_run.count_cards(os.path.join(workdir, "KARVEXQN.DAT"))
        (karvex, lint, quiet), rss_karvex, rss_lint = measure(args.build, workdir, args.runs, clean)
        print(f"  {name}, {cards} cards: karvex {karvex * 1000:.1f} ms")
        for what, wall in (("every warning", lint), ("without -Wbinding", quiet)):
            ratio = wall / karvex
            print(f"    karvex-lint, {what}: {wall * 1000:.1f} ms, ratio {ratio:.2f} "
                  f"(target at most {TARGET_RATIO}) {whole_run.verdict(ratio <= TARGET_RATIO)}")
        print(f"    peak resident memory: karvex {rss_karvex} KiB, karvex-lint {rss_lint} KiB")
    peak_memory(args.build, args.work, PEAK_RUNS)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
