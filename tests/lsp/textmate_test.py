#!/usr/bin/env python3
"""The TextMate grammar of editors/textmate on the fixture's kinds of card:
the scope at chosen columns, by a small reader of the grammar's match,
captures, patterns and include rules (all the grammar uses), with Python's
regular expressions, which read these patterns as Oniguruma does.

  textmate_test.py GRAMMAR
"""

import json
import re
import sys


def scopes(grammar, line):
    """The innermost scope name of each column of the line (from 1), '' where none."""
    out = [""] * len(line)
    repo = grammar["repository"]

    def resolve(rules):
        for r in rules:
            if "include" in r:
                yield from resolve([repo[r["include"][1:]]])
            elif "patterns" in r and "match" not in r:
                yield from resolve(r["patterns"])
            else:
                yield r

    def paint(start, end, name):
        for k in range(start, end):
            out[k] = name

    def apply(rules, start, end, anchored):
        rules = list(resolve(rules))
        at = start
        while at < end:
            for r in rules:
                m = re.compile(r["match"]).match(line, at, end)
                if m and m.end() > at or (m and anchored):
                    if "name" in r:
                        paint(m.start(), m.end(), r["name"])
                    for key, cap in r.get("captures", {}).items():
                        g = int(key)
                        if m.start(g) < 0:
                            continue
                        if "name" in cap:
                            paint(m.start(g), m.end(g), cap["name"])
                        if "patterns" in cap:
                            apply(cap["patterns"], m.start(g), m.end(g), False)
                    at = max(m.end(), at + 1)
                    break
            else:
                at += 1
            if anchored:
                return

    apply(grammar["patterns"], 0, len(line), True)
    return out


def main():
    grammar = json.load(open(sys.argv[1]))
    lines = {
        "header": "D1000D PUMP HEAD FROM PRESSURE  I-P MIN=1 MAX=5000" + " " * 30 + "PAST",
        "expression": "D1002E POWER/0.95/EFF + SQRT(2) ** LIQ:DENS" + " " * 35 + "PAST",
        "comment": "* a comment card DENS",
    }
    want = [
        ("header", 1, "constant.language.class.karvex"), ("header", 3, "constant.numeric.equation.karvex"),
        ("header", 6, "storage.type.card.karvex"), ("header", 9, "string.unquoted.name.karvex"),
        ("header", 33, "keyword.other.unit.karvex"), ("header", 37, "keyword.other.value.karvex"),
        ("header", 41, "constant.numeric.value.karvex"), ("header", 48, "constant.numeric.value.karvex"),
        ("header", 81, "comment.ignored.past-column-80.karvex"),
        ("expression", 8, "variable.language.known.karvex"), ("expression", 13, "keyword.operator.karvex"),
        ("expression", 14, "constant.numeric.karvex"), ("expression", 19, "variable.other.unknown.karvex"),
        ("expression", 25, "support.function.karvex"), ("expression", 33, "keyword.operator.karvex"),
        ("expression", 36, "entity.name.namespace.fluid.karvex"), ("expression", 40, "variable.language.known.karvex"),
        ("expression", 80, "comment.ignored.past-column-79.karvex"),
        ("comment", 1, "comment.line.card.karvex"), ("comment", 18, "comment.line.card.karvex"),
    ]
    failures = []
    for kind, column, scope in want:
        got = scopes(grammar, lines[kind])[column - 1]
        if got != scope:
            failures.append(f"{kind} card column {column}: {got!r}, not {scope!r}")
    for f in failures:
        print("FAIL " + f)
    print(f"{len(want) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
