#!/usr/bin/env python3
"""Neither tool reports success for output it could not write: every command
of karvex-lib and karvex-lint, run with its standard output on a full
device (/dev/full), exits 2 with one line on standard error, and each
writes its output when standard output takes it. A reader that closes the
pipe early (`| head`) ends the program quietly, by the pipe signal, even
when the parent ignores that signal.

Usage: unwritten_output_test.py KARVEX KARVEX_LIB KARVEX_LINT EXAMPLE
Ends with "N passed, M failed".
"""

import fcntl
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from verdicts import summary, verdict  # noqa: E402


def compile_in(karvex, folder, source):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "KARVEXQN.DAT"), "wb") as f:
        f.write(source)
    subprocess.run([karvex, '"' + folder + '/KARVEXQN.DAT"', "KARVEXQN.RPN", "KARVEXQN.CTX"],
                   check=True, capture_output=True, timeout=120)


# Many equations, each with a binding warning: outputs far larger than a
# pipe holds.
LARGE = b"".join(b"D%dD PUMP HEAD %d I-P\nD%dE PRES-HEAD-DENS\n" % (n, n, n) for n in range(1000, 5000))


def main(argv):
    karvex, lib, lint, example = (os.path.abspath(a) for a in argv[1:5])
    work = tempfile.mkdtemp(prefix="karvex-unwritten-")
    try:
        with open(example, "rb") as f:
            source = f.read()
        compile_in(karvex, os.path.join(work, "old"), source)
        compile_in(karvex, os.path.join(work, "new"), source.replace(b"PRES*2.31/SPGR", b"PRES*2.32/SPGR"))
        compile_in(karvex, os.path.join(work, "large"), LARGE)
        new = os.path.join(work, "new")
        sweep = ["sweep", "D1000", "PRES=0:100", "SPGR=0.8"]
        # Each command of both tools, and the status it ends with when its
        # output is written.
        rows = [
            (lib, ["check"], 0),
            (lib, ["check", "--no-directory"], 0),
            (lib, ["list"], 0),
            (lib, ["list", "--all", "--json"], 0),
            (lib, ["show", "D1000", "L1002"], 0),
            (lib, ["show", "D1000", "--json"], 0),
            (lib, ["eval", "D1000", "PRES=100", "SPGR=0.8"], 0),
            (lib, ["eval", "D1000", "PRES=100", "SPGR=0.8", "--json"], 0),
            (lib, sweep, 0),
            (lib, sweep + ["--csv"], 0),
            (lib, sweep + ["--json"], 0),
            (lib, sweep + ["--svg", os.path.join(work, "chart.svg")], 0),
            (lib, ["diff", "../old/KARVEXQN.RPN", "KARVEXQN.RPN"], 1),
            (lib, ["diff", "../old/KARVEXQN.RPN", "KARVEXQN.RPN", "--json"], 1),
            (lib, ["--help"], 0),
            (lib, ["--version"], 0),
            (lint, [], 0),
            (lint, ["KARVEXQN.DAT", "--werror"], 1),
            (lint, ["--format", "json"], 0),
            (lint, ["--format", "sarif"], 0),
            (lint, ["--list-names"], 0),
            (lint, ["--help"], 0),
            (lint, ["--version"], 0),
        ]
        for binary, args, status in rows:
            program = os.path.basename(binary)
            what = " ".join([program] + args)
            written = subprocess.run([binary] + args, cwd=new, capture_output=True, timeout=60)
            verdict(f"{what}: writes its output", written.returncode == status and written.stdout != b"",
                    f"status {written.returncode}, {len(written.stdout)} bytes, {written.stderr!r}")
            with open("/dev/full", "wb") as full:
                r = subprocess.run([binary] + args, cwd=new, stdout=full, stderr=subprocess.PIPE, timeout=60)
            expected = f"{program}: error writing standard output: No space left on device\n".encode()
            verdict(f"{what} > /dev/full: status 2 and one line", r.returncode == 2 and r.stderr == expected,
                    f"status {r.returncode}, {r.stderr!r}")

        # A descriptor whose writes are refused (a memory file sealed against
        # writing, EPERM): a failure to report, never a write to try again.
        sealed = os.memfd_create("sealed", os.MFD_ALLOW_SEALING)
        fcntl.fcntl(sealed, fcntl.F_ADD_SEALS, fcntl.F_SEAL_WRITE)
        for binary, args in [(lib, ["list"]), (lint, [])]:
            program = os.path.basename(binary)
            expected = f"{program}: error writing standard output: Operation not permitted\n".encode()
            try:
                r = subprocess.run([binary] + args, cwd=new, stdout=sealed, stderr=subprocess.PIPE, timeout=60)
                ok, detail = r.returncode == 2 and r.stderr == expected, f"status {r.returncode}, {r.stderr!r}"
            except subprocess.TimeoutExpired:
                ok, detail = False, "still writing after 60 s"
            what = " ".join([program] + args)
            verdict(f"{what} > a file sealed against writing: status 2 and one line", ok, detail)
        os.close(sealed)

        # A reader that takes one byte and closes the pipe.
        large = os.path.join(work, "large")
        for binary, args in [(lib, ["list"]), (lib, ["show"] + [f"D{n}" for n in range(1000, 5000)]),
                             (lint, []), (lint, ["--format", "sarif"])]:
            what = " ".join([os.path.basename(binary)] + args[:2])
            for ignored in (False, True):
                p = subprocess.Popen([binary] + args, cwd=large, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     restore_signals=not ignored)
                first = p.stdout.read(1)
                p.stdout.close()
                err = p.stderr.read()
                p.wait(timeout=60)
                parent = "a parent that ignores the signal" if ignored else "a parent"
                verdict(f"{what} | head -c 1 (from {parent}): ends quietly by the pipe signal",
                        first != b"" and p.returncode == -signal.SIGPIPE and err == b"",
                        f"status {p.returncode}, {err!r}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return summary()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
