// The expression compiler in one pass: a character-class table drives the
// scanner, a symbol or constant is read whole (its characters collected as
// an 8-byte key, blanks passed over) and then ended by the character that
// follows it, and operators go straight onto the operator stacks of the
// conversion. Every error leaves through one out-of-line path.
//
// Binding: a lower code binds tighter, and a stacked entry is moved out only
// when it is strictly lower than the incoming operator, so equal operators
// never pop each other: A-B-C is A - (B - C) and A/B*C is A / (B * C). These
// rules are part of the library format.
#include "expr/compile_statement.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "expr/expr_messages.hpp"
#include "expr/find_name.hpp"
#include "expr/token_codes.hpp"

// The error path is kept out of the scanning loops.
#if defined(__GNUC__)
#define KARVEX_COLD __attribute__((noinline, cold))
#else
#define KARVEX_COLD
#endif

namespace karvex {
namespace {

inline constexpr int max_levels = 10;         // nesting levels of one statement
inline constexpr int max_stack_entries = 70;  // entries on one level's operator stack

// An 8-character name, blank-filled, as one number: its characters from the
// left, most significant first.
using Key = std::uint64_t;
inline constexpr Key blank_key = 0x2020202020202020u;

constexpr Key key_of(std::string_view name) {
    Key key = 0;
    for (std::size_t i = 0; i < name_width; ++i) {
        key = (key << 8) | static_cast<unsigned char>(i < name.size() ? name[i] : ' ');
    }
    return key;
}

template <std::size_t N>
constexpr std::array<Key, N> keys_of(const std::array<std::string_view, N>& names) {
    std::array<Key, N> keys{};
    for (std::size_t i = 0; i < N; ++i) keys[i] = key_of(names[i]);
    return keys;
}

constexpr std::array<Key, symbol_table.size()> symbol_keys = keys_of(symbol_table);
constexpr std::array<Key, function_table.size()> function_keys = keys_of(function_table);
constexpr std::array<Key, fluid_table.size()> fluid_keys = keys_of(fluid_table);
constexpr Key calc_key = key_of(calc_name);

constexpr bool ascending(const std::array<Key, symbol_table.size()>& keys) {
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (!(keys[i - 1] < keys[i])) return false;
    }
    return true;
}
static_assert(ascending(symbol_keys), "the symbol table is kept in ascending order");

// Whether the symbol table holds a name: find_name's binary search over the
// table's names as keys, whose order as numbers is the names' order as text.
bool known_symbol(Key key) {
    auto order = [](Key a, Key b) { return static_cast<int>(a > b) - static_cast<int>(a < b); };
    return find_name_by(symbol_keys.data(), static_cast<int>(symbol_keys.size()), key, order) >= 1;
}

// The classes of the characters of a statement.
enum CharClass : unsigned char { other, blank, letter, digit, decimal_point, colon, operator_char, end_of_text };

constexpr std::array<CharClass, 256> make_classes() {
    std::array<CharClass, 256> classes{};
    classes[static_cast<unsigned char>(' ')] = blank;
    for (char ch = 'A'; ch <= 'Z'; ++ch) classes[static_cast<unsigned char>(ch)] = letter;
    for (char ch = '0'; ch <= '9'; ++ch) classes[static_cast<unsigned char>(ch)] = digit;
    classes[static_cast<unsigned char>('.')] = decimal_point;
    classes[static_cast<unsigned char>(':')] = colon;
    for (char ch : {'*', '/', '+', '-', '(', ')'}) classes[static_cast<unsigned char>(ch)] = operator_char;
    return classes;
}
constexpr std::array<CharClass, 256> char_classes = make_classes();

// The first position from `at` on that is not a blank, or `end`.
inline std::size_t after_blanks(const char* text, std::size_t at, std::size_t end) {
    if (at >= end || text[at] != ' ') return at;
    if (++at >= end || text[at] != ' ') return at;  // one blank, the most common run
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight positions at a time: the lowest byte that is not a blank is the
    // first such position.
    for (; at + 8 <= end; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + at, sizeof word);
        word ^= blank_key;
        if (word != 0) return at + static_cast<std::size_t>(__builtin_ctzll(word)) / 8;
    }
#endif
    while (at < end && text[at] == ' ') ++at;
    return at;
}

// Letters and digits, the characters that continue a symbol.
inline bool letter_or_digit(CharClass c) { return static_cast<unsigned>(c - letter) <= digit - letter; }
static_assert(digit == letter + 1, "letters and digits are tested as one range of classes");

// The class of the character at `at`, end_of_text from `end` on.
inline CharClass class_at(const char* text, std::size_t at, std::size_t end) {
    return at < end ? char_classes[static_cast<unsigned char>(text[at])] : end_of_text;
}

// `length` (1 to 8) characters shifted in from the right, as the key of the
// name they make, blank-filled on the right.
inline Key key_of_chars(Key chars, int length) {
    if (length >= name_width) return chars;
    const int fill = (name_width - length) * 8;
    return chars << fill | blank_key >> (64 - fill);
}

// The 8 characters of a key into an 8-character list entry.
inline void write_name(Key key, std::string& slot) {
    char name[name_width];
    for (std::size_t i = 0; i < name_width; ++i) {
        name[i] = static_cast<char>(static_cast<unsigned char>(key >> (56 - 8 * i)));
    }
    std::memcpy(&slot[0], name, name_width);  // the entry holds 8 characters
}

// A key as the messages show a token: 8 characters.
std::string name_of(Key key) {
    std::string name(name_width, ' ');
    write_name(key, name);
    return name;
}

// Function code (11-14) of a symbol of at most six characters, 0 for none.
inline int function_code(Key key, int length) {
    if (length > max_function_name) return code_none;
    for (std::size_t f = 0; f < function_keys.size(); ++f) {
        if (function_keys[f] == key) return function_code_base + static_cast<int>(f) + 1;
    }
    return code_none;
}

// Fluid code (1-5) of a three-character symbol, 0 for none.
inline int fluid_code(Key key) {
    for (std::size_t t = 0; t < fluid_keys.size(); ++t) {
        if (fluid_keys[t] == key) return static_cast<int>(t) + 1;
    }
    return 0;
}

// How many values a code takes from the code list before it, and by how
// much it changes their count. A code that is no operator or operand needs
// more values than any list holds.
struct Arity {
    signed char needs;
    signed char gives;
};
constexpr int code_limit = 100;
constexpr Arity no_arity{127, 0};

constexpr std::array<Arity, code_limit> make_arities() {
    std::array<Arity, code_limit> arities{};
    for (int code = 0; code < code_limit; ++code) {
        Arity a = no_arity;
        if (is_operand_code(code)) a = Arity{0, 1};
        if (is_binary_code(code)) a = Arity{2, -1};
        if (is_unary_code(code)) a = Arity{1, 0};
        arities[static_cast<std::size_t>(code)] = a;
    }
    return arities;
}
constexpr std::array<Arity, code_limit> arities = make_arities();

inline Arity arity_of(int code) {
    return code >= 0 && code < code_limit ? arities[static_cast<std::size_t>(code)] : no_arity;
}

// What opened a nesting level. Level 1 is the statement itself; "(" and a
// fluid prefix each open one above the current level.
enum class LevelOpener : unsigned char { statement, parenthesis, fluid_prefix };

// The working storage of one statement. The operator stacks are not
// cleared: an entry is only read below its level's top. Between tokens the
// token buffer is blank, so a ":" there shows a blank token.
class Compiler {
public:
    Compiler(std::string& text, CompiledStatement& out, Reporter& reporter)
        : text_(text), out_(out), reporter_(reporter) {
        stack_top_[0] = 0;
        opened_by_[0] = LevelOpener::statement;
    }

    Flow run(int scan_length);

private:
    std::string& text_;
    CompiledStatement& out_;
    Reporter& reporter_;

    // The keys of the names already in symbol_list and constant_list.
    std::array<Key, max_symbols> symbol_list_keys_;
    std::array<Key, max_constants> constant_list_keys_;

    // One operator stack per nesting level; index 0 is level 1.
    std::array<std::array<int, max_stack_entries>, max_levels> stacks_;
    std::array<int, max_levels> stack_top_;
    std::array<LevelOpener, max_levels> opened_by_;
    int level_ = 0;       // the current nesting level minus one
    int open_count_ = 0;  // "(" read and not yet closed
    int last_code_ = code_none;

    // Reports an error that ends the statement and stops the run.
    KARVEX_COLD Flow fail(std::string_view message) {
        reporter_.write_error(message_line(message));
        return Flow::run_stop;
    }
    KARVEX_COLD Flow fail_unrecognized(std::size_t at) {
        return fail(unrecognized_character_text(static_cast<int>(at) + 1));
    }

    // ---- the compiled lists; each capacity is guarded here ----

    Flow emit_code(int code) {
        if (out_.rpn_count >= max_codes) return fail(too_many_codes_text);
        out_.rpn_list[static_cast<std::size_t>(out_.rpn_count++)] = code;
        return Flow::go_on;
    }

    Flow emit_operand(int code) {
        last_code_ = code;
        return emit_code(code);
    }

    // Place (1 or more) of a key among the first `count` keys, 0 when absent.
    static int place_of(const Key* keys, int count, Key key) {
        for (int i = 0; i < count; ++i) {
            if (keys[i] == key) return i + 1;
        }
        return 0;
    }

    // A symbol ends: its place in symbol_list, or a new entry (with a warning
    // when the symbol table does not know it). At the end of the text "CALC"
    // that is not yet a symbol of the statement gives code 99.
    Flow end_symbol(Key key, bool at_end_of_text) {
        const int count = out_.symbol_count;
        int place = place_of(symbol_list_keys_.data(), count, key);
        if (place == 0) {
            if (at_end_of_text && key == calc_key) return emit_operand(code_calc);
            if (count >= max_symbols) return fail(too_many_symbols_text);
            symbol_list_keys_[static_cast<std::size_t>(count)] = key;
            write_name(key, out_.symbol_list[static_cast<std::size_t>(count)]);
            place = ++out_.symbol_count;
            if (!known_symbol(key)) reporter_.write_note(message_line(unknown_symbol_text(name_of(key))));
        }
        return emit_operand(symbol_code_base + place);
    }

    // A constant ends: texts as typed, one place per distinct text; the code
    // tells a decimal constant from one of digits only.
    Flow end_constant(Key key, bool decimal) {
        const int count = out_.constant_count;
        int place = place_of(constant_list_keys_.data(), count, key);
        if (place == 0) {
            if (count >= max_constants) return fail(too_many_constants_text);
            constant_list_keys_[static_cast<std::size_t>(count)] = key;
            write_name(key, out_.constant_list[static_cast<std::size_t>(count)]);
            place = ++out_.constant_count;
        }
        return emit_operand((decimal ? decimal_code_base : integer_code_base) + place);
    }

    // ---- the scanner ----

    Flow symbol(const char* text, std::size_t& at, std::size_t end);
    Flow constant(const char* text, std::size_t& at, std::size_t end);

    // ---- the conversion ----

    int& top() { return stack_top_[static_cast<std::size_t>(level_)]; }
    std::array<int, max_stack_entries>& stack() { return stacks_[static_cast<std::size_t>(level_)]; }

    // Adds one entry on the current level's stack (at most 70 entries).
    Flow push(int code) {
        int& t = top();
        if (t >= max_stack_entries) return fail(nested_too_deeply_text);
        stack()[static_cast<std::size_t>(t++)] = code;
        return Flow::go_on;
    }

    // Opens the level above the current one (at most 10 levels).
    Flow open_level(LevelOpener opener) {
        if (level_ + 1 >= max_levels) return fail(nested_too_deeply_text);
        ++level_;
        top() = 0;
        opened_by_[static_cast<std::size_t>(level_)] = opener;
        return Flow::go_on;
    }

    // Moves the current level's entries that are strictly lower than `code`
    // to rpn_list, top entry first. An equal entry stays.
    Flow pop_below(int code) {
        int& t = top();
        const std::array<int, max_stack_entries>& s = stack();
        while (t > 0 && s[static_cast<std::size_t>(t - 1)] < code) {
            if (emit_code(s[static_cast<std::size_t>(t - 1)]) == Flow::run_stop) return Flow::run_stop;
            --t;
        }
        return Flow::go_on;
    }

    // Moves every entry of the current level to rpn_list, top entry first.
    Flow move_out_level() { return pop_below(code_calc + 1); }

    // A binary operator: pop below its code, then push it.
    Flow binary(int code) {
        if (pop_below(code) == Flow::run_stop || push(code) == Flow::run_stop) return Flow::run_stop;
        last_code_ = code;
        return Flow::go_on;
    }

    // A pushed code that pops nothing: power, unary minus, function, fluid.
    Flow push_waiting(int code) {
        if (push(code) == Flow::run_stop) return Flow::run_stop;
        last_code_ = code;
        return Flow::go_on;
    }

    Flow open_parenthesis() {
        if (push(code_open) == Flow::run_stop) return Flow::run_stop;
        if (open_level(LevelOpener::parenthesis) == Flow::run_stop) return Flow::run_stop;
        ++open_count_;
        last_code_ = code_open;
        return Flow::go_on;
    }

    // ")" closes the innermost open parenthesis: the levels that fluid
    // prefixes opened inside it are moved out first, then the parenthesis's
    // own level; the open marker below is removed without being written.
    Flow close_parenthesis(int position) {
        if (open_count_ == 0) return fail(open_parenthesis_missing_text(position));
        --open_count_;
        while (level_ > 0 && opened_by_[static_cast<std::size_t>(level_)] == LevelOpener::fluid_prefix) {
            if (move_out_level() == Flow::run_stop) return Flow::run_stop;
            --level_;
        }
        if (move_out_level() == Flow::run_stop) return Flow::run_stop;
        --level_;
        if (top() > 0) --top();  // the open marker
        last_code_ = code_close;
        return Flow::go_on;
    }

    // ":" after the symbol `key` of `length` characters: a fluid-type name
    // opens a fluid prefix.
    Flow fluid_prefix(Key key, int length) {
        const int code = length == fluid_name_length ? fluid_code(key) : 0;
        if (code == 0) return fail(fluid_prefix_error_text(name_of(key)));
        if (push_waiting(code) == Flow::run_stop) return Flow::run_stop;
        return open_level(LevelOpener::fluid_prefix);
    }

    // One of "*", "/", "+", "-", "(" and ")" at `at` (0-based) of the text,
    // after the token before it has been ended. A "*" followed by "*" is the
    // power operator; the second "*" is overwritten with a blank.
    Flow convert_operator(char character, std::size_t at) {
        switch (character) {
        case '*': {
            const std::size_t next = at + 1;
            if (next < static_cast<std::size_t>(statement_text_positions) && next < text_.size() &&
                text_[next] == '*') {
                text_[next] = ' ';
                return push_waiting(code_power);
            }
            return binary(code_multiply);
        }
        case '/':
            return binary(code_divide);
        case '+':
            return binary(code_add);
        case '-':
            // A sign unless a symbol, a constant or a ")" stands just before it.
            if (is_operand_code(last_code_) || last_code_ == code_close) return binary(code_subtract);
            return push_waiting(code_unary_minus);
        case '(':
            return open_parenthesis();
        default:
            return close_parenthesis(static_cast<int>(at) + 1);
        }
    }

    // The end of the text, after the last token has been ended: refuses a
    // "(" left open, empties every level into rpn_list, and refuses a list
    // whose operators and operands do not match.
    Flow finish_conversion() {
        if (open_count_ > 0) return fail(close_parenthesis_missing_text);
        for (; level_ >= 0; --level_) {
            if (move_out_level() == Flow::run_stop) return Flow::run_stop;
        }
        level_ = 0;
        if (!operands_match()) return fail(operands_mismatch_text);
        return Flow::go_on;
    }

    // True when every operator of the list finds its operands and exactly
    // one value is left; an empty list matches. No branch on the codes.
    bool operands_match() const {
        if (out_.rpn_count == 0) return true;
        int values = 0;
        bool enough = true;
        for (int i = 0; i < out_.rpn_count; ++i) {
            const Arity a = arity_of(out_.rpn_list[static_cast<std::size_t>(i)]);
            enough &= values >= a.needs;
            values += a.gives;
        }
        return enough && values == 1;
    }
};

// A symbol from its first letter at `at`: letters and digits join it, blanks
// are passed over. The character after it ends it: an operator (a symbol
// named like a function is that function, then the operator follows), ":"
// (a fluid prefix), or the end of the text. `at` is left after that character.
Flow Compiler::symbol(const char* text, std::size_t& at_ref, std::size_t end) {
    std::size_t at = at_ref;
    Key chars = 0;
    int length = 0;
    CharClass next;
    for (;;) {
        chars = chars << 8 | static_cast<unsigned char>(text[at]);
        ++length;
        at = after_blanks(text, at + 1, end);
        next = class_at(text, at, end);
        if (!letter_or_digit(next)) break;
        if (length >= name_width) {
            return fail(token_too_long_text(name_of(chars), static_cast<int>(at) + 1));
        }
    }
    const Key key = key_of_chars(chars, length);
    at_ref = at + 1;
    switch (next) {
    case operator_char: {
        const int code = function_code(key, length);
        const Flow ended = code != code_none ? push_waiting(code) : end_symbol(key, false);
        if (ended == Flow::run_stop) return Flow::run_stop;
        return convert_operator(text[at], at);
    }
    case end_of_text:
        return end_symbol(key, true);
    case colon:
        return fluid_prefix(key, length);
    case decimal_point:
        return fail(decimal_in_symbol_text(name_of(key)));
    default:
        return fail_unrecognized(at);
    }
}

// A constant from its first digit or decimal point at `at`: digits and one
// decimal point join it, blanks are passed over, a letter is an error. The
// character after it ends it: an operator, which then follows, or the end of
// the text. `at` is left after that character.
Flow Compiler::constant(const char* text, std::size_t& at_ref, std::size_t end) {
    std::size_t at = at_ref;
    Key chars = 0;
    int length = 0;
    bool decimal = false;
    CharClass next;
    for (;;) {
        const char ch = text[at];
        if (ch == '.') {
            if (decimal) return fail(multiple_decimals_text(name_of(key_of_chars(chars, length))));
            decimal = true;
        }
        if (length >= name_width) {
            return fail(token_too_long_text(name_of(chars), static_cast<int>(at) + 1));
        }
        chars = chars << 8 | static_cast<unsigned char>(ch);
        ++length;
        at = after_blanks(text, at + 1, end);
        next = class_at(text, at, end);
        if (next == letter) return fail(letter_in_constant_text(static_cast<int>(at) + 1));
        if (next != digit && next != decimal_point) break;
    }
    const Key key = key_of_chars(chars, length);
    at_ref = at + 1;
    switch (next) {
    case operator_char:
        if (end_constant(key, decimal) == Flow::run_stop) return Flow::run_stop;
        return convert_operator(text[at], at);
    case end_of_text:
        return end_constant(key, decimal);
    case colon:
        return fail(fluid_prefix_error_text(name_of(key)));
    default:
        return fail_unrecognized(at);
    }
}

Flow Compiler::run(int scan_length) {
    const auto last = static_cast<std::size_t>(std::clamp(scan_length, 0, statement_text_positions));
    const std::size_t end = std::min(last, text_.size());
    const char* text = text_.data();  // the power look-ahead may blank a later "*" in it
    std::size_t at = after_blanks(text, 0, end);
    while (at < end) {
        const char ch = text[at];
        Flow flow;
        switch (char_classes[static_cast<unsigned char>(ch)]) {
        case letter:
            flow = symbol(text, at, end);
            break;
        case digit:
        case decimal_point:
            flow = constant(text, at, end);
            break;
        case operator_char:
            flow = convert_operator(ch, at);
            ++at;
            break;
        case colon:  // no symbol before it: the token buffer is blank
            return fail(fluid_prefix_error_text(name_of(blank_key)));
        default:
            return fail_unrecognized(at);
        }
        if (flow == Flow::run_stop) return Flow::run_stop;
        at = after_blanks(text, at, end);
    }
    return finish_conversion();
}

}  // namespace

Flow compile_statement(std::string& statement, int scan_length, CompiledStatement& out,
                       Reporter& reporter) {
    out.clear();
    Compiler compiler(statement, out, reporter);
    return compiler.run(scan_length);
}

}  // namespace karvex
