#!/usr/bin/env python3
"""Writes equation sources (KARVEXQN.DAT) for the whole-run benchmarks.

Three kinds, all seeded and deterministic (the same arguments always give the
same bytes):

  largest   every equation number 1000-9999 in both classes, each equation a
            header card, an expression card and a continuation card.
  scaled    FACTOR passes over the numbers 1000-1399 (--numbers) in both
            classes; each header card is followed by 4 expression cards
            (--per-header), some with a continuation card. Pass p is the same
            in every FACTOR, so the 2x source begins with the 1x source. The
            library holds at most 99999 body record lines, which bounds the
            largest factor: 8 passes take about 85000.
  realistic every equation number 1000-9999 in both classes, as engineers
            write them: about half of the equations use names the symbol
            table lacks (each draws a warning), about one in ten a fluid
            prefix, functions, powers and signs as often as in the bundled
            example, about half of the statements run onto a continuation
            card, and a few header cards carry an error after which the run
            goes on (so the run counts errors and discards the library). The
            first card says how many header cards are in error.

Every statement is built to compile without an error: at most 9 distinct
symbols, 19 distinct constants, 70 codes and 10 nesting levels; operands and
operators alternate; a "-" never follows ")" and a fluid prefix never stands
inside parentheses. In the first two kinds L header cards carry no minimum
and no header card is in error.

Usage:
  gen_source.py largest -o DIR/KARVEXQN.DAT [--seed N]
  gen_source.py realistic -o DIR/KARVEXQN.DAT [--seed N]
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

# Names engineers add to their equations that the symbol table lacks: each
# draws a warning when a statement first uses it. None is a function name.
UNKNOWN_NAMES = [
    "EFF", "EFFIC", "NPSHR", "KFACT", "ROUGH", "VELOC", "QMAX", "TEMPIN",
    "TEMPOUT", "FRICT", "CPRATIO", "ZFACT", "KVAL", "UCOEF", "LMTD", "NPASS",
    "PITCH", "THICK", "CORRALW", "SAFETY", "FOUL", "REYNOLDS", "PRANDTL",
    "GRAV", "WEIR", "FLOODF", "SIGMA", "CVALVE", "DPMAX", "NTUBES", "TUBEOD",
    "BAFFLE", "DENSL", "DENSV", "HLIQ", "HVAP", "XMOLE", "KRATIO", "CORR",
    "SPEED", "RPM", "STAGES", "ELEV", "SUCTION", "DISCH", "FACTOR", "CONST1",
    "CONST2", "XK", "C1", "C2", "ALPHA", "BETA", "GAMMA", "DELTAP", "TAVG",
]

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


class Rates:
    """How often each part of a statement is drawn: per primary a
    parenthesised part (group) or a function call, per term a unary minus,
    the binary operators by their weights in a list, after "**" a plain
    exponent, and per statement a fluid prefix."""

    def __init__(self, group, function, unary, operators, plain_exponent, exponents, fluid):
        self.group = group
        self.group_or_function = group + function
        self.unary = unary
        self.operators = operators
        self.plain_exponent = plain_exponent
        self.exponents = exponents
        self.fluid = fluid


# Sources (a) and (b).
BENCH_RATES = Rates(group=0.12, function=0.12, unary=0.06,
                    operators=["+", "*", "*", "/", "/", "-", "**"],
                    plain_exponent=0.7, exponents=EXPONENTS, fluid=0.25)

# Source (c): the rates of examples/KARVEXQN.DAT. There, per operand, 0.11
# parenthesised parts, 0.06 function calls, 0.09 powers and 0.005 unary minus
# signs; of the other binary operators about 60 % "*", 25 % "/", 10 % "+",
# 5 % "-"; every exponent a plain constant, mostly 2 or 3. The figures below
# give about those rates per operand in the statements drawn (the rejection
# of statements that do not fit takes some of each away). A fluid prefix on
# about one statement in ten.
EXAMPLE_RATES = Rates(group=0.22, function=0.11, unary=0.006,
                      operators=["*"] * 12 + ["/"] * 5 + ["**"] * 2 + ["+"] * 2 + ["-"],
                      plain_exponent=0.9, exponents=["2", "2", "2", "3", "3", "5", "2.5", "0.5"],
                      fluid=0.10)


class Expr:
    """A statement under construction, with the counts the compiler keeps."""

    def __init__(self, rng, symbols, constants, rates=BENCH_RATES):
        self.rng = rng
        self.rates = rates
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
        if depth < 3 and roll < self.rates.group:
            self.emit("(")
            self.open_level()
            self.sum(depth + 1, self.rng.randint(2, 3))
            self.emit(")")
            self.open_count -= 1
            return True
        if depth < 3 and roll < self.rates.group_or_function:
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
        if allow_unary and self.rng.random() < self.rates.unary:
            self.emit("-")
            self.codes += 1
        return self.primary(depth)

    def sum(self, depth, terms):
        closed = self.term(depth, allow_unary=True)
        for _ in range(terms - 1):
            choices = list(self.rates.operators)
            if closed:
                choices.remove("-")      # a "-" after ")" would be a sign
            op = self.rng.choice(choices)
            self.emit(op if op == "**" else " " + op + " ")
            self.codes += 1
            if op == "**" and self.rng.random() < self.rates.plain_exponent:
                self.emit(self.rng.choice(self.rates.exponents))   # mostly a plain exponent
                self.used_constants.add(self.parts[-1])
                self.codes += 1
                closed = False
            else:
                closed = self.term(depth, allow_unary=op != "-")

    def top(self, terms):
        if self.rng.random() < self.rates.fluid:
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


def statement(rng, low, high, lines=None, rates=BENCH_RATES, unknown=False):
    """A statement text of low to high characters that compiles cleanly;
    adds the body record lines it takes to lines[0] when given. With unknown,
    it uses one or two names that the symbol table lacks."""
    while True:
        symbols = rng.sample(SYMBOLS, rng.randint(3, 7))
        extra = rng.sample(UNKNOWN_NAMES, rng.randint(1, 2)) if unknown else []
        constants = rng.sample(CONSTANTS, rng.randint(2, 5))
        expr = Expr(rng, symbols + extra, constants, rates)
        # Roughly 7 characters a term; aim for the middle of the range.
        want = (low + high) // 2
        expr.top(max(1, rng.randint(want // 9, want // 6)))
        if expr.fits(low, high) and (not extra or expr.used_symbols & set(extra)):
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


# Header card errors after which the run goes on, each on a card of its
# class: the unit keyword left out, a letter O typed for a zero in a minimum
# or a D card's maximum, a minimum on a line equation.
HEADER_ERRORS = [
    ("D", "unit"),      # " I-P or METRIC indicator not found"
    ("D", "minimum"),   # " Error in minimum value specified"
    ("D", "maximum"),   # " Error in maximum value specified"
    ("L", "unit"),
    ("L", "minimum"),   # " Minimum NOT allowed for line equations"
    ("L", "maximum"),   # " Error in maximum specified"
]


def header_card_in_error(rng, cls, number, kind):
    """A header card as header_card writes it, changed to draw one error of
    HEADER_ERRORS."""
    card = header_card(rng, cls, number)
    head, keys = card[:31], card[31:].split(" ")   # columns 1-31; unit, MIN=, MAX=
    if kind == "unit":
        keys = keys[1:]
    elif kind == "minimum":
        keys = [k for k in keys if not k.startswith("MIN=")]
        keys.insert(1, f"MIN={rng.randint(1, 9)}O")
    elif cls == "D":
        keys = [k for k in keys if not k.startswith("MAX=")] + [f"MAX={rng.randint(2, 99)}OO"]
    else:
        keys = [k for k in keys if not k.startswith("MAX=")] + [f"MAX={rng.randint(2, 24)}IN"]
    return head + " ".join(keys)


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


def realistic(seed, errors=12):
    """Source (c): every number of both classes; a header card, an expression
    card and, for about half of the statements, a continuation card. errors
    header cards (HEADER_ERRORS in turn) draw an error and the run goes on."""
    rng = random.Random(seed * 1000003 + 999)
    kinds = [HEADER_ERRORS[i % len(HEADER_ERRORS)] for i in range(errors)]
    numbers = rng.sample(range(1000, 10000), errors)
    in_error = {(cls, number): kind for (cls, kind), number in zip(kinds, numbers)}
    out = [f"* Benchmark source (c): every equation number in both classes, {errors} header cards in error"]
    lines = [0]
    for cls in ("D", "L"):
        for number in range(1000, 10000):
            seq = f"{cls}{number:4d}"
            kind = in_error.get((cls, number))
            out.append(header_card(rng, cls, number) if kind is None
                       else header_card_in_error(rng, cls, number, kind))
            if rng.random() < 0.01:
                text = "CALC"        # computed by the calling program: code 99 alone
                lines[0] += 3
            else:
                unknown = rng.random() < 0.5
                if rng.random() < 0.5:
                    low, high = TEXT_WIDTH + 8, 2 * TEXT_WIDTH
                else:
                    low, high = 20, TEXT_WIDTH
                text = statement(rng, low, high, lines, EXAMPLE_RATES, unknown)
            out.extend(expression_cards(seq, text))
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
    ap.add_argument("kind", choices=["largest", "realistic", "scaled", "statements"])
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
    elif args.kind == "realistic":
        lines = realistic(args.seed)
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
