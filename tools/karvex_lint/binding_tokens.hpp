// The binding rule's tokens: the statement split as the expression compiler
// reads it, into tokens and the items of the compiled expression.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace karvex::lint::binding {

enum class TokenType { word, operator_char, open, close, colon };

struct Token {
    TokenType type;
    int position;   // of its first character, from 0
    int text_at;    // its text in Statement::chars: a word without the blanks
    int text_size;  // inside it, "**" for a power
    int end;        // just past its last character that is not a blank, from 0
};

// What a token is to the conversion: an item of the compiled expression.
// Parentheses and the ":" of a fluid prefix are no items.
enum class ItemType { operand, binary, sign, function, fluid };

struct Item {
    ItemType type;
    int code;     // the token code the compiler writes for it
    int token;    // its place in the token list
    int text_at;  // its token's text, kept here for the readers and writers
    int text_size;
};

// The statement as the readers see it. Its storage is kept from one
// statement to the next.
struct Statement {
    std::string chars;  // the tokens' texts, one after another, then text_padding characters
    std::vector<Token> tokens;
    std::vector<Item> items;
    // The compiler's code of each operand item, the same for the same text:
    // set as the code list is read back.
    std::vector<int> operand_codes;
    // The item at each token, -1 for a parenthesis or the ":" of a prefix.
    std::vector<int> item_at_token;
    // The texts lie inside chars as tokenize put them.
    std::string_view text(const Token& t) const {
        return std::string_view(chars.data() + t.text_at, static_cast<std::size_t>(t.text_size));
    }
    const Token& token_of(int item) const {
        return tokens[static_cast<std::size_t>(items[static_cast<std::size_t>(item)].token)];
    }
    std::string_view text_of(int item) const {
        const Item& i = items[static_cast<std::size_t>(item)];
        return std::string_view(chars.data() + i.text_at, static_cast<std::size_t>(i.text_size));
    }
    const Item& item(int i) const { return items[static_cast<std::size_t>(i)]; }
};

// The characters after the tokens' texts in Statement::chars: room to
// copy a short text as a whole word.
constexpr std::size_t text_padding = 8;

constexpr bool word_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'; }

// Splits the scanned positions into tokens as the expression compiler reads
// them: blanks are passed over, also inside a name or number, and a "*"
// followed at once by "*" is a power (its look-ahead may read past the scan
// length). False for a character the compiler would refuse.
bool tokenize(std::string_view statement, int scan_length, Statement& s);

// The items of the tokens: a name before an operator character may be a
// function, before ":" a fluid prefix; "-" is a sign unless an operand or
// ")" stands before it.
bool items_of(Statement& s);

// Tokens first..last widened to the parentheses that enclose part of them.
void widen_to_parentheses(const Statement& s, std::size_t& first, std::size_t& last);

}  // namespace karvex::lint::binding
