// karvex-lib diff: what changed from one library to another, equation by
// equation. An equation is the same in both when its header fields (name,
// unit system, minimum, maximum) and its symbol, constant and RPN lists are;
// where its records lie in the library does not count.
#pragma once

#include <string>
#include <vector>

#include "karvex_lib/equation_text.hpp"
#include "karvex_lib/library_file.hpp"
#include "karvex_lib/source_compile.hpp"

namespace karvex::libtool {

enum class Change { added, removed, changed };

struct Difference {
    EquationId id;
    Change change = Change::changed;
    std::vector<std::string> fields;   // changed: the header fields that differ ("name", "unit", ...)
    bool expression = false;           // changed: the lists differ
};

// The difference of one equation, taking each side's entry (no value, or a
// not-used record, for no equation); no value when both hold the same.
std::optional<Difference> compare_equations(const EquationId& id, const std::optional<Entry>& old_entry,
                                            const std::optional<Entry>& new_entry);

// One side of a diff: a library, or a source compiled in memory, whose
// equations also know the lines of their cards.
struct DiffSide {
    std::string name;
    const Library* library = nullptr;
    const CompiledSource* source = nullptr;

    std::optional<Entry> find(const EquationId& id) const;
    long highest(char equation_class) const;
    const SourceEquation* source_equation(const EquationId& id) const;
};

// The tokens of two texts of an expression, marked where they differ:
// "A*[-B-]{+(B+C)+}" (removed between [- -], added between {+ +}).
std::string token_changes(const std::string& old_text, const std::string& new_text);

// Exit status 0 when the two sides hold the same equations, 1 when they
// differ (one line per equation added, removed or changed; for a changed
// one, each header field that differs and, when the expression differs,
// both expressions in infix, the tokens that changed and, for a source, the
// lines of its cards), 2 when an equation of either cannot be read.
int diff_command(const DiffSide& old_side, const DiffSide& new_side, bool json, Streams io);

}  // namespace karvex::libtool
