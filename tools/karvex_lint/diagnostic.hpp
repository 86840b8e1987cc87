// One finding of karvex-lint: where it stands, what it is and what the
// compiler does with it. Errors are the compiler's own messages; warnings
// name the trap the compiler passes in silence, each of a kind that can be
// switched off.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karvex::lint {

enum class Severity { error, warning };

// The warning kinds, in the order --help and the formats list them.
enum class WarningKind {
    columns,
    control,
    truncated,
    letter_case,
    duplicate,
    unknown_symbol,
    binding,
    header_trap,
    suppression
};
inline constexpr int warning_kind_count = 9;

struct KindInfo {
    std::string_view name;         // as in -Wno-NAME
    std::string_view description;  // one line, for --help and SARIF rules
};
inline constexpr std::array<KindInfo, warning_kind_count> warning_kinds{{
    {"columns", "text past column 80, or in column 80 of an expression or continuation card"},
    {"control", "a tab or other control character in a card"},
    {"truncated", "a header name longer than 24 characters, a MIN= or MAX= value longer than 8"},
    {"case", "a header keyword not written in upper case"},
    {"duplicate", "an equation number given twice in one class, or a second expression card"},
    {"unknown-symbol", "a symbol that is not in the symbol table"},
    {"binding", "an expression whose compiled grouping differs from the conventional reading"},
    {"header-trap", "a header card the compiler reads otherwise than it looks: a keyword inside the name, two unit "
                    "keywords, a blank after MIN= or MAX=, MIN= above MAX="},
    {"suppression", "a *LINT ALLOW comment card that suppresses nothing"},
}};

// The kinds of errors, by the part of the compiler whose message it is.
enum class ErrorKind { card, header, expression, library };
inline constexpr int error_kind_count = 4;
inline constexpr std::array<KindInfo, error_kind_count> error_kinds{{
    {"card", "a card that does not fit the order of header, expression and continuation cards"},
    {"header", "an error on a header card"},
    {"expression", "an error in an expression"},
    {"library", "an equation the library cannot hold"},
}};

// Every kind, errors first: the place of a kind in the counts per kind and
// among SARIF's rules; -1 for a name of no kind.
inline constexpr int kind_count = error_kind_count + warning_kind_count;
int kind_index(std::string_view name);
std::string_view kind_at(int index);

inline std::string_view kind_name(WarningKind kind) { return warning_kinds[static_cast<std::size_t>(kind)].name; }
inline std::string_view kind_name(ErrorKind kind) { return error_kinds[static_cast<std::size_t>(kind)].name; }
std::optional<WarningKind> warning_kind_named(std::string_view name);

// A further line under a diagnostic: a follow-on of the same mistake folded
// into it, or what to do. It stands at the diagnostic's place unless it
// names one of its own.
struct Note {
    std::string message;
    long line = 0;   // 0: the diagnostic's line
    int column = 0;  // 0: the diagnostic's column
};

// A change to the source: columns `column` to `end_column` - 1 of `line`
// replaced by `text` (an insertion where the two are equal).
struct TextEdit {
    long line;
    int column;
    int end_column;
    std::string text;
};

// A fix of a diagnostic: its edits, in the order of the text; whether it
// provably leaves every compiled code as it is (the fixes --fix applies),
// or else whether it does what the author evidently meant (--fix=intent
// applies those too). Any other fix is a suggestion only.
struct Fix {
    std::string description;
    std::vector<TextEdit> edits;
    bool keeps_codes = false;
    bool intent = false;
};

struct Diagnostic {
    long line = 0;             // of the card, from 1
    int column = 1;            // card column, from 1
    int end_column = 2;        // just past the last column it is about, on the same line
    Severity severity = Severity::error;
    std::string_view kind;     // a name of warning_kinds or error_kinds
    std::string message;
    bool compiler_stops = false;  // the compiler's run ends at this error
    long related_line = 0;     // an earlier line the message names, 0 when none
    std::string card;          // the card it is about, as read (at most 80 columns)
    std::string equation;      // of the header card it falls under ("D1000"), "-" before any
    std::vector<Note> notes;   // in the order they are shown
    std::vector<Fix> fixes;    // the first the one to apply
};

// The key of a diagnostic in a baseline: its equation, its kind and a hash
// of its card's text, so that a card moved to another line is still known.
std::string baseline_key(const Diagnostic& d);

// A warning about one card, before it is placed in a file.
struct Finding {
    WarningKind kind;
    int column;
    std::string message;
    std::vector<Note> notes = {};
    std::vector<Fix> fixes = {};  // their edits on line 0: the card's own line
};

// A fix of evident intent on one card: columns `column` to `column` +
// `text`'s size - 1 written as `text` (a word in upper case).
inline Fix upper_case_fix(long line, int column, std::string text) {
    Fix fix;
    fix.description = "write " + text + " in upper case";
    const int end = column + static_cast<int>(text.size());
    fix.edits.push_back({line, column, end, std::move(text)});
    fix.intent = true;
    return fix;
}

}  // namespace karvex::lint
