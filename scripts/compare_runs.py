#!/usr/bin/env python3
"""Runs two builds of karvex on the same sources and compares every file they
leave behind, byte for byte.

The sources: the bundled example, every test deck (each as it stands and with
DIAG.FIL added or taken away), the benchmark sources (a), (b) at 1x and 8x and
(c) of seed 1, each with and without DIAG.FIL, and COUNT generated sources,
seeded: half of
them well-formed (the benchmark generator's header cards and statements, D and
L, one and two cards), half of them the same kind of source with a few
mutations (characters changed, cards lost, doubled, swapped or lengthened,
blank lines, lower case, tabs), each with or without DIAG.FIL and sometimes
with the files of an earlier run lying in the directory.

Usage:
  compare_runs.py OLD_KARVEX NEW_KARVEX [--count N] [--seed N] [--keep DIR]

Prints one line per difference and a summary; exits 1 when any run differs.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TOP, "bench"))
import gen_source  # noqa: E402

STALE = {
    "KARVEXQN.RPN": b"an earlier library\n",
    "KARVEXQN.CTX": b"an earlier directory copy\n",
    "KARVEXQN.ERR": b"an earlier error file\n",
    "TMP$FIL": b"left by an interrupted run\n" * 40,
    "TMP$EQN": b"X" * 83 * 5,
    "DIAG.LOG": b"an earlier log\n",
}


def well_formed(rng):
    cards = []
    if rng.random() < 0.5:
        cards.append("* generated source")
    for cls in ("D", "L"):
        if rng.random() < 0.1:
            continue
        count = rng.randint(1, 12)
        numbers = sorted(rng.sample(range(1000, 1000 + 4 * count), count))
        for number in numbers:
            seq = f"{cls}{number:4d}"
            cards.append(gen_source.header_card(rng, cls, number))
            for _ in range(1 if rng.random() < 0.9 else 2):
                if rng.random() < 0.4:
                    text = gen_source.statement(rng, gen_source.TEXT_WIDTH + 8, 2 * gen_source.TEXT_WIDTH)
                else:
                    text = gen_source.statement(rng, 5, gen_source.TEXT_WIDTH)
                cards.extend(gen_source.expression_cards(seq, text))
            if rng.random() < 0.1:
                cards.append("* a comment card")
    return cards


SPECIALS = list("*/+-()**:.  ,=$\t\x00aZ9") + ["MIN=", "MAX=", "METRIC", "I-P", "CALC", "LIQ:", "SQRT("]


def mutate(rng, cards):
    cards = list(cards)
    for _ in range(rng.randint(1, 3)):
        if not cards:
            cards.append("")
        i = rng.randrange(len(cards))
        roll = rng.random()
        if roll < 0.45:
            line = cards[i].ljust(rng.randint(len(cards[i]), max(len(cards[i]), 82)))
            at = rng.randrange(len(line) + 1)
            piece = rng.choice(SPECIALS)
            cards[i] = line[:at] + piece + line[at + (1 if rng.random() < 0.7 else 0):]
        elif roll < 0.55:
            del cards[i]
        elif roll < 0.65:
            cards.insert(i, cards[i])
        elif roll < 0.72:
            j = rng.randrange(len(cards))
            cards[i], cards[j] = cards[j], cards[i]
        elif roll < 0.8:
            cards.insert(i, "")
        elif roll < 0.88:
            cards[i] = cards[i].ljust(rng.randint(80, 90), rng.choice(" X9*"))
        elif roll < 0.94:
            cards[i] = cards[i].lower()
        else:
            cards[i] = cards[i][:5] + rng.choice("DEFX ") + cards[i][6:]
    return cards


def cases(args):
    """(name, {file: bytes}) for every run to compare."""
    with open(os.path.join(TOP, "examples", "KARVEXQN.DAT"), "rb") as f:
        example = f.read()
    yield "example", {"KARVEXQN.DAT": example}
    yield "example+diag", {"KARVEXQN.DAT": example, "DIAG.FIL": b""}
    decks = os.path.join(TOP, "tests", "decks")
    for deck in sorted(os.listdir(decks)):
        files = {}
        for name in os.listdir(os.path.join(decks, deck)):
            path = os.path.join(decks, deck, name)
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    files[name] = f.read()
        yield "deck " + deck, files
        other = dict(files)
        if "DIAG.FIL" in other:
            del other["DIAG.FIL"]
        else:
            other["DIAG.FIL"] = b""
        yield "deck " + deck + " (DIAG.FIL switched)", other
    yield from bench_sources()
    rng = random.Random(args.seed)
    for n in range(args.count):
        cards = well_formed(rng)
        kind = "valid"
        if n % 2 == 1:
            cards = mutate(rng, cards)
            kind = "mutated"
        ending = "\r\n" if rng.random() < 0.05 else "\n"
        text = ending.join(cards) + (ending if rng.random() < 0.95 else "")
        files = {"KARVEXQN.DAT": text.encode("latin-1")}
        if rng.random() < 0.5:
            files["DIAG.FIL"] = b""
        if rng.random() < 0.15:
            for name in rng.sample(sorted(STALE), rng.randint(1, 3)):
                files[name] = STALE[name]
        yield f"generated {n} ({kind})", files


def bench_sources():
    """The sources the benchmarks time, as bench/run_benchmarks.sh writes them
    (seed 1), each with and without DIAG.FIL."""
    sources = [("(a)", "\n".join(gen_source.largest(1)) + "\n"),
               ("(c)", "\n".join(gen_source.realistic(1)) + "\n")]
    folder = tempfile.mkdtemp(prefix="karvex-compare-bench.")
    try:
        paths = [os.path.join(folder, f"x{factor}") for factor in (1, 8)]
        gen_source.write_scaled(1, [1, 8], 400, 4, paths)
        for factor, path in zip((1, 8), paths):
            with open(path) as f:
                sources.append((f"(b) {factor}x", f.read()))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for label, text in sources:
        files = {"KARVEXQN.DAT": text.encode("latin-1")}
        yield "bench source " + label, files
        yield "bench source " + label + " with DIAG.FIL", dict(files, **{"DIAG.FIL": b""})


def run(binary, folder, files):
    os.makedirs(folder)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    src = os.path.join(folder, "KARVEXQN.DAT")
    p = subprocess.run([binary, src, "karvexqn.rpn", "karvexqn.ctx"], capture_output=True, timeout=60)
    out = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            out[name] = f.read()
    return p.returncode, p.stderr, out


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--count", type=int, default=1000)
    ap.add_argument("--seed", type=int, default=20261224)
    ap.add_argument("--keep", help="keep the run folders here")
    args = ap.parse_args(argv)
    work = args.keep or tempfile.mkdtemp(prefix="karvex-compare.")
    differing = 0
    total = 0
    for index, (name, files) in enumerate(cases(args)):
        total += 1
        a = run(os.path.abspath(args.old), os.path.join(work, f"{index}.old"), files)
        b = run(os.path.abspath(args.new), os.path.join(work, f"{index}.new"), files)
        if a != b:
            differing += 1
            names = sorted(set(a[2]) | set(b[2]))
            what = [n for n in names if a[2].get(n) != b[2].get(n)]
            if a[0] != b[0]:
                what.append(f"exit status {a[0]} / {b[0]}")
            if a[1] != b[1]:
                what.append("standard error")
            print(f"DIFFERS {name} (folder {index}): {', '.join(what)}")
        elif not args.keep:
            shutil.rmtree(os.path.join(work, f"{index}.old"))
            shutil.rmtree(os.path.join(work, f"{index}.new"))
    print(f"{total} runs compared, {differing} differ")
    if not args.keep and differing == 0:
        shutil.rmtree(work, ignore_errors=True)
    elif differing:
        print(f"run folders in {work}")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
