#!/usr/bin/env python3
"""A mutation sample of the tree: how many single-token faults the suite catches.

Picks COUNT single-token changes (seeded), spread over the C++ files of src/
and tools/ (or of --folders) in proportion to their size, applies each one
alone to a copy of the tree, builds and runs the whole ctest suite of the ci
build (without -Werror, so that a change is judged by the tests, not by the
warnings).

Each mutant ends as one of:
  not compiled   the build failed
  killed         a test failed
  looped         a test ran into its time limit
  survived       every test passed

The kinds of change: a relational or equality operator replaced by another
(< <= > >= == !=), && and || swapped, + and - swapped, an integer literal
moved by one, true and false swapped, a statement deleted (a line that ends in
";" inside a function and is not a declaration or a return). Comments, string
literals and code only the Windows build compiles (under #ifdef _WIN32) are
never changed.

Usage:
  mutation_sample.py [--count 300] [--seed 20261224] [--jobs 4] [--out FILE]
                     [--folders DIR...] [--only PATH...]

The work folders are git worktrees under --work (default /tmp/karvex-mutants),
made from HEAD; uncommitted changes are not in them. Writes a JSON record of
every mutant to --out (default build/mutation-sample.json) and prints the
figures and every survivor.
"""

import argparse
import concurrent.futures
import json
import os
import random
import re
import shutil
import subprocess
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

RELATIONAL = ["<", "<=", ">", ">=", "==", "!="]
TOKEN = re.compile(r"<=|>=|==|!=|&&|\|\||(?<![<>=!+\-*/&|])[<>](?![<>=])|(?<![+\-])[+\-](?![+\-=>])|\b\d+\b|\btrue\b|\bfalse\b")
DECLARATION = re.compile(r"^\s*(const |static |constexpr |inline |auto |int |long |bool |char |std::|unsigned |size_t |double |using |typedef |return\b|break;|continue;|case |default:|[A-Z]\w*(<[^;]*>)? \w+[;({=])")


def code_spans(line):
    """The parts of a line that are code: no comment, no string or char literal."""
    spans = []
    i = 0
    start = 0
    quote = None
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                i += 2
                continue
            if c == quote:
                quote = None
                start = i + 1
        elif c in "\"'":
            spans.append((start, i))
            quote = c
        elif line.startswith("//", i):
            spans.append((start, i))
            return spans
        i += 1
    if not quote:
        spans.append((start, len(line)))
    return spans


def candidates(path, lines):
    """Every (line index, column, old, new) single-token change of a file."""
    out = []
    in_block_comment = False
    depth = 0
    windows_only = []  # per open #if: whether its code is the Windows build's alone
    not_windows = []   # per open #if: whether its #else part is
    for n, line in enumerate(lines):
        stripped = line.strip()
        if in_block_comment:
            if "*/" in line:
                in_block_comment = False
            continue
        if stripped.startswith("/*"):
            in_block_comment = "*/" not in stripped
            continue
        if stripped.startswith("#"):
            # Code only the Windows build compiles is not built here either.
            word = stripped[1:].split()[0] if stripped[1:].split() else ""
            if word in ("if", "ifdef", "ifndef"):
                windows_only.append(word == "ifdef" and "_WIN32" in stripped
                                    or word == "if" and re.search(r"(?<!!)defined\s*\(?\s*_WIN32", stripped) is not None)
                not_windows.append(word == "ifndef" and "_WIN32" in stripped)
            elif word in ("else", "elif") and windows_only:
                windows_only[-1], not_windows[-1] = not_windows[-1], windows_only[-1]
            elif word == "endif" and windows_only:
                windows_only.pop()
                not_windows.pop()
            depth += line.count("{") - line.count("}")
            continue
        if stripped.startswith("static_assert"):
            depth += line.count("{") - line.count("}")
            continue
        if any(windows_only):
            depth += line.count("{") - line.count("}")
            continue
        for a, b in code_spans(line):
            for m in TOKEN.finditer(line, a, b):
                tok = m.group(0)
                col = m.start()
                if tok in RELATIONAL:
                    if "template" in line or "#include" in line or "->" in line[col - 1:col + 2]:
                        continue
                    if tok in ("<", ">") and re.search(r"\w<|<\w+>|>\s*\w+\s*[;{(=]|::", line[max(0, col - 12):col + 12]):
                        continue  # a template argument list
                    for new in RELATIONAL:
                        if new != tok:
                            out.append((n, col, tok, new))
                elif tok == "&&":
                    out.append((n, col, tok, "||"))
                elif tok == "||":
                    out.append((n, col, tok, "&&"))
                elif tok in "+-":
                    out.append((n, col, tok, "-" if tok == "+" else "+"))
                elif tok == "true":
                    out.append((n, col, tok, "false"))
                elif tok == "false":
                    out.append((n, col, tok, "true"))
                elif tok.isdigit():
                    value = int(tok)
                    out.append((n, col, tok, str(value + 1)))
                    if value > 0:
                        out.append((n, col, tok, str(value - 1)))
        if (depth > 0 and stripped.endswith(";") and "{" not in stripped and "}" not in stripped
                and not DECLARATION.match(line) and not stripped.startswith(("//", "*"))
                and line.startswith("    ")):
            out.append((n, 0, line, None))  # delete the statement
        depth += line.count("{") - line.count("}")
    return out


def pick(args):
    files = []
    for folder in args.folders:
        for root, _, names in os.walk(os.path.join(TOP, folder)):
            for name in sorted(names):
                # The Windows-only files are not built here.
                if name.endswith((".cpp", ".hpp")) and "win32" not in name:
                    files.append(os.path.relpath(os.path.join(root, name), TOP))
    if args.only:
        files = [f for f in files if any(f.startswith(o) for o in args.only)]
    files.sort()
    rng = random.Random(args.seed)
    sizes = {}
    cands = {}
    for f in files:
        with open(os.path.join(TOP, f), encoding="utf-8", errors="replace") as fh:
            lines = fh.read().split("\n")
        sizes[f] = len(lines)
        cands[f] = candidates(f, lines)
    files = [f for f in files if cands[f]]
    weights = [sizes[f] for f in files]
    chosen = set()
    mutants = []
    tries = 0
    while len(mutants) < args.count and tries < args.count * 50:
        tries += 1
        f = rng.choices(files, weights)[0]
        c = rng.choice(cands[f])
        key = (f, c[0], c[1], c[3])
        if key in chosen:
            continue
        chosen.add(key)
        mutants.append({"file": f, "line": c[0] + 1, "column": c[1] + 1, "old": c[2], "new": c[3]})
    return mutants


def run(cmd, cwd, timeout):
    try:
        p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=timeout)
        return p.returncode, p.stdout + p.stderr
    except subprocess.TimeoutExpired as e:
        return None, (e.stdout or b"").decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or "")


def prepare(work, index):
    tree = os.path.join(work, f"tree{index}")
    if not os.path.isdir(tree):
        subprocess.run(["git", "worktree", "add", "--detach", "-f", tree, "HEAD"], cwd=TOP, check=True,
                       capture_output=True)
    else:
        subprocess.run(["git", "checkout", "--detach", "-f", subprocess.check_output(
            ["git", "rev-parse", "HEAD"], cwd=TOP, text=True).strip()], cwd=tree, check=True, capture_output=True)
    # What the set-up put in the build folder (the SARIF schema, the language
    # server's and the browser test's Node parts) serves the copies too.
    for made in ("sarif-schema", "lsp-client", "browser-test"):
        if os.path.isdir(os.path.join(TOP, "build", made)) and not os.path.isdir(os.path.join(tree, "build", made)):
            shutil.copytree(os.path.join(TOP, "build", made), os.path.join(tree, "build", made))
    build = os.path.join(tree, "build", "mutants")
    subprocess.run(["cmake", "-S", tree, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], check=True,
                   capture_output=True)
    rc, out = run(["cmake", "--build", build, "-j", "4"], tree, 1800)
    if rc != 0:
        raise SystemExit(f"the unchanged tree does not build in {tree}:\n{out[-3000:]}")
    rc, out = run(["ctest", "--test-dir", build, "-j", "4", "--timeout", "120"], tree, 3600)
    if rc != 0:
        raise SystemExit(f"the unchanged tree fails its tests in {tree}:\n{out[-3000:]}")
    return tree, build


def apply(tree, m, undo=False):
    path = os.path.join(tree, m["file"])
    with open(path, encoding="utf-8", errors="surrogateescape") as fh:
        lines = fh.read().split("\n")
    if undo:
        subprocess.run(["git", "checkout", "--", m["file"]], cwd=tree, check=True)
        return
    i = m["line"] - 1
    if m["new"] is None:
        lines[i] = ""
    else:
        c = m["column"] - 1
        assert lines[i][c:c + len(m["old"])] == m["old"], (m, lines[i])
        lines[i] = lines[i][:c] + m["new"] + lines[i][c + len(m["old"]):]
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as fh:
        fh.write("\n".join(lines))


def judge(tree, build, m):
    apply(tree, m)
    try:
        rc, out = run(["cmake", "--build", build, "-j", "4"], tree, 900)
        if rc != 0:
            return "not compiled", ""
        rc, out = run(["ctest", "--test-dir", build, "-j", "4", "--timeout", "60", "--stop-on-failure"], tree, 1800)
        if rc is None or "Timeout" in out:
            return "looped", ""
        if rc != 0:
            failed = re.findall(r"\d+ - (\S+) \(Failed\)", out)
            return "killed", ", ".join(failed[:3])
        return "survived", ""
    finally:
        apply(tree, m, undo=True)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--seed", type=int, default=20261224)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--work", default="/tmp/karvex-mutants")
    ap.add_argument("--out", default=os.path.join(TOP, "build", "mutation-sample.json"))
    ap.add_argument("--folders", nargs="+", default=["src", "tools"],
                    help="the folders whose C++ files are drawn from (default: src tools)")
    ap.add_argument("--only", nargs="*", help="only files whose path starts with one of these")
    ap.add_argument("--list", action="store_true", help="only print the chosen mutants")
    args = ap.parse_args(argv)
    mutants = pick(args)
    if args.list:
        for m in mutants:
            print(f"{m['file']}:{m['line']}:{m['column']}: {m['old'].strip()!r} -> {m['new']!r}")
        return 0
    os.makedirs(args.work, exist_ok=True)
    started = time.time()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        trees = list(pool.map(lambda i: prepare(args.work, i), range(args.jobs)))
    queue = list(enumerate(mutants))
    results = [None] * len(mutants)

    def worker(slot):
        tree, build = trees[slot]
        while queue:
            try:
                index, m = queue.pop(0)
            except IndexError:
                return
            verdict, detail = judge(tree, build, m)
            results[index] = dict(m, verdict=verdict, detail=detail)
            done = sum(r is not None for r in results)
            print(f"[{done}/{len(mutants)}] {verdict:12} {m['file']}:{m['line']} "
                  f"{m['old'].strip()!r} -> {m['new']!r}", flush=True)

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        list(pool.map(worker, range(args.jobs)))
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w") as fh:
        json.dump(results, fh, indent=1)
    counts = {}
    for r in results:
        counts[r["verdict"]] = counts.get(r["verdict"], 0) + 1
    compiled = len(results) - counts.get("not compiled", 0)
    print(f"\n{len(results)} mutants, {compiled} compiled, {counts.get('killed', 0)} killed, "
          f"{counts.get('looped', 0)} looped, {counts.get('survived', 0)} survived "
          f"({(time.time() - started) / 60:.0f} min)")
    for r in results:
        if r["verdict"] == "survived":
            print(f"  survived {r['file']}:{r['line']}: {r['old'].strip()!r} -> {r['new']!r}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
