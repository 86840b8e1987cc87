#!/usr/bin/env python3
"""The exact text of every equation of generated libraries, compiled again.

For each generated source (the benchmark's largest source and two of its
realistic sources without header card errors, as the benchmark generator
writes them), the compiler makes a library; karvex-lib show --json gives
each equation's exact text; a second source keeps every header card and
comment of the first and puts the exact texts on its expression and
continuation cards; compiling it must give the same library and directory
copy, byte for byte. Prints how many equations have an exact text.

Usage: exact_libraries_test.py KARVEX KARVEX_LIB
"""

import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))
import gen_source  # noqa: E402


def compile_in(directory, karvex, lines):
    with open(os.path.join(directory, "KARVEXQN.DAT"), "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run([karvex, os.path.join(directory, "KARVEXQN.DAT"), "a.rpn", "a.ctx"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    files = {}
    for name in ("KARVEXQN.RPN", "KARVEXQN.CTX"):
        path = os.path.join(directory, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            files[name] = f.read()
    return files


def exact_texts(karvex_lib, directory):
    library = os.path.join(directory, "KARVEXQN.RPN")
    listed = json.loads(subprocess.run([karvex_lib, "--library", library, "list", "--json"], check=True,
                                       capture_output=True, text=True).stdout)
    ids = [e["equation"] for e in listed["equations"] if e["state"] == "equation"]
    shown = json.loads(subprocess.run([karvex_lib, "--library", library, "show", "--json", *ids],
                                      capture_output=True, text=True).stdout)
    return {e["equation"]: e for e in shown["equations"]}


def rewritten(lines, shown):
    """The source with each statement's cards replaced by the exact text's."""
    out = []
    for line in lines:
        kind = line[5:6] if len(line) > 5 else ""
        if kind == "D" and line[:1] in "DL":
            out.append(line)
            e = shown.get(line[:5].replace(" ", "0"))
            if e is not None and e["exact"] is not None:
                cards = e["exact_cards"] or [""]
                out.append(f"{line[:5]}E {cards[0]}".rstrip())
                if len(cards) > 1:
                    out.append(f"{line[:5]}F {cards[1]}".rstrip())
        elif kind in ("E", "F"):
            continue
        else:
            out.append(line)
    return out


def main(argv):
    karvex, karvex_lib = argv[1], argv[2]
    sources = [("largest seed 1", gen_source.largest(1)),
               ("realistic seed 1", gen_source.realistic(1, errors=0)),
               ("realistic seed 2", gen_source.realistic(2, errors=0))]
    total = exact = 0
    failed = False
    for name, lines in sources:
        with tempfile.TemporaryDirectory() as first, tempfile.TemporaryDirectory() as second:
            original = compile_in(first, karvex, lines)
            if original is None:
                print(f"FAIL {name}: the compiler kept no library")
                failed = True
                continue
            shown = exact_texts(karvex_lib, first)
            missing = [k for k, e in shown.items() if e["exact"] is None]
            total += len(shown)
            exact += len(shown) - len(missing)
            for k in missing[:5]:
                print(f"FAIL {name} {k}: no exact text: {shown[k]['exact_why']}")
            failed |= bool(missing)
            again = compile_in(second, karvex, rewritten(lines, shown))
            if again != original:
                print(f"FAIL {name}: compiling the exact texts gives another library")
                failed = True
    print(f"{exact} of {total} equations have an exact text")
    if total < 50000:
        print(f"FAIL only {total} equations were generated")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
