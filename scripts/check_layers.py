#!/usr/bin/env python3
"""Checks that the folders of the compiler include each other in one
direction only, lowest first:

  text, io, expr, library, source, compiler, shell

A file under src/FOLDER may include (#include "x/...") only its own folder
and the folders below it; a folder that is not one of these is refused too.
The tools under tools/ may use text, io, expr, library and source, never the
pipeline (compiler) or the shell.

Usage: check_layers.py [ROOT]    (ROOT: the project folder, default the one
this script lies in). Prints each upward include as FILE:LINE and exits 1
when there is any.
"""

import os
import re
import sys

LAYERS = ["text", "io", "expr", "library", "source", "compiler", "shell"]
RANK = {name: rank for rank, name in enumerate(LAYERS)}
TOOLS_MAY_USE = {"text", "io", "expr", "library", "source"}
SOURCE_SUFFIXES = (".hpp", ".cpp", ".h", ".inc")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"')


def includes(path):
    """(line number, first folder of the path) of every quoted include."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1)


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
                if used not in RANK:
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
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layers")
        return 1
    print("the folders include each other in one direction: " + ", ".join(LAYERS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
