#!/usr/bin/env python3
"""Writes the floor of the runtime benchmark: every equation of a compiled
library as a C++ function, the expression written out in C++ and compiled
with the project's flags, which no interpreter of the codes can beat.

The library is read through karvex-lib (its list and show in JSON), so the
script holds no reader of the record layout. An equation with a fluid prefix
or CALC is left out (its value belongs to the program that loads the
library). Each function takes the symbol values in the equation's list
order; the table beside them holds the equation's text ("D1000") and its
infix in the source's syntax with every operation in parentheses (written
from the codes here: karvex-lib's infix leaves a run of operators that binds
from the right as it is, which a parser of other binding rules reads
otherwise), for the peer that parses expressions.

The functions are spread over PARTS files (compiled_functions_0.cpp, ...)
so that a parallel build compiles them side by side, and the table is
compiled_functions_table.cpp, all in the output directory.

Usage:
  gen_functions.py --karvex-lib PATH --library DIR/KARVEXQN.RPN -o OUTDIR [--parts 4]
"""

import argparse
import json
import subprocess
import sys

FUNCTIONS = {11: "std::sqrt", 12: "std::log", 13: "std::log10", 14: "std::exp"}
BINARY = {22: "*", 23: "/", 24: "+", 25: "-"}


def karvex_lib(tool, library, *args):
    out = subprocess.run([tool, "--library", library, *args, "--json"], check=True,
                         stdout=subprocess.PIPE).stdout
    return json.loads(out)


SOURCE_FUNCTIONS = {11: "SQRT", 12: "ALOG", 13: "ALOG10", 14: "EXP"}
SOURCE_BINARY = {21: "**", 22: "*", 23: "/", 24: "+", 25: "-"}


def expressions(equation):
    """The RPN codes as one C++ expression over v[0..] and as an infix in the
    source's syntax with every operation in parentheses (which a parser of
    any binding rules reads alike), or None when the equation holds a code
    that is not arithmetic on its symbols and constants."""
    symbols = {s["code"]: (f"v[{i}]", s["name"]) for i, s in enumerate(equation["symbols"])}
    constants = {c["code"]: (repr(float(c["text"])), c["text"]) for c in equation["constants"]}
    stack = []
    for item in equation["rpn"]:
        code = item["code"]
        if code in symbols:
            stack.append(symbols[code])
        elif code in constants:
            stack.append(constants[code])
        elif code == 15:
            cpp, infix = stack.pop()
            stack.append((f"(-{cpp})", f"(-{infix})"))
        elif code in FUNCTIONS:
            cpp, infix = stack.pop()
            stack.append((f"{FUNCTIONS[code]}({cpp})", f"{SOURCE_FUNCTIONS[code]}({infix})"))
        elif code in SOURCE_BINARY:
            (cpp_b, infix_b), (cpp_a, infix_a) = stack.pop(), stack.pop()
            cpp = f"std::pow({cpp_a}, {cpp_b})" if code == 21 else f"({cpp_a} {BINARY[code]} {cpp_b})"
            stack.append((cpp, f"({infix_a}{SOURCE_BINARY[code]}{infix_b})"))
        else:
            return None          # a fluid prefix, CALC
    return stack[0] if len(stack) == 1 else None


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--karvex-lib", required=True)
    ap.add_argument("--library", required=True)
    ap.add_argument("-o", "--output", required=True, help="the directory of the files written")
    ap.add_argument("--parts", type=int, default=4)
    args = ap.parse_args(argv)

    names = [e["equation"] for e in karvex_lib(args.karvex_lib, args.library, "list")["equations"]]
    shown = karvex_lib(args.karvex_lib, args.library, "show", *names)["equations"]
    head = ["// Written by bench/gen_functions.py from a compiled library; do not edit.",
            '#include "compiled_functions.hpp"', ""]
    parts = [head + ["#include <cmath>", "", "namespace karvex::bench::generated {", ""]
             for _ in range(args.parts)]
    declarations, table = [], []
    left_out = 0
    for equation in shown:
        both = expressions(equation)
        if both is None:
            left_out += 1
            continue
        body, infix = both
        name = f"f{len(table)}"
        parts[len(table) % args.parts].append(f"double {name}(const double* v) {{ return {body}; }}")
        declarations.append(f"double {name}(const double* v);")
        table.append(f"    {{{c_string(equation['equation'])}, {c_string(infix)}, generated::{name}}},")
    for i, lines in enumerate(parts):
        with open(f"{args.output}/compiled_functions_{i}.cpp", "w") as f:
            f.write("\n".join(lines + ["", "}  // namespace karvex::bench::generated", ""]))
    with open(f"{args.output}/compiled_functions_table.cpp", "w") as f:
        f.write("\n".join(head + ["namespace karvex::bench {", "namespace generated {", *declarations,
                                    "}  // namespace generated", "",
                                    f"extern const CompiledFunction compiled_functions[{len(table)}] = {{", *table, "};",
                                    f"extern const std::size_t compiled_function_count = {len(table)};",
                                    f"extern const std::size_t compiled_functions_left_out = {left_out};",
                                    "", "}  // namespace karvex::bench", ""]))
    print(f"{args.output}: {len(table)} functions, {left_out} equations left out (fluid prefix or CALC)")

if __name__ == "__main__":
    main(sys.argv[1:])
