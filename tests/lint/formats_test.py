#!/usr/bin/env python3
"""karvex-lint's JSON and SARIF output. The SARIF document of the example, of
a source with errors of every part of the compiler and with warnings of
every kind, and of two files at once is valid against the published SARIF
2.1.0 schema (installed by scripts/install_deps.sh; never fetched here), and
the validator refuses a document broken on purpose. The JSON document holds
every diagnostic with its fields and the summary, the same as the SARIF
results. The text output is coloured only on a terminal, and not when
NO_COLOR is set to a text that is not empty.

Usage: formats_test.py KARVEX_LINT SCHEMA EXAMPLE
Ends with "N passed, M failed".
"""

import json
import os
import pty
import subprocess
import sys
import tempfile

import jsonschema

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from verdicts import summary, verdict  # noqa: E402

SOURCE = b"""* every part of the compiler, and every warning kind
D1000D PUMP\tHEAD I-P MIN=123456789 metric
D1000E PRES-DENSE-HEAD
D1000D A NAME LONGER THAN TWENTY-FOUR CHARACTERS I-P
D1000E HEAD*2                                                                    past column 80
D1001D NO UNIT
D1001E DENS)
D1002D X I-P
D1002E DENS
D1002E HEAD
D1003D LAST I-P
"""

def lint(binary, args, cwd):
    p = subprocess.run([binary] + args, cwd=cwd, capture_output=True, timeout=60)
    return p.returncode, json.loads(p.stdout.decode("utf-8"))


def on_terminal(binary, cwd, no_color):
    """What karvex-lint writes with its standard output on a terminal."""
    env = {k: v for k, v in os.environ.items() if k != "NO_COLOR"}
    if no_color is not None:
        env["NO_COLOR"] = no_color
    leader, follower = pty.openpty()
    p = subprocess.Popen([binary, "KARVEXQN.DAT"], cwd=cwd, env=env, stdout=follower, stderr=subprocess.DEVNULL)
    os.close(follower)
    out = b""
    while True:
        try:
            piece = os.read(leader, 65536)
        except OSError:  # the terminal's other end is closed
            break
        if not piece:
            break
        out += piece
    p.wait(timeout=60)
    os.close(leader)
    return out


def main(argv):
    binary, schema_path, example = (os.path.abspath(a) for a in argv)
    if not os.path.isfile(schema_path):
        verdict("the SARIF schema is installed", False, f"{schema_path} missing: run scripts/install_deps.sh")
        return summary()
    with open(schema_path) as f:
        schema = json.load(f)
    validator_class = jsonschema.validators.validator_for(schema)
    validator = validator_class(schema, format_checker=validator_class.FORMAT_CHECKER)

    work = tempfile.mkdtemp(prefix="karvex-lint-formats.")
    with open(os.path.join(work, "KARVEXQN.DAT"), "wb") as f:
        f.write(SOURCE)
    os.makedirs(os.path.join(work, "a folder"))
    with open(os.path.join(work, "a folder", "other.dat"), "wb") as f:
        f.write(b"D1000D X I-P\nD1000E A/B/C\n")

    for name, args in [("the example", [example]), ("a source with errors and warnings", ["KARVEXQN.DAT"]),
                       ("two files, one in a folder with a blank", ["KARVEXQN.DAT", "a folder/other.dat"])]:
        status, sarif = lint(binary, ["--format", "sarif"] + args, work)
        errors = sorted(validator.iter_errors(sarif), key=lambda e: list(e.path))
        verdict(f"SARIF of {name} is valid SARIF 2.1.0", not errors,
                "; ".join(f"{list(e.path)}: {e.message}" for e in errors[:3]))
        _, plain = lint(binary, ["--format", "json"] + args, work)
        results = sarif["runs"][0]["results"]
        same = len(results) == len(plain["diagnostics"]) and all(
            r["ruleId"] == d["kind"] and r["level"] == d["severity"] and r["message"]["text"] == d["message"]
            and r["locations"][0]["physicalLocation"]["region"]["startLine"] == d["line"]
            and r["locations"][0]["physicalLocation"]["region"]["startColumn"] == d["column"]
            and r["properties"]["compilerStops"] == d["compiler_stops"]
            for r, d in zip(results, plain["diagnostics"]))
        verdict(f"SARIF and JSON of {name} hold the same diagnostics", same)

    # A duplicate's earlier line is a related location of the line alone,
    # with no column, in the file of the result.
    _, sarif = lint(binary, ["--format", "sarif", "KARVEXQN.DAT"], work)
    related = [(r["locations"][0]["physicalLocation"]["region"]["startLine"], r["relatedLocations"])
               for r in sarif["runs"][0]["results"] if r["ruleId"] == "duplicate"]
    uri = sarif["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"]
    verdict("the related locations of the duplicates are their earlier lines exactly",
            related == [(line, [{"physicalLocation": {"artifactLocation": uri, "region": {"startLine": earlier}},
                                 "id": 0}]) for line, earlier in [(4, 2), (10, 9)]], f"{related}")

    status, doc = lint(binary, ["--format", "json", "KARVEXQN.DAT"], work)
    kinds = {d["kind"] for d in doc["diagnostics"]}
    wanted = {"card", "header", "expression", "columns", "control", "truncated", "case", "duplicate",
              "unknown-symbol", "binding"}
    verdict("the JSON document shows every kind the source holds", wanted <= kinds, f"missing {wanted - kinds}")
    fields = {"file", "line", "column", "end_column", "severity", "kind", "message", "compiler_stops"}
    verdict("every JSON diagnostic has its fields", all(fields <= set(d) for d in doc["diagnostics"]))
    # A note with no place of its own stands at its diagnostic's.
    binding = [d for d in doc["diagnostics"] if d["kind"] == "binding"]
    places = [(n["line"], n["column"]) for d in binding for n in d.get("notes", [])]
    verdict("the binding warning's notes stand at its line and column", places == [(3, 12), (3, 12)], f"{places}")
    related = [d for d in doc["diagnostics"] if "related_line" in d]
    verdict("an earlier line is named only by the duplicates, each before its own line",
            related and all(d["kind"] == "duplicate" and 0 < d["related_line"] < d["line"] for d in related)
            and all("related_line" in d for d in doc["diagnostics"] if d["kind"] == "duplicate"), f"{related}")
    kinds = {}
    for d in doc["diagnostics"]:
        kinds[d["kind"]] = kinds.get(d["kind"], 0) + 1
    counted = {"errors": sum(d["severity"] == "error" for d in doc["diagnostics"]),
               "warnings": sum(d["severity"] == "warning" for d in doc["diagnostics"]), "equations": 5, "files": 1,
               "kinds": kinds}
    verdict("the JSON summary counts them, in all and per kind", doc["summary"] == counted,
            f"{doc['summary']} != {counted}")
    stops = [d for d in doc["diagnostics"] if d["compiler_stops"]]
    verdict("the stop is marked at the compiler's stopping error",
            len(stops) == 1 and stops[0]["line"] == 7 and stops[0]["kind"] == "expression", f"{stops}")
    verdict("exit status 1 for errors", status == 1, f"status {status}")

    for no_color, coloured in [(None, True), ("", True), ("1", False)]:
        out = on_terminal(binary, work, no_color)
        verdict(f"on a terminal with NO_COLOR {'unset' if no_color is None else repr(no_color)} the text is "
                f"{'coloured' if coloured else 'plain'}", (b"\x1b[" in out) == coloured and b"error:" in out,
                out[:200])

    broken = json.loads(json.dumps(sarif))
    broken["runs"][0]["results"][0]["level"] = "fatal"
    verdict("the validator refuses a SARIF document with a level it does not know",
            not validator.is_valid(broken))
    return summary()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
