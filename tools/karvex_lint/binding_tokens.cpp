/*
 * Turns the text of one equation statement first into tokens and then into the operands,
 * operators, signs, functions and fluid prefixes of the expression. tokenize must run first, since
 * items_of and widen_to_parentheses read the token list it leaves in the shared Statement. Tokens
 * and items refer to their text by offset into chars, so that buffer can be resized without
 * spoiling them. Both passes return false for a statement they cannot read, and the Statement is
 * then only partly filled.
 */
#include "karvex_lint/binding_tokens.hpp"

#include <algorithm>

#include "expr/operators.hpp"
#include "expr/statement_text.hpp"
#include "expr/token_codes.hpp"

namespace karvex::lint::binding {

namespace {

// The characters a name or number runs on over: its own and the blank. A
// table, as the tokenizer asks it of nearly every character of a source.
struct WordRun {
    bool table[256] = {};
    constexpr WordRun() {
        for (int c = 0; c < 256; ++c) table[c] = word_char(static_cast<char>(c)) || c == ' ';
    }
    // The cast matters where plain char is signed: a byte above 0x7f would otherwise give a
    // negative index.
    bool operator()(char c) const { return table[static_cast<unsigned char>(c)]; }
};
constexpr WordRun word_run;

// Returns the place counted from 1, so that 0 is free to mean not found; items_of adds a
// function's place straight to function_code_base.
int place_in(std::string_view name, const std::string_view* table, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (table[i] == name) return static_cast<int>(i) + 1;
    }
    return 0;
}

// items_of tells a power from the other operators by the length of its text alone, which works
// only while these sizes hold.
static_assert(unary_minus.text.size() == 1 && binary_operator(code_power).text.size() == 2,
              "an operator token is one character but the power's two");

}  // namespace

bool tokenize(std::string_view statement, int scan_length, Statement& s) {
    const std::size_t size = std::min(statement.size(), static_cast<std::size_t>(statement_positions));
    // Scanning stops at end, while the look-ahead for a power goes up to size: with a scan length
    // of 3, "AB**" still gives a two-character power at position 2. A negative scan length counts
    // as 0.
    const std::size_t end = std::min(static_cast<std::size_t>(std::max(scan_length, 0)), size);
    // The tokens' texts take at most the scanned characters, and one more
    // for a power whose second "*" lies past the scan length.
    s.chars.resize(end + 1 + text_padding);
    std::size_t used = 0;
    s.tokens.clear();
    // A token of one character, or of the power's two.
    auto add = [&s, &used](TokenType type, std::size_t position, char c, int length) {
        s.tokens.push_back(
            {type, static_cast<int>(position), static_cast<int>(used), length, static_cast<int>(position) + length});
        s.chars[used] = c;
        s.chars[used + 1] = c;  // within the padding when not the power's
        used += static_cast<std::size_t>(length);
    };
    for (std::size_t i = 0; i < end;) {
        const char c = statement[i];
        if (c == ' ') {
            ++i;
        } else if (word_char(c)) {
            const std::size_t start = i;
            const std::size_t first = used;
            // A blank lengthens the run but not the token: "AB C +D" gives the word ABC with its
            // end at 4, though the scan has gone on to the "+" at 5.
            std::size_t after = i;
            for (; i < end && word_run(statement[i]); ++i) {
                if (statement[i] != ' ') {
                    s.chars[used++] = statement[i];
                    after = i + 1;
                }
            }
            s.tokens.push_back({TokenType::word, static_cast<int>(start), static_cast<int>(first),
                                static_cast<int>(used - first), static_cast<int>(after)});
        } else if (binary_code_of(c) != 0) {
            // The two characters must touch, so "* *" gives two separate operators. A power may
            // carry i one past end, which the loop's test allows for.
            const bool power = c == power_character && i + 1 < size && statement[i + 1] == power_character;
            const int length = power ? 2 : 1;  // the power's text is two power characters
            add(TokenType::operator_char, i, c, length);
            i += static_cast<std::size_t>(length);
        } else if (c == open_parenthesis || c == close_parenthesis || c == fluid_mark) {
            const TokenType type = c == open_parenthesis    ? TokenType::open
                                   : c == close_parenthesis ? TokenType::close
                                                            : TokenType::colon;
            add(type, i, c, 1);
            ++i;
        } else {
            return false;
        }
    }
    s.chars.resize(used + text_padding);
    return true;
}

// Counts the parentheses the range closes without opening and opens without closing, then takes in
// as many from directly outside it. For "(A)*(B)" with tokens 1 to 5, lowest is -1 and depth ends
// at 0, so one is added on each side and the range becomes 0 to 6. Widening stops at the first
// neighbour that is not a parenthesis of the wanted kind, so the range may stay unbalanced. On
// entry last must be a valid token index.
void widen_to_parentheses(const Statement& s, std::size_t& first, std::size_t& last) {
    int depth = 0;
    int lowest = 0;
    for (std::size_t k = first; k <= last; ++k) {
        depth += s.tokens[k].type == TokenType::open ? 1 : s.tokens[k].type == TokenType::close ? -1 : 0;
        lowest = std::min(lowest, depth);
    }
    for (int need = -lowest; need > 0 && first > 0 && s.tokens[first - 1].type == TokenType::open; --need) --first;
    for (int need = depth - lowest;
         need > 0 && last + 1 < s.tokens.size() && s.tokens[last + 1].type == TokenType::close; --need) {
        ++last;
    }
}

bool items_of(Statement& s) {
    const std::vector<Token>& tokens = s.tokens;
    std::vector<Item>& items = s.items;
    // At most one item a token: written in turn, then cut to those made.
    items.resize(tokens.size());
    std::size_t count = 0;
    auto add = [&items, &count](ItemType type, int code, int at, const Token& t) {
        items[count++] = Item{type, code, at, t.text_at, t.text_size};
    };
    // Starts false so that a leading "-" is a sign. In "A--B" the first "-" follows an operand and
    // is binary, the second follows an operator and is a sign.
    bool after_operand = false;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        const std::string_view text = s.text(t);
        const int at = static_cast<int>(k);
        // The last token has no follower and word is only a filler, so each use of next also tests
        // k + 1.
        const TokenType next = k + 1 < tokens.size() ? tokens[k + 1].type : TokenType::word;
        const bool next_is_operator = k + 1 < tokens.size() && (next == TokenType::operator_char ||
                                                                next == TokenType::open || next == TokenType::close);
        switch (t.type) {
            case TokenType::word: {
                // A name from the table is a function only with an operator or parenthesis after
                // it; at the end of the statement it is an operand. The length test spares longer
                // names the search.
                const int f = next_is_operator && text.size() <= static_cast<std::size_t>(max_function_name)
                                  ? place_in(text, function_table.data(), function_table.size())
                                  : 0;
                if (f > 0) {
                    add(ItemType::function, function_code_base + f, at, t);
                    after_operand = false;
                } else if (k + 1 < tokens.size() && next == TokenType::colon) {
                    const int fluid = place_in(text, fluid_table.data(), fluid_table.size());
                    if (fluid == 0) return false;
                    add(ItemType::fluid, fluid, at, t);
                    ++k;  // the ":"
                    after_operand = false;
                } else {
                    add(ItemType::operand, 0, at, t);
                    after_operand = true;
                }
                break;
            }
            case TokenType::operator_char: {
                // One character, or the power's two.
                if (text.size() == binary_operator(code_power).text.size()) {
                    add(ItemType::binary, code_power, at, t);
                } else if (text[0] == unary_minus.text[0] && !after_operand) {
                    add(ItemType::sign, unary_minus.code, at, t);
                } else {
                    add(ItemType::binary, binary_code_of(text[0]), at, t);
                }
                after_operand = false;
                break;
            }
            case TokenType::open: after_operand = false; break;
            case TokenType::close: after_operand = true; break;
            // Reached only by a ":" with no word before it, as the fluid branch steps over the
            // others.
            case TokenType::colon: return false;
        }
    }
    items.resize(count);
    // The whole map is reset because the Statement is reused, and parentheses and prefix colons
    // are not written below.
    s.item_at_token.assign(tokens.size(), -1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        s.item_at_token[static_cast<std::size_t>(items[i].token)] = static_cast<int>(i);
    }
    return true;
}

}  // namespace karvex::lint::binding
