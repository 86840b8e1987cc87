// karvex-lib report --html: one self-contained page of the whole library
// (no external resource, so it works offline from a file): every equation
// in a table that sorts and filters, and for each its header fields, the
// infix with every grouping, the exact text, the codes, the lint's findings
// when the source is given, and a chart over its MIN..MAX where it has one
// symbol. Every text from the library or the source reaches the page as
// data and is shown as text, never read as markup.
#pragma once

#include <string>

#include "karvex_lib/equation_text.hpp"
#include "karvex_lib/library_file.hpp"

namespace karvex::libtool {

// The points of a chart over MIN..MAX.
inline constexpr int report_chart_points = 101;

// Writes the page to `html_path`; `source_path` empty for no lint. Exit
// status 0 when written, 1 when the library or the source cannot be read
// or the page cannot be written. Prints the page's size.
int report_command(const Library& library, const std::string& library_name, const std::string& source_path,
                   const std::string& html_path, Streams io);

// The page itself, for the equations of `library` and the findings by
// equation as JSON ({"D1000":[{...}]}, null for no source).
std::string report_page(const Library& library, const std::string& library_name, const std::string& findings_json,
                        const std::string& source_name);

}  // namespace karvex::libtool
