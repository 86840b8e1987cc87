#!/usr/bin/env python3
"""karvex-lint agrees with the compiler: on the example, every test deck and
COUNT seeded generated and mutated sources (the generators of
scripts/compare_runs.py), and a few sources made for the limits, the lint
reports an error exactly when the compiler's run reports one, and the errors
it lists up to the first one marked as stopping the compiler are exactly the
compiler's error lines in KARVEXQN.REP, in order, the last of them the last
line of KARVEXQN.ERR; its unknown-symbol warnings up to there are the
compiler's. The lint runs in the source's directory without a FILE, so it
finds the source by the compiler's case rule.

Usage: agreement_test.py KARVEX KARVEX_LINT [--count N] [--seed N]
Ends with "N passed, M failed"; exits 1 when any source disagrees.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TOP, "scripts"))
import compare_runs  # noqa: E402

NOTES = (" Processing: ", " Warning--SYMBOL: ", " Line equations - Max Values:")
DECODING = "***ERROR*** Decoding the following line:"
SUGGESTION = "; did you mean "


def made_sources():
    """Sources at the limits the generators do not reach."""
    many = ["D1000D PUMP HEAD I-P"] + ["D1000E DENS"] * 33334
    yield "33,334 statements", {"KARVEXQN.DAT": ("\n".join(many) + "\n").encode()}
    yield "no line end", {"KARVEXQN.DAT": b"D1000D PUMP I-P\nD1000E DENS+"}
    yield "lower-case file name", {"karvexqn.dat": b"D1000D PUMP I-P\nD1000E DENS)\n"}
    yield "stop, then more errors", {"KARVEXQN.DAT": b"D1000D A I-P\nD1000E 2 A\nD1001D B\nD1001E (DENS\n"}


def lines_of(data):
    return [line.rstrip(b"\r") for line in data.split(b"\n")]


def check(name, files, karvex, lint, work):
    folder = os.path.join(work, "case")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for file_name, data in files.items():
        with open(os.path.join(folder, file_name), "wb") as f:
            f.write(data)
    source_name = next(n for n in files if n.upper() == "KARVEXQN.DAT")
    with open(os.path.join(folder, source_name), "rb") as f:
        source_lines = lines_of(f.read())
    linted = subprocess.run([lint, "--format", "json"], cwd=folder, capture_output=True, timeout=60)
    subprocess.run([karvex, os.path.join(folder, "KARVEXQN.DAT"), "a", "b"], cwd=folder, capture_output=True,
                   timeout=60)
    problems = []
    try:
        doc = json.loads(linted.stdout.decode("utf-8"))
    except ValueError as e:
        return [f"the lint's output is no JSON document: {e}; stderr {linted.stderr!r}"]
    # The report's 80-character lines, each followed by "\n" (a card shown
    # in it may hold any byte); the line after the undecodable caption is
    # the card itself, an error whatever it starts with.
    report = b""
    if os.path.exists(os.path.join(folder, "KARVEXQN.REP")):
        with open(os.path.join(folder, "KARVEXQN.REP"), "rb") as f:
            report = f.read()
    failed = os.path.exists(os.path.join(folder, "KARVEXQN.ERR"))
    compiler_errors, compiler_warnings = [], []
    card_follows = False
    for at in range(0, len(report) - 80, 81):
        line = report[at:at + 80].decode("latin-1")
        if not card_follows and line.startswith(NOTES[1]):
            compiler_warnings.append(line.strip(" "))
        elif card_follows or not line.startswith(NOTES):
            compiler_errors.append(line.strip(" "))
        card_follows = not card_follows and line.strip(" ") == DECODING

    diagnostics = doc["diagnostics"]
    errors = [d for d in diagnostics if d["severity"] == "error"]
    if bool(errors) != failed:
        problems.append(f"the lint reports {len(errors)} errors, the compiler's run "
                        f"{'failed' if failed else 'succeeded'}")
    expected_status = 1 if errors else 0
    if linted.returncode != expected_status:
        problems.append(f"the lint's exit status is {linted.returncode}, not {expected_status}")
    # The lint's errors and unknown-symbol warnings up to the first stop, the
    # undecodable card's message followed by the card itself.
    up_to_stop = []
    for d in diagnostics:
        up_to_stop.append(d)
        if d["compiler_stops"]:
            break
    lint_errors = []
    for d in up_to_stop:
        if d["severity"] != "error":
            continue
        lint_errors.append(d["message"])
        if d["message"] == DECODING:
            card = source_lines[d["line"] - 1][:80].decode("latin-1")
            lint_errors.append(card.strip(" "))
    if lint_errors != compiler_errors:
        problems.append(f"errors differ: lint {lint_errors[:6]} compiler {compiler_errors[:6]}")
    lint_warnings = [d["message"].split(SUGGESTION)[0] for d in up_to_stop if d["kind"] == "unknown-symbol"]
    if lint_warnings != compiler_warnings:
        problems.append(f"unknown-symbol warnings differ: lint {lint_warnings[:4]} compiler {compiler_warnings[:4]}")
    if failed and lint_errors:
        with open(os.path.join(folder, "KARVEXQN.ERR"), "rb") as f:
            last = f.read()[81:161].decode("latin-1").strip(" ")
        if last != lint_errors[-1]:
            problems.append(f"the error file ends in {last!r}, the lint's last error up to the stop is "
                            f"{lint_errors[-1]!r}")
    return problems


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("karvex")
    ap.add_argument("lint")
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--seed", type=int, default=20261225)
    args = ap.parse_args(argv)
    karvex = os.path.abspath(args.karvex)
    lint = os.path.abspath(args.lint)
    work = tempfile.mkdtemp(prefix="karvex-lint-agreement.")
    passed = failed = 0
    cases = list(made_sources()) + list(compare_runs.cases(argparse.Namespace(count=args.count, seed=args.seed)))
    for name, files in cases:
        problems = check(name, files, karvex, lint, work)
        if problems:
            failed += 1
            print(f"FAIL {name}")
            for p in problems:
                print(f"    {p}")
        else:
            passed += 1
    shutil.rmtree(work, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
