// The argument text of the shell: the word count, the quote-aware token
// extraction, the source path and its directory. All pure.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace karvex {

inline constexpr std::size_t max_path_chars = 259;  // MAX_PATH less its NUL

// The words of the C "%s %s %s" scan: white-space separated, counted up to
// three; 0 when the text is empty or holds only white space.
int count_words(const std::string& text);

// Skips the blanks at the start of `text`, copies into `token` up to the
// delimiter or the end, and removes from `text` the blanks, the token, the
// delimiter and the blanks after it.
void take_token(std::string& token, std::string& text, char delimiter);

// The source path: the text between the first and second double quote, as
// two calls of take_token give it.
std::string source_path_of(const std::string& argument_text);

// The drive ("X:" or empty) and the directory part (up to and including the
// last "\" or "/") of a path, joined into the directory path.
std::string directory_path_of(const std::string& source_path);

// The Linux console program's argument text from its arguments: a first
// argument that starts with a double quote is taken as raw text; otherwise it
// is the source path as typed and is put in double quotes.
std::string argument_text_from_args(const std::vector<std::string>& args);

// The source path as typed: a first argument that does not start with a
// double quote, whatever characters it holds (quotes, blanks, line ends);
// none when there is no argument or the first starts with a double quote,
// whose path the argument text's rules give.
std::optional<std::string> typed_source_path(const std::vector<std::string>& args);

}  // namespace karvex
