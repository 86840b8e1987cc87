/*
 * Reads lines of the open document as cards and hands them to the compiler's own header parser and
 * statement compiler, gathering what these report instead of printing it. Columns are byte
 * positions counted from 1, and a short line reads as if filled with blanks. The type in column 6
 * and the sequence field before it decide which cards belong together. The words of an expression
 * card are split here separately, since they must keep their byte ranges in the line.
 */
#include "karvex_lint/lsp/cards.hpp"

#include <algorithm>

#include "expr/compile_statement.hpp"
#include "expr/token_codes.hpp"
#include "io/reporter.hpp"
#include "karvex_lib/decompile.hpp"
#include "library/emit_equation.hpp"
#include "library/number_book.hpp"

namespace karvex::lint::lsp {

namespace {

std::string trimmed(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::string();
    return std::string(line.substr(first, line.find_last_not_of(' ') - first + 1));
}

// Collects messages in the order the compiler gives them. It writes straight into the vector of
// the reading being built, so it must not be used after that reading is gone. Position 0 means
// that the message came without a site.
class Recorder : public Reporter {
public:
    std::vector<Said>& said;
    explicit Recorder(std::vector<Said>& s) : said(s) {}
    void write_note(std::string_view line) override { said.push_back({false, trimmed(line), 0}); }
    void write_error(std::string_view line) override { said.push_back({true, trimmed(line), 0}); }
    void write_note_at(std::string_view line, const MessageSite& site) override {
        said.push_back({false, trimmed(line), site.position});
    }
    void write_error_at(std::string_view line, const MessageSite& site) override {
        said.push_back({true, trimmed(line), site.position});
    }
};

// A column past the end of the line reads as a blank, so callers need no length check of their
// own.
char at_column(std::string_view line, int column) {
    return column >= 1 && static_cast<std::size_t>(column) <= line.size() ? line[static_cast<std::size_t>(column - 1)]
                                                                          : ' ';
}

// Compares columns 1-5 blank-filled, so a line of only "1000" agrees with one that has "1000 "
// there.
bool same_sequence_field(std::string_view a, std::string_view b) {
    for (int c = 1; c < type_column; ++c) {
        if (at_column(a, c) != at_column(b, c)) return false;
    }
    return true;
}

// Upper case only, unlike std::isalpha: a lower-case letter ends a word in words_of, so "ABcD"
// gives the words AB and D.
bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_operator_char(char c) { return c == '*' || c == '/' || c == '+' || c == '-' || c == '(' || c == ')'; }

template <std::size_t N>
bool in_table(const std::array<std::string_view, N>& table, std::string_view name) {
    return std::find(table.begin(), table.end(), name) != table.end();
}

}  // namespace

CardKind card_kind(std::string_view line) {
    if (at_column(line, 1) == '*') return CardKind::comment;
    switch (at_column(line, type_column)) {
    case 'D':
        return CardKind::header;
    case 'E':
        return CardKind::expression;
    case 'F':
        return CardKind::continuation;
    default:
        return CardKind::other;
    }
}

Card card_of(std::string_view line) { return Card(line.substr(0, std::min<std::size_t>(line.size(), card_columns))); }

// The saved id and the number book are new on each call, so nothing from other cards of the
// document affects the result. The messages are kept whether or not the card is accepted.
HeaderReading read_header(std::string_view line) {
    HeaderReading r;
    Recorder recorder(r.said);
    SavedId saved;
    NumberBook numbers;
    r.accepted = parse_header_card(card_of(line), saved, r.header, numbers, recorder, &r.columns) == Flow::go_on;
    return r;
}

// Walks upwards from the line before n. Comment cards are passed over whatever their columns hold,
// and so are expression and continuation cards with the same sequence field. The first header card
// met decides, and any other card ends the search with -1.
long header_line_of(const Document& doc, long n) {
    const std::string_view card = doc.line(n);
    for (long k = n - 1; k >= 0; --k) {
        const std::string_view before = doc.line(k);
        switch (card_kind(before)) {
        case CardKind::comment:
            continue;
        case CardKind::expression:
        case CardKind::continuation:
            if (same_sequence_field(before, card)) continue;
            return -1;
        case CardKind::header:
            return same_sequence_field(before, card) ? k : -1;
        case CardKind::other:
            return -1;
        }
    }
    return -1;
}

// A line that is neither an expression card nor a continuation right after one gives nullopt, as
// does a line number outside the document, which reads as an empty line.
std::optional<StatementReading> read_statement(const Document& doc, long n) {
    StatementReading r;
    CardKind kind = card_kind(doc.line(n));
    // Steps back to the expression card, because compilation has to start there; asking on either
    // card then gives the same reading.
    if (kind == CardKind::continuation && n > 0 && card_kind(doc.line(n - 1)) == CardKind::expression) {
        --n;
        kind = CardKind::expression;
    }
    if (kind != CardKind::expression) return std::nullopt;
    r.expression_line = n;
    StatementText statement;
    start_statement(statement, card_of(doc.line(n)));
    // The next line joins only when its sequence field agrees, so a continuation card of another
    // equation stays out of this statement.
    if (n + 1 < doc.line_count() && at_column(doc.line(n + 1), type_column) == 'F' &&
        same_sequence_field(doc.line(n + 1), doc.line(n))) {
        r.continuation_line = n + 1;
        join_continuation(statement, card_of(doc.line(n + 1)));
        r.scan_length = statement_positions;
    }
    // Taken before compiling, so the text is there even when the compiler stops with an error.
    r.text = std::string(statement.view().substr(0, static_cast<std::size_t>(r.scan_length)));
    Recorder recorder(r.said);
    r.compiled = compile_statement(statement, r.scan_length, r.statement, recorder) == Flow::go_on;
    return r;
}

// With text in columns 8-79, byte 7 is column 8 and gives position 1 on an expression card, but 73
// on a continuation card, whose 72 positions follow those of the first card.
int statement_position(CardKind kind, std::size_t byte) {
    const int column = static_cast<int>(byte) + 1;
    if (column < text_column || column > text_column + card_positions - 1) return 0;
    const int p = column - text_column + 1;
    return kind == CardKind::continuation ? p + card_positions : p;
}

// Splits from left to right, looking ahead over blanks both to continue a word and to choose its
// kind. A line shorter than 8 columns gives no words.
std::vector<Word> words_of(std::string_view line) {
    std::vector<Word> words;
    const std::size_t first = text_column - 1;
    const std::size_t last = std::min<std::size_t>(line.size(), text_column - 1 + card_positions);  // column 79
    std::size_t i = first;
    while (i < last) {
        const char c = line[i];
        if (c == ' ') {
            ++i;
            continue;
        }
        if (is_operator_char(c) || c == ':') {
            words.push_back({WordKind::operator_char, std::string(1, c), {{i, i + 1}}});
            ++i;
            continue;
        }
        if (!is_letter(c) && !is_digit(c) && c != '.') {
            ++i;  // a character the compiler refuses: no word
            continue;
        }
        // The first character alone decides between name and number, so letters after a leading
        // digit stay in the number.
        Word w{is_letter(c) ? WordKind::unknown_name : WordKind::number, std::string(), {}};
        // The word runs on over blanks while word characters follow.
        while (i < last) {
            if (line[i] == ' ') {
                std::size_t j = i;
                while (j < last && line[j] == ' ') ++j;
                // Blanks are crossed only when a word character follows them; otherwise the word
                // ends before the blanks and no piece covers them.
                if (j < last && (is_letter(line[j]) || is_digit(line[j]) || line[j] == '.')) {
                    i = j;
                    continue;
                }
                break;
            }
            const char d = line[i];
            if (!is_letter(d) && !is_digit(d) && d != '.') break;
            // A gap starts a new piece: "12 34" from byte 7 becomes the word 1234 with the pieces
            // 7-9 and 10-12, the end of each excluded.
            if (w.pieces.empty() || w.pieces.back().to != i) w.pieces.push_back({i, i});
            w.text += d;
            w.pieces.back().to = ++i;
        }
        std::size_t after = i;
        while (after < last && line[after] == ' ') ++after;
        const char next = after < last ? line[after] : ' ';
        if (w.kind == WordKind::unknown_name) {
            // The order matters: what follows the name is tested before the symbol table, so a
            // name in both tables is a function before an operator character and a known name
            // elsewhere. CALC counts only with nothing but blanks after it up to column 79.
            if (next == ':' && w.text.size() == 3 && in_table(fluid_table, w.text)) {
                w.kind = WordKind::fluid;
            } else if (is_operator_char(next) && in_table(function_table, w.text)) {
                w.kind = WordKind::function;
            } else if (in_table(symbol_table, w.text)) {
                w.kind = WordKind::known_name;
            } else if (w.text == "CALC" && after >= last) {
                w.kind = WordKind::calc;
            }
        }
        words.push_back(std::move(w));
    }
    return words;
}

// Works on a copy, as the constants are changed before the text is written and the caller's
// statement must keep its own. A code list that cannot be read back gives nullopt.
std::optional<std::string> grouping_text(const CompiledStatement& statement) {
    // The constants as the library holds them, which the reader of a
    // library reads back.
    CompiledStatement body = statement;
    for (int i = 0; i < body.constant_count; ++i) shift_constant(body.constant_list[static_cast<std::size_t>(i)]);
    const std::optional<libtool::Infix> infix = libtool::write_infix(body);
    if (!infix) return std::nullopt;
    return infix->text;
}

}  // namespace karvex::lint::lsp
