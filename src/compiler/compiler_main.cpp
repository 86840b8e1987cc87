#include "compiler/compiler_main.hpp"

#include <memory>

#include "compiler/file_set.hpp"
#include "compiler/run.hpp"
#include "compiler/card_loop.hpp"

namespace karvex {

void compiler_main(Platform& platform, FileLayer& files) {
    // The run's state is large (the used-number flags); keep it off the stack.
    auto run = std::make_unique<Run>(platform, files);
    if (open_file_set(*run) == Flow::go_on) run_card_loop(*run);
    close_file_set(*run);
}

void compiler_main(Platform& platform) {
    FileLayer files;
    compiler_main(platform, files);
}

}  // namespace karvex
