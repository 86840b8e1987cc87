// karvex-lib diff: what changed from one library to another, equation by
// equation. An equation is the same in both when its header fields (name,
// unit system, minimum, maximum) and its symbol, constant and RPN lists are;
// where its records lie in the library does not count.
#pragma once

#include <string>
#include <vector>

#include "karvex_lib/equation_text.hpp"
#include "karvex_lib/library_file.hpp"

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

// Exit status 0 when the two libraries hold the same equations, 1 when they
// differ (one line per equation added, removed or changed; for a changed
// one, each header field that differs and, when the expression differs,
// both expressions in infix), 2 when an equation of either cannot be read.
int diff_command(const Library& old_library, const std::string& old_name, const Library& new_library,
                 const std::string& new_name, bool json, Streams io);

}  // namespace karvex::libtool
