#!/usr/bin/env python3
"""Checks that the folders of the compiler include each other in one
direction only, lowest first:

  text, io, expr, library, source, compiler, shell

A file under src/FOLDER may include (#include "x/...") only its own folder
and the folders below it; a folder that is not one of these is refused too.
The tools under tools/ may use text, io, expr, library, source and the
runtime, never the pipeline (compiler) or the shell.

The runtime under runtime/ (the library other programs link) stands on the
format alone: the fixed fields (text), the token codes and their tables
(expr/token_codes.hpp, compiled_statement.hpp, operators.hpp) and the record
layouts (library/records.hpp), besides its own files and its public headers
(karvex/); no file of the compiler's core includes the runtime.

Usage: check_layers.py [ROOT]    (ROOT: the project folder, default the one
this script lies in). Prints each upward include as FILE:LINE and exits 1
when there is any.
"""

import os
import re
import sys

LAYERS = ["text", "io", "expr", "library", "source", "compiler", "shell"]
RANK = {name: rank for rank, name in enumerate(LAYERS)}
TOOLS_MAY_USE = {"text", "io", "expr", "library", "source", "runtime", "karvex"}
# For each folder the runtime may include: the files it may take (None: any).
RUNTIME_MAY_USE = {
    "text": None,
    "expr": {"token_codes.hpp", "compiled_statement.hpp", "operators.hpp"},
    "library": {"records.hpp"},
    "runtime": None,
    "karvex": None,
}
SOURCE_SUFFIXES = (".hpp", ".cpp", ".h", ".inc")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/([^"]+)"')


def includes(path, with_file=False):
    """(line number, first folder of the path) of every quoted include; with
    the rest of the path too when `with_file` is set."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield (number, m.group(1), m.group(2)) if with_file else (number, m.group(1))


def files_under(folder):
    for top, _, names in os.walk(folder):
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(top, name)


def check(root):
    faults = []
    src = os.path.join(root, "src")
    for folder in sorted(os.listdir(src)) if os.path.isdir(src) else []:
        if not os.path.isdir(os.path.join(src, folder)):
            continue
        if folder not in RANK:
            faults.append(f"src/{folder}: a folder outside the layers {', '.join(LAYERS)}")
            continue
        for path in files_under(os.path.join(src, folder)):
            for number, used in includes(path):
                where = f"{os.path.relpath(path, root)}:{number}"
                if used in ("runtime", "karvex"):
                    faults.append(f"{where}: {folder} includes {used}/, the runtime, which the core never uses")
                elif used not in RANK:
                    faults.append(f"{where}: {folder} includes {used}/, which is no layer")
                elif RANK[used] > RANK[folder]:
                    faults.append(f"{where}: {folder} includes {used}/, a layer above it")
    tools = os.path.join(root, "tools")
    if os.path.isdir(tools):
        for path in files_under(tools):
            for number, used in includes(path):
                if used in RANK and used not in TOOLS_MAY_USE:
                    where = f"{os.path.relpath(path, root)}:{number}"
                    faults.append(f"{where}: a tool includes {used}/, which tools never use")
    for top in ("runtime", "include"):
        if not os.path.isdir(os.path.join(root, top)):
            continue
        for path in files_under(os.path.join(root, top)):
            for number, used, rest in includes(path, with_file=True):
                where = f"{os.path.relpath(path, root)}:{number}"
                if used not in RUNTIME_MAY_USE:
                    faults.append(f"{where}: the runtime includes {used}/, which it never uses")
                elif RUNTIME_MAY_USE[used] is not None and rest not in RUNTIME_MAY_USE[used]:
                    faults.append(f"{where}: the runtime includes {used}/{rest}, beyond the format it stands on")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layers")
        return 1
    print("the folders include each other in one direction: " + ", ".join(LAYERS) + "; the runtime on the format")
    return 0


if __name__ == "__main__":
    sys.exit(main())
