#include "compiler/compiler_main.hpp"

#include <memory>

#include "compiler/card_loop.hpp"
#include "compiler/file_set.hpp"
#include "compiler/run.hpp"
#include "library/assemble_library.hpp"

namespace karvex {

void run_compiler(Run& run) {
    Flow road = open_file_set(run.files, run.units, run.messages);
    if (road == Flow::go_on) road = run_card_loop(run);
    if (road == Flow::go_on) road = assemble_library(run.numbers, run.writer, run.library);
    // A stage that stopped the run has reported and counted its failure; the
    // closing keeps or removes the outputs by the error count alone.
    close_file_set(run.files, run.units, run.messages);
}

void compiler_main(Platform& platform, FileLayer& files) {
    // The run's state is large (the written-number flags); keep it off the stack.
    auto run = std::make_unique<Run>(platform, files);
    run_compiler(*run);
}

void compiler_main(Platform& platform) {
    FileLayer files;
    compiler_main(platform, files);
}

}  // namespace karvex
