// One run of the compiler owns all of its state: the file set, the message
// state, the card loop, the header fields and number book, the compiled
// statement and the library writer's offsets. Each subsystem gets the part it
// needs.
#pragma once

#include "expr/compiled_statement.hpp"
#include "library/writer_state.hpp"
#include "io/file_layer.hpp"
#include "io/messages.hpp"
#include "io/platform.hpp"
#include "io/units.hpp"
#include "source/card_state.hpp"
#include "source/header_state.hpp"

namespace karvex {

struct Run {
    Run(Platform& p, FileLayer& f) : platform(p), files(f), messages(f, units, p) {}
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    Platform& platform;
    FileLayer& files;
    Units units;
    Messages messages;
    CardState cards;
    HeaderState header;
    NumberBook numbers;
    CompiledStatement statement;
    WriterState writer;
};

}  // namespace karvex
