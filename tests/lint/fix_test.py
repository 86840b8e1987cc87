#!/usr/bin/env python3
"""karvex-lint --fix keeps every compiled code: the example and the benchmark
sources (a), (b) and (c), each fixed, compile to the same library as before
(karvex-lib diff finds no equation changed, and the files of the compiler's
run are the same bytes; the realistic source, on which the compiler stops, its
report and error file), the binding warnings the fixes were for are gone, and a second run
fixes what the first left for it. --dry-run shows the same change as a
unified diff that `patch` applies, and changes nothing; the fixed source
keeps its permissions.

Usage: fix_test.py KARVEX KARVEX_LIB KARVEX_LINT
Ends with "N passed, M failed".
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from verdicts import summary, verdict  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))


def compile_in(karvex, directory):
    subprocess.run([karvex, os.path.join(directory, "KARVEXQN.DAT"), "karvexqn.rpn", "karvexqn.ctx"], cwd=directory,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Every file the run leaves: the library and its copy, or, for a source
    # the compiler stops on, the report and the error file.
    files = {}
    for name in sorted(os.listdir(directory)):
        if name != "KARVEXQN.DAT":
            with open(os.path.join(directory, name), "rb") as f:
                files[name] = f.read()
    return files


def binding_count(lint, directory):
    r = subprocess.run([lint, "KARVEXQN.DAT"], cwd=directory, capture_output=True, text=True,
                       errors="replace")
    return r.stdout.count("[-Wbinding]")


def check_source(name, text, karvex, lib, lint, work):
    before = os.path.join(work, name + "-before")
    after = os.path.join(work, name + "-after")
    for d in (before, after):
        os.makedirs(d)
        with open(os.path.join(d, "KARVEXQN.DAT"), "w", encoding="latin-1", newline="") as f:
            f.write(text)
    source = os.path.join(after, "KARVEXQN.DAT")
    os.chmod(source, 0o640)
    warned = binding_count(lint, after)

    dry = subprocess.run([lint, "--fix", "--dry-run", "KARVEXQN.DAT"], cwd=after, capture_output=True)
    with open(source, "rb") as f:
        unchanged = f.read() == text.encode("latin-1")
    verdict(f"{name}: --dry-run changes nothing", unchanged)
    patched = os.path.join(work, name + "-patched")
    os.makedirs(patched)
    shutil.copy(source, patched)
    applied = subprocess.run(["patch", "-s", "-p0", "KARVEXQN.DAT"], cwd=patched, input=dry.stdout,
                             capture_output=True)
    verdict(f"{name}: the diff applies as a patch", applied.returncode == 0, applied.stderr[:200])

    for _ in range(3):  # fixes left for a later run are applied by it
        subprocess.run([lint, "--fix", "KARVEXQN.DAT"], cwd=after, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    verdict(f"{name}: the fixed source keeps its permissions", (os.stat(source).st_mode & 0o777) == 0o640)
    old = compile_in(karvex, before)
    new = compile_in(karvex, after)
    if "KARVEXQN.RPN" in old:
        diff = subprocess.run([lib, "diff", os.path.join(before, "KARVEXQN.RPN"),
                               os.path.join(after, "KARVEXQN.RPN")], capture_output=True, text=True)
        verdict(f"{name}: karvex-lib diff finds no equation changed", diff.returncode == 0, diff.stdout[:300])
    verdict(f"{name}: the files of the compiler's run are the same bytes ({', '.join(old)})", old == new)
    left = binding_count(lint, after)
    verdict(f"{name}: the fixes take binding warnings away ({warned} before, {left} after)",
            left < warned or warned == 0)
    with open(os.path.join(patched, "KARVEXQN.DAT"), "rb") as f:
        patched_text = f.read()
    first = os.path.join(work, name + "-once")
    os.makedirs(first)
    with open(os.path.join(first, "KARVEXQN.DAT"), "w", encoding="latin-1", newline="") as f:
        f.write(text)
    subprocess.run([lint, "--fix", "KARVEXQN.DAT"], cwd=first, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(first, "KARVEXQN.DAT"), "rb") as f:
        verdict(f"{name}: the dry run's diff is the change --fix makes", f.read() == patched_text)


def main(argv):
    karvex, lib, lint = argv[1:4]
    with open(os.path.join(TOP, "examples", "KARVEXQN.DAT"), encoding="latin-1", newline="") as f:
        sources = [("example", f.read())]
    with tempfile.TemporaryDirectory() as work:
        for kind, args in (("largest", []), ("scaled", ["--factor", "8"]), ("realistic", ["--seed", "1"])):
            path = os.path.join(work, kind + ".DAT")
            subprocess.run([sys.executable, os.path.join(TOP, "bench", "gen_source.py"), kind, *args, "-o", path],
                           check=True)
            with open(path, encoding="latin-1", newline="") as f:
                sources.append((kind, f.read()))
        for name, text in sources:
            check_source(name, text, karvex, lib, lint, work)
    return summary()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
