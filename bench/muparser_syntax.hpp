// An expression of this language in muparser's syntax, for the benchmarks
// that compare with muparser.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace karvex::bench {

inline bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }
inline bool is_name_char(char c) { return is_letter(c) || (c >= '0' && c <= '9'); }

// The function names of the expression language in muparser's spelling.
inline std::string_view muparser_function(std::string_view name) {
    if (name == "SQRT") return "sqrt";
    if (name == "ALOG") return "ln";
    if (name == "ALOG10") return "log10";
    if (name == "EXP") return "exp";
    return {};
}

// A statement text (positions 1 to its scan length) in muparser's syntax:
// blanks dropped, "**" as "^", the function names before "(" in muparser's
// spelling, a fluid prefix ("LIQ:") dropped. Every other name is left as a
// variable name and added to `names`. The expression's binding rules differ
// from muparser's (A-B-C is A-(B-C) here); the compilation work is the same,
// and an infix with every grouping in parentheses (as karvex-lib writes an
// equation back) means the same in both.
inline std::string to_muparser(std::string_view text, std::set<std::string>& names) {
    std::string plain;
    for (char c : text) {
        if (c != ' ') plain += c;
    }
    std::string out;
    for (std::size_t i = 0; i < plain.size();) {
        const char c = plain[i];
        if (c == '*' && i + 1 < plain.size() && plain[i + 1] == '*') {
            out += '^';
            i += 2;
        } else if (is_letter(c)) {
            std::size_t end = i;
            while (end < plain.size() && is_name_char(plain[end])) ++end;
            const std::string_view name = std::string_view(plain).substr(i, end - i);
            const char next = end < plain.size() ? plain[end] : ' ';
            if (next == ':') {
                ++end;  // a fluid prefix
            } else if (next == '(' && !muparser_function(name).empty()) {
                out += muparser_function(name);
            } else {
                out += name;
                names.emplace(name);
            }
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace karvex::bench
