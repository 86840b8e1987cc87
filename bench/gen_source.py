#!/usr/bin/env python3
"""Writes equation sources (KARVEXQN.DAT) for the whole-run benchmarks.

Two kinds, both seeded and deterministic (the same arguments always give the
same bytes):

  largest   every equation number 1000-9999 in both classes, each equation a
            header card, an expression card and a continuation card.
  scaled    FACTOR passes over the numbers 1000-1399 (--numbers) in both
            classes; each header card is followed by 4 expression cards
            (--per-header), some with a continuation card. Pass p is the same
            in every FACTOR, so the 2x source begins with the 1x source. The
            library holds at most 99999 body record lines, which bounds the
            largest factor: 8 passes take about 85000.

Every statement is built to compile without an error: at most 9 distinct
symbols, 19 distinct constants, 70 codes and 10 nesting levels; operands and
operators alternate; a "-" never follows ")" and a fluid prefix never stands
inside parentheses. L header cards carry no minimum.

Usage:
  gen_source.py largest -o DIR/KARVEXQN.DAT [--seed N]
  gen_source.py scaled --factor K -o DIR/KARVEXQN.DAT [--seed N] [--numbers N] [--per-header N]
  gen_source.py scaled --factor 1,2,4,8 -o 'DIR/x{factor}/KARVEXQN.DAT'
  gen_source.py statements --count N [--seed N]   (one statement text a line)
"""

import argparse
import random
import sys

SYMBOLS = [
    "AREA", "AREAH", "AREAL", "AREAW", "CAP", "CAPACITY", "CAPFLOW", "CAPREF",
    "DENS", "DENSITY", "DIA", "DIA1", "DIA2", "DIAMETER", "DTMP", "DTMP2",
    "DUTY", "FLOW2", "FLOWRATE", "HEAD", "HEIGHT", "HGT", "HGT1", "HGT2",
    "JPRES", "LENGTH", "LTH", "MWGT", "NITEMS", "POWER", "PRES", "PRES2",
    "PRESSURE", "PWRDRVR", "RAT", "SPGR", "TMP", "TMP2", "VISCOS", "VOL",
    "VOLUME", "WIDTH", "WTH",
]
FUNCTIONS = ["SQRT", "ALOG", "ALOG10", "EXP"]
FLUIDS = ["LIQ", "GAS", "LIQ", "GAS", "STM", "RLF", "SLR"]   # LIQ and GAS most often
CONSTANTS = [
    "2", "3", "4", "10", "12", "100", "144", "1000", "60", "3600", "24",
    "0.5", "1.5", "2.5", "3.14159", "0.0254", "9.81", "32.174", "62.4",
    "1.8", "273.15", "459.67", "0.7854", ".25", "14.7", "101.325", "5.",
    "0.001", "745.7", "550", "1.341", "0.3048", "7.48",
]

EXPONENTS = ["2", "2", "3", "0.5", "1.5", "0.25", "1.852"]

NAME_WORDS = [
    "PUMP", "HEAD", "LINE", "PIPE", "VESSEL", "TANK", "DRUM", "COLUMN", "TRAY",
    "EXCH", "SHELL", "TUBE", "DUTY", "FLOW", "POWER", "DRIVER", "COMPR", "FAN",
    "BLOWER", "VALVE", "NOZZLE", "WALL", "HEIGHT", "AREA", "VOLUME", "WEIGHT",
]

MAX_SYMBOLS = 9
MAX_CONSTANTS = 19
MAX_CODES = 70
MAX_LEVELS = 10
TEXT_WIDTH = 72          # scanned columns 8-79 of one card
MAX_BODY_LINES = 99999   # the body_offset field of a header record has 5 columns


class Expr:
    """A statement under construction, with the counts the compiler keeps."""

    def __init__(self, rng, symbols, constants):
        self.rng = rng
        self.symbols = symbols        # the pool this statement draws from
        self.constants = constants
        self.parts = []
        self.used_symbols = set()
        self.used_constants = set()
        self.codes = 0
        self.open_count = 0
        self.fluids = 0
        self.max_level = 1

    def emit(self, text):
        self.parts.append(text)

    def operand(self):
        if self.rng.random() < 0.68:
            name = self.rng.choice(self.symbols)
            self.used_symbols.add(name)
        else:
            name = self.rng.choice(self.constants)
            self.used_constants.add(name)
        self.emit(name)
        self.codes += 1

    def open_level(self):
        self.open_count += 1
        self.max_level = max(self.max_level, 1 + self.open_count + self.fluids)

    def primary(self, depth):
        """One operand, parenthesised part or function call; returns True
        when it ends in ")"."""
        roll = self.rng.random()
        if depth < 3 and roll < 0.12:
            self.emit("(")
            self.open_level()
            self.sum(depth + 1, self.rng.randint(2, 3))
            self.emit(")")
            self.open_count -= 1
            return True
        if depth < 3 and roll < 0.24:
            self.emit(self.rng.choice(FUNCTIONS) + "(")
            self.codes += 1
            self.open_level()
            self.sum(depth + 1, self.rng.randint(1, 3))
            self.emit(")")
            self.open_count -= 1
            return True
        self.operand()
        return False

    def term(self, depth, allow_unary):
        if allow_unary and self.rng.random() < 0.06:
            self.emit("-")
            self.codes += 1
        return self.primary(depth)

    def sum(self, depth, terms):
        closed = self.term(depth, allow_unary=True)
        for _ in range(terms - 1):
            choices = ["+", "*", "*", "/", "/", "-", "**"]
            if closed:
                choices.remove("-")      # a "-" after ")" would be a sign
            op = self.rng.choice(choices)
            self.emit(op if op == "**" else " " + op + " ")
            self.codes += 1
            if op == "**" and self.rng.random() < 0.7:
                self.emit(self.rng.choice(EXPONENTS))   # mostly a plain exponent
                self.used_constants.add(self.parts[-1])
                self.codes += 1
                closed = False
            else:
                closed = self.term(depth, allow_unary=op != "-")

    def top(self, terms):
        if self.rng.random() < 0.25:
            self.emit(self.rng.choice(FLUIDS) + ":")
            self.codes += 1
            self.fluids += 1
            self.max_level = max(self.max_level, 1 + self.open_count + self.fluids)
        self.sum(0, terms)

    def text(self):
        return "".join(self.parts)

    def fits(self, low, high):
        text = self.text()
        return (low <= len(text) <= high
                and len(self.used_symbols) <= MAX_SYMBOLS
                and len(self.used_constants) <= MAX_CONSTANTS
                and self.codes <= MAX_CODES
                and self.max_level <= MAX_LEVELS)


def body_lines(expr):
    """Library body record lines of a compiled statement: the symbol record,
    and the constant and RPN records of one or two lines each."""
    return 3 + (len(expr.used_constants) > 9) + (expr.codes > 35)


def statement(rng, low, high, lines=None):
    """A statement text of low to high characters that compiles cleanly;
    adds the body record lines it takes to lines[0] when given."""
    while True:
        symbols = rng.sample(SYMBOLS, rng.randint(3, 7))
        constants = rng.sample(CONSTANTS, rng.randint(2, 5))
        expr = Expr(rng, symbols, constants)
        # Roughly 7 characters a term; aim for the middle of the range.
        want = (low + high) // 2
        expr.top(max(1, rng.randint(want // 9, want // 6)))
        if expr.fits(low, high):
            if lines is not None:
                lines[0] += body_lines(expr)
            return expr.text()


def header_card(rng, cls, number):
    words = rng.sample(NAME_WORDS, 2)
    name = f"{words[0]} {words[1]} {number}"[:24].ljust(24)
    unit = rng.choice(["METRIC", "I-P"])
    keys = [unit]
    if cls == "D":
        if rng.random() < 0.5:
            keys.append("MIN=" + str(rng.randint(0, 99999)))
        if rng.random() < 0.6:
            keys.append("MAX=" + str(rng.randint(100000, 99999999)))
    else:
        roll = rng.random()
        if roll < 0.4:
            keys.append("MAX=" + str(rng.randint(10, 999999)))
        elif roll < 0.6:
            keys.append("MAX=" + rng.choice(["SCH40", "SCH80", "STD", "XS", "CS150"]))
    card = f"{cls}{number:4d}D {name}" + " ".join(keys)
    assert len(card) <= 80, card
    return card


def expression_cards(seq, text):
    """The expression card and, for a text longer than one card holds, its
    continuation card. Columns 8-79 carry the text; column 80 stays blank."""
    first = f"{seq}E " + text[:TEXT_WIDTH].ljust(TEXT_WIDTH)
    cards = [first.rstrip()]
    if len(text) > TEXT_WIDTH:
        cards.append((f"{seq}F " + text[TEXT_WIDTH:]).rstrip())
    return cards


def largest(seed):
    rng = random.Random(seed)
    out = ["* Benchmark source: every equation number in both classes"]
    lines = [0]
    for cls in ("D", "L"):
        for number in range(1000, 10000):
            seq = f"{cls}{number:4d}"
            out.append(header_card(rng, cls, number))
            out.extend(expression_cards(seq, statement(rng, TEXT_WIDTH + 8, 2 * TEXT_WIDTH, lines)))
            if number % 500 == 0:
                out.append(f"* {cls} equations from {number}")
    assert lines[0] <= MAX_BODY_LINES, lines[0]
    return out


def scaled_pass(seed, p, numbers, per_header):
    """Pass p (from 0) of a scaled source, the same cards in every factor, and
    the body record lines its statements take."""
    rng = random.Random(seed * 1000003 + p)
    out = [f"* Pass {p + 1}"]
    lines = [0]
    for cls in ("D", "L"):
        for number in range(1000, 1000 + numbers):
            seq = f"{cls}{number:4d}"
            out.append(header_card(rng, cls, number))
            for _ in range(per_header):
                if rng.random() < 0.4:
                    text = statement(rng, TEXT_WIDTH + 8, 2 * TEXT_WIDTH, lines)
                else:
                    text = statement(rng, 30, TEXT_WIDTH, lines)
                out.extend(expression_cards(seq, text))
    return out, lines[0]


def write_scaled(seed, factors, numbers, per_header, paths):
    """Writes the source of each factor to its path, making each pass once."""
    files = [open(path, "w", newline="\n") for path in paths]
    total_lines = 0
    try:
        for f in files:
            f.write("* Benchmark source: passes over the equation numbers\n")
        for p in range(max(factors)):
            cards, lines = scaled_pass(seed, p, numbers, per_header)
            total_lines += lines
            if total_lines > MAX_BODY_LINES:
                sys.exit(f"{p + 1} passes take {total_lines} body record lines, more than the "
                         f"library holds ({MAX_BODY_LINES}); use fewer numbers or cards")
            data = "\n".join(cards) + "\n"
            for f, factor in zip(files, factors):
                if p < factor:
                    f.write(data)
    finally:
        for f in files:
            f.close()


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("kind", choices=["largest", "scaled", "statements"])
    ap.add_argument("-o", "--output",
                    help="the source file to write (default: standard output); for scaled "
                         "with several factors, a pattern holding {factor}")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--factor", default="1",
                    help="scaled: passes over the equation numbers; a comma list such as "
                         "1,2,4,8 writes one source per factor")
    ap.add_argument("--numbers", type=int, default=400,
                    help="scaled: equation numbers from 1000 used in each class and pass")
    ap.add_argument("--per-header", type=int, default=4,
                    help="scaled: expression cards after each header card")
    ap.add_argument("--count", type=int, default=64, help="statements: how many")
    args = ap.parse_args(argv)

    if args.kind == "scaled":
        factors = [int(f) for f in args.factor.split(",")]
        if len(factors) > 1 and (not args.output or "{factor}" not in args.output):
            ap.error("several factors need -o with {factor} in it")
        paths = [args.output.format(factor=f) if args.output else "/dev/stdout" for f in factors]
        write_scaled(args.seed, factors, args.numbers, args.per_header, paths)
        return

    if args.kind == "largest":
        lines = largest(args.seed)
    else:
        rng = random.Random(args.seed)
        lines = [statement(rng, 50, TEXT_WIDTH) for _ in range(args.count)]
    data = "\n".join(lines) + "\n"
    if args.output:
        with open(args.output, "w", newline="\n") as f:
            f.write(data)
    else:
        sys.stdout.write(data)


if __name__ == "__main__":
    main(sys.argv[1:])
