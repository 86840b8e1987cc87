#!/usr/bin/env python3
"""The language server's latency: the time from a didChange on the largest
legal source (18,000 equations) to the publishDiagnostics of that version
(target: 100 ms), on source (a) (every number of both classes, every
statement clean but for the binding warning of its runs of operators) and
source (c) (as engineers write them: about 26,000 warnings and 12 errors).

Three kinds of change, each an incremental edit sent by hand over the
server's standard input: column 7 of an expression card in the middle of
the source (a column the compiler never reads, so the findings stay alike),
a header card put in before a header card in the middle and taken out
again, and column 7 of the first expression card of the source. The time
ends when the whole message of the diagnostics of that version has been
read. Beside it, the lint of the same file from the command line (text
output to /dev/null): what a lint of the whole text costs.

  lsp_latency.py --build DIR --work DIR [--runs N]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

TARGET_MS = 100.0


class Client:
    def __init__(self, lint):
        # Buffered reading: a read of a body takes it in one call however
        # many pieces the pipe hands over.
        self.p = subprocess.Popen([lint, "--lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.next_id = 1

    def send(self, message):
        body = json.dumps(message).encode()
        self.p.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.p.stdin.flush()

    def read(self):
        """The next message body, unparsed."""
        length = None
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("the server ended")
            line = line.strip()
            if not line:
                break
            name, _, value = line.partition(b":")
            if name.lower() == b"content-length":
                length = int(value)
        chunks = []
        while length > 0:
            got = self.p.stdout.read(length)
            if not got:
                raise RuntimeError("the server ended")
            chunks.append(got)
            length -= len(got)
        return b"".join(chunks)

    def request(self, method, params):
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params})
        self.next_id += 1
        return json.loads(self.read())

    def wait_published(self, version):
        """The body of the diagnostics of `version`, and when it was read."""
        while True:
            body = self.read()
            read_at = time.perf_counter()
            if b"publishDiagnostics" in body[:200]:
                message = json.loads(body)
                if message.get("params", {}).get("version") == version:
                    return read_at, message, len(body)

    def close(self):
        self.request("shutdown", None)
        self.send({"jsonrpc": "2.0", "method": "exit"})
        self.p.wait(timeout=30)


def card_of(lines, kind, start):
    at = start
    while lines[at][5:6] != kind or lines[at][:1] == "*":
        at += 1
    return at


def change_of(lines, kind, run):
    """The edit of run `run` of a kind, and whether it leaves the findings
    of the source as they were."""
    if kind == "header":
        at = card_of(lines, "D", len(lines) // 2)
        if run % 2 == 0:
            edit = {"range": {"start": {"line": at, "character": 0}, "end": {"line": at, "character": 0}},
                    "text": "D1000D ADDED HEADER CARD  I-P\n"}
            return edit, False
        edit = {"range": {"start": {"line": at, "character": 0}, "end": {"line": at + 1, "character": 0}}, "text": ""}
        return edit, True
    at = card_of(lines, "E", len(lines) // 2 if kind == "inside" else 0)
    mark = "x" if run % 2 == 0 else " "
    return {"range": {"start": {"line": at, "character": 6}, "end": {"line": at, "character": 7}}, "text": mark}, True


def measure(lint, source, runs, kind):
    with open(source, encoding="latin-1") as f:
        text = f.read()
    lines = text.split("\n")
    uri = "file://" + os.path.abspath(source)
    c = Client(lint)
    c.request("initialize", {"processId": os.getpid(), "rootUri": None, "capabilities": {}})
    c.send({"jsonrpc": "2.0", "method": "initialized", "params": {}})
    c.send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
            "params": {"textDocument": {"uri": uri, "languageId": "karvex", "version": 1, "text": text}}})
    _, first, _ = c.wait_published(1)
    count = len(first["params"]["diagnostics"])
    times = []
    size = 0
    for run in range(runs):
        version = run + 2
        change, alike = change_of(lines, kind, run)
        start = time.perf_counter()
        c.send({"jsonrpc": "2.0", "method": "textDocument/didChange",
                "params": {"textDocument": {"uri": uri, "version": version}, "contentChanges": [change]}})
        end, message, size = c.wait_published(version)
        times.append((end - start) * 1000.0)
        if alike and len(message["params"]["diagnostics"]) != count:
            raise RuntimeError("a change that leaves the findings changed them")
    c.close()
    return times, count, size


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--runs", type=int, default=21)
    args = ap.parse_args()
    lint = os.path.join(args.build, "karvex-lint")
    print("karvex-lint --lsp: didChange to publishDiagnostics on 18,000 equations (target: %.0f ms)" % TARGET_MS)
    worst = 0.0
    for label, folder in (("(a)", "largest"), ("(c)", "realistic")):
        source = os.path.join(args.work, folder, "KARVEXQN.DAT")
        for kind, what in (("inside", "an edit inside one equation"), ("header", "a header card put in or out"),
                           ("top", "an edit at the top of the source")):
            times, count, size = measure(lint, source, args.runs, kind)
            median = statistics.median(times)
            worst = max(worst, median)
            print("  source %s, %s: median %.1f ms, min %.1f, max %.1f over %d changes; %d diagnostics, %.1f MB of JSON"
                  % (label, what, median, min(times), max(times), len(times), count, size / 1e6))
        alone = []
        for _ in range(max(5, args.runs // 2)):
            start = time.perf_counter()
            subprocess.run([lint, source], stdout=subprocess.DEVNULL, check=False)
            alone.append((time.perf_counter() - start) * 1000.0)
        print("              the lint of the file alone, from the command line: median %.1f ms"
              % statistics.median(alone))
    print("  %s" % ("target met" if worst <= TARGET_MS else "target missed"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
