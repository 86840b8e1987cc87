/*
 * Turns the shell's argument text into a word count, a source path and that path's directory.
 * source_path_of applies take_token twice to a working copy, and argument_text_from_args quotes a
 * plain first argument so that this extraction finds it again.
 */
#include "shell/command_line.hpp"

namespace karvex {

namespace {

bool is_white(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int count_words(const std::string& text) {
    int words = 0;
    std::size_t i = 0;
    while (words < 3) {
        while (i < text.size() && is_white(text[i])) ++i;
        if (i >= text.size()) break;
        ++words;
        while (i < text.size() && !is_white(text[i])) ++i;
    }
    return words;
}

void take_token(std::string& token, std::string& text, char delimiter) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != delimiter) ++i;
    // Without a delimiter the token is the rest of the text, and the text is left empty.
    token = text.substr(start, i - start);
    if (i < text.size()) {
        ++i;  // the delimiter
        while (i < text.size() && text[i] == ' ') ++i;
    }
    text.erase(0, i);
}

std::string source_path_of(const std::string& argument_text) {
    std::string work = argument_text;
    std::string token;
    take_token(token, work, '"');
    // The first call drops everything through the opening quote; for "a b.dat" x y this one gives
    // a b.dat.
    take_token(token, work, '"');
    return token;
}

std::string directory_path_of(const std::string& source_path) {
    std::string drive;
    std::size_t rest = 0;
    if (source_path.size() >= 2 && source_path[1] == ':') {
        drive = source_path.substr(0, 2);
        rest = 2;
    }
    std::size_t last = source_path.find_last_of("\\/");
    std::string dir;
    // A separator inside the two drive characters would make the length wrap round: "/:x" gives
    // just "/:", as "C:x" gives "C:".
    if (last != std::string::npos && last >= rest) dir = source_path.substr(rest, last + 1 - rest);
    return drive + dir;
}

std::string argument_text_from_args(const std::vector<std::string>& args) {
    std::string text;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) text += ' ';
        if (i == 0 && (args[0].empty() || args[0][0] != '"')) {
            text += '"' + args[0] + '"';
        } else {
            text += args[i];
        }
    }
    return text;
}

std::optional<std::string> typed_source_path(const std::vector<std::string>& args) {
    // An empty first argument gives an empty path, not none.
    if (args.empty() || (!args[0].empty() && args[0][0] == '"')) return std::nullopt;
    return args[0];
}

}  // namespace karvex
