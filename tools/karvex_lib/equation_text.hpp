// How an equation reads in karvex-lib's messages, text and JSON: its header
// fields as a source card gives them, and the errors of an equation or a
// library that is not there.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "karvex_lib/decompile.hpp"
#include "karvex_lib/json_text.hpp"
#include "karvex_lib/library_file.hpp"

namespace karvex::libtool {

inline constexpr const char* program_prefix = "karvex-lib: ";

// Standard output and standard error of a command.
struct Streams {
    std::ostream& out;
    std::ostream& err;
};

// "METRIC" for M, "I-P" for I, the flag itself for anything else.
std::string unit_name(char flag);
// A header field with its flag, as show prints it: "I-P (I)", "1 (Y)",
// "none (N)", "none (blank)".
std::string unit_text(const records::HeaderRecord& h);
std::string minimum_text(const records::HeaderRecord& h);
std::string maximum_text(const records::HeaderRecord& h);

// The header fields as JSON members: name, unit_flag, unit, minimum_flag,
// minimum (null for none), maximum_flag, maximum.
void add_header_json(Json& object, const records::HeaderRecord& h);

// The infix text as show prints it: the text, "(empty: no codes)", or why
// there is none.
std::string infix_line(const CompiledStatement& body, const std::optional<Infix>& infix);

// Why an entry holds no usable equation, for messages.
std::string entry_problem(const Entry& e);

// An equation the library holds; no value, and the error on `err`, when
// there is none.
std::optional<Entry> find_equation(const Library& library, const std::string& library_name, const EquationId& id,
                                   std::ostream& err);

// Whether the library has a control record to find equations by; the error
// on `err` when not.
bool readable(const Library& library, const std::string& library_name, std::ostream& err);

}  // namespace karvex::libtool
