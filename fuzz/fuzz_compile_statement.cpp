// compile_statement on arbitrary statement text. The first byte chooses the
// scan length (odd: 144, as with a continuation card; even: 72); the rest is
// the statement text, cut or blank-filled to its 144 positions.
//
// Checked after every statement: the text keeps its 144 positions and only
// loses the second "*" of a power; the lists stay within 9, 19 and 70
// entries, hold well-formed distinct names and constants, and are blank past
// their counts; every code is a token code that refers to an existing list
// entry; a completed statement is a well-formed reverse-Polish list that uses
// every entry of its lists; exactly one error is reported when the run
// stops, none otherwise; positions past the look-ahead do not change the
// outcome; and the full scanner alone, without the quick sweep, gives the
// same lists, text, messages and result.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "expr/compile_statement.hpp"
#include "expr/token_codes.hpp"
#include "fuzz_check.hpp"
#include "support/recording.hpp"

namespace karvex {
namespace {

using fuzz::require;

bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A name or constant of 1 to 8 characters followed by blanks only.
std::size_t text_length(const std::string& entry) {
    std::size_t n = entry.find(' ');
    return n == std::string::npos ? entry.size() : n;
}

bool blank_after(const std::string& entry, std::size_t from) {
    return std::all_of(entry.begin() + static_cast<long>(from), entry.end(), [](char c) { return c == ' '; });
}

bool well_formed_symbol(const std::string& s) {
    const std::size_t n = text_length(s);
    if (s.size() != name_width || n == 0 || !blank_after(s, n) || !is_letter(s[0])) return false;
    return std::all_of(s.begin(), s.begin() + static_cast<long>(n),
                       [](char c) { return is_letter(c) || is_digit(c); });
}

bool well_formed_constant(const std::string& s) {
    const std::size_t n = text_length(s);
    if (s.size() != name_width || n == 0 || !blank_after(s, n)) return false;
    const auto points = std::count(s.begin(), s.begin() + static_cast<long>(n), '.');
    return points <= 1 && std::all_of(s.begin(), s.begin() + static_cast<long>(n),
                                      [](char c) { return is_digit(c) || c == '.'; });
}

bool has_point(const std::string& s) { return s.find('.') != std::string::npos; }

bool known_symbol(const std::string& s) {
    const std::string name = s.substr(0, text_length(s));
    return std::find(symbol_table.begin(), symbol_table.end(), name) != symbol_table.end();
}

// The code refers to an entry the lists hold (or is an operator, function,
// fluid code or "CALC"); the kind of a constant code matches its text.
bool valid_code(int code, const CompiledStatement& out) {
    if (code >= 1 && code <= static_cast<int>(fluid_table.size())) return true;
    if (code > function_code_base && code <= function_code_base + static_cast<int>(function_table.size()))
        return true;
    if (code == code_unary_minus || (code >= code_power && code <= code_subtract) || code == code_calc)
        return true;
    if (code > decimal_code_base && code <= decimal_code_base + out.constant_count)
        return has_point(out.constant_list[static_cast<std::size_t>(code - decimal_code_base - 1)].str());
    if (code > integer_code_base && code <= integer_code_base + out.constant_count)
        return !has_point(out.constant_list[static_cast<std::size_t>(code - integer_code_base - 1)].str());
    return code > symbol_code_base && code <= symbol_code_base + out.symbol_count;
}

// Evaluates the code list by arity alone: every operator finds its operands
// and exactly one value remains (an empty list is an empty expression).
bool well_formed_rpn(const CompiledStatement& out) {
    if (out.rpn_count == 0) return true;
    int values = 0;
    for (int i = 0; i < out.rpn_count; ++i) {
        const int code = out.rpn_list[static_cast<std::size_t>(i)];
        if (code > decimal_code_base && code < symbol_code_base + 10) {
            ++values;
        } else if (code == code_calc) {
            ++values;
        } else if (code >= code_power && code <= code_subtract) {
            if (values < 2) return false;
            --values;
        } else if (values < 1) {
            return false;
        }
    }
    return values == 1;
}

bool uses(const CompiledStatement& out, int code) {
    return std::find(out.rpn_list.begin(), out.rpn_list.begin() + out.rpn_count, code) !=
           out.rpn_list.begin() + out.rpn_count;
}

void check_lists(const CompiledStatement& out) {
    require(out.symbol_count >= 0 && out.symbol_count <= max_symbols, "symbol_count within 9");
    require(out.constant_count >= 0 && out.constant_count <= max_constants, "constant_count within 19");
    require(out.rpn_count >= 0 && out.rpn_count <= max_codes, "rpn_count within 70");
    const std::string blank(name_width, ' ');
    for (int i = 0; i < max_symbols; ++i) {
        const std::string s = out.symbol_list[static_cast<std::size_t>(i)].str();
        if (i >= out.symbol_count) {
            require(s == blank, "symbol slot past the count is blank", s);
            continue;
        }
        require(well_formed_symbol(s), "symbol is a name of 1 to 8 letters and digits", s);
        for (int j = 0; j < i; ++j)
            require(out.symbol_list[static_cast<std::size_t>(j)] != s, "symbols are distinct", s);
    }
    for (int i = 0; i < max_constants; ++i) {
        const std::string s = out.constant_list[static_cast<std::size_t>(i)].str();
        if (i >= out.constant_count) {
            require(s == blank, "constant slot past the count is blank", s);
            continue;
        }
        require(well_formed_constant(s), "constant is 1 to 8 digits with at most one point", s);
        for (int j = 0; j < i; ++j)
            require(out.constant_list[static_cast<std::size_t>(j)] != s, "constants are distinct", s);
    }
    for (int i = 0; i < out.rpn_count; ++i) {
        const int code = out.rpn_list[static_cast<std::size_t>(i)];
        require(valid_code(code, out), "code is a token code referring to the lists", std::to_string(code));
    }
}

void check_completed(const CompiledStatement& out) {
    require(well_formed_rpn(out), "completed list is well-formed reverse-Polish");
    for (int s = 1; s <= out.symbol_count; ++s)
        require(uses(out, symbol_code_base + s), "every symbol is used", std::to_string(s));
    for (int k = 1; k <= out.constant_count; ++k) {
        const bool point = has_point(out.constant_list[static_cast<std::size_t>(k - 1)].str());
        require(uses(out, (point ? decimal_code_base : integer_code_base) + k), "every constant is used",
                std::to_string(k));
    }
}

// The lists are reused from one statement to the next, as the card loop
// reuses them, so a statement that does not clear them shows up.
CompiledStatement& shared_lists() {
    static CompiledStatement lists;
    return lists;
}

}  // namespace
}  // namespace karvex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace karvex;
    if (size == 0) return 0;
    const int scan_length = (data[0] & 1) != 0 ? 144 : 72;
    const std::size_t positions = StatementText::size();
    StatementText statement(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    const StatementText before = statement;

    CompiledStatement& out = shared_lists();
    test::RecordingReporter reporter;
    const Flow flow = compile_statement(statement, scan_length, out, reporter);

    for (std::size_t i = 0; i < positions; ++i) {
        if (statement[i] == before[i]) continue;
        // The look-ahead of a power blanks the second "*", at most one
        // position past the scan length.
        require(before[i] == '*' && statement[i] == ' ' && i >= 1 && before[i - 1] == '*' &&
                    i <= static_cast<std::size_t>(scan_length),
                "only the second star of a power is blanked", std::to_string(i + 1));
    }

    check_lists(out);
    int notes = 0;
    for (const auto& line : reporter.lines) notes += line.error ? 0 : 1;
    int unknown = 0;
    for (int i = 0; i < out.symbol_count; ++i)
        unknown += known_symbol(out.symbol_list[static_cast<std::size_t>(i)].str()) ? 0 : 1;
    require(notes == unknown, "one warning per symbol the symbol table lacks");
    if (flow == Flow::go_on) {
        require(reporter.errors == 0, "a completed statement reports no error");
        check_completed(out);
    } else {
        require(reporter.errors == 1, "a stopped statement reports exactly one error");
    }

    // Positions past the look-ahead are never read: filling them with a
    // character the scanner refuses changes nothing.
    StatementText other = before;
    for (std::size_t i = static_cast<std::size_t>(scan_length) + 1; i < positions; ++i) other[i] = '?';
    CompiledStatement again;
    test::RecordingReporter again_reporter;
    const Flow again_flow = compile_statement(other, scan_length, again, again_reporter);
    require(again_flow == flow && again.symbol_count == out.symbol_count &&
                again.constant_count == out.constant_count && again.rpn_count == out.rpn_count &&
                again.symbol_list == out.symbol_list && again.constant_list == out.constant_list &&
                again.rpn_list == out.rpn_list && again_reporter.lines.size() == reporter.lines.size(),
            "positions past the scan length do not change the outcome");
    for (std::size_t i = 0; i < reporter.lines.size(); ++i)
        require(again_reporter.lines[i].line == reporter.lines[i].line,
                "positions past the scan length do not change the messages", reporter.lines[i].line);

    StatementText full_text = before;
    CompiledStatement full;
    test::RecordingReporter full_reporter;
    const Flow full_flow = compile_statement_fully(full_text, scan_length, full, full_reporter);
    require(full_flow == flow && full_text == statement && full.symbol_count == out.symbol_count &&
                full.constant_count == out.constant_count && full.rpn_count == out.rpn_count &&
                full.symbol_list == out.symbol_list && full.constant_list == out.constant_list &&
                full.rpn_list == out.rpn_list && full_reporter.lines.size() == reporter.lines.size(),
            "the full scanner alone gives the same outcome");
    for (std::size_t i = 0; i < reporter.lines.size(); ++i)
        require(full_reporter.lines[i].line == reporter.lines[i].line &&
                    full_reporter.lines[i].error == reporter.lines[i].error,
                "the full scanner alone gives the same messages", reporter.lines[i].line);
    return 0;
}
