// A source compiled in memory for diff: the card loop's road with the
// compiler's own card rules, header card parser and expression compiler,
// each equation kept as its library records would hold it, with the lines
// of its cards. Nothing is written to disk.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "karvex_lib/library_file.hpp"

namespace karvex::libtool {

struct SourceEquation {
    records::HeaderRecord header;  // the header fields; no records are laid out
    CompiledStatement body;        // constants as the library holds them
    long header_line = 0;          // lines of the source, from 1
    long expression_line = 0;
    long continuation_line = 0;    // 0 for none
    std::string header_card, expression_card, continuation_card;
};

struct CompiledSource {
    bool compiled = false;          // the compiler would write a library
    bool opened = false;            // the file could be opened and read
    std::string error;              // why not, the line first
    long headers = 0;               // header cards accepted
    // By class and number; a later header card of the same number, or a
    // later expression card, replaces the earlier as in the library.
    std::map<std::pair<char, long>, SourceEquation> equations;
};

CompiledSource compile_source(const std::string& path);

}  // namespace karvex::libtool
