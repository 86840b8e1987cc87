// The open text read card by card for the editor's features: what each line
// is, which header card an expression card belongs to, the header card and
// the statement as the compiler's own code reads them, and the words of an
// expression card as the expression compiler splits them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expr/compiled_statement.hpp"
#include "expr/statement_text.hpp"
#include "io/flow.hpp"
#include "karvex_lint/lsp/document.hpp"
#include "library/records.hpp"
#include "source/card.hpp"
#include "source/header_card.hpp"

namespace karvex::lint::lsp {

enum class CardKind { comment, header, expression, continuation, other };

// By column 1 ("*": a comment card) and column 6.
CardKind card_kind(std::string_view line);

// The line as the card loop holds it: its first 80 columns, blank-filled.
Card card_of(std::string_view line);

// A message of the compiler's code, without its leading and trailing blanks,
// with the statement position when it gave one.
struct Said {
    bool error = false;
    std::string text;
    int position = 0;
};

struct HeaderReading {
    bool accepted = false;
    EquationHeader header;
    HeaderColumns columns;
    std::vector<Said> said;
};

// The header card on its own, through the header card parser.
HeaderReading read_header(std::string_view line);

struct StatementReading {
    long expression_line = -1;
    long continuation_line = -1;  // -1 when none
    std::string text;             // the scanned positions as the cards give them
    int scan_length = card_positions;
    bool compiled = false;        // without an error
    CompiledStatement statement;
    std::vector<Said> said;
};

// The statement of the expression card on line n, or of the expression card
// before the continuation card there, compiled by the expression compiler.
std::optional<StatementReading> read_statement(const Document& doc, long n);

// The header card line that the expression or continuation card on line n
// belongs to (the card loop's last header card, when the sequence fields
// agree), or -1.
long header_line_of(const Document& doc, long n);

// The statement position (from 1) of a byte column (from 0) of an expression
// or continuation card, 0 outside columns 8-79.
int statement_position(CardKind kind, std::size_t byte);

// A word of an expression card: a name, a number or an operator character.
enum class WordKind { known_name, unknown_name, function, fluid, calc, number, operator_char };
struct Piece {
    std::size_t from = 0;  // bytes of the line; a word may be in several pieces, split by blanks
    std::size_t to = 0;
};
struct Word {
    WordKind kind;
    std::string text;           // without the blanks inside it
    std::vector<Piece> pieces;
};

// The words of columns 8-79 of an expression or continuation card. A word
// runs on over blanks, as the compiler reads it.
std::vector<Word> words_of(std::string_view line);

// The compiled expression in words: every grouping in parentheses, when the
// code list can be read back into one.
std::optional<std::string> grouping_text(const CompiledStatement& statement);

}  // namespace karvex::lint::lsp
