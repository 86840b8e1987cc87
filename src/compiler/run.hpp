// One run of the compiler owns all of its state: the file set, the message
// state, the card loop, the equation header and number book, the compiled
// statement and the library writer's offsets. Each stage gets the part it
// needs.
#pragma once

#include "expr/compiled_statement.hpp"
#include "io/file_layer.hpp"
#include "io/messages.hpp"
#include "io/platform.hpp"
#include "io/units.hpp"
#include "library/library_files.hpp"
#include "library/number_book.hpp"
#include "library/records.hpp"
#include "library/writer_state.hpp"
#include "source/card_state.hpp"

namespace karvex {

struct Run {
    Run(Platform& p, FileLayer& f) : platform(p), files(f), messages(f, units, p), library(f, units, messages) {}
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    Platform& platform;
    FileLayer& files;
    Units units;
    Messages messages;
    LibraryFiles library;
    CardState cards;
    EquationHeader header;
    NumberBook numbers;
    CompiledStatement statement;
    WriterState writer;
};

}  // namespace karvex
