// Small sources with the exact diagnostics karvex-lint gives them: every
// error message of the compiler (card loop, header card, expression
// compiler, emission), at its line and column, marked where the compiler
// stops; every warning kind; and the walk going on after a stop.
#include <gtest/gtest.h>

#include <sstream>

#include "lint/lint_support.hpp"

namespace karvex::lint::test {
namespace {

// One diagnostic as a table row writes it. Severity has no field here, since expect_diagnostics
// works it out from the kind; a row also can't state a note's own line and column, only its
// message.
struct Expected {
    long line;
    int column;
    std::string kind;
    std::string message;
    bool stops;
    // The default lets a row stop after its fifth value. Such a row doesn't ignore notes: it
    // demands that the diagnostic have none, because the whole list is compared.
    std::vector<std::string> notes = {};  // the notes' messages, in order
};

// Writes each diagnostic in the order and punctuation of an Expected row, so the output of a
// failed case can be held against the table field by field. Severity, end_column and fixes are not
// printed, so a mismatch in severity alone shows two lists that look the same. An empty list gives
// an empty string.
std::string describe(const std::vector<Diagnostic>& got) {
    std::ostringstream out;
    for (const Diagnostic& d : got) {
        out << "  {" << d.line << ", " << d.column << ", \"" << d.kind << "\", \"" << d.message << "\", "
            << (d.compiler_stops ? "true" : "false") << "}\n";
        // Notes go on indented lines of their own and carry their line and column, which the
        // comparison in expect_diagnostics leaves out.
        for (const Note& n : d.notes) out << "    note " << n.line << ":" << n.column << " \"" << n.message << "\"\n";
    }
    return out.str();
}

// Lints the cards as one source and demands exactly the expected list: the same count, in the same
// order, with nothing extra. Everything is folded into one boolean, so a failing case gives a
// single report holding the source and all diagnostics. The check is an EXPECT, not an ASSERT, so
// the loops that call this go on to their next case.
void expect_diagnostics(const std::vector<std::string>& cards, const std::vector<Expected>& expected,
                        const LintOptions& options = LintOptions()) {
    const std::vector<Diagnostic> got = lint_text(source_of(cards), options);
    // The sizes are compared first because the loop below indexes both lists with the same i. When
    // they differ, same is already false, the loop body never runs, and expected[i] cannot go out
    // of range.
    bool same = got.size() == expected.size();
    for (std::size_t i = 0; same && i < got.size(); ++i) {
        const Diagnostic& d = got[i];
        const Expected& e = expected[i];
        // Only the messages are gathered, in order; two diagnostics whose notes differ just in
        // line or column count as equal here.
        std::vector<std::string> notes;
        for (const Note& n : d.notes) notes.push_back(n.message);
        // The last term ties severity to kind in both directions: a diagnostic is an error exactly
        // when its kind is card, header, expression or library. A "columns" diagnostic given as an
        // error fails, and so does a "header" diagnostic given as a warning. A new kind of error
        // has to be added to this list, or its rows fail even with all their fields right.
        same = d.line == e.line && d.column == e.column && d.kind == e.kind && d.message == e.message &&
               notes == e.notes &&
               d.compiler_stops == e.stops && (d.severity == Severity::error) == (d.kind == "card" ||
               d.kind == "header" || d.kind == "expression" || d.kind == "library");
    }
    // The cards are listed one to a line behind two blanks, so a column counted in the failure
    // output is two more than the card column.
    std::string source;
    for (const std::string& c : cards) source += "  " + c + "\n";
    EXPECT_TRUE(same) << "source:\n" << source << "diagnostics:\n" << describe(got);
}

// The header card most cases begin with; it draws no diagnostic itself. It is 34 characters long,
// and rows below count on that: 46 blanks fill it up to column 80, so that an "X" after them
// stands in column 81. A change in its length or number also changes the messages that quote
// D1000.
const std::string header = "D1000D PUMP HEAD               I-P";

// Joins the given number of copies of a piece; zero copies give an empty string. It builds the
// statement that is one code too long: "1" followed by 35 times "+1" has 36 constants and 35
// operators, 71 codes where 70 are allowed. Its 71st character stands in column 71 + 7 = 78, which
// is the column that row expects.
std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// One source and all the diagnostics it must give. An empty expected list is a check as well: the
// source must draw nothing, neither error nor warning.
struct Case {
    // Shown by SCOPED_TRACE when the case fails, which is how a row of a long table is found
    // again.
    const char* what;
    std::vector<std::string> cards;
    std::vector<Expected> expected;
};

// Each row holds a short source whose expected error is the only thing the lint may say of it, so
// the other cards of a row have to be free of warnings too: known symbols, a unit system on the
// header, no run such as A-B-C. The flag after the message tells the errors the compiler stops at
// (true) from those it reports and passes (false), such as a missing unit system.
TEST(LintErrors, EveryMessageOfTheCompilerAtItsLineAndColumn) {
    // The limit rows stand one step past each limit, and their columns point at the item that
    // crosses it. Nine symbols and their operators fill 46 positions, so the tenth, HEAD, starts
    // at position 47, column 54. The statement outside all parentheses counts as the first nesting
    // level, so it is the tenth "(" that opens the eleventh, at position 10, column 17. An added
    // row should keep to the same edge, or it no longer shows where the limit lies.
    const std::vector<Case> cases = {
        // The card loop.
        {"a blank card", {header, "D1000E DENS", ""},
         {{3, 6, "card", "***ERROR*** Decoding the following line:", true, {"a blank line is no card, and the compiler stops at it: remove it, or write * in column 1 to make it a comment card"}}}},
        // Of a card that cannot be decoded only that is said, whatever it holds.
        {"an undecodable card holding a tab", {header, "D1000E DENS", "D1000X\tA"},
         {{3, 6, "card", "***ERROR*** Decoding the following line:", true,
           {"column 6 of a card is D (header card), E (expression card) or F (continuation card); a comment card "
            "has * in column 1"}}}},
        {"a continuation card after a header card", {header, "D1000F DENS"},
         {{2, 6, "card", "***ERROR*** Decoding the following line:", true, {"a continuation card (F in column 6) only follows an expression card of the same number; to make this card a comment, write * in column 1"}}}},
        {"an expression card of another number", {header, "D1001E DENS"},
         {{2, 1, "card", "Sequence numbers out of sequence: D1000D D1001E DENS", true, {"an expression card's columns 1-5 must be those of the header card before it, \"D1000\""}}}},
        {"an expression card before any header card", {"D1000E DENS"},
         {{1, 1, "card", "Sequence numbers out of sequence:        D1000E DENS", true, {"an expression card follows its header card (D in column 6)"}}}},
        {"a continuation card of another number", {header, "D1000E DENS", "D1001F +HEAD"},
         {{3, 1, "card", "Sequence numbers out of sequence: D1000E D1001F +HEAD", true, {"a card with F in column 6 right after an expression card is read as its continuation card, whose columns 1-5 must be \"D1000\"; to make this card a comment, write * in column 1"}}}},
        {"a second continuation card", {header, "D1000E DENS", "D1000F +HEAD", "D1000F +AREA"},
         {{4, 6, "card", "Only ONE continuation card allowed: D1000F +AREA", true, {"a statement takes one continuation card at most: shorten the expression or split the equation in two"}}}},
        {"a third continuation card", {header, "D1000E DENS", "D1000F +HEAD", "D1000F +AREA", "D1000F +DIA"},
         {{4, 6, "card", "Only ONE continuation card allowed: D1000F +AREA", true, {"a statement takes one continuation card at most: shorten the expression or split the equation in two"}}}},
        {"a header card as the last card", {header},
         {{1, 1, "card", "**ERROR** Did not find equation for item: D1000D", false, {"a header card needs its expression card (E in column 6, the same columns 1-5) right after it"}}}},
        {"two header cards in a row", {header, "D1001D PUMP POWER I-P", "D1001E POWER"},
         {{1, 1, "card", "**ERROR** Did not find equation for item: D1000D", false, {"a header card needs its expression card (E in column 6, the same columns 1-5) right after it"}}}},
        // The header card.
        {"an equation number that is no integer", {"DAB00D PUMP I-P", "DAB00E DENS"},
         {{1, 2, "header", "***ERROR*** Decoding the following line:", true, {"the equation number in columns 2-5 runs from 1000 to 9999"}}}},
        {"an equation number below 1000", {"D0999D PUMP I-P", "D0999E DENS"},
         {{1, 2, "header", "ERROR in equation number specified", true, {"the equation number in columns 2-5 runs from 1000 to 9999"}}}},
        {"a class letter that is neither D nor L", {"X1000D PUMP I-P", "X1000E DENS"},
         {{1, 1, "header", "Unknown line type: X1000D PUMP I-P", true, {"column 1 of a header card is D (a sizing equation) or L (a line equation)"}}}},
        {"no unit system", {"D1000D PUMP", "D1000E DENS"},
         {{1, 12, "header", "I-P or METRIC indicator not found", false, {"write I-P or METRIC on the header card, after the name"}}}},
        {"a minimum on a line equation", {"L1000D X I-P MIN=5", "L1000E DENS"},
         {{1, 14, "header", "Minimum NOT allowed for line equations", false, {"a line equation takes no minimum: remove MIN="}}}},
        {"a minimum that is not digits", {"D1000D X I-P MIN=1A", "D1000E DENS"},
         {{1, 18, "header", "Error in minimum value specified", false, {"MIN= takes 1 to 8 digits, straight after the sign"}}}},
        {"a maximum of a D equation that is not digits", {"D1000D X I-P MAX=A", "D1000E DENS"},
         {{1, 18, "header", "Error in maximum value specified", false, {"MAX= of a D equation takes 1 to 8 digits, straight after the sign"}}}},
        {"a maximum of an L equation of digits and more", {"L1000D X I-P MAX=5A", "L1000E DENS"},
         {{1, 18, "header", "Error in maximum specified", false, {"MAX= of an L equation takes digits, or a text whose first character is no digit"}}}},
        // The expression compiler: a position p of the statement is column
        // p + 7 of the expression card.
        {"a character of no class", {header, "D1000E DENS$"},
         {{2, 12, "expression", "SYMBOL in column:    5 is not recognized", true, {"the message counts the positions of the statement: position 5 is card column 12"}}}},
        {"a letter in a constant", {header, "D1000E 2 DENS"},
         {{2, 10, "expression", "Error in constant in column:   3", true, {"the message counts the positions of the statement: position 3 is card column 10"}}}},
        {"a ninth character of a symbol", {header, "D1000E DENSITYXY"},
         {{2, 16, "expression", "SYMBOL: DENSITYX is too long in column:   9", true, {"the message counts the positions of the statement: position 9 is card column 16"}}}},
        {"a decimal point in a symbol", {header, "D1000E DENS.5"},
         {{2, 12, "expression", "Decimal not allowed in SYMBOL: DENS", true}}},
        {"a second decimal point", {header, "D1000E 1.2.3"},
         {{2, 11, "expression", "Multiple decimals found in constant: 1.2", true}}},
        {"a colon after no fluid name", {header, "D1000E ABC:DENS"},
         {{2, 11, "expression", "Error in symbol encountered: ABC      GAS,LIQ,STM,RLF,SLR expected", true}}},
        {"a close parenthesis without an open one", {header, "D1000E DENS)"},
         {{2, 12, "expression", "Open parenthesis not found, currently at column:    5", true, {"the message counts the positions of the statement: position 5 is card column 12"}}}},
        // Problems of the whole statement point at its last character.
        {"an open parenthesis never closed", {header, "D1000E (DENS  "},
         {{2, 12, "expression", "Close parenthesis not found", true, {"a \"(\" of the statement is never closed: add the \")\""}}}},
        {"operators and operands that do not match", {header, "D1000E DENS+"},
         {{2, 12, "expression", "Operators and operands do not match in expression", true, {"an operator lacks an operand, or two operands stand without one between them"}}}},
        {"a tenth symbol", {header, "D1000E AREA+AREAH+AREAL+AREAW+CAP+DENS+DIA+DIA1+DIA2+HEAD"},
         {{2, 54, "expression", "Too many symbols in equation, at most 9", true, {"this is the tenth symbol of the statement: split the equation, the result of one a symbol of the other"}}}},
        {"a twentieth constant", {header, "D1000E 1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+17+18+19+20"},
         {{2, 56, "expression", "Too many constants in equation, at most 19", true, {"this is the twentieth constant of the statement: split the equation, or join constants into one"}}}},
        {"a seventy-first code", {header, "D1000E 1" + repeated("+1", 35)},
         {{2, 78, "expression", "Expression too long, at most 70 codes", true, {"the statement compiles to more than 70 codes here: split the equation in two"}}}},
        {"a seventy-first operator waiting on one level", {header, "D1000E " + std::string(71, '-') + "A"},
         {{2, 78, "expression", "Expression too long, at most 70 codes", true, {"the statement compiles to more than 70 codes here: split the equation in two"}}}},
        {"an eleventh nesting level", {header, "D1000E ((((((((((DENS))))))))))"},
         {{2, 17, "expression", "Expression nested too deeply, at most 10 levels", true, {"this opens the eleventh level of nesting: take out parentheses not needed"}}}},
        // A name in lower case: its character is not recognized.
        {"a name in lower case", {header, "D1000E PRES*dia"},
         {{2, 13, "expression", "SYMBOL in column:    6 is not recognized", true,
           {"the compiler reads names in upper case only: write DIA",
            "the message counts the positions of the statement: position 6 is card column 13"}}}},
        // A card meant as a comment, without its "*", with F in column 6.
        {"a comment card without its star, F in column 6", {header, "D1000E DENS", "C    F CHECKED BY JW"},
         {{3, 1, "card", "Sequence numbers out of sequence: D1000E C    F CHECKED BY JW", true,
           {"a card with F in column 6 right after an expression card is read as its continuation card, whose "
            "columns 1-5 must be \"D1000\"; to make this card a comment, write * in column 1"}}}},
        // On a continuation card, position p is column p - 65.
        {"an error on the continuation card", {header, "D1000E DENS", "D1000F +HEAD$"},
         {{3, 13, "expression", "SYMBOL in column:   78 is not recognized", true, {"the message counts the positions of the statement: position 78 is card column 13 of the continuation card"}}}},
    };
    for (const Case& c : cases) {
        // Lives to the end of this pass of the loop, so a failure inside expect_diagnostics names
        // the case it belongs to.
        SCOPED_TRACE(c.what);
        expect_diagnostics(c.cards, c.expected);
    }
}

TEST(LintErrors, TheWalkGoesOnAtTheNextHeaderCardAfterAStop) {
    // The compiler stops at line 2; the lint marks it and checks the rest as
    // if D1001 came first: no missing-equation error for the header whose
    // expression failed, the errors after it all reported. A comment card
    // with a D in the type column is passed over there too.
    expect_diagnostics({header, "D1000E DENS)", "D1000F +HEAD", "*     D COMMENT", "D1001D PUMP", "D1001E 2 A",
                        "D1002D X I-P", "D1002E AREA", "L1003D X I-P MIN=4"},
                       {{2, 12, "expression", "Open parenthesis not found, currently at column:    5", true, {"the message counts the positions of the statement: position 5 is card column 12"}},
                        {5, 12, "header", "I-P or METRIC indicator not found", false, {"write I-P or METRIC on the header card, after the name"}},
                        {6, 10, "expression", "Error in constant in column:   3", true, {"the message counts the positions of the statement: position 3 is card column 10"}},
                        {9, 14, "header", "Minimum NOT allowed for line equations", false, {"a line equation takes no minimum: remove MIN="}},
                        {9, 1, "card", "**ERROR** Did not find equation for item: L1003D", false, {"a header card needs its expression card (E in column 6, the same columns 1-5) right after it"}}});
    // The same after a stop at a card rule: an expression card out of
    // sequence, and a second continuation card.
    expect_diagnostics({header, "D1001E DENS", "D1001D PUMP", "D1001E AREA"},
                       {{2, 1, "card", "Sequence numbers out of sequence: D1000D D1001E DENS", true, {"an expression card's columns 1-5 must be those of the header card before it, \"D1000\""}},
                        {3, 12, "header", "I-P or METRIC indicator not found", false, {"write I-P or METRIC on the header card, after the name"}}});
    expect_diagnostics({header, "D1000E AREA+", "D1000F DIA+", "D1000F HEAD", "D1001D PUMP", "D1001E AREA"},
                       {{4, 6, "card", "Only ONE continuation card allowed: D1000F HEAD", true, {"a statement takes one continuation card at most: shorten the expression or split the equation in two"}},
                        {5, 12, "header", "I-P or METRIC indicator not found", false, {"write I-P or METRIC on the header card, after the name"}}});
}

// Reaches the record limit with the smallest source that crosses it. With three records to a
// statement, 33,333 statements take 99,999 records and still fit; one more does not.
TEST(LintErrors, TheLibraryHoldsAtMost99999BodyRecords) {
    // Every statement of one card takes three body records; the 33,334th
    // starts at record 100,000.
    std::string text = "D1000D PUMP HEAD I-P\n";
    // The expression cards all follow one header and carry its number, so the source needs a
    // single header card, and the line of the n-th expression card is n + 1.
    for (int i = 0; i < 33334; ++i) text += "D1000E DENS\n";
    LintOptions quiet;
    // A repeated expression card for the same number draws the duplicate warning, which would come
    // thousands of times here. With that kind off, the library error is the only diagnostic left,
    // and the size check below can ask for exactly one.
    quiet.enabled[static_cast<std::size_t>(WarningKind::duplicate)] = false;
    const std::vector<Diagnostic> got = lint_text(text, quiet);
    // An ASSERT, since got[0] is read next and an empty list must end the test here.
    ASSERT_EQ(got.size(), 1u) << describe(got);
    EXPECT_EQ(got[0].line, 33335);
    EXPECT_EQ(got[0].kind, "library");
    EXPECT_EQ(got[0].message, "Equation library too large: more than 99999 body records");
    EXPECT_TRUE(got[0].compiler_stops);
}

// Most rows trigger one warning kind; the rows with an empty list show the nearest source that
// must stay silent, such as blanks past column 80 beside text past column 80. Columns follow from
// the card layout: "D1000E DENS" is 11 characters, 68 blanks bring it to 79, and the "9" stands in
// column 80, one past the statement. A binding warning points at the operator: in PRES-HEAD-DENS
// the first "-" is position 5, column 12.
TEST(LintWarnings, EachKindAtItsColumnSayingWhatTheCompilerDoes) {
    const std::vector<Case> cases = {
        {"text past column 80", {header + std::string(46, ' ') + "X", "D1000E DENS"},
         {{1, 81, "columns", "text past column 80 is dropped: a card has 80 columns", false}}},
        {"blanks past column 80 are nothing", {header + std::string(60, ' '), "D1000E DENS"}, {}},
        // The reader passes over the rest of a line without keeping it: a
        // character far out is still seen, a million blanks are still none.
        {"text past column 80 after 200,000 blanks", {header + std::string(200000, ' ') + "X", "D1000E DENS"},
         {{1, 81, "columns", "text past column 80 is dropped: a card has 80 columns", false}}},
        {"a million blanks past column 80", {header + std::string(1000000, ' '), "D1000E DENS"}, {}},
        {"column 80 of an expression card", {header, "D1000E DENS" + std::string(68, ' ') + "9"},
         {{2, 80, "columns", "column 80 is not part of the expression: the expression compiler reads columns 8-79",
           false}}},
        {"a tab in the name", {"D1000D PUMP\tHEAD I-P", "D1000E DENS"},
         {{1, 12, "control", "a tab in column 12 is kept as it is: it goes into the library as part of the equation name",
           false}}},
        {"a control character after the name", {"D1000D PUMP I-P \x01", "D1000E DENS"},
         {{1, 17, "control",
           "a control character (0x01) in column 17 is kept as it is: the header card reads it as an ordinary character",
           false}}},
        {"a name longer than 24 characters", {"D1000D ABCDEFGHIJKLMNOPQRSTUVWXYZ I-P", "D1000E DENS"},
         {{1, 32, "truncated", "the name is longer than 24 characters: the compiler keeps \"ABCDEFGHIJKLMNOPQRSTUVWX\"",
           false}}},
        {"a minimum of nine digits", {"D1000D X I-P MIN=123456789", "D1000E DENS"},
         {{1, 26, "truncated", "MIN= value longer than 8 characters: the compiler keeps \"12345678\"", false}}},
        {"a maximum of nine characters", {"L1000D X I-P MAX=SCHEDULE4", "L1000E DENS"},
         {{1, 26, "truncated", "MAX= value longer than 8 characters: the compiler keeps \"SCHEDULE\"", false}}},
        {"a maximum of eight digits is whole", {"D1000D X I-P MAX=12345678", "D1000E DENS"}, {}},
        // A unit keyword in lower case is the cause of the missing unit
        // system: one error, with the case explained in a note.
        {"a keyword partly in lower case", {"D1000D X I-p Max=5", "D1000E DENS"},
         {{1, 19, "header", "I-P or METRIC indicator not found", false,
           {"\"I-p\" in column 10 is the keyword I-P in lower case, which the header card does not see: write I-P"}},
          {1, 14, "case", "\"Max=\" is not the keyword MAX=: the header card looks for keywords in upper case only",
           false}}},
        {"a lower-case word that only holds a keyword", {"D1000D Isometric PUMP I-P", "D1000E DENS"}, {}},
        // The lower-case unit keyword past column 31 is no name cut at 24
        // characters: no truncation warning beside the error.
        {"a lower-case unit keyword past the name", {"D1000D PUMP POWER               metric", "D1000E DENS"},
         {{1, 39, "header", "I-P or METRIC indicator not found", false,
           {"\"metric\" in column 33 is the keyword METRIC in lower case, which the header card does not see: "
            "write METRIC"}}}},
        {"an equation number given twice", {header, "D1000E DENS", "D1000D PUMP HEAD AGAIN I-P", "D1000E HEAD"},
         {{3, 2, "duplicate",
           "equation D1000 is given twice, on lines 1 and 3: the later header replaces the earlier in the library",
           false}}},
        {"one number in both classes", {header, "D1000E DENS", "L1000D LINE I-P", "L1000E HEAD"}, {}},
        {"a second expression card", {header, "D1000E DENS", "D1000E HEAD"},
         {{3, 1, "duplicate",
           "another expression card for D1000 (the one before is on line 2): its equation replaces that one in the library",
           false}}},
        {"an unknown symbol near a known one", {header, "D1000E PRES*DENSE"},
         {{2, 13, "unknown-symbol",
           "Warning--SYMBOL: \"DENSE   \" not found in symbol list, may be incorrect; did you mean DENS?", false}}},
        {"an unknown symbol near none", {header, "D1000E QQQQQ"},
         {{2, 8, "unknown-symbol", "Warning--SYMBOL: \"QQQQQ   \" not found in symbol list, may be incorrect", false}}},
        {"a grouping the conventional reading differs from", {header, "D1000E PRES-HEAD-DENS"},
         {{2, 12, "binding",
           "PRES-HEAD-DENS is compiled as PRES - (HEAD - DENS); the conventional reading is (PRES - HEAD) - DENS; "
           "write the parentheses you mean",
           false,
           {"to keep what the compiler does, write PRES-(HEAD-DENS) (every code stays)",
            "if the conventional reading is meant, write (PRES-HEAD)-DENS (the codes change)"}}}},
        {"a grouping after a power", {header, "D1000E DIA**2-AREA-HEAD"},
         {{2, 14, "binding",
           "DIA**2-AREA-HEAD is compiled as (DIA ** 2) - (AREA - HEAD); the conventional reading is "
           "((DIA ** 2) - AREA) - HEAD; write the parentheses you mean",
           false,
           {"to keep what the compiler does, write DIA**2-(AREA-HEAD) (every code stays)",
            "if the conventional reading is meant, write ((DIA**2)-AREA)-HEAD (the codes change)"}}}},
        {"a grouping quoted with its own parentheses", {header, "D1000E DIA*(AREA-HEAD-(CAP))"},
         {{2, 17, "binding",
           "AREA-HEAD-(CAP) is compiled as AREA - (HEAD - CAP); the conventional reading is (AREA - HEAD) - CAP; "
           "write the parentheses you mean",
           false,
           {"to keep what the compiler does, write AREA-(HEAD-(CAP)) (every code stays)",
            "if the conventional reading is meant, write (AREA-HEAD)-(CAP) (the codes change)"}}}},
        {"a grouping on the continuation card", {header, "D1000E PRES", "D1000F *(HEAD/DENS/AREA)"},
         {{3, 14, "binding",
           "HEAD/DENS/AREA is compiled as HEAD / (DENS / AREA); the conventional reading is (HEAD / DENS) / AREA; "
           "write the parentheses you mean",
           false,
           {"to keep what the compiler does, write HEAD/(DENS/AREA) (every code stays)",
            "if the conventional reading is meant, write (HEAD/DENS)/AREA (the codes change)"}}}},
    };
    // The same loop as for the errors, so these rows are held to the full list as well: a warning
    // of another kind on the same source fails the case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_diagnostics(c.cards, c.expected);
    }
}

// The traps of a header card, each judged on what the header parser made
// of it, each saying what the compiler keeps.
TEST(LintWarnings, HeaderTrapsSayWhatTheCompilerKeeps) {
    // The advice shared by the rows in which a keyword cuts the name short. It is the last note
    // where a row has two, after the one about the unit system not taken, and the order counts in
    // the comparison.
    const char* cut = "a name can hold no keyword (METRIC, I-P, MIN=, MAX=): reword it";
    // The rows turn on METRIC being taken before I-P wherever the two stand. PRIMARY I-PIPE LOSS
    // shows it as a pair: with no METRIC on the card, the "I-P" in column 16 ends the name at
    // PRIMARY and draws the warning; with METRIC in column 32, past the 24 name columns 8 to 31,
    // that "I-P" is not the keyword taken and nothing is said. The MIN and MAX rows are a pair
    // too: 500 above 10 warns, 10 below 500 does not.
    const std::vector<Case> cases = {
        {"a unit keyword inside the name, the other unit written after it",
         {"D1002D FLOW METRIC TO I-P       I-P", "D1002E DENS"},
         {{1, 13, "header-trap",
           "the header card reads \"METRIC\" in column 13 as its keyword and ends the name there: the compiler keeps "
           "the name \"FLOW\" and the unit system METRIC",
           false,
           {"\"I-P\" in column 23 is not the unit system taken: where METRIC stands, the compiler takes it", cut}}}},
        {"a unit keyword inside a word of the name", {"D1003D ISOMETRIC PUMP I-P", "D1003E DENS"},
         {{1, 11, "header-trap",
           "the header card reads \"METRIC\" in column 11 as its keyword and ends the name there: the compiler keeps "
           "the name \"ISO\" and the unit system METRIC",
           false,
           {"\"I-P\" in column 23 is not the unit system taken: where METRIC stands, the compiler takes it", cut}}}},
        {"I-P at the start of a word of the name", {"D1004D PRIMARY I-PIPE LOSS", "D1004E DENS"},
         {{1, 16, "header-trap",
           "the header card reads \"I-P\" in column 16 as its keyword and ends the name there: the compiler keeps "
           "the name \"PRIMARY\" and the unit system I-P",
           false, {cut}}}},
        {"a keyword inside a name that METRIC past it keeps whole", {"D1005D PRIMARY I-PIPE LOSS     METRIC",
                                                                     "D1005E DENS"}, {}},
        {"the keywords after a short name", {"D1006D X I-P MIN=5 MAX=10", "D1006E DENS"}, {}},
        {"two unit keywords", {"D1007D X I-P METRIC", "D1007E DENS"},
         {{1, 14, "header-trap",
           "both METRIC (column 14) and I-P (column 10) stand on the card: the compiler takes METRIC, wherever it "
           "stands",
           false, {"keep one unit keyword on the header card"}}}},
        {"a blank after MAX=", {"D1008D PUMP HEAD                I-P MAX= 100", "D1008E DENS"},
         {{1, 41, "header-trap",
           "a blank follows \"MAX=\": the value ends at the first blank, so the compiler keeps a blank maximum", false,
           {"write the value straight after the sign, as MAX=100"}}}},
        {"a blank after MIN=", {"D1009D PUMP HEAD                I-P MIN= 5", "D1009E DENS"},
         {{1, 41, "header-trap",
           "a blank follows \"MIN=\": the value ends at the first blank, so the compiler keeps no minimum", false,
           {"write the value straight after the sign, as MIN=5"}}}},
        {"MIN above MAX", {"D1010D PUMP HEAD                I-P MIN=500 MAX=10", "D1010E DENS"},
         {{1, 37, "header-trap", "MIN=500 is above MAX=10: the compiler keeps both as written", false,
           {"\"MAX=\" is here"}}}},
        {"MIN below MAX", {"D1011D PUMP HEAD                I-P MIN=10 MAX=500", "D1011E DENS"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_diagnostics(c.cards, c.expected);
    }
}

// Lints one source with all kinds on, then once for each kind with only that kind off. The second
// list must be shorter by exactly the diagnostics of that kind, which shows both that the switch
// works and that it neither hides nor brings out a diagnostic of another kind.
TEST(LintWarnings, EachKindIsSwitchedOffAlone) {
    // The source must draw at least one warning of every kind in warning_kinds. The tab, the nine
    // digits after MIN=, the lower-case metric, the blank after MAX=, the unknown DENSE in a run
    // of minus signs, the repeated number D1000 and the "X" in column 87 (16 characters, 70
    // blanks, then the X) each serve a kind. A kind added to the linter needs its trigger here.
    const std::vector<std::string> cards = {"D1000D PUMP\tHEAD I-P MIN=123456789 metric MAX= 5",
                                            "D1000E PRES-DENSE-HEAD", "*LINT ALLOW case",
                                            "D1000D AGAIN I-P" + std::string(70, ' ') + "X", "D1000E HEAD"};
    const std::vector<Diagnostic> all = lint_text(source_of(cards));
    for (int k = 0; k < warning_kind_count; ++k) {
        // The same index picks the name in warning_kinds and the switch in enabled, so the two
        // have to be in the same order; if they were not, the counts below would disagree.
        const std::string_view name = warning_kinds[static_cast<std::size_t>(k)].name;
        // Made anew in each pass, so that the kinds switched off earlier are on again and just one
        // is off at a time.
        LintOptions without;
        without.enabled[static_cast<std::size_t>(k)] = false;
        const std::vector<Diagnostic> rest = lint_text(source_of(cards), without);
        long of_kind = 0;
        for (const Diagnostic& d : all) of_kind += d.kind == name ? 1 : 0;
        // Without this check a kind the source never shows would pass unnoticed: zero diagnostics
        // taken away from an unchanged list is equal too.
        EXPECT_GT(of_kind, 0) << name << " is not shown by the source";
        EXPECT_EQ(static_cast<long>(rest.size()), static_cast<long>(all.size()) - of_kind) << name;
        for (const Diagnostic& d : rest) EXPECT_NE(d.kind, name);
    }
}

// Odd input has to end in ordinary diagnostics or in none. Empty text and a lone comment card give
// nothing, although neither holds an equation.
TEST(LintSources, AnyBytesEndWithoutAnError) {
    // No line end at all, a NUL, bytes past 0x7f, CR line ends: the lint reads
    // what the compiler reads.
    EXPECT_TRUE(lint_text("").empty());
    EXPECT_TRUE(lint_text("* only a comment").empty());
    // The carriage return before each line end must not count as a character of the card;
    // otherwise it would draw the control warning that other control characters get.
    const std::vector<Diagnostic> crlf = lint_text("D1000D PUMP I-P\r\nD1000E DENS\r\n");
    EXPECT_TRUE(crlf.empty()) << describe(crlf);
    // The length is given because the text holds a NUL, at which a string made from the bare
    // literal would end. It counts 8 characters of "D1000D P", the two odd bytes, 4 of " I-P", the
    // line end and 11 of "D1000E DENS", 26 in all; the number has to follow any change of the
    // text. The two odd bytes together give one control warning.
    const std::vector<Diagnostic> binary = lint_text(std::string("D1000D P\0\xff I-P\nD1000E DENS", 26));
    ASSERT_EQ(binary.size(), 1u) << describe(binary);
    EXPECT_EQ(binary[0].kind, "control");
    // Three million characters without a line end are one card and what
    // follows it, as the compiler reads them.
    const std::vector<Diagnostic> endless = lint_text(std::string(3000000, 'X'));
    // The card loses its text past column 80, and its column 6 holds an X, which is no card type.
    // The warning about the line comes first, the error of decoding it second.
    ASSERT_EQ(endless.size(), 2u) << describe(endless);
    EXPECT_EQ(endless[0].kind, "columns");
    EXPECT_EQ(endless[0].column, 81);
    EXPECT_EQ(endless[1].message, "***ERROR*** Decoding the following line:");
    EXPECT_TRUE(endless[1].compiler_stops);
}

// The two rewrites of a binding warning: the shortest that keeps every code
// (parentheses added only where the conventional reading would group
// otherwise) and the conventional reading written out; each proven by the
// lint on the compiled codes before it is offered.
TEST(LintWarnings, BindingRewritesKeepTheCodesOrTakeTheConventionalReading) {
    // One statement with the texts its two notes must offer. Where the run stands inside
    // parentheses or behind a fluid prefix, both rewrites cover that part only and not the whole
    // statement.
    struct Row {
        const char* statement;
        const char* keeps;         // the rewrite that keeps every code
        const char* conventional;  // the conventional reading written out
    };
    // Keeping the codes takes few parentheses: HEAD**DIA**2 stays bare, because a run of powers
    // groups from the right in both readings, and only PRES-DENS is enclosed. The conventional
    // text writes out each grouping of the part instead. For SQRT(DIA)**2 the compiler applies the
    // function after the power, so the rewrite that keeps the codes moves the power inside:
    // SQRT((DIA)**2).
    const std::vector<Row> rows = {
        {"PRES-HEAD-DENS", "PRES-(HEAD-DENS)", "(PRES-HEAD)-DENS"},
        {"HEAD/DENS*AREA", "HEAD/(DENS*AREA)", "(HEAD/DENS)*AREA"},
        {"SQRT(DIA)**2", "SQRT((DIA)**2)", "(SQRT(DIA))**2"},
        {"HEAD**DIA**2-PRES-DENS", "HEAD**DIA**2-(PRES-DENS)", "((HEAD**(DIA**2))-PRES)-DENS"},
        {"AREA*(PRES-HEAD-DENS)", "PRES-(HEAD-DENS)", "(PRES-HEAD)-DENS"},
        {"-(PRES-HEAD-DENS)", "PRES-(HEAD-DENS)", "(PRES-HEAD)-DENS"},
        {"GAS:(PRES-HEAD-DENS)", "PRES-(HEAD-DENS)", "(PRES-HEAD)-DENS"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.statement);
        const std::vector<Diagnostic> got = lint_text(source_of({header, std::string("D1000E ") + row.statement}));
        // Ends the whole test, with the rows after it, when the count is wrong: the checks below
        // read got[0] and then its first two notes and fixes.
        ASSERT_EQ(got.size(), 1u) << describe(got);
        ASSERT_EQ(got[0].notes.size(), 2u) << describe(got);
        // The order of the notes is part of the check: first the rewrite that keeps the codes,
        // then the one that changes them. The fixes checked further down come in the same order.
        EXPECT_EQ(got[0].notes[0].message,
                  std::string("to keep what the compiler does, write ") + row.keeps + " (every code stays)");
        EXPECT_EQ(got[0].notes[1].message,
                  std::string("if the conventional reading is meant, write ") + row.conventional + " (the codes change)");
        // The columns it is about reach to the end of the part written (in
        // these rows the statement's end, or its last parenthesis).
        const std::string statement = row.statement;
        // Leaves out a closing parenthesis that encloses the part. PRES-HEAD-DENS has 14
        // characters, so end_column is 8 + 14 = 22, one past its last column, 21.
        // AREA*(PRES-HEAD-DENS) has 21 characters, 20 without the ")", giving 28, the column of
        // that ")". A row whose last ")" belongs to the part itself, as in PRES-HEAD-(CAP), would
        // not fit this sum.
        const int part_end = static_cast<int>(statement.size()) - (statement.back() == ')' ? 1 : 0);
        EXPECT_EQ(got[0].end_column, 8 + part_end) << got[0].column << "-" << got[0].end_column;
        ASSERT_EQ(got[0].fixes.size(), 2u);
        EXPECT_TRUE(got[0].fixes[0].keeps_codes);
        // Negates the two flags together, so both have to be false: the conventional rewrite
        // changes the codes, and it is not marked as the intent either.
        EXPECT_FALSE(got[0].fixes[1].keeps_codes || got[0].fixes[1].intent);
    }
}

// A rewrite of a statement on two cards: the expression card's text ends
// where it ended, or sooner where that would cut a name or a number; the
// parentheses added after it go on the continuation card.
TEST(LintWarnings, BindingRewriteOnTwoCardsSplitsWhereNoNameOrNumberIsCut) {
    // 71 positions: with "/" the expression card is full.
    const std::string product = "(((((((((PRES*1.555555)*AREA)*2.555555)*DIA)*3.5)*SPGR)*4.5)*AREA)*DIA)";
    // The input and the fixed form of both cards, so a row shows where the break between the cards
    // stood before and where it stands after.
    struct Row {
        std::string expression, continuation;              // the statement's two cards, columns 8 on
        std::string fixed_expression, fixed_continuation;  // as the fix keeping every code writes them
    };
    // In the first row the break falls after "/", cuts nothing and stays. The second row takes two
    // digits out of 1.555555, which leaves 69 characters; "/2." fills the card to 72, and the
    // constant 2.0 runs over the break as "2." and "0". Its fix ends the expression card two
    // characters sooner, after "/", and writes 2.0 whole on the continuation card.
    const std::vector<Row> rows = {
        {product + "/", "2.0-HEAD-DENS", product + "/", "2.0-(HEAD-DENS)"},
        {product.substr(0, 20) + product.substr(22) + "/2.", "0-HEAD-DENS",
         product.substr(0, 20) + product.substr(22) + "/", "2.0-(HEAD-DENS)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expression + "|" + row.continuation);
        // Guards the rows themselves. The expression card must fill its 72 positions, columns 8 to
        // 79, for the continuation to follow without a blank; a shorter text would put blanks
        // between "2." and "0", and the row would no longer test a number across the break.
        ASSERT_EQ(row.expression.size(), 72u);
        const std::vector<Diagnostic> got =
            lint_text(source_of({header, "D1000E " + row.expression, "D1000F " + row.continuation}));
        ASSERT_EQ(got.size(), 1u) << describe(got);
        ASSERT_FALSE(got[0].fixes.empty());
        // The first fix is the one that keeps the codes, which the next line makes sure of before
        // its edits are compared.
        const Fix& fix = got[0].fixes[0];
        ASSERT_TRUE(fix.keeps_codes);
        // Both cards are written by the fix, even in the first row, where the expression card
        // comes out as it was.
        ASSERT_EQ(fix.edits.size(), 2u);
        EXPECT_EQ(fix.edits[0].line, 2);
        EXPECT_EQ(fix.edits[0].text, "D1000E " + row.fixed_expression);
        EXPECT_EQ(fix.edits[1].line, 3);
        EXPECT_EQ(fix.edits[1].text, "D1000F " + row.fixed_continuation);
    }
}

}  // namespace
}  // namespace karvex::lint::test
