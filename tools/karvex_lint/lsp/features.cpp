/*
 * Builds the answers to an editor's requests about a text made of fixed-column cards. A line is
 * classed with card_kind, and read_header, read_statement or words_of take it apart where its
 * content matters. Byte offsets become the editor's characters through the Document only when a
 * range is written. Lines and columns from the lint count from 1, those of the protocol and of
 * Document from 0, so each crossing shifts by one. Diagnostics are written as text, and
 * code_actions parses that same text back, so both requests describe a finding alike. Nothing is
 * remembered between calls.
 */
#include "karvex_lint/lsp/features.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "expr/token_codes.hpp"
#include "karvex_lib/decompile.hpp"
#include "karvex_lint/lsp/cards.hpp"
#include "karvex_lint/source_walk.hpp"
#include "library/emit_equation.hpp"

namespace karvex::lint::lsp {

namespace {

// ---- Positions ----

json position_json(const Document& doc, long line, std::size_t byte, Encoding e) {
    return json{{"line", line}, {"character", doc.character(line, byte, e)}};
}

// Takes byte offsets within one line, `to` being the first byte after the range, since the
// protocol's range ends are exclusive.
json range_json(const Document& doc, long line, std::size_t from, std::size_t to, Encoding e) {
    return json{{"start", position_json(doc, line, from, e)}, {"end", position_json(doc, line, to, e)}};
}

json line_range(const Document& doc, long line, Encoding e) {
    return range_json(doc, line, 0, doc.line(line).size(), e);
}

// The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
bool word_byte(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '='; }

// The bytes a finding at `column` covers: the word that starts there, or one
// character.
std::pair<std::size_t, std::size_t> finding_span(std::string_view line, int column) {
    // A column below 1 is taken as column 1, so the subtraction cannot wrap around.
    const std::size_t from = static_cast<std::size_t>(std::max(column, 1) - 1);
    std::size_t to = from + 1;
    // The word runs on over letters, digits, '.' and '=', but stops at '-', which word_byte itself
    // lets through. At column 1 of "MIN=5 X" the span is bytes 0 to 5; at column 1 of "I-P" it is
    // the "I" alone.
    if (from < line.size() && std::isalnum(static_cast<unsigned char>(line[from])) != 0) {
        while (to < line.size() && word_byte(line[to]) && line[to] != '-') ++to;
    }
    return {from, to};
}

// The columns before type_column without their trailing blanks, for display. A shorter line gives
// what it has. document_symbols compares these columns untrimmed instead, so the two forms must
// not be mixed.
std::string sequence_of(std::string_view line) {
    std::string id(line.substr(0, std::min<std::size_t>(line.size(), type_column - 1)));
    while (!id.empty() && id.back() == ' ') id.pop_back();
    return id;
}

std::string trim_blanks(std::string_view s) {
    const std::size_t first = s.find_first_not_of(' ');
    // A text of blanks alone has no first character to cut from, so it ends here as empty. Only
    // the space counts as a blank; a tab is kept.
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// ---- Header fields in words ----

std::string unit_words(char flag) { return flag == 'M' ? "METRIC (flag M)" : "I-P (flag I)"; }

// `maximum` only picks the keyword named in the blank case. A flag other than 'Y', 'S' or blank
// reads as no value at all, whatever the text holds.
std::string value_words(char flag, std::string_view text, bool maximum) {
    const std::string value = trim_blanks(text);
    switch (flag) {
    case 'Y':
        return value.empty() ? "none kept (flag Y)" : value + " (flag Y)";
    case 'S':
        return value + " (flag S: a text maximum of a line equation)";
    case ' ':
        return "blank: nothing followed " + std::string(maximum ? "MAX=" : "MIN=") + " (flag blank)";
    default:
        return "none (flag N)";
    }
}

std::string header_markdown(const HeaderReading& r, std::string_view line) {
    std::string md;
    if (r.accepted) {
        const EquationHeader& h = r.header;
        // Records count from 1 at equation number 999, so number 1005 is shown as record 7.
        md += "**" + std::string(1, h.equation_class) + std::to_string(h.equation_number) + "** header card, record " +
              std::to_string(h.equation_number - 998) + (h.equation_class == 'D' ? " of the library" : " of the L headers") +
              "\n\n";
        md += "- name: `" + trim_blanks(h.fields.name.view()) + "`";
        // A name_last before text_column means that no column was left for the name, so there is
        // no column range to show.
        if (r.columns.name_last >= text_column) {
            md += " (columns 8-" + std::to_string(r.columns.name_last) + ")";
        } else {
            md += " (empty: a keyword stands in column 8 or before)";
        }
        md += "\n- unit system: " + unit_words(h.fields.unit_flag) + "\n";
        md += "- MIN: " + value_words(h.fields.min_flag, h.fields.min_text.view(), false) + "\n";
        md += "- MAX: " + value_words(h.fields.max_flag, h.fields.max_text.view(), true) + "\n";
    } else {
        md += "**" + sequence_of(line) + "** header card the compiler refuses\n";
    }
    // Errors are listed for an accepted header as well as for a refused one; what is said without
    // the error mark is left out of the hover.
    for (const Said& s : r.said) {
        if (s.error) md += "\n*error:* " + s.text + "\n";
    }
    return md;
}

std::string header_summary(const HeaderReading& r) {
    const HeaderFields& f = r.header.fields;
    return "`" + trim_blanks(f.name.view()) + "`, " + unit_words(f.unit_flag) + ", MIN " +
           value_words(f.min_flag, f.min_text.view(), false) + ", MAX " + value_words(f.max_flag, f.max_text.view(), true);
}

// Shifts the constants in a copy, because the unshifted ones are still needed: statement_markdown
// hands them to grouping_text, and word_markdown finds a constant by comparing its text with them.
// Only code_meaning is given the shifted form.
CompiledStatement as_library_holds(const CompiledStatement& s) {
    CompiledStatement body = s;
    for (int i = 0; i < body.constant_count; ++i) shift_constant(body.constant_list[static_cast<std::size_t>(i)]);
    return body;
}

std::string statement_markdown(const Document& doc, const StatementReading& r) {
    std::string md = "**" + sequence_of(doc.line(r.expression_line)) + "** expression";
    // A negative continuation_line means the statement has one card, hence 72 positions instead of
    // 144.
    md += r.continuation_line >= 0 ? " (with its continuation card, 144 positions)\n\n" : " (72 positions)\n\n";
    if (!r.compiled) {
        md += "The compiler stops on this statement:\n";
        for (const Said& s : r.said) {
            if (s.error) md += "\n- " + s.text;
        }
        md += "\n";
    } else {
        const CompiledStatement body = as_library_holds(r.statement);
        // The grouping is left out when there is none to show; the table of codes below follows
        // either way.
        if (const std::optional<std::string> g = grouping_text(r.statement)) {
            md += "compiled as\n```\n" + *g + "\n```\n";
        }
        md += "\n| # | code | meaning |\n|---|---|---|\n";
        for (int i = 0; i < body.rpn_count; ++i) {
            const int code = body.rpn_list[static_cast<std::size_t>(i)];
            md += "| " + std::to_string(i + 1) + " | " + std::to_string(code) + " | " + libtool::code_meaning(code, body) +
                  " |\n";
        }
        for (const Said& s : r.said) md += "\n*warning:* " + s.text + "\n";
    }
    const long h = header_line_of(doc, r.expression_line);
    if (h >= 0) {
        const HeaderReading hr = read_header(doc.line(h));
        if (hr.accepted) md += "\nheader (line " + std::to_string(h + 1) + "): " + header_summary(hr) + "\n";
    } else {
        md += "\nno header card stands before it with the same columns 1-5\n";
    }
    return md;
}

// The place of `text` among the first `count` entries, counted from 1 so that 0 can mean absent.
// Callers add the place to a code base, so an index from 0 would give the code of the entry
// before. Entries are trimmed first, so padding does not prevent a match.
template <typename List>
int place_of(const List& list, int count, std::string_view text) {
    for (int i = 0; i < count; ++i) {
        if (trim_blanks(list[static_cast<std::size_t>(i)].view()) == text) return i + 1;
    }
    return 0;
}

// Symbol and constant codes depend on the equation and are shown only if the statement compiled.
// Function and fluid codes follow from the place in a fixed table and need no statement. The text
// ends with a markdown rule, so that hover can put the statement right after it.
std::string word_markdown(const Word& w, const std::optional<StatementReading>& r) {
    const bool compiled = r && r->compiled;
    std::string md = "`" + w.text + "`: ";
    switch (w.kind) {
    case WordKind::known_name:
    case WordKind::unknown_name: {
        md += w.kind == WordKind::known_name ? "a name the compiler knows (in its symbol table)"
                                             : "a name the compiler does not know: it compiles, with its warning "
                                               "\"not found in symbol list, may be incorrect\"";
        if (compiled) {
            if (const int p = place_of(r->statement.symbol_list, r->statement.symbol_count, w.text); p > 0) {
                md += "; in this equation symbol code " + std::to_string(symbol_code_base + p);
            }
        }
        break;
    }
    case WordKind::function: {
        // The table index counts from 0, so the first function has the code function_code_base +
        // 1. The order of the table is therefore part of the meaning of the codes.
        const auto at = std::find(function_table.begin(), function_table.end(), w.text) - function_table.begin();
        md += "function, code " + std::to_string(function_code_base + 1 + at);
        break;
    }
    case WordKind::fluid: {
        const auto at = std::find(fluid_table.begin(), fluid_table.end(), w.text) - fluid_table.begin();
        md += "fluid prefix, code " + std::to_string(1 + at);
        break;
    }
    case WordKind::calc:
        md += "CALC as the last token, code " + std::to_string(code_calc);
        break;
    case WordKind::number: {
        const bool decimal = w.text.find('.') != std::string::npos;
        md += decimal ? "decimal constant" : "integer constant";
        if (compiled) {
            if (const int p = place_of(r->statement.constant_list, r->statement.constant_count, w.text); p > 0) {
                md += ", code " + std::to_string(constant_code(decimal, p));
            }
        }
        break;
    }
    case WordKind::operator_char:
        // An operator adds no text of its own, so hovering over one shows the statement alone.
        return {};
    }
    return md + "\n\n---\n\n";
}

constexpr std::array<std::string_view, 4> header_keywords{"METRIC", "I-P", "MIN=", "MAX="};

// ---- Semantic tokens ----

enum TokenType { t_comment, t_enum_member, t_number, t_type, t_string, t_keyword, t_variable, t_function, t_namespace,
                 // The values are sent as indexes into tokenTypes of semantic_legend, so both
                 // lists must keep the same order: t_comment is 0 and "comment" stands first,
                 // t_operator is 9 and "operator" stands tenth.
                 t_operator };
// One bit for each name in tokenModifiers, in the same order: 4 is bit 2, the third name,
// "ignored". A new modifier takes the next free bit and the next place in the legend.
enum TokenModifier { m_default_library = 1, m_unknown = 2, m_ignored = 4 };

// Byte offsets in the line, `to` exclusive; semantic_tokens turns them into characters at the end.
struct Token {
    std::size_t from, to;
    int type;
    int modifiers;
};

// The columns that header, expression and continuation cards share. The number field is up to four
// bytes from column 2 and is marked whole, with its blanks, unless it is all blank.
void card_fields(std::string_view line, std::vector<Token>& out) {
    if (!line.empty() && line[0] != ' ') out.push_back({0, 1, t_enum_member, 0});
    const std::string_view number = line.substr(1, std::min<std::size_t>(line.size() > 1 ? line.size() - 1 : 0, 4));
    if (number.find_first_not_of(' ') != std::string_view::npos) out.push_back({1, 1 + number.size(), t_number, 0});
    if (line.size() >= type_column) out.push_back({type_column - 1, type_column, t_type, 0});
}

// Tokens are appended field by field, not from left to right, because the keywords may stand in
// another order than they are looked up in. semantic_tokens sorts them and drops overlaps.
void header_tokens(std::string_view line, std::vector<Token>& out) {
    card_fields(line, out);
    const HeaderReading r = read_header(line);
    const HeaderColumns& k = r.columns;
    if (r.accepted && k.name_last >= text_column) {
        const std::string_view name = line.substr(0, std::min<std::size_t>(line.size(), k.name_last)).substr(
            std::min<std::size_t>(line.size(), text_column - 1));
        const std::size_t last = name.find_last_not_of(' ');
        // `last` counts from the start of the name, so the exclusive end is text_column - 1 + last
        // + 1. With the text from column 8, the name "PUMP" has last = 3 and covers bytes 7 to 11.
        if (last != std::string_view::npos) out.push_back({text_column - 1, text_column + last, t_string, 0});
    }
    const HeaderKeywords found = find_header_keywords(card_of(line));
    auto keyword = [&](std::string_view word, int at, bool value) {
        // `at` is a column counted from 1, and 0 stands for a keyword that was not found.
        if (at == 0) return;
        const auto from = static_cast<std::size_t>(at - 1);
        out.push_back({from, from + word.size(), t_keyword, 0});
        if (!value) return;
        // The value begins right after the '=' and ends at a blank, after 8 bytes or at the end of
        // the card. "MIN=12.5 " gives a token for "12.5", while "MIN= 5" gives none, because the
        // byte after the '=' is blank.
        std::size_t v = from + word.size();
        std::size_t end = v;
        while (end < std::min<std::size_t>(line.size(), card_columns) && end < v + 8 && line[end] != ' ') ++end;
        if (end > v) out.push_back({v, end, t_number, 0});
    };
    keyword("METRIC", found.metric, false);
    keyword("I-P", found.ip, false);
    keyword("MIN=", found.minimum, true);
    keyword("MAX=", found.maximum, true);
    // What stands beyond the card's columns is coloured as a comment and marked ignored.
    if (line.size() > card_columns) out.push_back({card_columns, line.size(), t_comment, m_ignored});
}

void expression_tokens(std::string_view line, std::vector<Token>& out) {
    card_fields(line, out);
    for (const Word& w : words_of(line)) {
        int type = t_variable, mods = 0;
        switch (w.kind) {
        case WordKind::known_name: mods = m_default_library; break;
        case WordKind::unknown_name: mods = m_unknown; break;
        case WordKind::function: type = t_function; mods = m_default_library; break;
        case WordKind::fluid: type = t_namespace; break;
        case WordKind::calc: type = t_keyword; break;
        case WordKind::number: type = t_number; break;
        case WordKind::operator_char: type = t_operator; break;
        }
        // A word may consist of several pieces, and a token is one unbroken stretch, so each piece
        // gets a token of its own with the type of the whole word.
        for (const Piece& p : w.pieces) out.push_back({p.from, p.to, type, mods});
    }
    const std::size_t past = text_column - 1 + card_positions;  // column 80 on
    if (line.size() > past) out.push_back({past, line.size(), t_comment, m_ignored});
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        // A run of characters written as they are, at once.
        std::size_t plain = i;
        while (plain < s.size() && static_cast<unsigned char>(s[plain]) >= 0x20 &&
               static_cast<unsigned char>(s[plain]) < 0x80 && s[plain] != '"' && s[plain] != '\\')
            ++plain;
        // After the run, i stands on a byte that needs care: a quote, a backslash, a control
        // character or a byte from 0x80 up.
        if (plain > i) {
            out.append(s.data() + i, plain - i);
            i = plain;
            continue;
        }
        const char c = s[i];
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) {
            int units = 0;
            const std::size_t n = character_bytes(s, i, units, Encoding::utf8);
            // Well-formed UTF-8 from 0x80 up takes at least two bytes, so a length of 1 here can
            // only be a malformed byte. Each such byte becomes one replacement character, which
            // keeps the output valid JSON text.
            if (n == 1) {
                out += "\xef\xbf\xbd";  // U+FFFD
            } else {
                out.append(s.data() + i, n);
            }
            i += n;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20) {
            out += "\\u00";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            out += c;
        }
        ++i;
    }
    out += '"';
}

namespace {

void append_position(std::string& out, long line, long character) {
    out += "{\"line\":";
    out += std::to_string(line);
    out += ",\"character\":";
    out += std::to_string(character);
    out += '}';
}

// The text counterpart of range_json. Both must give the same shape, since a code action holds a
// diagnostic written here beside edits written there.
void append_range(std::string& out, const Document& doc, long line, std::size_t from, std::size_t to, Encoding e) {
    out += "{\"start\":";
    append_position(out, line, doc.character(line, from, e));
    out += ",\"end\":";
    append_position(out, line, doc.character(line, to, e));
    out += '}';
}

// One diagnostic, as an LSP Diagnostic object.
void append_diagnostic(std::string& out, const Document& doc, const Diagnostic& d, const std::string& uri,
                       Encoding e) {
    const long line = d.line - 1;
    // The same bytes serve again below for notes that have no column of their own.
    const auto [from, to] = finding_span(doc.line(line), d.column);
    out += "{\"range\":";
    append_range(out, doc, line, from, to, e);
    out += ",\"severity\":";
    out += d.severity == Severity::error ? '1' : '2';
    out += ",\"code\":";
    append_json_string(out, d.kind);
    out += ",\"source\":\"karvex-lint\",\"message\":";
    append_json_string(out, d.compiler_stops ? d.message + " (the compiler stops here)" : d.message);
    if (d.kind == kind_name(WarningKind::columns)) out += ",\"tags\":[1]";  // unnecessary: never read
    // The earlier card a duplicate names, and the lint's notes, each at
    // its place.
    if (d.related_line > 0 || !d.notes.empty()) {
        out += ",\"relatedInformation\":[";
        const auto related = [&](long r, std::size_t rf, std::size_t rt, std::string_view message) {
            // The first entry stands directly after the '[', so the last byte written tells
            // whether a comma is due. Nothing else may be appended between the bracket and the
            // first call.
            if (out.back() != '[') out += ',';
            out += "{\"location\":{\"uri\":";
            append_json_string(out, uri);
            out += ",\"range\":";
            append_range(out, doc, r, rf, rt, e);
            out += "},\"message\":";
            append_json_string(out, message);
            out += '}';
        };
        if (d.related_line > 0) {
            const long r = d.related_line - 1;
            const bool header = card_kind(doc.line(r)) == CardKind::header;
            related(r, 0, doc.line(r).size(),
                    header ? "the earlier header card of this number" : "the expression card before");
        }
        for (const Note& n : d.notes) {
            // A note without a line stays on the line of the finding, and one without a column
            // takes the bytes of the finding.
            const long r = n.line > 0 ? n.line - 1 : line;
            const auto [nf, nt] = n.column > 0 ? finding_span(doc.line(r), n.column) : std::make_pair(from, to);
            related(r, nf, nt, n.message);
        }
        out += ']';
    }
    out += '}';
}

}  // namespace

void append_diagnostics(std::string& out, const Document& doc, const std::vector<Diagnostic>& found,
                        const std::string& uri, Encoding e) {
    // Room for about what is written, so that the text is not moved as it grows.
    std::size_t room = out.size() + 2;
    // An estimate, not a limit: a finding with a message of 40 bytes and no related line counts
    // 240. Notes are not counted, and the string grows by itself if the guess is short.
    for (const Diagnostic& d : found) room += d.message.size() + 200 + (d.related_line > 0 ? uri.size() + 150 : 0);
    out.reserve(room);
    out += '[';
    bool first = true;
    for (const Diagnostic& d : found) {
        if (!first) out += ',';
        first = false;
        append_diagnostic(out, doc, d, uri, e);
    }
    out += ']';
}

json hover(const Document& doc, Position at, Encoding e) {
    const std::string_view line = doc.line(at.line);
    // Both offsets count from the start of the text, so their difference is the byte within the
    // line. A position past the end of the line gives the line's length.
    const std::size_t byte = doc.offset(at, e) - doc.offset({at.line, 0}, e);
    std::string md;
    switch (card_kind(line)) {
    case CardKind::header:
        md = header_markdown(read_header(line), line);
        break;
    case CardKind::expression:
    case CardKind::continuation: {
        // Read once for the card and shared by its words. If no statement can be read, the words
        // are still explained, only without codes that depend on the equation.
        const std::optional<StatementReading> r = read_statement(doc, at.line);
        for (const Word& w : words_of(line)) {
            for (const Piece& p : w.pieces) {
                // The end is exclusive, so a position just after a word does not count as on it.
                if (byte >= p.from && byte < p.to) md += word_markdown(w, r);
            }
        }
        if (r) md += statement_markdown(doc, *r);
        break;
    }
    case CardKind::comment:
    case CardKind::other:
        return nullptr;
    }
    // A JSON null tells the editor that there is nothing to show, for instance on a word-less card
    // without a statement.
    if (md.empty()) return nullptr;
    return json{{"contents", {{"kind", "markdown"}, {"value", md}}}};
}

// Builds the outline in one pass. A header opens an equation, the expression and continuation
// cards with the same leading columns become its children, and another header, a foreign card or
// the end of the text closes it.
json document_symbols(const Document& doc, Encoding e) {
    json out = json::array();
    // Points at the last element of `out`. Appending to `out` may move its elements, so close()
    // must run before the next header is appended, and the pointer must be taken anew right after.
    json* equation = nullptr;
    std::string sequence;
    long last_line = 0;
    auto close = [&]() {
        // The range starts out as the header line alone; its end moves to the last card only when
        // the equation is closed.
        if (equation != nullptr) (*equation)["range"]["end"] = position_json(doc, last_line, doc.line(last_line).size(), e);
    };
    for (long n = 0; n < doc.line_count(); ++n) {
        const std::string_view line = doc.line(n);
        const CardKind kind = card_kind(line);
        if (kind == CardKind::header) {
            close();
            const HeaderReading r = read_header(line);
            std::string name = sequence_of(line);
            if (r.accepted) {
                const std::string title = trim_blanks(r.header.fields.name.view());
                if (!title.empty()) name += " " + title;
            }
            std::string detail = "class " + std::string(1, line.empty() ? ' ' : line[0]);
            if (r.accepted) detail += ", number " + std::to_string(r.header.equation_number) + ", " +
                                      (r.header.fields.unit_flag == 'M' ? "METRIC" : "I-P");
            out.push_back({{"name", name},
                           {"detail", detail},
                           {"kind", 12},
                           {"range", line_range(doc, n, e)},
                           {"selectionRange", range_json(doc, n, 0, std::min<std::size_t>(line.size(), type_column - 1), e)},
                           {"children", json::array({json{{"name", "header card"},
                                                          {"kind", 7},
                                                          {"range", line_range(doc, n, e)},
                                                          {"selectionRange", line_range(doc, n, e)}}})}});
            equation = &out.back();
            // Kept with its blanks, because the cards that follow are compared column for column.
            sequence = std::string(line.substr(0, std::min<std::size_t>(line.size(), type_column - 1)));
            last_line = n;
        } else if ((kind == CardKind::expression || kind == CardKind::continuation) && equation != nullptr &&
                   line.substr(0, std::min<std::size_t>(line.size(), type_column - 1)) == sequence) {
            (*equation)["children"].push_back(
                {{"name", kind == CardKind::expression ? "expression card" : "continuation card"},
                 {"detail", trim_blanks(line.substr(std::min<std::size_t>(line.size(), text_column - 1)))},
                 {"kind", 7},
                 {"range", line_range(doc, n, e)},
                 {"selectionRange", line_range(doc, n, e)}});
            // Comment cards do not come here, so a comment between two cards of an equation lies
            // within its range, while one after its last card stays outside.
            last_line = n;
        } else if (kind != CardKind::comment) {
            close();
            // From here to the next header no card is added, even one that carries the former
            // equation's columns again.
            equation = nullptr;
        }
    }
    // The last equation has no later card that would close it.
    close();
    return out;
}

// Leads from an expression or continuation card to the whole line of its header. On other cards,
// or if no header is found, the answer is null.
json definition(const Document& doc, Position at, const std::string& uri, Encoding e) {
    const CardKind kind = card_kind(doc.line(at.line));
    if (kind != CardKind::expression && kind != CardKind::continuation) return nullptr;
    const long h = header_line_of(doc, at.line);
    if (h < 0) return nullptr;
    return json{{"uri", uri}, {"range", line_range(doc, h, e)}};
}

json completion(const Document& doc, Position at, Encoding e) {
    json items = json::array();
    const std::string_view line = doc.line(at.line);
    const std::size_t byte = doc.offset(at, e) - doc.offset({at.line, 0}, e);
    // The card's columns count from 1, so the byte is raised by one before it is compared with
    // text_column and the other limits.
    const int column = static_cast<int>(byte) + 1;
    const CardKind kind = card_kind(line);
    if ((kind == CardKind::expression || kind == CardKind::continuation) && column >= text_column &&
        column <= text_column + card_positions - 1) {
        // The tables are sent whole, whatever has been typed so far. With isIncomplete false the
        // editor narrows the list itself and need not ask again at each letter.
        for (std::string_view n : symbol_table)
            items.push_back({{"label", std::string(n)}, {"kind", 6}, {"detail", "a name the compiler knows"}});
        // The label shows the bare name, while the inserted text also opens the bracket.
        for (std::string_view n : function_table)
            items.push_back({{"label", std::string(n)}, {"kind", 3}, {"detail", "function"},
                             {"insertText", std::string(n) + "("}});
        for (std::string_view n : fluid_table)
            items.push_back({{"label", std::string(n) + ":"}, {"kind", 9}, {"detail", "fluid prefix"}});
        items.push_back({{"label", "CALC"}, {"kind", 14}, {"detail", "CALC, as the last token only"}});
    } else if (kind == CardKind::header && column >= text_column && column <= card_columns) {
        for (std::string_view k : header_keywords)
            items.push_back({{"label", std::string(k)}, {"kind", 14},
                             {"detail", k.back() == '=' ? "the value follows at once, up to 8 characters"
                                                        : "the unit system"}});
    }
    return json{{"isIncomplete", false}, {"items", items}};
}

json code_actions(const Document& doc, const std::vector<Diagnostic>& found, long first_line, long last_line,
                  const std::string& uri, Encoding e) {
    json out = json::array();
    std::vector<std::string> offered;  // a fix that several diagnostics carry is offered once
    for (const Diagnostic& d : found) {
        const long line = d.line - 1;
        // first_line and last_line count from 0 and are both included. Findings without fixes are
        // left out before the costlier writing and parsing below.
        if (line < first_line || line > last_line || d.fixes.empty()) continue;
        std::string written;
        append_diagnostic(written, doc, d, uri, e);
        // Parsing the text of append_diagnostic gives the action the same diagnostic as
        // append_diagnostics sends.
        const json diag = json::parse(written);
        for (const Fix& f : d.fixes) {
            json edits = json::array();
            for (const TextEdit& t : f.edits) {
                const long l = t.line - 1;
                // end_column is the first column after the replaced text: column 5 with end_column
                // 8 replaces bytes 4 to 7, the last excluded. Equal columns replace nothing and
                // only insert.
                edits.push_back({{"range", range_json(doc, l, static_cast<std::size_t>(std::max(t.column, 1) - 1),
                                                      static_cast<std::size_t>(std::max(t.end_column, 1) - 1), e)},
                                 {"newText", t.text}});
            }
            std::string key = f.description + edits.dump();
            // The key holds the edits as well as the description, so fixes that read alike but
            // change different places are all offered. Of equal ones the first stays, tied to the
            // first finding that carried it.
            if (std::find(offered.begin(), offered.end(), key) != offered.end()) continue;
            offered.push_back(std::move(key));
            // A fix that keeps every compiled code is the one to take; one of
            // evident intent or a suggestion changes what the compiler makes.
            out.push_back({{"title", f.description},
                           {"kind", "quickfix"},
                           {"isPreferred", f.keeps_codes},
                           {"diagnostics", json::array({diag})},
                           {"edit", {{"changes", {{uri, edits}}}}}});
        }
    }
    return out;
}

// The editor looks up the numbers of semantic_tokens in these lists, so their order must follow
// TokenType and the bits of TokenModifier.
json semantic_legend() {
    return json{{"tokenTypes", {"comment", "enumMember", "number", "type", "string", "keyword", "variable", "function",
                                "namespace", "operator"}},
                {"tokenModifiers", {"defaultLibrary", "unknown", "ignored"}}};
}

// Writes five numbers for each token: line and start relative to the token written before, then
// length, type and modifiers.
json semantic_tokens(const Document& doc, Encoding e) {
    std::vector<long> data;
    long previous_line = 0;
    long previous_start = 0;
    std::vector<Token> tokens;
    for (long n = 0; n < doc.line_count(); ++n) {
        const std::string_view line = doc.line(n);
        tokens.clear();
        switch (card_kind(line)) {
        case CardKind::comment:
            tokens.push_back({0, line.size(), t_comment, 0});
            break;
        case CardKind::header:
            header_tokens(line, tokens);
            break;
        case CardKind::expression:
        case CardKind::continuation:
            expression_tokens(line, tokens);
            break;
        case CardKind::other:
            break;
        }
        // The relative starts below need tokens from left to right, and the check for overlaps
        // relies on it too.
        std::sort(tokens.begin(), tokens.end(), [](const Token& a, const Token& b) { return a.from < b.from; });
        std::size_t covered = 0;
        for (const Token& t : tokens) {
            // A token that begins inside one already taken is dropped whole, as is an empty one,
            // such as that of a blank field. The leftmost token wins.
            if (t.from < covered || t.to <= t.from) continue;
            covered = t.to;
            const long start = doc.character(n, t.from, e);
            // The length is the difference of two converted positions and not of bytes, since a
            // character beyond ASCII may count fewer units than it has bytes.
            const long length = doc.character(n, std::min(t.to, line.size()), e) - start;
            if (length <= 0) continue;
            data.push_back(n - previous_line);
            data.push_back(n == previous_line ? start - previous_start : start);
            data.push_back(length);
            data.push_back(t.type);
            data.push_back(t.modifiers);
            // Updated only for tokens really written, so lines without tokens and skipped tokens
            // are bridged by the next difference.
            previous_line = n;
            previous_start = start;
        }
    }
    return json{{"data", data}};
}

}  // namespace karvex::lint::lsp
