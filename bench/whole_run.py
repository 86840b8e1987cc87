#!/usr/bin/env python3
"""Whole-run measurements of karvex against its targets; run_benchmarks.sh
builds the programs and the sources and then runs this.

  whole_run.py --build DIR --work DIR [--runs N] [--scaled-runs N]

Expects DIR/karvex, DIR/bench/{copy_bytes,trivial_main,bench_compile,bench_peer}
and, in the work directory, largest/KARVEXQN.DAT (source (a)),
realistic/KARVEXQN.DAT (source (c)) and x1, x2, x4, x8/KARVEXQN.DAT (sources
(b)); the sources of the peak-memory figures are written there when missing.
Wall time is taken around each process; peak resident memory is measured in
separate runs under /usr/bin/time.
"""

import argparse
import functools
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

FACTORS = [1, 2, 4, 8]
KEPT = ["KARVEXQN.RPN", "KARVEXQN.CTX", "KARVEXQN.REP"]
# Every file a run may write; those it leaves behind are kept, the others
# (the scratch files, and the library and directory copy of a run that
# counted errors) are removed again before it ends.
OUTPUTS = ["KARVEXQN.RPN", "KARVEXQN.CTX", "KARVEXQN.REP", "KARVEXQN.ERR", "TMP$FIL", "TMP$EQN"]

TARGET_RATIO = 1.5           # whole run / copy of the same bytes
TARGET_CARD_SPREAD = 0.20    # time per card, 1x..8x
TARGET_RSS_SPREAD = 0.10     # peak RSS, 1x..8x
TARGET_RSS_ABOVE_KIB = 1024  # peak RSS above the trivial program
TARGET_COMPILE_NS = 150.0    # compile_statement, typical one-card statement
TARGET_SOURCE_NS = 400.0     # compile_statement, every statement of a source in turn
TARGET_PEER_RATIO = 50.0     # muparser / compile_statement, the statements of (c)
TARGET_PEAK_ABOVE_KIB = 1024 # peak RSS of an unusual source above that of an ordinary one

TIME = "/usr/bin/time"


def run(cmd, cwd, statuses=(0,)):
    """Runs cmd in cwd; returns its wall time in seconds. An exit status
    outside `statuses`, or anything on standard error, ends the script."""
    start = time.perf_counter()
    proc = subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    err = proc.stderr.decode(errors="replace").strip()
    if proc.returncode not in statuses or err:
        sys.exit(f"{' '.join(cmd)} in {cwd}: status {proc.returncode}, {err}")
    return wall


def peak_rss(cmd, cwd, statuses=(0,)):
    """Peak resident memory of cmd in KiB, as /usr/bin/time reports it. The
    child is forked from that small program, not from this interpreter,
    whose own size the kernel would otherwise count in the child's peak."""
    out = os.path.join(cwd, "rss.out")
    run([TIME, "-f", "%M", "-o", out] + cmd, cwd, statuses)
    with open(out) as f:
        kib = int(f.read().split()[-1])
    os.remove(out)
    return kib


def karvex_cmd(build, workdir):
    return [os.path.join(build, "karvex"), os.path.join(workdir, "KARVEXQN.DAT"),
            "karvexqn.rpn", "karvexqn.ctx"]


def check_clean(workdir):
    """A run that counted no error leaves the library and no error file."""
    if os.path.exists(os.path.join(workdir, "KARVEXQN.ERR")):
        with open(os.path.join(workdir, "KARVEXQN.ERR"), errors="replace") as f:
            sys.exit(f"the run in {workdir} reported errors:\n{f.read()}")
    for name in KEPT[:2]:
        if not os.path.exists(os.path.join(workdir, name)):
            sys.exit(f"the run in {workdir} left no {name}")


def check_went_through(workdir, source):
    """A run of source (c) counts the errors of the header cards planted in
    it (its first card says how many) and goes on: it processes every header
    card, assembles the library at the end of the source and then discards
    it, leaving the report and the error file. Returns what it counted."""
    with open(source, errors="replace") as f:
        cards = f.read().splitlines()
    m = re.search(r"(\d+) header cards in error", cards[0])
    planted = int(m.group(1)) if m else 0
    headers = sum(1 for c in cards if len(c) > 5 and c[0] != "*" and c[5] == "D")
    with open(os.path.join(workdir, "KARVEXQN.REP"), errors="replace") as f:
        report = f.read().splitlines()
    processed = sum(1 for line in report if line.startswith(" Processing: "))
    warnings = sum(1 for line in report if line.startswith(" Warning--SYMBOL: "))
    errors = len(report) - processed - warnings - 1
    problems = []
    if processed != headers:
        problems.append(f"{processed} of {headers} header cards processed")
    if not report or not report[-1].startswith(" Line equations - Max Values:"):
        problems.append("the library was not assembled (no closing note of the assembly)")
    if errors != planted:
        problems.append(f"{errors} errors reported, {planted} planted")
    if not os.path.exists(os.path.join(workdir, "KARVEXQN.ERR")):
        problems.append("no error file")
    for name in KEPT[:2]:
        if os.path.exists(os.path.join(workdir, name)):
            problems.append(f"{name} was kept")
    if problems:
        sys.exit(f"the run in {workdir} did not go through its source: " + "; ".join(problems))
    return headers, errors, warnings


def written_sizes(build, workdir):
    """Bytes the run wrote to each file of OUTPUTS (some are gone after it),
    taken from a system-call trace; None when strace is missing."""
    if shutil.which("strace") is None:
        return None
    trace = os.path.join(workdir, "strace.out")
    subprocess.run(["strace", "-f", "-y", "-s", "0", "-o", trace,
                    "-e", "trace=write,writev,pwrite64,pwritev"] + karvex_cmd(build, workdir),
                   cwd=workdir, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    written = {name: 0 for name in OUTPUTS}
    pattern = re.compile(r"^(?:\d+\s+)?\w+\(\d+<([^>]*)>.*\)\s+=\s+(\d+)$")
    with open(trace, errors="replace") as f:
        for line in f:
            m = pattern.match(line.strip())
            if m and os.path.basename(m.group(1)) in written:
                written[os.path.basename(m.group(1))] += int(m.group(2))
    os.remove(trace)
    return written


def synced_run(cmd, cwd, statuses=(0,)):
    """run(), after the file data of earlier runs has gone to the disk: each
    run then starts as a run of a real job does, with the files it replaces
    on the disk, and the kernel's write-back of earlier runs does not fall
    into it."""
    os.sync()
    return run(cmd, cwd, statuses)


def interleaved(cmds, cwd, runs, measure=run, statuses=(0,)):
    """Measures every command of cmds once per round, rounds interleaved so
    that drifts of the machine hit all alike, after one untimed warm-up round.
    cwd is one directory for all commands or a list of one per command. The
    file data earlier measurements left to be written is pushed to the disk
    first, so that its write-back does not fall into these runs.
    Each command may end with an exit status of `statuses`.
    Returns one list of results per command."""
    cwds = cwd if isinstance(cwd, list) else [cwd] * len(cmds)
    os.sync()
    for cmd, where in zip(cmds, cwds):
        run(cmd, where, statuses)
    results = [[] for _ in cmds]
    for _ in range(runs):
        for i, cmd in enumerate(cmds):
            results[i].append(measure(cmd, cwds[i]))
    return results


def mib(n):
    return f"{n / 1048576:.1f} MiB"


def size_text(n):
    """A file size in MiB, or in bytes when it is below a tenth of one."""
    return mib(n) if n >= 104858 else f"{n} bytes"


def verdict(ok):
    return "met" if ok else "MISSED"


def count_cards(path):
    with open(path, "rb") as f:
        return sum(1 for _ in f)


# Sources (a) and (c): (a) compiles without a note and keeps its library;
# (c), as engineers write, draws warnings and a few header card errors, so its
# run discards the library it assembled.
SOURCES = {
    "a": ("largest", "Source (a), every number 1000-9999 in both classes, every statement clean"),
    "c": ("realistic", "Source (c), every number in both classes, as engineers write them"),
}


@functools.lru_cache(maxsize=None)
def trivial_rss(build, work, runs):
    return statistics.median(interleaved([[os.path.join(build, "bench", "trivial_main")]], work, runs,
                                         peak_rss)[0])


def whole_run_source(build, work, runs, label):
    """Whole run of source (a) or (c) against the copy of the bytes it reads
    and writes, and its peak memory against the trivial program."""
    dirname, title = SOURCES[label]
    workdir = os.path.join(work, dirname)
    source = os.path.join(workdir, "KARVEXQN.DAT")
    run(karvex_cmd(build, workdir), workdir)
    written = written_sizes(build, workdir)
    if label == "a":
        check_clean(workdir)
        counted = None
    else:
        counted = check_went_through(workdir, source)
    # The files the run leaves are copied as they stand; the files it wrote
    # and removed are written by the copy too, and removed again.
    sizes = {name: os.path.getsize(os.path.join(workdir, name)) for name in OUTPUTS
             if os.path.exists(os.path.join(workdir, name))}
    scratch = None if written is None else {name: size for name, size in written.items()
                                            if name not in sizes and size > 0}
    copy_args = [f"COPY-{name}={size}" for name, size in sizes.items()]
    if scratch is not None:
        copy_args += [f"~COPY-{name}={size}" for name, size in scratch.items()]
    copy_cmd = [os.path.join(build, "bench", "copy_bytes"), source] + copy_args

    karvex_res, copy_res = interleaved([karvex_cmd(build, workdir), copy_cmd], workdir, runs, synced_run)
    t_karvex = statistics.median(karvex_res)
    t_copy = statistics.median(copy_res)
    for name in sizes:
        os.remove(os.path.join(workdir, f"COPY-{name}"))
    peak = statistics.median(interleaved([karvex_cmd(build, workdir)], workdir, 3, peak_rss)[0])
    trivial = trivial_rss(build, work, runs)

    cards = count_cards(source)
    total = sum(sizes.values()) + (sum(scratch.values()) if scratch else 0)
    print(f"{title}: {cards} cards, {mib(os.path.getsize(source))}")
    if counted is not None:
        headers, errors, warnings = counted
        print(f"  the run goes through all {headers} header cards: {warnings} warnings, {errors} errors "
              f"counted (header cards), library assembled and discarded")
    print(f"  karvex                 median {t_karvex * 1e3:8.1f} ms  "
          f"(runs: {', '.join(f'{w * 1e3:.1f}' for w in karvex_res)})")
    print(f"  copy of the same bytes median {t_copy * 1e3:8.1f} ms  "
          f"(read {mib(os.path.getsize(source))}, wrote {mib(total)}: "
          + ", ".join(f"{n} {size_text(s)}" for n, s in sizes.items())
          + ("" if scratch is None else ", removed again: " + ", ".join(f"{n} {size_text(s)}" for n, s in scratch.items()))
          + ")")
    if scratch is None:
        print("  (strace not found: the files the run removes are left out of the copy)")
    ratio = t_karvex / t_copy
    above = peak - trivial
    print(f"  ratio karvex / copy    {ratio:8.2f}     target <= {TARGET_RATIO:.1f}     "
          f"{verdict(ratio <= TARGET_RATIO)}")
    print(f"  peak RSS above trivial C++  {above:6.0f} KiB   target <= {TARGET_RSS_ABOVE_KIB} KiB"
          f"  {verdict(above <= TARGET_RSS_ABOVE_KIB)}   (karvex {peak} KiB, trivial program {trivial:.0f} KiB)")
    return ratio <= TARGET_RATIO and above <= TARGET_RSS_ABOVE_KIB


def straight_line(xs, ys):
    """Least-squares line through the points: (intercept, slope)."""
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
    return my - slope * mx, slope


def whole_run_b(build, work, runs):
    trivial = [os.path.join(build, "bench", "trivial_main")]
    trivial_rss = statistics.median(interleaved([trivial], work, runs, peak_rss)[0])
    # A run of an empty source: starting the process, opening and closing the
    # file set.
    empty_dir = os.path.join(work, "empty")
    os.makedirs(empty_dir, exist_ok=True)
    open(os.path.join(empty_dir, "KARVEXQN.DAT"), "wb").close()
    empty = statistics.median(interleaved([karvex_cmd(build, empty_dir)], empty_dir, runs * 2)[0])
    # The sources are timed in interleaved rounds, so that a slow spell of
    # the machine weighs alike on every factor; a source k times shorter runs
    # k times a round, so that each is timed for about as long.
    workdirs = [os.path.join(work, f"x{factor}") for factor in FACTORS]
    repeats = [max(FACTORS) // factor for factor in FACTORS]
    round_dirs = [w for w, k in zip(workdirs, repeats) for _ in range(k)]
    timings = interleaved([karvex_cmd(build, w) for w in round_dirs], round_dirs, runs, synced_run)
    walls = [statistics.median(sum((t for t, d in zip(timings, round_dirs) if d == w), []))
             for w in workdirs]
    cards = [count_cards(os.path.join(w, "KARVEXQN.DAT")) for w in workdirs]
    # Every source (b) has the same 400 numbers of each class, whose header
    # records, not-used records and directory copy each run assembles: a cost
    # of its own beside that of an empty source. The fixed cost of a run of
    # these sources is where the straight line through the timings meets no
    # cards; time per card is what a run takes beyond it.
    fixed, _ = straight_line(cards, walls)
    print("Sources (b), 1 to 8 passes over 400 numbers of each class, 4 expression cards a header:")
    print(f"  fixed cost of a run {fixed * 1e3:.2f} ms (the straight line through the timings at no card;"
          f" an empty source {empty * 1e3:.2f} ms), taken off the time per card")
    print(f"  {'factor':>6} {'cards':>9} {'source':>10} {'wall ms':>9} {'ns/card':>8} "
          f"{'peak RSS KiB':>13}")
    per_card, rss = [], []
    for factor, workdir, wall, n in zip(FACTORS, workdirs, walls, cards):
        source = os.path.join(workdir, "KARVEXQN.DAT")
        check_clean(workdir)
        peak = statistics.median(interleaved([karvex_cmd(build, workdir)], workdir, 3, peak_rss)[0])
        per_card.append((wall - fixed) / n * 1e9)
        rss.append(peak)
        print(f"  {factor:>5}x {n:>9} {mib(os.path.getsize(source)):>10} {wall * 1e3:>9.1f} "
              f"{per_card[-1]:>8.1f} {peak:>13}")
    card_spread = max(per_card) / min(per_card) - 1
    rss_spread = max(rss) / min(rss) - 1
    above = max(rss) - trivial_rss
    print(f"  time per card, spread 1x..8x  {card_spread * 100:6.1f} %     target <= "
          f"{TARGET_CARD_SPREAD * 100:.0f} %      {verdict(card_spread <= TARGET_CARD_SPREAD)}")
    print(f"  peak RSS, spread 1x..8x       {rss_spread * 100:6.1f} %     target <= "
          f"{TARGET_RSS_SPREAD * 100:.0f} %      {verdict(rss_spread <= TARGET_RSS_SPREAD)}")
    print(f"  peak RSS above trivial C++    {above:6.0f} KiB   target <= {TARGET_RSS_ABOVE_KIB} KiB"
          f"  {verdict(above <= TARGET_RSS_ABOVE_KIB)}   (trivial program {trivial_rss:.0f} KiB)")
    return (card_spread <= TARGET_CARD_SPREAD and rss_spread <= TARGET_RSS_SPREAD
            and above <= TARGET_RSS_ABOVE_KIB)


# Sources whose size lies in what a card does not hold: one line of 200
# million blanks after a header card, 200 million characters without a line
# end, and 5 million comment cards.
PEAK_SOURCES = [
    ("a line of 200 million characters", "longline",
     [b"D1000D PUMP HEAD I-P\nD1000E AREA", (b" ", 200_000_000), b"\n"]),
    ("no line end at all", "noend", [(b"X", 200_000_000)]),
    ("5 million comment cards", "comments", [(b"* a comment card\n", 5_000_000)]),
]


def write_peak_source(path, pieces):
    """Writes the pieces (bytes, or (bytes, repeat count)) unless the file
    is there already with the right size."""
    size = sum(len(p) if isinstance(p, bytes) else len(p[0]) * p[1] for p in pieces)
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        for p in pieces:
            if isinstance(p, bytes):
                f.write(p)
                continue
            chunk, count = p
            block = chunk * max(1, (1 << 20) // len(chunk))
            per_block = len(block) // len(chunk)
            while count >= per_block:
                f.write(block)
                count -= per_block
            f.write(chunk * count)


def peak_memory(build, work, runs):
    """Peak resident memory of a run on each unusual source, beside that of
    an ordinary source (the 1x source (b))."""
    ordinary_dir = os.path.join(work, "x1")
    ordinary = statistics.median(interleaved([karvex_cmd(build, ordinary_dir)], ordinary_dir, runs, peak_rss)[0])
    print("Peak memory of sources past what a card holds (median of "
          f"{runs} runs each; an ordinary source, 1x (b): {ordinary:.0f} KiB):")
    ok = True
    for what, name, pieces in PEAK_SOURCES:
        workdir = os.path.join(work, "peak-" + name)
        source = os.path.join(workdir, "KARVEXQN.DAT")
        write_peak_source(source, pieces)
        peak = statistics.median(interleaved([karvex_cmd(build, workdir)], workdir, runs, peak_rss)[0])
        above = peak - ordinary
        met = above <= TARGET_PEAK_ABOVE_KIB
        ok = ok and met
        print(f"  {what:<34} {mib(os.path.getsize(source)):>10}  peak RSS {peak:6.0f} KiB  "
              f"{above:+6.0f} KiB   target <= +{TARGET_PEAK_ABOVE_KIB} KiB  {verdict(met)}")
    return ok


def google_benchmark(binary, source, repetitions, extra=()):
    """Runs a Google Benchmark binary with KARVEX_BENCH_SOURCE set to the
    source; returns {run name: {aggregate name: (ns, items per second)}}."""
    out = os.path.join(os.path.dirname(source), os.path.basename(binary) + ".json")
    env = dict(os.environ, KARVEX_BENCH_SOURCE=source)
    subprocess.run([binary, f"--benchmark_repetitions={repetitions}", "--benchmark_report_aggregates_only=true",
                    f"--benchmark_out={out}", "--benchmark_out_format=json"] + list(extra),
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    with open(out) as f:
        results = json.load(f)["benchmarks"]
    os.remove(out)
    figures = {}
    for r in results:
        if r.get("error_occurred"):
            sys.exit(f"{os.path.basename(binary)}: {r['run_name']}: {r.get('error_message')}")
        ns = r["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[r["time_unit"]]
        figures.setdefault(r["run_name"], {})[r.get("aggregate_name")] = (ns, r.get("items_per_second"))
    return figures


def compile_bench(build, work):
    """The micro-benchmarks on source (a), and compile_statement over every
    statement of source (c) in turn."""
    binary = os.path.join(build, "bench", "bench_compile")
    source_a = os.path.join(work, SOURCES["a"][0], "KARVEXQN.DAT")
    source_c = os.path.join(work, SOURCES["c"][0], "KARVEXQN.DAT")
    figures = google_benchmark(binary, source_a, 5)
    print("Micro-benchmarks (median of 5 repetitions; BM_compile_statement_source over source (a)):")
    for name, aggregates in figures.items():
        ns, rate = aggregates["median"]
        print(f"  {name:<40} {ns:9.1f} ns" + (f"   {rate / 1e6:7.2f} M items/s" if rate else ""))
    on_c = google_benchmark(binary, source_c, 5, ["--benchmark_filter=^BM_compile_statement_source$"])
    one_card = figures.get("BM_compile_statement_one_card", {}).get("median", (None,))[0]
    source_ns = {"a": figures.get("BM_compile_statement_source", {}).get("median", (None,))[0],
                 "c": on_c.get("BM_compile_statement_source", {}).get("median", (None,))[0]}
    if one_card is None or None in source_ns.values():
        sys.exit("bench_compile reported no BM_compile_statement_one_card or BM_compile_statement_source")
    print(f"  {'compile_statement, learned one-card mix':<50} {one_card:7.1f} ns   target <  "
          f"{TARGET_COMPILE_NS:.0f} ns   {verdict(one_card < TARGET_COMPILE_NS)}")
    ok = one_card < TARGET_COMPILE_NS
    for label, ns in source_ns.items():
        with open(os.path.join(work, SOURCES[label][0], "KARVEXQN.DAT"), errors="replace") as f:
            statements = sum(1 for card in f if card[5:6] == "E")
        print(f"  {f'compile_statement, every statement of ({label}) in turn':<50} {ns:7.1f} ns   target <= "
              f"{TARGET_SOURCE_NS:.0f} ns   {verdict(ns <= TARGET_SOURCE_NS)}   ({statements} statements)")
        ok = ok and ns <= TARGET_SOURCE_NS
    return ok


def peer_bench(build, work):
    """muparser against compile_statement on the statements of source (c)."""
    source = os.path.join(work, SOURCES["c"][0], "KARVEXQN.DAT")
    # The repetitions of the benchmarks in a random order, so that a slow
    # spell of the machine weighs alike on the two compilers.
    figures = google_benchmark(os.path.join(build, "bench", "bench_peer"), source, 5,
                               ["--benchmark_enable_random_interleaving=true"])

    def mean(name):
        if name not in figures:
            sys.exit(f"bench_peer reported no {name}")
        return figures[name]["mean"][0]

    ours = mean("BM_compile_statement_source")
    peer = mean("BM_muparser_compile")
    evaluation = mean("BM_muparser_evaluate")
    ratio = peer / ours
    print("Peer comparison on the statements of source (c), every one in turn (mean of 5 repetitions):")
    print(f"  compile_statement on the statements as written       {ours:9.1f} ns a statement")
    print(f"  muparser, SetExpr and first Eval (parse to bytecode) {peer:9.1f} ns a statement"
          f"   (of which the evaluation about {evaluation:.0f} ns)")
    print(f"  ratio muparser / compile_statement  {ratio:8.1f}   goal >= {TARGET_PEER_RATIO:.0f}   "
          f"{verdict(ratio >= TARGET_PEER_RATIO)}")
    return ratio >= TARGET_PEER_RATIO


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--runs", type=int, default=21, help="timed runs of source (a) and its copy")
    ap.add_argument("--scaled-runs", type=int, default=15,
                    help="timed rounds over the sources (b); the 8x source runs once a round, a k times shorter one k times")
    args = ap.parse_args(argv)
    build, work = os.path.abspath(args.build), os.path.abspath(args.work)

    ok = whole_run_source(build, work, args.runs, "a")
    print()
    ok = whole_run_source(build, work, args.runs, "c") and ok
    print()
    ok = whole_run_b(build, work, args.scaled_runs) and ok
    print()
    ok = peak_memory(build, work, 3) and ok
    print()
    ok = compile_bench(build, work) and ok
    print()
    ok = peer_bench(build, work) and ok
    print()
    print("All targets met." if ok else "Some targets missed (see MISSED above).")


if __name__ == "__main__":
    main(sys.argv[1:])
