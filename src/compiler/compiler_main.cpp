#include "compiler/compiler_main.hpp"

#include <exception>
#include <memory>
#include <new>

#include "compiler/card_loop.hpp"
#include "compiler/file_set.hpp"
#include "compiler/run.hpp"
#include "library/assemble_library.hpp"

namespace karvex {

namespace {

// Shown when the run's own state cannot be made: made before any run, so
// that showing it needs no memory.
const std::string no_memory_box = " Not enough memory to start the run";
const std::string box_caption = "Est Sys Msg";

// Nothing a run does once its files are open allocates, and the file layer
// turns a failed allocation into a failed open; should the standard library
// still throw, the run reports it as an error and closes as after any other.
void report_exception(Run& run, const std::exception& failure) {
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) {
        run.messages.write_error(" ***ERROR*** Not enough memory: the run stops");
    } else {
        run.messages.write_error(MessageText().add(" ***ERROR*** The run stops: ").add(failure.what()));
    }
}

}  // namespace

Flow run_to_closing(Run& run) {
    try {
        Flow road = open_file_set(run.files, run.units, run.messages);
        if (road == Flow::go_on) road = run_card_loop(run);
        if (road == Flow::go_on) road = assemble_library(run.numbers, run.writer, run.library);
        return road;
    } catch (const std::exception& failure) {
        report_exception(run, failure);
        return Flow::run_stop;
    }
}

void run_compiler(Run& run) {
    // A stage that stopped the run has reported and counted its failure; the
    // closing keeps or removes the outputs by the error count alone.
    static_cast<void>(run_to_closing(run));
    close_file_set(run.files, run.units, run.messages);
}

void compiler_main(Platform& platform, FileLayer& files) {
    // The run's state is large (the written-number flags); keep it off the stack.
    std::unique_ptr<Run> run;
    try {
        run = std::make_unique<Run>(platform, files);
    } catch (const std::bad_alloc&) {
        platform.show_box(no_memory_box, box_caption, BoxKind::error_at_focus);
        return;
    }
    run_compiler(*run);
}

void compiler_main(Platform& platform) {
    FileLayer files;
    compiler_main(platform, files);
}

}  // namespace karvex
