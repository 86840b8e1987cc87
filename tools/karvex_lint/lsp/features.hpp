// What the language server answers about an open text, each a JSON value of
// the protocol: the diagnostics of the lint, hovers, the outline, the header
// card of an expression card, quick fixes, completions and semantic tokens.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "karvex_lint/diagnostic.hpp"
#include "karvex_lint/lsp/document.hpp"

namespace karvex::lint::lsp {

using nlohmann::json;

// The protocol's diagnostics of the findings, a JSON array appended to `out`
// as text (the largest sources have tens of thousands: written straight,
// without a tree of values); `uri` for related information.
void append_diagnostics(std::string& out, const Document& doc, const std::vector<Diagnostic>& found,
                        const std::string& uri, Encoding e);

// `s` as a JSON string onto `out`; bytes that are not well-formed UTF-8
// become U+FFFD, as the JSON library writes them.
void append_json_string(std::string& out, std::string_view s);

json hover(const Document& doc, Position at, Encoding e);
json document_symbols(const Document& doc, Encoding e);
json definition(const Document& doc, Position at, const std::string& uri, Encoding e);
json completion(const Document& doc, Position at, Encoding e);
json code_actions(const Document& doc, const std::vector<Diagnostic>& found, long first_line, long last_line,
                  const std::string& uri, Encoding e);
json semantic_tokens(const Document& doc, Encoding e);

// The legend of semantic_tokens.
json semantic_legend();

}  // namespace karvex::lint::lsp
